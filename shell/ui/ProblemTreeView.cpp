// The problem tree.
#include "shell/ui/ProblemTreeView.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <sstream>
#include <vector>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/ui/LabelImages.h"
#include "foundation/FilePaths.h"
#include "model/ModelDoc.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/Frame.h"
#include "platform/core/StringTable.h"
#include "platform/core/View.h"
#include "platform/qt/ViewFactory.h"
#include "problem/OpenProblems.h"
#include "resources/CommandIds.h"
#include "resources/StringIds.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemDocuments.h"
#include "shell/TemplateSlots.h"

namespace {

// QString::fromStdString decodes UTF-8 and replaces bytes that are not valid, so text passed
// through here is for display only and cannot be turned back into a stored name or path.
QString Qs(const std::string& s) { return QString::fromStdString(s); }

// Line `index` of a newline-separated string.
std::string Line(int id, int index)
{
    // Reads index + 1 lines and keeps the last one. With the text "a\nb\nc", index 1 gives "b" and
    // index 3 gives an empty string, so a missing line shows as no text rather than failing.
    std::istringstream lines(fw::LoadString(id));
    std::string line;
    for (int i = 0; i <= index; ++i)
        if (!std::getline(lines, line))
            return {};
    return line;
}

// The file and link icons: a sheet of paper (the data files), the same with
// a drawn outline (the model), and a sheet with an arrow (a linked problem).
QIcon FileImage(int which)
{
    QIcon icon;
    // One icon holds a 16 and a 32 pixel picture. The painter is scaled, so every coordinate below
    // is given on the 16 by 16 grid and serves both sizes.
    for (int scale : {1, 2}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.scale(scale, scale);
        p.setRenderHint(QPainter::Antialiasing);
        // Five points: a rectangle with its top right corner cut off. With antialiasing on, a pen
        // 1 wide centred on a half coordinate fills exactly one pixel row or column, whereas whole
        // coordinates would blur it over two.
        const QPolygonF sheet({QPointF(3.5, 1.5), QPointF(10.5, 1.5), QPointF(13.5, 4.5), QPointF(13.5, 14.5),
                               QPointF(3.5, 14.5)});
        p.setPen(QPen(QColor(64, 64, 64), 1));
        p.setBrush(Qt::white);
        p.drawPolygon(sheet);
        if (which == kImageGeometry) {
            p.setPen(QPen(QColor(0, 0, 160), 1.2));
            p.setBrush(QColor(160, 190, 255));
            p.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(6, 6), QPointF(11, 7), QPointF(12, 12)}));
        } else if (which == kImageDataFile) {
            p.setPen(QPen(QColor(96, 96, 96), 1));
            for (int y : {5, 8, 11})
                p.drawLine(QPointF(5.5, y + 0.5), QPointF(11.5, y + 0.5));
        } else {
            // Any value other than the model and data file images ends here and gets the arrow.
            p.setPen(QPen(QColor(0, 128, 0), 1.6));
            p.drawLine(QPointF(5, 11), QPointF(11, 5));
            p.drawLine(QPointF(11, 5), QPointF(7.5, 5));
            p.drawLine(QPointF(11, 5), QPointF(11, 8.5));
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

std::vector<QIcon> ProblemImages()
{
    std::vector<QIcon> images = CreateLabelImages();
    // Forces the label images to exactly 11 entries, so the three icons pushed below land at
    // indexes 11, 12 and 13, the values of their constants. The order of the loop must therefore
    // follow the order of those constants.
    images.resize(kImageGeometry);
    for (int i : {kImageGeometry, kImageDataFile, kImageLink})
        images.push_back(FileImage(i));
    return images;
}

// The list text of a stored link.
int LinkListText(const CProblemLink& link)
{
    // Heat and temperature links are told by their code alone. Any other code counts as a force
    // link, and there the linked problem's type picks the text: electrostatic for an
    // electrostatics problem, magnetic for every other type.
    if (link.m_nCode == LinkHeat)
        return IDS_LINK_GENERATED_HEAT;
    if (link.m_nCode == LinkTemperature)
        return IDS_LINK_TEMPERATURE_FIELD;
    return link.m_nLinkedType == ProblemElectrostatics ? IDS_LINK_ELECTROSTATIC_FORCES : IDS_LINK_MAGNETIC_FORCES;
}

// A linear search with an exact, case-sensitive byte comparison.
bool Contains(const CLabelNames& names, std::string_view name)
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

}  // namespace

