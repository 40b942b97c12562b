// CLabelView: the tree of the labels of one or more property data documents
// (document index d = 0, 1, ...): under each document one branch per label
// kind, one item per label.  It does everything that happens to a label
// item: its icon, its context menu and commands (new, properties, rename,
// cut, copy, paste, delete), in-place renaming, and dragging labels between
// trees.  The data document's own window (CDataTreeView) and the problem
// tree derive from it; they say which documents they show (GetDataDoc,
// GetItemDataDoc) and build the branches, binding each branch item to its
// group's row-0 handler.
//
// Items are bound to the handlers of a CLabelHandlerGroup, one group per
// shown document, one handler per row and kind:
//   row 0  CLabelBranchItem     the kind's branch ("Block Labels" ...)
//   row 1  CLabelBranchItem     the branch's "None defined" placeholder
//   row 2  CDefinedLabelItem    a label that the document defines
//   row 3  CUndefinedLabelItem  a label that a model uses but no file defines
//
// Every change goes through the document's label operations and is
// announced with CDataDoc::UpdateAllViewsAndProblems(sender, kind, name);
// the views move their items when the notice arrives.
//
// Clipboard and drags carry exactly the bytes of CDataDoc::CopyLabel in the
// document type's format (fw::MimeTypeForFormat); only CDataDoc::PasteLabel
// reads them back, and damaged bytes change nothing.  A label is never
// dropped onto the document it is dragged from; after a right-button drag
// the drop menu (Copy Here, Move Here, Cancel) decides.
//
// Interface thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ui/TreeViewEx.h"

class CDataDoc;
class CLabelItem;
class CLabelView;
class CLabelHandlerGroup;
class QMimeData;

// The part every label handler shares: its kind and its group.
class CLabelHandler : public CTreeItem {
public:
    CLabelHandler();
    int m_nKind = 0;
    CLabelHandlerGroup* m_pGroup = nullptr;

protected:
    CLabelView* View() const;
    int DocIndex() const;
    // The document of the group's index; null when the view shows none there.
    CDataDoc* Doc() const;
    // The label name of the caret item (its bytes).
    std::string SelectedName() const;
};

class CLabelBranchItem : public CLabelHandler {
public:
    void OnUpdateCommand(fw::CommandUi& ui) override;
    void OnCommand(int id) override;
};

class CDefinedLabelItem : public CLabelHandler {
public:
    void BeginDrag(CTreeItemRecord& record) override;
    int BeginLabelEdit(CTreeItemRecord& record) override;
    void EndLabelEdit(CTreeItemRecord& record) override;
    void OnUpdateCommand(fw::CommandUi& ui) override;
    void OnCommand(int id) override;
    int DefaultAction() override;
};

class CUndefinedLabelItem : public CLabelHandler {
public:
    void OnUpdateCommand(fw::CommandUi& ui) override;
    void OnCommand(int id) override;
    int DefaultAction() override;
};

class CLabelHandlerGroup {
public:
    CLabelHandlerGroup(int index, CLabelView* view);
    CLabelHandlerGroup(const CLabelHandlerGroup&) = delete;
    CLabelHandlerGroup& operator=(const CLabelHandlerGroup&) = delete;

    int m_nIndex;
    CLabelView* m_pView;
    std::array<CLabelBranchItem, 3> m_branch;       // row 0
    std::array<CLabelBranchItem, 3> m_none;         // row 1
    std::array<CDefinedLabelItem, 3> m_defined;     // row 2
    std::array<CUndefinedLabelItem, 3> m_undefined;  // row 3
};

// The drop side of a label tree: what a drag that entered the view brings.
class CLabelDropTarget {
public:
    // The effect of dropping onto `target` (the document of the item under
    // the cursor, or null): none without label data or onto the document
    // the label comes from; else move with Shift or Alt held, copy otherwise.
    static Qt::DropAction Effect(bool dataAvailable, const CDataDoc* target, Qt::KeyboardModifiers modifiers);

    bool m_bRightDrag = false;      // the drag is made with the right button
    bool m_bDataAvailable = false;  // it offers the view's label format
};

class CLabelView : public CTreeViewEx {
    Q_OBJECT

public:
    CLabelView(int documentCount, QWidget* parent = nullptr);
    ~CLabelView() override;

    // The document of the branch that holds `item`, and the document shown
    // under index d; null in the base.
    virtual CDataDoc* GetItemDataDoc(QTreeWidgetItem* item);
    virtual CDataDoc* GetDataDoc(int index);

    int GetDocumentCount() const { return static_cast<int>(m_groups.size()); }
    // Null for an index the view does not have.
    CLabelHandlerGroup* Group(int d);
    // The kind's branch item under document d (null before it is built).
    QTreeWidgetItem* BranchItem(int kind, int d);

    // --- tree maintenance (kind = LabelKind, d = document index) ---
    // The label item of the kind's branch whose name equals `name` byte for byte.
    QTreeWidgetItem* FindLabelItem(std::string_view name, int kind, int d);
    QTreeWidgetItem* InsertDefinedLabelItem(const CLabelItem& label, int kind, int d);
    QTreeWidgetItem* InsertUndefinedLabelItem(std::string_view name, int kind, int d);
    // The placeholder "None defined" in an empty branch, and only there.
    void UpdateNoneItem(int kind, int d);
    // A new label in document d, its item selected and opened for renaming.
    void InsertLabelItem(int kind, int d);
    // The name an item stands for (the label's bytes, not the shown text).
    static std::string LabelName(const QTreeWidgetItem* item);

    // Drags the label of `item` (kind, document d) out of the tree: copy or
    // move; a move that a target accepted removes the label here.
    void DragLabel(QTreeWidgetItem* item, int kind, int d);

    // The Edit Paste command (also from the context menu).
    void OnPaste();
    void OnUpdatePaste(fw::CommandUi& ui);

protected:
    // Runs the drag and answers the effect the target chose (IgnoreAction
    // when none took it).  A seam for tests, which deliver the drop themselves.
    virtual Qt::DropAction ExecDrag(std::unique_ptr<QMimeData> mime, Qt::DropActions actions);

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The label format of document 0 (empty when there is none).
    std::string LabelFormat();

private:
    Qt::DropAction DropEffect(const QPoint& pos, Qt::KeyboardModifiers modifiers);
    void OnItemExpandedOrCollapsed(QTreeWidgetItem* item, bool expanded);

    std::vector<std::unique_ptr<CLabelHandlerGroup>> m_groups;
    CLabelDropTarget m_dropTarget;
};
