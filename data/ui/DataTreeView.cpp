// The data document's label tree.
#include "data/ui/DataTreeView.h"

#include <array>
#include <sstream>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/ui/LabelImages.h"
#include "platform/core/StringTable.h"
#include "platform/qt/ViewFactory.h"
#include "problem/OpenProblems.h"
#include "resources/StringIds.h"

namespace {

using UsedNames = CLabelNamesByKind;
// The lists are indexed by label kind, as in used[k] below, so there must be exactly one per kind;
// a mismatch stops the build instead of reading past the end.
static_assert(std::tuple_size_v<UsedNames> == kLabelKindCount);

// The names that the models of the open problems whose data document is
// `doc` use, minus those their library data define; per kind, repeats kept.
UsedNames CollectUsedNames(const CDataDoc& doc)
{
    IOpenProblems* problems = OpenProblems();
    // With no problem registry the lists are empty, and the tree then shows defined labels only.
    return problems ? problems->LabelNamesUsedFromData(&doc, doc.GetPathName()) : UsedNames{};
}

bool Contains(const std::vector<std::string>& names, std::string_view name)
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

}  // namespace

CDataTreeView::CDataTreeView(QWidget* parent) : CLabelView(1, parent) {}

CDataTreeView::~CDataTreeView() = default;

// Null when there is no document or it is of another type, so callers must test the result, as
// OnUpdate does.
CDataDoc* CDataTreeView::GetDataDocument() const { return dynamic_cast<CDataDoc*>(GetDocument()); }

CDataDoc* CDataTreeView::GetItemDataDoc(QTreeWidgetItem*) { return GetDataDocument(); }

CDataDoc* CDataTreeView::GetDataDoc(int) { return GetDataDocument(); }

void CDataTreeView::OnInitialUpdate()
{
    // Clearing first lets a repeated call start from an empty tree. The root must exist before the
    // branches, which are inserted under it.
    clear();
    QTreeWidgetItem* root = InsertItem(&m_rootHandler, QString(), kImageBranchOpen, kImageBranchOpen, nullptr);
    std::istringstream lines(fw::LoadString(IDS_LABEL_BRANCHES));
    CLabelHandlerGroup* group = Group(0);
    for (int kind = 0; kind < kLabelKindCount; ++kind) {
        std::string text;
        // The resource holds one branch title per line, in kind order. A missing line leaves the
        // title empty, but the branch is still created.
        std::getline(lines, text);
        InsertItem(&group->m_branch[static_cast<std::size_t>(kind)], QString::fromStdString(text), kImageBranchClosed,
                   kImageBranchClosed, root);
    }
    root->setExpanded(true);
    CLabelView::OnInitialUpdate();
}

void CDataTreeView::OnUpdate(fw::View*, long hint, const void* object)
{
    CDataDoc* doc = GetDataDocument();
    QTreeWidgetItem* root = RootItem();
    // Without a root there are no branches to fill, so a notice that comes before OnInitialUpdate
    // is ignored.
    if (!doc || !root)
        return;
    root->setText(0, QString::fromStdString(doc->GetTitle() + fw::LoadString(DataTitleSuffixId(doc->GetProblemType()))));
    const UsedNames used = CollectUsedNames(*doc);

    // Both conditions are needed for the single-item path: a valid kind with a null object still
    // rebuilds everything. The object is read as a zero-terminated string.
    if (object && IsValidLabelKind(static_cast<int>(hint))) {
        const int kind = static_cast<int>(hint);
        const auto k = static_cast<std::size_t>(kind);
        const std::string name(static_cast<const char*>(object));
        // The item may already exist in either state, and its new state depends on the document
        // and the models. If "iron" is deleted from the document while a model still uses it,
        // label is null, the name is found in used[k], and the same item turns undefined.
        QTreeWidgetItem* item = FindLabelItem(name, kind, 0);
        const CLabelItem* label = doc->GetLabelList(kind).FindLabel(name);
        CLabelHandlerGroup* group = Group(0);
        if (label) {
            const int image = DefinedLabelImage(kind, label->HasProperties());
            if (item) {
                SetItem(item, &group->m_defined[k], image, image);
                // A reused item keeps the flags of its former state, so dragging is switched on
                // here and off in the undefined case.
                item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
            } else {
                item = InsertDefinedLabelItem(*label, kind, 0);
                // UpdateNoneItem follows insertions and deletions only; a change of state leaves
                // the number of labels in the branch as it was.
                UpdateNoneItem(kind, 0);
            }
            setCurrentItem(item);
        } else if (Contains(used[k], name)) {
            const int image = UndefinedLabelImage(kind);
            if (item) {
                SetItem(item, &group->m_undefined[k], image, image);
                item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
            } else {
                item = InsertUndefinedLabelItem(name, kind, 0);
                UpdateNoneItem(kind, 0);
            }
            setCurrentItem(item);
        } else if (item) {
            // Deleting a QTreeWidgetItem also takes it out of its tree, so the branch is already
            // up to date when UpdateNoneItem runs.
            delete item;
            UpdateNoneItem(kind, 0);
        }
        return;
    }

    for (int kind = 0; kind < kLabelKindCount; ++kind) {
        const auto k = static_cast<std::size_t>(kind);
        DeleteChildren(BranchItem(kind, 0));
        const CLabelList& list = doc->GetLabelList(kind);
        for (const CLabelItem* label : list)
            InsertDefinedLabelItem(*label, kind, 0);
        // Used names may repeat and may also be defined. With "air", "air", "iron" used and "iron"
        // defined, one undefined "air" is added after the defined labels.
        std::vector<std::string> shown;
        for (const std::string& name : used[k]) {
            if (list.FindLabel(name) || Contains(shown, name))
                continue;
            shown.push_back(name);
            InsertUndefinedLabelItem(name, kind, 0);
        }
        UpdateNoneItem(kind, 0);
    }
}

void RegisterDataViewKinds()
{
    fw::RegisterViewKind("CDataTreeView", [](fw::Document* doc, QWidget* parent) {
        auto* view = new CDataTreeView(parent);
        // Without a document the view is created unattached.
        if (doc)
            doc->AddView(view);
        return fw::ViewParts{view, view};
    });
}