// --- CProblemTreeItem --------------------------------------------------------

CProblemTreeItem::CProblemTreeItem() : CTreeItem(IDR_PROBLEM_CONTEXT_MENU) {}

void CProblemTreeItem::OnUpdateCommand(fw::CommandUi& ui) { ui.Enable(ui.Id() == ID_ITEM_PROPERTIES); }

void CProblemTreeItem::OnCommand(int id)
{
    if (id != ID_ITEM_PROPERTIES || !m_pView)
        return;
    if (CProblemDoc* problem = m_pView->GetProblem())
        problem->OnProblemProperties();
}

int CProblemTreeItem::DefaultAction()
{
    // Index -1 marks the shared handlers (title, links heading, link kinds) and a file line
    // without a path. For files only index 0, the model, goes on, while a link may have any index:
    // the Data line (index 1, no link) returns 0, link 1 is opened.
    if (m_nIndex == -1 || (!m_bLink && m_nIndex > 0) || !m_pView)
        return 0;
    // Edit File for this item.
    m_pView->setCurrentItem(m_hItem);
    // With this id the target is looked up through the selected item, which is why the item is
    // made current first.
    m_pView->OnEditFile(ID_EDIT_FILE);
    return 1;
}

// --- CProblemTreeView --------------------------------------------------------

CProblemTreeView::CProblemTreeView(QWidget* parent) : CLabelView(2, parent)
{
    setObjectName(QStringLiteral("ProblemTreeView"));
    // These three keep the default index of -1, so they never name a file or link to open.
    for (CProblemTreeItem* item : {&m_title, &m_links, &m_linkKind})
        item->m_pView = this;
    // A handler's index is its place in the problem's file or link list, and m_bLink tells which
    // of the two lists is meant.
    for (std::size_t i = 0; i < 3; ++i) {
        m_files[i].m_pView = this;
        m_files[i].m_nIndex = static_cast<int>(i);
        m_linkItems[i].m_pView = this;
        m_linkItems[i].m_nIndex = static_cast<int>(i);
        m_linkItems[i].m_bLink = 1;
    }
    OnCommandRange(ID_EDIT_FILE, ID_EDIT_LIBRARY, [this](int id) { fw::RunReportingErrors([&] { OnEditFile(id); }); });
    // Enabled exactly when EditTarget finds a path, so the menu state and the command cannot
    // disagree. The Data and Library Data commands have no target by that rule and stay disabled.
    fw::CommandTarget::OnUpdateRange(ID_EDIT_FILE, ID_EDIT_LIBRARY, [this](fw::CommandUi& ui) { ui.Enable(!EditTarget(ui.Id()).empty()); });
    OnCommand(ID_SOLVE_DONE, [this] { fw::RunReportingErrors([this] { OnSolveDone(); }); });
    // The qualified name is needed because this class's own OnUpdate, the document notice, hides
    // the command registration of the same name.
    fw::CommandTarget::OnUpdate(ID_SOLVE_DONE, [](fw::CommandUi& ui) { ui.Enable(true); });
}

CProblemTreeView::~CProblemTreeView() = default;

// Null when the view has no document or one of another class; callers have to test for it.
CProblemDoc* CProblemTreeView::GetProblem() const { return dynamic_cast<CProblemDoc*>(GetDocument()); }

CDataDoc* CProblemTreeView::GetDataDoc(int index)
{
    CProblemDoc* problem = GetProblem();
    // The view counts its documents from 0, the problem from 1, and the problem's number is also
    // the index of the file line: document 1 here is GetDataDoc(2) there and hangs under
    // FileItem(2).
    return problem && (index == 0 || index == 1) ? problem->GetDataDoc(index + 1) : nullptr;
}

