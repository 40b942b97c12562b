// CProblemTreeView: the one view of a problem, in its docking frame.  A
// title line, the problem's three files (Geometry, Data, Library Data), the
// label branches of its data (document 0) and library data (document 1)
// documents with the names its model uses that no file defines, and its
// links.  The label items are the label tree base's (CLabelView); this view
// adds the problem's own items and commands: Edit File (the model or a
// linked problem; data files are edited in the tree itself), Problem
// Properties, the solved notice, and the link from a label the user selects
// to the objects of the model that bear it.
//
// Notices: hint = LabelKind with a label name as object moves one label
// item; kHintSelectLabel + kind selects one (OpenProblems.h); anything else
// rebuilds the tree.
#pragma once

#include <array>

#include "data/ui/LabelView.h"

class CProblemDoc;
class CProblemTreeView;

inline constexpr int IDR_PROBLEM_CONTEXT_MENU = 190;
inline constexpr int ID_EDIT_FILE = 32703;
inline constexpr int ID_EDIT_GEOMETRY = 32704;
inline constexpr int ID_EDIT_DATA = 32705;
inline constexpr int ID_EDIT_LIBRARY = 32706;

// The images of the problem tree beyond the label images (LabelImages.h).
inline constexpr int kImageGeometry = 11;
inline constexpr int kImageDataFile = 12;
inline constexpr int kImageLink = 13;

class CProblemTreeItem : public CTreeItem {
public:
    CProblemTreeItem();
    // Properties (33002) is enabled; everything else is not.
    void OnUpdateCommand(fw::CommandUi& ui) override;
    // Properties runs the problem's Problem Properties.
    void OnCommand(int id) override;
    // Edit File for the model and links; 0 (not handled) for no file and for
    // the data files.
    int DefaultAction() override;

    int m_nIndex = -1;   // the file or link this item stands for; -1 none
    int m_bLink = 0;     // 1 for a link item
    CProblemTreeView* m_pView = nullptr;
};

class CProblemTreeView : public CLabelView {
    Q_OBJECT

public:
    explicit CProblemTreeView(QWidget* parent = nullptr);
    ~CProblemTreeView() override;

    CProblemDoc* GetProblem() const;
    // The library data document for items under the Library Data line,
    // else the data document.
    CDataDoc* GetItemDataDoc(QTreeWidgetItem* item) override;
    // 0: the problem's data document, 1: its library data document.
    CDataDoc* GetDataDoc(int index) override;

    void OnInitialUpdate() override;
    void OnUpdate(fw::View* sender, long hint, const void* object) override;

    // --- Edit File (32703 the selected item, 32704..32706 the file lines) ---
    // The path the command opens; empty when it has no target.
    std::string EditTarget(int id, bool* isLink = nullptr) const;
    void OnEditFile(int id);
    // The problem's solved notice (32707): offers to show the results.
    void OnSolveDone();

    // Selects the item of a label under the data branch, else under the
    // library branch (as the program: the model is not told).  False when
    // neither shows it.
    bool SelectLabel(int kind, const std::string& name);

    QTreeWidgetItem* TitleItem() const { return m_title.m_hItem; }
    QTreeWidgetItem* FileItem(int i) const { return m_files[static_cast<std::size_t>(i)].m_hItem; }
    QTreeWidgetItem* LinksItem() const { return m_links.m_hItem; }
    const CProblemTreeItem& FileHandler(int i) const { return m_files[static_cast<std::size_t>(i)]; }

protected:
    // A new current item that the user chose (by mouse or keyboard) selects
    // the label's objects in the model.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateLabel(int kind, const std::string& name);
    void RebuildBranches();
    void ForgetBranches(int d);
    void OnUserSelection(QTreeWidgetItem* item);

    CProblemTreeItem m_title;
    std::array<CProblemTreeItem, 3> m_files;
    CProblemTreeItem m_links;
    CProblemTreeItem m_linkKind;
    std::array<CProblemTreeItem, 3> m_linkItems;
    int m_bInitialised = 0;
    int m_nUserInput = 0;  // > 0 while a mouse press or key press of the user runs
};

// Registers the view kind "CProblemTreeView" (the problem template's view).
void RegisterProblemViewKinds();
