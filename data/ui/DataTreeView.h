// CDataTreeView: the one view of a property data document, in a plain MDI
// child window (also in the hidden window that keeps a document alive while
// problems hold it).  A root item with the document's title and type, and
// under it the three label branches.  Beside the labels the document
// defines, the tree shows as undefined the labels that the models of the
// open problems whose data document this is use but no data file defines.
//
// Notices: hint = LabelKind and object = a label name (const char*) move
// one item; anything else rebuilds the tree.
#pragma once

#include "data/ui/LabelView.h"

class CDataTreeView : public CLabelView {
    Q_OBJECT

public:
    explicit CDataTreeView(QWidget* parent = nullptr);
    ~CDataTreeView() override;

    CDataDoc* GetDataDocument() const;
    CDataDoc* GetItemDataDoc(QTreeWidgetItem* item) override;
    CDataDoc* GetDataDoc(int index) override;

    QTreeWidgetItem* RootItem() const { return m_rootHandler.m_hItem; }

    void OnInitialUpdate() override;
    void OnUpdate(fw::View* sender, long hint, const void* object) override;

private:
    CTreeItem m_rootHandler;
};

// Registers the view kind "CDataTreeView" (the data templates' view).
void RegisterDataViewKinds();