CDataDoc* CProblemTreeView::GetItemDataDoc(QTreeWidgetItem* item)
{
    // Climbs from the item to the root. Anything not under the Library Data line, including the
    // title, the links and a null item, belongs to document 0.
    for (QTreeWidgetItem* at = item; at; at = at->parent())
        if (at == FileItem(2))
            return GetDataDoc(1);
    return GetDataDoc(0);
}

void CProblemTreeView::OnInitialUpdate()
{
    m_bInitialised = 1;
    // clear() deletes every item, so the branch pointers kept in the handler groups would dangle;
    // the loop below resets them.
    clear();
    for (auto& group : {Group(0), Group(1)})
        for (std::size_t k = 0; k < 3; ++k)
            group->m_branch[k].m_hItem = nullptr;
    setSelectionBehavior(QAbstractItemView::SelectRows);
    SetImageList(ProblemImages());
    QTreeWidgetItem* title = InsertItem(&m_title, QString(), kImageBranchOpen, kImageBranchOpen, nullptr);
    const int images[3] = {kImageGeometry, kImageDataFile, kImageDataFile};
    // The lines get no text yet. OnUpdate writes it, along with the title's, from the problem's
    // current state.
    for (std::size_t i = 0; i < 3; ++i)
        InsertItem(&m_files[i], QString(), images[i], images[i], title);
    InsertItem(&m_links, Qs(Line(IDS_PROBLEM_TREE_LINES, 3)), kImageBranchOpen, kImageBranchOpen, title);
    title->setExpanded(true);
    LinksItem()->setExpanded(true);
    // Comes last because OnUpdate does nothing without the title item and writes straight into the
    // file and links lines, which must exist by then.
    CLabelView::OnInitialUpdate();
}

void CProblemTreeView::ForgetBranches(int d)
{
    // The branch items of document d are gone (or about to go): the label
    // base must not find them any more.
    if (CLabelHandlerGroup* group = Group(d))
        for (std::size_t k = 0; k < 3; ++k)
            group->m_branch[k].m_hItem = nullptr;
}

