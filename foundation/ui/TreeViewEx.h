// CTreeViewEx: a tree view whose items each carry an item object (CTreeItem)
// that decides what happens to them: the context menu, in-place renaming,
// dragging, the Edit commands and the default action (double click, Enter).
// The label trees and the problem tree derive from it; their item objects
// derive from CTreeItem.
//
//   CTreeItem branch(0);                     // owned by the derived view
//   QTreeWidgetItem* item = InsertItem(&branch, "Block Labels", 0, 0, nullptr);
//   ...
//   GetSelectedItem()->OnCommand(ID_EDIT_COPY);
//
// Item objects are owned by the views that insert them and outlive every
// tree item bound to them; one object may serve many items (it then knows
// the one it was bound to last).  Deleting a tree item leaves its object.
//
// Commands: the Edit range (ID_EDIT_CLEAR .. ID_EDIT_REDO) and the item
// commands (ID_ITEM_NEW .. ID_ITEM_RENAME) go to the in-place editor while
// one is open (Delete, Copy, Cut, Paste, Select All, Undo), else to the
// caret item's object.  The context menu opens when the right button is
// released (so a right-button drag can start) or with the Menu key.
//
// A click on the selected item renames it once the double-click interval
// has passed with no second click: a double click runs the default action
// alone.
//
// Interface thread only.
#pragma once

#include <optional>
#include <vector>

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QTreeWidget>

#include "platform/core/View.h"

class CTreeViewEx;
class QLineEdit;

// What the tree tells an item object about one of its items.
struct CTreeItemRecord {
    QTreeWidgetItem* item = nullptr;
    // EndLabelEdit: the edited text; none when the edit was cancelled.
    std::optional<QString> text;
    // BeginLabelEdit may set it: the editor takes at most this many bytes of
    // UTF-8 (0: no limit).
    int editLimitBytes = 0;
    // BeginDrag: the button that drags.
    Qt::MouseButton button = Qt::LeftButton;
};

class CTreeItem {
public:
    explicit CTreeItem(int contextMenu = 0) : m_nContextMenu(contextMenu) {}
    virtual ~CTreeItem() = default;
    CTreeItem(const CTreeItem&) = delete;
    CTreeItem& operator=(const CTreeItem&) = delete;

    // Nothing by default.
    virtual void BeginDrag(CTreeItemRecord& record);
    // Non-zero refuses the edit (the default: items cannot be renamed).
    virtual int BeginLabelEdit(CTreeItemRecord& record);
    // The tree never takes the text itself: an object that accepts the name
    // changes the item (usually through its document's update).
    virtual void EndLabelEdit(CTreeItemRecord& record);
    // Disables the command by default.
    virtual void OnUpdateCommand(fw::CommandUi& ui);
    virtual void OnCommand(int id);
    // Double click or Enter; non-zero when handled (the tree then does not
    // expand or collapse the item itself).
    virtual int DefaultAction();

    int m_nContextMenu;                 // menu resource whose first popup is the context menu; 0 none
    QTreeWidgetItem* m_hItem = nullptr;  // the item bound last
    CTreeViewEx* m_pTree = nullptr;
};

class CTreeViewEx : public QTreeWidget, public fw::View {
    Q_OBJECT

public:
    // Where InsertItem puts the new item among its siblings.  Sorted: by
    // text, alphabetically ignoring case, ties in byte order of the UTF-8.
    enum class InsertAt { First, Last, Sorted };

    explicit CTreeViewEx(QWidget* parent = nullptr);
    ~CTreeViewEx() override;

    // The icons that items name by index.
    void SetImageList(std::vector<QIcon> images);
    const std::vector<QIcon>& ImageList() const { return m_images; }

    // Inserts an item bound to `object` (may be null) under `parent` (null:
    // top level); the object learns the item and the tree.
    QTreeWidgetItem* InsertItem(CTreeItem* object, const QString& text, int image, int selectedImage,
                                QTreeWidgetItem* parent, InsertAt at = InsertAt::Last);
    // Binds an existing item to another object and gives it new images.
    void SetItem(QTreeWidgetItem* item, CTreeItem* object, int image, int selectedImage);
    void SetItemImage(QTreeWidgetItem* item, int image, int selectedImage);
    static int GetItemImage(const QTreeWidgetItem* item);
    static CTreeItem* ItemObject(const QTreeWidgetItem* item);
    // The object of the caret item, or null.
    CTreeItem* GetSelectedItem() const;
    // Deletes the item's children one by one until it has none.
    void DeleteChildren(QTreeWidgetItem* item);
    // The tree's font, kept as a copy of its own (every script shows).
    virtual void SetItemFont();

    // In-place editing.  EditLabel makes the item the caret item and opens
    // its editor (asking its object first); with `text` the editor starts
    // with that text, all selected.  EditLabelLater does the same once
    // control is back in the event loop (from inside an ending edit).
    bool EditLabel(QTreeWidgetItem* item, const QString* text = nullptr);
    void EditLabelLater(QTreeWidgetItem* item, const QString& text);
    bool IsEditing() const;
    QLineEdit* EditControl() const;

    // The Edit and item commands (see above).
    void OnEditCommand(int id);
    void OnUpdateEditCommand(fw::CommandUi& ui);

    // The context menu of the item at `pos` (viewport pixels), as a right
    // click there does; nothing while editing, off an item's icon and text,
    // or for an object without a menu.
    void ShowContextMenu(const QPoint& pos);

    void OnInitialUpdate() override;

    // Compares two item texts as InsertAt::Sorted orders them.
    static bool SortsBefore(const QString& a, const QString& b);

protected:
    // The editor is opened here (after the object's BeginLabelEdit agrees).
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class CTreeEditDelegate;

    void RestoreIcon(QTreeWidgetItem* item);
    bool OnIconOrText(QTreeWidgetItem* item, const QPoint& pos) const;

    std::vector<QIcon> m_images;
    QPointer<QLineEdit> m_editor;
    QPersistentModelIndex m_editIndex;
    std::optional<QString> m_editedText;  // set by the delegate when the editor commits
    int m_nEditLimitBytes = 0;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    bool m_bDragStarted = false;
    // The rename a click on the selected item asked for, started when the
    // timer runs out; a double click stops it and keeps its own release
    // from asking again.
    QTimer m_renameTimer;
    QPersistentModelIndex m_renameIndex;
    bool m_bDoubleClicked = false;
};
