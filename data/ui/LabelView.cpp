// The label tree base.
#include "data/ui/LabelView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include <new>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/ui/LabelImages.h"
#include "foundation/ui/PopupMenuWnd.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "platform/qt/ClipboardFormats.h"
#include "resources/CommandIds.h"
#include "resources/StringIds.h"

namespace {

// The exact bytes of a label's name, kept beside the text shown.
constexpr int kNameRole = Qt::UserRole + 0x200;

// Gives the text to show, which cannot always be turned back into the name: a byte such as 0xFF
// that is not valid UTF-8 becomes a replacement character. Code that needs the name must use
// LabelName.
QString NameText(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Sets the drag-source flag of a document for the life of one drag, however
// the drag ends.
class DragSourceScope {
public:
    // While the flag is set, CLabelDropTarget::Effect refuses this document as a target, so a
    // label cannot land in the document it is dragged from. The destructor writes 0 instead of an
    // earlier value, so two scopes on one document must not overlap.
    explicit DragSourceScope(CDataDoc& doc) : m_doc(doc) { m_doc.m_bDragSource = 1; }
    ~DragSourceScope() { m_doc.m_bDragSource = 0; }
    // A copy would clear the flag when it is destroyed, while the drag is still running.
    DragSourceScope(const DragSourceScope&) = delete;
    DragSourceScope& operator=(const DragSourceScope&) = delete;

private:
    CDataDoc& m_doc;
};

}  // namespace

// --- handlers ------------------------------------------------------------------------------

CLabelHandler::CLabelHandler() : CTreeItem(IDR_LABEL_CONTEXT_MENU) {}

CLabelView* CLabelHandler::View() const { return m_pGroup ? m_pGroup->m_pView : nullptr; }

int CLabelHandler::DocIndex() const { return m_pGroup ? m_pGroup->m_nIndex : 0; }

// Looks the document up anew on each call and may answer null, so callers test the result before
// they use it.
CDataDoc* CLabelHandler::Doc() const
{
    CLabelView* view = View();
    return view ? view->GetDataDoc(DocIndex()) : nullptr;
}

// The name comes from the tree's current item, not from the handler: one handler object serves all
// the labels of its kind and state in a document.
std::string CLabelHandler::SelectedName() const
{
    CLabelView* view = View();
    return view ? CLabelView::LabelName(view->currentItem()) : std::string();
}

void CLabelBranchItem::OnUpdateCommand(fw::CommandUi& ui)
{
    ui.Enable(ui.Id() == ID_ITEM_NEW && Doc() != nullptr);
}

void CLabelBranchItem::OnCommand(int id)
{
    if (id == ID_ITEM_NEW)
        if (CLabelView* view = View())
            view->InsertLabelItem(m_nKind, DocIndex());
}

void CDefinedLabelItem::BeginDrag(CTreeItemRecord& record)
{
    if (CLabelView* view = View())
        view->DragLabel(record.item, m_nKind, DocIndex());
}

int CDefinedLabelItem::BeginLabelEdit(CTreeItemRecord& record)
{
    // The limit counts bytes, not characters: in UTF-8 an accented letter such as é uses up two of
    // them.
    record.editLimitBytes = static_cast<int>(CLabelItem::kMaxNameBytes);
    return 0;
}

// Turns the editor's text into a rename. Missing or empty text leaves the label as it was, and so
// does text equal to what the tree shows or to the stored bytes.
void CDefinedLabelItem::EndLabelEdit(CTreeItemRecord& record)
{
    if (!record.text || record.text->isEmpty())
        return;
    // Text left as the tree shows it keeps the stored bytes: a name that is
    // not UTF-8 is shown with replacement characters, which are no new name.
    if (record.item && *record.text == record.item->text(0))
        return;
    // The old name is copied out before the rename, because the first notice below needs it after
    // the document has already dropped it and the item may be replaced on the way.
    const std::string oldName = CLabelView::LabelName(record.item);
    const QByteArray bytes = record.text->toUtf8();
    const std::string newName(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    CDataDoc* doc = Doc();
    if (newName == oldName || !doc)
        return;
    try {
        doc->RenameLabel(oldName, newName, m_nKind);
    } catch (const fw::UserError&) {
        // Told already (the name exists): the edit starts again with the
        // rejected text, all selected.
        if (CLabelView* view = View())
            view->EditLabelLater(record.item, *record.text);
        return;
    }
    // The tree never took the editor's text: these notices move the item.
    doc->UpdateAllViewsAndProblems(nullptr, m_nKind, oldName.c_str());
    doc->UpdateAllViewsAndProblems(nullptr, m_nKind, newName.c_str());
}

void CDefinedLabelItem::OnUpdateCommand(fw::CommandUi& ui)
{
    switch (ui.Id()) {
    case ID_EDIT_CLEAR:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_ITEM_NEW:
    case ID_ITEM_PROPERTIES:
    case ID_ITEM_RENAME: ui.Enable(Doc() != nullptr); break;
    default: ui.Enable(false); break;
    }
}

// Carries out a command on the current label. The changing commands follow one pattern: alter the
// document first, then send a notice with kind and name, from which the views bring themselves up
// to date.
void CDefinedLabelItem::OnCommand(int id)
{
    CLabelView* view = View();
    CDataDoc* doc = Doc();
    if (!view || !doc)
        return;
    // This is a copy because the item it was read from may be deleted when a notice refreshes the
    // tree, and the name is still needed for that notice.
    const std::string name = SelectedName();
    switch (id) {
    case ID_ITEM_PROPERTIES:
        doc->EditLabel(name, m_nKind);
        // The notice is sent after Cancel too, since the outcome of the sheet is not looked at
        // here.
        doc->UpdateAllViewsAndProblems(nullptr, m_nKind, name.c_str());
        break;
    case ID_ITEM_RENAME:
        if (!view->IsEditing())
            view->EditLabel(view->currentItem());
        break;
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: {
        const std::vector<std::uint8_t> record = doc->CopyLabel(name, m_nKind);
        // An empty record means there is nothing to put on the clipboard. Leaving here also keeps
        // Cut from removing a label that was never copied.
        if (record.empty())
            break;
        fw::SetClipboardFormat(doc->GetClipboardFormatName(), record);
        if (id == ID_EDIT_CUT) {
            doc->RemoveLabel(name, m_nKind);
            doc->UpdateAllViewsAndProblems(nullptr, m_nKind, name.c_str());
        }
        break;
    }
    case ID_EDIT_CLEAR:
        doc->RemoveLabel(name, m_nKind);
        doc->UpdateAllViewsAndProblems(nullptr, m_nKind, name.c_str());
        break;
    case ID_ITEM_NEW:
        view->InsertLabelItem(m_nKind, DocIndex());
        break;
    default:
        break;
    }
}

// Runs the command without asking OnUpdateCommand first, so it relies on OnCommand's own tests for
// a missing view or document.
int CDefinedLabelItem::DefaultAction()
{
    OnCommand(ID_ITEM_PROPERTIES);
    return 1;
}

void CUndefinedLabelItem::OnUpdateCommand(fw::CommandUi& ui)
{
    const bool known = ui.Id() == ID_ITEM_PROPERTIES || ui.Id() == ID_ITEM_NEW;
    CLabelView* view = View();
    ui.Enable(known && view && view->GetDataDoc(0) != nullptr);
}

void CUndefinedLabelItem::OnCommand(int id)
{
    CLabelView* view = View();
    if (!view)
        return;
    if (id == ID_ITEM_PROPERTIES) {
        // Undefined names are shown under the data document (index 0) only.
        CDataDoc* doc = view->GetDataDoc(0);
        if (!doc)
            return;
        const std::string name = SelectedName();
        doc->EditLabel(name, m_nKind);
        doc->UpdateAllViewsAndProblems(nullptr, m_nKind, name.c_str());
    } else if (id == ID_ITEM_NEW) {
        view->InsertLabelItem(m_nKind, DocIndex());
    }
}

int CUndefinedLabelItem::DefaultAction()
{
    OnCommand(ID_ITEM_PROPERTIES);
    return 1;
}

// Gives each handler its kind and a way back to the view. The addresses of these array elements
// also serve as identities: FindLabelItem and UpdateNoneItem recognise the placeholder by
// comparing with &m_none[kind], so a group must not move once its handlers are in the tree.
CLabelHandlerGroup::CLabelHandlerGroup(int index, CLabelView* view) : m_nIndex(index), m_pView(view)
{
    for (int kind = 0; kind < kLabelKindCount; ++kind) {
        const auto k = static_cast<std::size_t>(kind);
        // The four handlers have different classes; the casts give the braced list the single
        // element type that the loop needs.
        for (CLabelHandler* handler :
             {static_cast<CLabelHandler*>(&m_branch[k]), static_cast<CLabelHandler*>(&m_none[k]),
              static_cast<CLabelHandler*>(&m_defined[k]), static_cast<CLabelHandler*>(&m_undefined[k])}) {
            handler->m_nKind = kind;
            handler->m_pGroup = this;
        }
    }
}

// Decides between copy, move and refusal for both hovering and dropping. Shift or Alt asks for a
// move; with neither, or with Ctrl alone, the answer is copy. A document that is itself the source
// of the running drag is refused whatever the keys.
Qt::DropAction CLabelDropTarget::Effect(bool dataAvailable, const CDataDoc* target, Qt::KeyboardModifiers modifiers)
{
    if (!dataAvailable || !target || target->m_bDragSource)
        return Qt::IgnoreAction;
    return (modifiers & (Qt::ShiftModifier | Qt::AltModifier)) ? Qt::MoveAction : Qt::CopyAction;
}

// --- the view ------------------------------------------------------------------------------

CLabelView::CLabelView(int documentCount, QWidget* parent) : CTreeViewEx(parent)
{
    for (int d = 0; d < documentCount; ++d)
        m_groups.push_back(std::make_unique<CLabelHandlerGroup>(d, this));
    SetImageList(CreateLabelImages());
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    OnCommand(ID_EDIT_PASTE, [this] { OnPaste(); });
    fw::CommandTarget::OnUpdate(ID_EDIT_PASTE, [this](fw::CommandUi& ui) { OnUpdatePaste(ui); });
    // The kind is the distance from the first id: ID_INSERT_BLOCK_LABEL gives kind 0, the next id
    // kind 1. The ids must therefore stay consecutive and in the order of the kinds. These
    // commands insert into document 0.
    OnCommandRange(ID_INSERT_BLOCK_LABEL, ID_INSERT_VERTEX_LABEL,
                   [this](int id) { InsertLabelItem(id - ID_INSERT_BLOCK_LABEL, 0); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnItemExpandedOrCollapsed(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { OnItemExpandedOrCollapsed(item, false); });
}

CLabelView::~CLabelView() = default;

// The base view has no documents, so this and GetDataDoc answer null until a derived view supplies
// them. This one finds the target of a paste or drop from an item; GetDataDoc serves the handlers,
// which know an index.
CDataDoc* CLabelView::GetItemDataDoc(QTreeWidgetItem*) { return nullptr; }

CDataDoc* CLabelView::GetDataDoc(int) { return nullptr; }

CLabelHandlerGroup* CLabelView::Group(int d)
{
    return d >= 0 && d < GetDocumentCount() ? m_groups[static_cast<std::size_t>(d)].get() : nullptr;
}

// Answers null for a bad index or kind. A non-null branch proves both valid, which is why the
// callers below then use Group(d) and index its arrays without another test.
QTreeWidgetItem* CLabelView::BranchItem(int kind, int d)
{
    CLabelHandlerGroup* group = Group(d);
    if (!group || !IsValidLabelKind(kind))
        return nullptr;
    return group->m_branch[static_cast<std::size_t>(kind)].m_hItem;
}

std::string CLabelView::LabelName(const QTreeWidgetItem* item)
{
    if (!item)
        return {};
    QByteArray bytes = item->data(0, kNameRole).toByteArray();
    // Null, unlike empty, means the name role was never set on this item, as on the placeholder;
    // only then does the shown text stand in for the name.
    if (bytes.isNull())
        bytes = item->text(0).toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Compares stored bytes, not shown text, so two names that look alike because of replacement
// characters stay distinct.
QTreeWidgetItem* CLabelView::FindLabelItem(std::string_view name, int kind, int d)
{
    QTreeWidgetItem* branch = BranchItem(kind, d);
    if (!branch)
        return nullptr;
    // The placeholder is excluded by its handler and not by its text, so a label that happens to
    // be named like the placeholder can still be found.
    const CTreeItem* placeholder = &Group(d)->m_none[static_cast<std::size_t>(kind)];
    for (int i = 0; i < branch->childCount(); ++i) {
        QTreeWidgetItem* child = branch->child(i);
        if (ItemObject(child) != placeholder && LabelName(child) == name)
            return child;
    }
    return nullptr;
}

// Adds the item without looking for an existing one of the same name and without touching the
// placeholder; the caller runs UpdateNoneItem afterwards, as InsertLabelItem does.
QTreeWidgetItem* CLabelView::InsertDefinedLabelItem(const CLabelItem& label, int kind, int d)
{
    QTreeWidgetItem* branch = BranchItem(kind, d);
    if (!branch)
        return nullptr;
    const int image = DefinedLabelImage(kind, label.HasProperties());
    QTreeWidgetItem* item = InsertItem(&Group(d)->m_defined[static_cast<std::size_t>(kind)], NameText(label.Name()),
                                       image, image, branch, InsertAt::Sorted);
    // The byte array holds its own copy, so the item does not depend on how long the label lives.
    item->setData(0, kNameRole, QByteArray(label.Name().data(), static_cast<qsizetype>(label.Name().size())));
    return item;
}

QTreeWidgetItem* CLabelView::InsertUndefinedLabelItem(std::string_view name, int kind, int d)
{
    QTreeWidgetItem* branch = BranchItem(kind, d);
    if (!branch)
        return nullptr;
    const int image = UndefinedLabelImage(kind);
    QTreeWidgetItem* item = InsertItem(&Group(d)->m_undefined[static_cast<std::size_t>(kind)], NameText(name), image,
                                       image, branch, InsertAt::Sorted);
    item->setData(0, kNameRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    // An undefined name cannot be renamed or dragged: it is the model's.
    item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
    return item;
}

// Keeps the rule that a branch shows the placeholder exactly when it has no labels. Undefined
// names count as labels here, so a single one is enough to remove it. A repeated call changes
// nothing.
void CLabelView::UpdateNoneItem(int kind, int d)
{
    QTreeWidgetItem* branch = BranchItem(kind, d);
    if (!branch)
        return;
    CTreeItem* placeholder = &Group(d)->m_none[static_cast<std::size_t>(kind)];
    // The placeholders are collected first and deleted after the scan. Deleting child 0 inside the
    // loop would turn child 1 into child 0, and the step to i = 1 would skip it.
    std::vector<QTreeWidgetItem*> placeholders;
    int labels = 0;
    for (int i = 0; i < branch->childCount(); ++i) {
        if (ItemObject(branch->child(i)) == placeholder)
            placeholders.push_back(branch->child(i));
        else
            ++labels;
    }
    if (labels > 0) {
        for (QTreeWidgetItem* item : placeholders)
            delete item;
    } else if (placeholders.empty()) {
        const int image = DefinedLabelImage(kind, true);
        QTreeWidgetItem* item = InsertItem(placeholder, QString::fromStdString(fw::LoadString(IDS_NONE_DEFINED)),
                                           image, image, branch, InsertAt::First);
        item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
    }
}

// Creates a label in the document, shows it and opens its name for editing. All the tests come
// before NewLabel, so a refused call leaves no label behind that the tree does not show.
void CLabelView::InsertLabelItem(int kind, int d)
{
    CDataDoc* doc = GetDataDoc(d);
    if (!doc || !IsValidLabelKind(kind) || !BranchItem(kind, d))
        return;
    const CLabelItem* label = doc->NewLabel(kind);
    const std::string name(label->Name());
    QTreeWidgetItem* item = InsertDefinedLabelItem(*label, kind, d);
    UpdateNoneItem(kind, d);
    // If another name is being edited, the new label is still added, but the selection and the
    // open editor are left alone.
    if (item && !IsEditing()) {
        setCurrentItem(item);
        EditLabel(item);
    }
    // Passes this view as the sender, where the other commands pass null: the tree already holds
    // the item, and its name editor may just have opened.
    doc->UpdateAllViewsAndProblems(this, kind, name.c_str());
}

// --- clipboard -----------------------------------------------------------------------------

std::string CLabelView::LabelFormat()
{
    CDataDoc* doc = GetDataDoc(0);
    return doc ? std::string(doc->GetClipboardFormatName()) : std::string();
}

void CLabelView::OnUpdatePaste(fw::CommandUi& ui)
{
    // While a name is being edited, Paste belongs to the text editor, so its state comes from
    // there and not from the label format on the clipboard. OnPaste makes the same split.
    if (IsEditing()) {
        OnUpdateEditCommand(ui);
        return;
    }
    const std::string format = LabelFormat();
    ui.Enable(!format.empty() && fw::ClipboardHasFormat(format));
}

void CLabelView::OnPaste()
{
    if (IsEditing()) {
        OnEditCommand(ID_EDIT_PASTE);
        return;
    }
    // The label goes into the document the current item belongs to; where that gives no document,
    // Paste does nothing.
    CDataDoc* doc = GetItemDataDoc(currentItem());
    if (!doc)
        return;
    const std::vector<std::uint8_t> record = fw::ClipboardFormatBytes(doc->GetClipboardFormatName());
    // Damaged bytes throw here and change nothing; the command's caller reports it.
    const CLabelItem* label = doc->PasteLabel(record);
    const std::string name(label->Name());
    doc->UpdateAllViewsAndProblems(nullptr, label->GetKind(), name.c_str());
}

// --- drag and drop -------------------------------------------------------------------------

void CLabelView::DragLabel(QTreeWidgetItem* item, int kind, int d)
{
    CDataDoc* doc = GetDataDoc(d);
    if (!doc || !item)
        return;
    // The name is taken now: the tree may be rebuilt while the drag runs.
    const std::string name = LabelName(item);
    // The label is packed before the drag starts, so what is dropped is its state at this moment,
    // and a label that yields no record starts no drag.
    const std::vector<std::uint8_t> record = doc->CopyLabel(name, kind);
    if (record.empty())
        return;
    Qt::DropAction effect = Qt::IgnoreAction;
    {
        // The inner block ends the scope as soon as the drag returns, so the source flag is
        // already cleared when the label is removed and the notices go out.
        DragSourceScope source(*doc);
        effect = ExecDrag(std::unique_ptr<QMimeData>(fw::MakeFormatMimeData(doc->GetClipboardFormatName(), record)),
                          Qt::CopyAction | Qt::MoveAction);
    }
    // Only a drop that a target took as a move removes the label here.
    if (effect == Qt::MoveAction) {
        doc->RemoveLabel(name, kind);
        doc->UpdateAllViewsAndProblems(nullptr, kind, name.c_str());
    }
}

// Blocks until the drag is over and returns the action the target settled on, IgnoreAction if
// there was none. The QDrag takes over the mime data, hence release(), and Qt disposes of the
// QDrag itself.
Qt::DropAction CLabelView::ExecDrag(std::unique_ptr<QMimeData> mime, Qt::DropActions actions)
{
    auto* drag = new QDrag(this);
    drag->setMimeData(mime.release());
    if (QTreeWidgetItem* item = currentItem())
        drag->setPixmap(item->icon(0).pixmap(iconSize()));
    return drag->exec(actions, Qt::CopyAction);
}

Qt::DropAction CLabelView::DropEffect(const QPoint& pos, Qt::KeyboardModifiers modifiers)
{
    return CLabelDropTarget::Effect(m_dropTarget.m_bDataAvailable, GetItemDataDoc(itemAt(pos)), modifiers);
}

void CLabelView::dragEnterEvent(QDragEnterEvent* event)
{
    const std::string format = LabelFormat();
    m_dropTarget.m_bDataAvailable = !format.empty() && fw::MimeHasFormat(event->mimeData(), format);
    // The button is recorded on entry because a drop happens when it is released, too late for
    // dropEvent to ask which one was held.
    m_dropTarget.m_bRightDrag = (event->buttons() & Qt::RightButton) != 0;
    // Entering is treated as a first move, so the effect for the entry point is worked out by the
    // same rules.
    dragMoveEvent(event);
    // Label data entered over a place where it cannot land: the view stays
    // interested, so the moves that follow can still find one.
    if (m_dropTarget.m_bDataAvailable && !event->isAccepted()) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void CLabelView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const Qt::DropAction effect = DropEffect(pos, event->modifiers());
    // An effect the source does not offer is refused, not replaced: with Shift held over a source
    // that allows only copying, the move is turned down and no copy is made instead.
    if (effect == Qt::IgnoreAction || !(event->possibleActions() & effect)) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
    // Near an edge the tree scrolls, only where a drop may land.
    startAutoScroll();
}

void CLabelView::dragLeaveEvent(QDragLeaveEvent* event)
{
    stopAutoScroll();
    m_dropTarget = CLabelDropTarget();
    event->accept();
}

// Works out the effect again from the drop position and keys, lets the menu override it after a
// right-button drag, pastes the record, and reports the action to the source only once the label
// is in the document.
void CLabelView::dropEvent(QDropEvent* event)
{
    stopAutoScroll();
    // Takes the drag's state and resets the member in one step, so each of the exits below leaves
    // the view ready for the next drag.
    const CLabelDropTarget drag = std::exchange(m_dropTarget, CLabelDropTarget());
    const QPoint pos = event->position().toPoint();
    CDataDoc* doc = GetItemDataDoc(itemAt(pos));
    Qt::DropAction effect = CLabelDropTarget::Effect(drag.m_bDataAvailable, doc, event->modifiers());
    if (effect != Qt::IgnoreAction && drag.m_bRightDrag) {
        // After a right-button drag the user says what the drop does.
        std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(IDR_LABEL_DROP_MENU, nullptr, this);
        // Stays 0 when there is no menu or nothing is chosen; 0 matches neither command, so the
        // effect becomes IgnoreAction and the drop is cancelled.
        int chosen = 0;
        if (menu) {
            // The menu's default entry is what the keys alone would have done, for example the
            // move entry while Shift is held.
            const int proposed = effect == Qt::MoveAction ? ID_DROP_MOVE_HERE : ID_DROP_COPY_HERE;
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->data().toInt() == proposed)
                    menu->setDefaultAction(action);
            chosen = CPopupMenuWnd::Run(*menu, viewport()->mapToGlobal(pos));
        }
        effect = chosen == ID_DROP_COPY_HERE ? Qt::CopyAction
                                             : (chosen == ID_DROP_MOVE_HERE ? Qt::MoveAction : Qt::IgnoreAction);
    }
    // Tested after the menu because the choice can be an action the source does not offer, such as
    // a move from a source that only allows copying.
    if (effect == Qt::IgnoreAction || !(event->possibleActions() & effect) || !doc) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // The bytes come from any program: a damaged record throws, changes
    // nothing and ends the drop with no effect and no message.
    bool pasted = false;
    try {
        const std::vector<std::uint8_t> record = fw::MimeFormatBytes(event->mimeData(), doc->GetClipboardFormatName());
        const CLabelItem* label = doc->PasteLabel(record);
        const std::string name(label->Name());
        const int kind = label->GetKind();
        // Set before the notices: from here on the label is in the document, so an exception
        // caught from a notice must not report the drop as failed.
        pasted = true;
        doc->UpdateAllViewsAndProblems(nullptr, kind, name.c_str());
    } catch (const fw::Exception&) {
    } catch (const std::bad_alloc&) {
    }
    if (!pasted) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // The source receives this action as the result of its drag. On a move DragLabel then removes
    // its own label, so a move may be reported only after the paste has succeeded.
    event->setDropAction(effect);
    event->accept();
}

void CLabelView::OnItemExpandedOrCollapsed(QTreeWidgetItem* item, bool expanded)
{
    const int image = GetItemImage(item);
    // Only items wearing one of the two branch images are switched between closed and open; an
    // item with another image keeps it.
    if (image == kImageBranchClosed || image == kImageBranchOpen) {
        const int now = expanded ? kImageBranchOpen : kImageBranchClosed;
        SetItemImage(item, now, now);
    }
}