void CProblemTreeView::OnUpdate(fw::View*, long hint, const void* object)
{
    // A notice may come before OnInitialUpdate has built the fixed lines; there is nothing to
    // refresh then.
    if (!m_bInitialised || !TitleItem())
        return;
    CProblemDoc* problem = GetProblem();
    if (!problem)
        return;
    // Selection hints are tested first and return at once, so selecting a label does not rebuild
    // the tree. The kind is the distance from the base value: kHintSelectLabel + 1 selects a label
    // of kind 1.
    if (object && hint >= kHintSelectLabel && hint < kHintSelectLabel + kLabelKindCount) {
        SelectLabel(static_cast<int>(hint - kHintSelectLabel), static_cast<const char*>(object));
        return;
    }
    const std::string& base = problem->GetPathName();

    // 1. The title line.
    std::string title = problem->GetTitle() + fw::LoadString(IDS_PROBLEM_TITLE_DASH);
    if (problem->m_nFlags & FlagNonlinear)
        title += fw::LoadString(IDS_PROBLEM_TITLE_NONLINEAR);
    // The type number is used as a line index into the names string; a number past its last line
    // leaves the name empty.
    title += Line(IDS_PROBLEM_TYPE_NAMES, problem->m_nType) + fw::LoadString(IDS_PROBLEM_TITLE_SUFFIX);
    TitleItem()->setText(0, Qs(title));

    // 2. The file lines.
    const std::string* paths[3] = {&problem->m_szModelPath, &problem->m_szDataPath, &problem->m_szLibraryPath};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& path = *paths[i];
        // Set anew on every notice: -1 turns off Edit File and the default action while the file
        // has no path, and the real index comes back as soon as it has one.
        m_files[i].m_nIndex = path.empty() ? -1 : static_cast<int>(i);
        const std::string shown = path.empty() ? fw::LoadString(IDS_PROBLEM_NO_FILE) : MakeRelativePath(path, base);
        FileItem(static_cast<int>(i))->setText(0, Qs(Line(IDS_PROBLEM_TREE_LINES, static_cast<int>(i)) + shown));
    }

    // 3. The links.
    DeleteChildren(LinksItem());
    // The links are rebuilt from scratch on every notice that gets this far. The "no links" line
    // uses the shared kind handler, whose index of -1 keeps it without an action.
    if (problem->m_nLinks <= 0) {
        InsertItem(&m_linkKind, Qs(fw::LoadString(IDS_PROBLEM_NO_LINKS)), kImageLink, kImageLink, LinksItem());
    } else {
        for (int i = 0; i < problem->m_nLinks && i < kMaxLinks; ++i) {
            const CProblemLink& link = problem->m_Links[static_cast<std::size_t>(i)];
            // Kind lines are inserted in sorted order, so a link's place in the tree can differ
            // from its index in the problem. The handler below carries the index, and commands
            // must use that, not the position.
            QTreeWidgetItem* kind = InsertItem(&m_linkKind, Qs(fw::LoadString(LinkListText(link))), kImageBranchOpen,
                                               kImageBranchOpen, LinksItem(), InsertAt::Sorted);
            InsertItem(&m_linkItems[static_cast<std::size_t>(i)], Qs(MakeRelativePath(link.m_szPath, base)), kImageLink,
                       kImageLink, kind);
            kind->setExpanded(true);
        }
    }
    LinksItem()->setExpanded(true);

    // 5 and 6 (4, the used names, inside).
    if (object && IsValidLabelKind(static_cast<int>(hint)))
        UpdateLabel(static_cast<int>(hint), static_cast<const char*>(object));
    else
        RebuildBranches();
}

void CProblemTreeView::RebuildBranches()
{
    // Used without a null test: OnUpdate, the caller, has already returned when there is no
    // problem.
    CProblemDoc* problem = GetProblem();
    std::array<CLabelNames, kLabelKindCount> used;
    CollectModelLabels(*problem, {&used[0], &used[1], &used[2]});
    // Both file lines lose their branches first, so a line whose document
    // the problem no longer holds keeps nothing that acts on another one.
    for (int d = 0; d < 2; ++d) {
        ForgetBranches(d);
        DeleteChildren(FileItem(d + 1));
    }
    // The branch names are read once, one line per label kind in kind order; a missing line leaves
    // that name empty.
    std::istringstream lines(fw::LoadString(IDS_LABEL_BRANCHES));
    std::string branchText[3];
    for (std::string& text : branchText)
        std::getline(lines, text);
    for (int d = 0; d < 2; ++d) {
        CDataDoc* doc = GetDataDoc(d);
        if (!doc)
            break;
        CLabelHandlerGroup* group = Group(d);
        for (int kind = 0; kind < kLabelKindCount; ++kind) {
            const auto k = static_cast<std::size_t>(kind);
            InsertItem(&group->m_branch[k], Qs(branchText[k]), kImageBranchClosed, kImageBranchClosed,
                       FileItem(d + 1));
            const CLabelList& list = doc->GetLabelList(kind);
            for (const CLabelItem* label : list)
                InsertDefinedLabelItem(*label, kind, d);
            // Names without a definition are listed under the data document only. If the model
            // uses A, B, B and C, the data file defines A and the library defines C, then B alone
            // is added, and once, because `shown` drops the repeat.
            if (d == 0) {
                CDataDoc* library = GetDataDoc(1);
                CLabelNames shown;
                for (const std::string& name : used[k]) {
                    if (list.FindLabel(name) || (library && library->GetLabelList(kind).FindLabel(name)) ||
                        Contains(shown, name))
                        continue;
                    shown.push_back(name);
                    InsertUndefinedLabelItem(name, kind, d);
                }
            }
            // Done after the branch has received all its labels, since the placeholder depends on
            // what the branch holds.
            UpdateNoneItem(kind, d);
        }
    }
}

// Brings the items of one name in line with the documents and leaves the rest of the tree alone.
// For example, a label newly defined in the library and until now listed as undefined under Data
// loses that item in the first pass and gains a defined one under Library Data in the second.
// Needs a problem, as RebuildBranches does.
void CProblemTreeView::UpdateLabel(int kind, const std::string& name)
{
    CProblemDoc* problem = GetProblem();
    std::array<CLabelNames, kLabelKindCount> used;
    CollectModelLabels(*problem, {&used[0], &used[1], &used[2]});
    const auto k = static_cast<std::size_t>(kind);
    for (int d = 0; d < 2; ++d) {
        CDataDoc* doc = GetDataDoc(d);
        // Without its branch item there is no place to put the label.
        if (!doc || !BranchItem(kind, d))
            break;
        CLabelHandlerGroup* group = Group(d);
        QTreeWidgetItem* item = FindLabelItem(name, kind, d);
        const CLabelItem* label = doc->GetLabelList(kind).FindLabel(name);
        CDataDoc* library = GetDataDoc(1);
        const bool inLibrary = library && library->GetLabelList(kind).FindLabel(name);
        if (label) {
            const int image = DefinedLabelImage(kind, label->HasProperties());
            if (item) {
                // The existing item is converted in place: handler, image and drag flag change
                // together. The number of items stays the same, so the placeholder needs no update
                // here, unlike after an insertion.
                SetItem(item, &group->m_defined[k], image, image);
                item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
            } else {
                item = InsertDefinedLabelItem(*label, kind, d);
                UpdateNoneItem(kind, d);
            }
            setCurrentItem(item);
        } else if (d == 0 && !inLibrary) {
            // The data file no longer defines the name and neither does the library. If the model
            // still uses it, it stays as an undefined item that cannot be dragged; otherwise its
            // item goes.
            if (Contains(used[k], name)) {
                const int image = UndefinedLabelImage(kind);
                if (item) {
                    SetItem(item, &group->m_undefined[k], image, image);
                    item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
                } else {
                    item = InsertUndefinedLabelItem(name, kind, d);
                    UpdateNoneItem(kind, d);
                }
                setCurrentItem(item);
            } else if (item) {
                // Deleting a QTreeWidgetItem also takes it out of its parent, so no separate
                // removal is needed.
                delete item;
                UpdateNoneItem(kind, d);
            }
        } else if (item) {
            // Reached when the library has no such label, or when the library defines a name that
            // the data file does not; either way this branch must not show it.
            delete item;
            UpdateNoneItem(kind, d);
        }
    }
}

bool CProblemTreeView::SelectLabel(int kind, const std::string& name)
{
    if (!IsValidLabelKind(kind))
        return false;
    // The data document wins when both documents show the name.
    QTreeWidgetItem* item = FindLabelItem(name, kind, 0);
    if (!item)
        item = FindLabelItem(name, kind, 1);
    if (!item)
        return false;
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

// --- Edit File ---------------------------------------------------------------

std::string CProblemTreeView::EditTarget(int id, bool* isLink) const
{
    const CProblemTreeItem* target = nullptr;
    if (id == ID_EDIT_FILE) {
        // The cast gives null for an item whose handler is not a CProblemTreeItem, which then
        // means no target.
        target = dynamic_cast<const CProblemTreeItem*>(GetSelectedItem());
        // The shared handlers (title, links, link kinds) name no file.
        if (target && target->m_bLink == 0 && target != &m_files[0] && target != &m_files[1] && target != &m_files[2])
            target = nullptr;
    } else if (id >= ID_EDIT_GEOMETRY && id <= ID_EDIT_LIBRARY) {
        // The ids follow the order of the file lines, so the difference is the file index: 32704
        // gives 0, 32706 gives 2.
        target = &m_files[static_cast<std::size_t>(id - ID_EDIT_GEOMETRY)];
    }
    // Data files (index 1 and 2) are refused here even when they have a path; only the model and
    // links pass.
    if (!target || target->m_nIndex < 0 || (!target->m_bLink && target->m_nIndex > 0))
        return {};
    const CProblemDoc* problem = GetProblem();
    if (!problem)
        return {};
    // Written only once a target is accepted. Callers must initialise their variable, as
    // OnEditFile does.
    if (isLink)
        *isLink = target->m_bLink != 0;
    // The index is checked against the problem's present number of links, so an item beyond it
    // yields an empty path instead of a stale entry.
    if (target->m_bLink)
        return target->m_nIndex < problem->m_nLinks ? problem->m_Links[static_cast<std::size_t>(target->m_nIndex)].m_szPath
                                                   : std::string();
    return problem->m_szModelPath;
}

void CProblemTreeView::OnEditFile(int id)
{
    bool isLink = false;
    const std::string target = EditTarget(id, &isLink);
    CProblemDoc* problem = GetProblem();
    if (target.empty() || !problem)
        return;
    // Stored paths may be relative to the problem file. If no absolute path can be made, the
    // stored one is used unchanged.
    const std::string path = MakeAbsolutePath(target, problem->GetPathName()).value_or(target);
    // An open document of the file comes forward, however its path is
    // spelt (the template finds it); otherwise the file opens.
    if (fw::DocTemplate* tmpl = isLink ? ProblemTemplate() : ModelTemplate())
        tmpl->OpenDocumentFile(path, true);
}

void CProblemTreeView::OnSolveDone()
{
    if (CProblemDoc* problem = GetProblem())
        problem->OnSolveDone();
}

// --- the user's selection ----------------------------------------------------

void CProblemTreeView::mousePressEvent(QMouseEvent* event)
{
    // The base class changes the current item inside this call, so currentChanged runs while the
    // counter is above zero. A counter, unlike a flag, stays right if one input handler runs
    // inside another.
    ++m_nUserInput;
    CLabelView::mousePressEvent(event);
    --m_nUserInput;
}

void CProblemTreeView::keyPressEvent(QKeyEvent* event)
{
    ++m_nUserInput;
    CLabelView::keyPressEvent(event);
    --m_nUserInput;
}

void CProblemTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    CLabelView::currentChanged(current, previous);
    // Changes made by code outside a mouse or key press, such as those of SelectLabel, find the
    // counter at 0 and leave the selection in the model alone.
    if (m_nUserInput > 0)
        OnUserSelection(itemFromIndex(current));
}

void CProblemTreeView::OnUserSelection(QTreeWidgetItem* item)
{
    CProblemDoc* problem = GetProblem();
    // Top-level items have no parent and cannot be labels; without an open model document there is
    // nothing to select in.
    if (!item || !item->parent() || !problem || !problem->m_pModelDoc)
        return;
    // Only a direct child of a label branch counts as a label. The item's branch gives its kind;
    // file lines, branches and links match none and fall through without effect.
    for (int d = 0; d < 2; ++d)
        for (int kind = 0; kind < kLabelKindCount; ++kind)
            if (item->parent() == BranchItem(kind, d) && item->parent()) {
                auto* model = dynamic_cast<CModelDoc*>(problem->m_pModelDoc);
                if (!model)
                    return;
                // The placeholder names no label.
                if (ItemObject(item) == &Group(d)->m_none[static_cast<std::size_t>(kind)])
                    return;
                // The stored bytes: a name that is not UTF-8 is shown
                // otherwise than the model holds it.
                const std::string name = LabelName(item);
                model->SelectByLabel(kind, name.c_str());
                return;
            }
}

void RegisterProblemViewKinds()
{
    fw::RegisterViewKind("CProblemTreeView", [](fw::Document* doc, QWidget* parent) {
        auto* view = new CProblemTreeView(parent);
        // The view is attached only if a document is given. The same object fills both parts of
        // the result, as it is widget and view in one.
        if (doc)
            doc->AddView(view);
        return fw::ViewParts{view, view};
    });
}
