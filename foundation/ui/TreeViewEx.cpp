// The tree view with item objects.
#include "foundation/ui/TreeViewEx.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QValidator>

#include <utility>

#include "foundation/ui/PopupMenuWnd.h"
#include "platform/core/Errors.h"
#include "resources/CommandIds.h"

namespace {

// The item's own data carries the link to its CTreeItem, stored as an integer, and the two image
// indexes from which RestoreIcon can build the icon again.
constexpr int kObjectRole = Qt::UserRole + 0x100;
constexpr int kImageRole = Qt::UserRole + 0x101;
constexpr int kSelectedImageRole = Qt::UserRole + 0x102;

// Refuses any text whose UTF-8 is longer than the limit, so typing and
// pasting stop at the field's size in bytes (not in characters).
class Utf8LimitValidator : public QValidator {
public:
    Utf8LimitValidator(int limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    State validate(QString& input, int&) const override
    {
        // A zero would end the name early in its fixed field: never part of a name.
        if (input.contains(QChar(0)))
            return Invalid;
        // With a limit of 3, one accented letter of two bytes plus a plain one fits, while two
        // accented letters make 4 bytes and are refused. Invalid, unlike Intermediate, makes the
        // line edit reject the change at once.
        return input.toUtf8().size() > m_limit ? Invalid : Acceptable;
    }

private:
    int m_limit;
};

}  // namespace

// The in-place editor: a line edit with the object's byte limit whose text
// is handed to the view, never written into the item.
class CTreeEditDelegate : public QStyledItemDelegate {
public:
    explicit CTreeEditDelegate(CTreeViewEx* view) : QStyledItemDelegate(view), m_view(view) {}

    // Called by Qt from within the view's edit, which has stored the byte limit just before. A
    // limit of 0 or less sets no validator. The validator is a child of the line edit and goes
    // with it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(true);
        if (m_view->m_nEditLimitBytes > 0)
            edit->setValidator(new Utf8LimitValidator(m_view->m_nEditLimitBytes, edit));
        // Kept so that EditControl and the edit commands can reach the open editor.
        m_view->m_editor = edit;
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(index.data(Qt::DisplayRole).toString());
    }
    // Qt calls this only when the edit is committed. After Esc m_editedText stays empty, and that
    // is how closeEditor tells a cancelled edit from one with an empty text.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            m_view->m_editedText = edit->text();
    }

private:
    CTreeViewEx* m_view;
};

// --- CTreeItem defaults --------------------------------------------------------------------

void CTreeItem::BeginDrag(CTreeItemRecord&) {}

// Non-zero refuses the edit, so labels are fixed unless a derived object answers 0.
int CTreeItem::BeginLabelEdit(CTreeItemRecord&) { return 1; }

void CTreeItem::EndLabelEdit(CTreeItemRecord&) {}

// Commands stay disabled until a derived object enables them.
void CTreeItem::OnUpdateCommand(fw::CommandUi& ui) { ui.Enable(false); }

void CTreeItem::OnCommand(int) {}

// 0 means not handled; the tree then goes on with its usual response to the double click or the
// key.
int CTreeItem::DefaultAction() { return 0; }

// --- CTreeViewEx ---------------------------------------------------------------------------

CTreeViewEx::CTreeViewEx(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Both triggers pass through the edit override, which delays the click and asks the object
    // first.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setExpandsOnDoubleClick(true);
    setItemDelegate(new CTreeEditDelegate(this));
    // One shot per click: starting it again replaces the wait that is running.
    m_renameTimer.setSingleShot(true);
    connect(&m_renameTimer, &QTimer::timeout, this, [this] {
        // The stored index is cleared before the edit begins, so one click leads to one rename at
        // most. If the item was removed or another became current during the wait, nothing opens.
        const QPersistentModelIndex index = std::exchange(m_renameIndex, QPersistentModelIndex());
        if (index.isValid() && index == currentIndex())
            EditLabel(itemFromIndex(index));
    });

    // These are ranges of numbers, so they depend on the order of the ids: one added between the
    // two ends reaches the same handler.
    OnCommandEx(ID_EDIT_CLEAR, ID_EDIT_REDO, [this](int id) {
        OnEditCommand(id);
        return true;
    });
    OnCommandEx(ID_ITEM_NEW, ID_ITEM_RENAME, [this](int id) {
        OnEditCommand(id);
        return true;
    });
    OnUpdateRange(ID_EDIT_CLEAR, ID_EDIT_REDO, [this](fw::CommandUi& ui) { OnUpdateEditCommand(ui); });
    OnUpdateRange(ID_ITEM_NEW, ID_ITEM_RENAME, [this](fw::CommandUi& ui) { OnUpdateEditCommand(ui); });
}

CTreeViewEx::~CTreeViewEx() = default;

// Icons already set on items are not rebuilt here, so the images should be in place before items
// are inserted.
void CTreeViewEx::SetImageList(std::vector<QIcon> images)
{
    m_images = std::move(images);
}

// Compares without regard to case first and falls back on the bytes, so names that differ only in
// case still have a fixed order: "ABC" comes before "abc", as 0x41 < 0x61. Equal texts answer
// false both ways.
bool CTreeViewEx::SortsBefore(const QString& a, const QString& b)
{
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    return a.toUtf8() < b.toUtf8();
}

// Inserts the item under the parent, or at the top level when that is null, and links it with the
// object in both directions. The object may be null. The tree item holds only its address, so
// deleting the item does not delete the object.
QTreeWidgetItem* CTreeViewEx::InsertItem(CTreeItem* object, const QString& text, int image, int selectedImage,
                                         QTreeWidgetItem* parent, InsertAt at)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    item->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    QTreeWidgetItem* holder = parent ? parent : invisibleRootItem();
    int position = holder->childCount();
    if (at == InsertAt::First) {
        position = 0;
    } else if (at == InsertAt::Sorted) {
        position = 0;
        // A linear search that expects the siblings to be in order already. Putting "bee" among
        // "Ant", "Bee" and "Cat" passes the first two and stops before "Cat", at position 2; an
        // equal text goes after the existing one.
        while (position < holder->childCount() && !SortsBefore(text, holder->child(position)->text(0)))
            ++position;
    }
    holder->insertChild(position, item);
    SetItemImage(item, image, selectedImage);
    if (object) {
        object->m_hItem = item;
        object->m_pTree = this;
    }
    return item;
}

// Gives an existing item another object and other images. Its text, place and children stay as
// they are.
void CTreeViewEx::SetItem(QTreeWidgetItem* item, CTreeItem* object, int image, int selectedImage)
{
    if (!item)
        return;
    item->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    if (object) {
        object->m_hItem = item;
        object->m_pTree = this;
    }
    SetItemImage(item, image, selectedImage);
}

// The indexes are stored even when they are out of range; RestoreIcon decides what can be shown.
void CTreeViewEx::SetItemImage(QTreeWidgetItem* item, int image, int selectedImage)
{
    if (!item)
        return;
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    RestoreIcon(item);
}

// Builds the icon from the stored indexes. With 5 images, image 2 and selected image 7 show image
// 2 in both states, image 2 and 3 make an icon with two looks, and image -1 shows none.
void CTreeViewEx::RestoreIcon(QTreeWidgetItem* item)
{
    const int count = static_cast<int>(m_images.size());
    const int image = item->data(0, kImageRole).toInt();
    const int selected = item->data(0, kSelectedImageRole).toInt();
    if (image < 0 || image >= count) {
        item->setIcon(0, QIcon());
        return;
    }
    if (selected == image || selected < 0 || selected >= count) {
        item->setIcon(0, m_images[static_cast<std::size_t>(image)]);
        return;
    }
    // One QIcon holds both pictures, so Qt changes them with the selection and no code here has to
    // follow it.
    QIcon icon;
    const QSize size = iconSize();
    icon.addPixmap(m_images[static_cast<std::size_t>(image)].pixmap(size), QIcon::Normal);
    icon.addPixmap(m_images[static_cast<std::size_t>(selected)].pixmap(size), QIcon::Selected);
    item->setIcon(0, icon);
}

int CTreeViewEx::GetItemImage(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kImageRole).toInt() : -1;
}

// An item that was never given an object has no such data; the value converts to 0 and thus to
// null.
CTreeItem* CTreeViewEx::ItemObject(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<CTreeItem*>(item->data(0, kObjectRole).value<quintptr>()) : nullptr;
}

// Reads the current item, which is why the functions here make an item current before they send it
// a command.
CTreeItem* CTreeViewEx::GetSelectedItem() const { return ItemObject(currentItem()); }

void CTreeViewEx::DeleteChildren(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Deleting a QTreeWidgetItem takes it out of its parent and deletes its own children, so the
    // count falls each time and child 0 is the next one.
    while (item->childCount() > 0)
        delete item->child(0);
}

void CTreeViewEx::SetItemFont()
{
    // Qt's fonts already show every script; a copy keeps the tree's own.
    setFont(QFont(font()));
}

void CTreeViewEx::OnInitialUpdate()
{
    SetItemFont();
    fw::View::OnInitialUpdate();
}

// --- in-place editing ----------------------------------------------------------------------

bool CTreeViewEx::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A click on the selected item waits: a second click would make it a
    // double click.  The object is asked when the editor opens, so a refusal
    // then is no failure.
    if (trigger == SelectedClicked) {
        // The release after a double click arrives with this same trigger, and the flag set by
        // mouseDoubleClickEvent turns it away.
        if (m_bDoubleClicked || !index.isValid() || state() == EditingState || !(editTriggers() & trigger))
            return false;
        // A persistent index follows the item if rows move during the wait, and becomes invalid if
        // it is removed.
        m_renameIndex = index;
        m_renameTimer.start(QApplication::doubleClickInterval());
        return true;
    }
    // Asks the object only when an editor can really open, so other calls of edit do not trigger
    // BeginLabelEdit.
    const bool opensNow =
        index.isValid() && state() != EditingState && (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (opensNow) {
        QTreeWidgetItem* item = itemFromIndex(index);
        CTreeItem* object = ItemObject(item);
        CTreeItemRecord record;
        record.item = item;
        // Starts as refused, so an item without an object, or a BeginLabelEdit that fails before
        // it answers, opens no editor.
        int refused = 1;
        if (object)
            fw::RunReportingErrors([&] { refused = object->BeginLabelEdit(record); });
        if (refused != 0)
            return false;
        // Has to be set before the base call below, which creates the editor and reads the limit.
        // The text of an earlier edit is dropped for the same reason.
        m_nEditLimitBytes = record.editLimitBytes;
        m_editedText.reset();
        m_editIndex = index;
    }
    const bool opened = QTreeWidget::edit(index, trigger, event);
    // The base class can still decline. Without an editor no close will follow, so the index must
    // not wait for one.
    if (opensNow && !opened)
        m_editIndex = QPersistentModelIndex();
    return opened;
}

void CTreeViewEx::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Text and index are taken out before anything else runs, so a repeated close finds an invalid
    // index and reports nothing to the object.
    std::optional<QString> text = std::exchange(m_editedText, std::nullopt);
    const QPersistentModelIndex index = std::exchange(m_editIndex, QPersistentModelIndex());
    QTreeWidget::closeEditor(editor, hint);
    m_editor = nullptr;
    QTreeWidgetItem* item = index.isValid() ? itemFromIndex(index) : nullptr;
    CTreeItem* object = ItemObject(item);
    if (!object)
        return;
    CTreeItemRecord record;
    record.item = item;
    // Holds no value when the edit was cancelled. The item still shows its old text at this point,
    // as the delegate does not write the new one.
    record.text = std::move(text);
    // Failures end here, at the boundary of the user's edit.
    fw::RunReportingErrors([&] { object->EndLabelEdit(record); });
}

// Opens the editor at once; AllEditTriggers goes past both the click delay and the set of allowed
// triggers. Answers false for a null item, during another edit or when the object refuses.
bool CTreeViewEx::EditLabel(QTreeWidgetItem* item, const QString* text)
{
    if (!item || IsEditing())
        return false;
    setCurrentItem(item);
    scrollToItem(item);
    if (!edit(indexFromItem(item), AllEditTriggers, nullptr) || !m_editor)
        return false;
    // Replaces the item's text that the delegate has just filled in, for instance to offer a
    // rejected name again.
    if (text) {
        m_editor->setText(*text);
        m_editor->selectAll();
    }
    return true;
}

// Waits for the next turn of the event loop, so it can be asked for from EndLabelEdit while the
// old editor is still closing. The persistent index covers an item deleted meanwhile, and a
// destroyed view cancels the call, being the timer's context.
void CTreeViewEx::EditLabelLater(QTreeWidgetItem* item, const QString& text)
{
    const QPersistentModelIndex index = indexFromItem(item);
    QTimer::singleShot(0, this, [this, index, text] {
        if (index.isValid())
            if (QTreeWidgetItem* target = itemFromIndex(index))
                EditLabel(target, &text);
    });
}

bool CTreeViewEx::IsEditing() const { return m_editor != nullptr && state() == EditingState; }

QLineEdit* CTreeViewEx::EditControl() const { return IsEditing() ? m_editor.data() : nullptr; }

// --- commands ------------------------------------------------------------------------------

void CTreeViewEx::OnEditCommand(int id)
{
    if (QLineEdit* edit = EditControl()) {
        switch (id) {
        case ID_EDIT_CLEAR: {
            // A Delete key sent to the line edit removes the selection, or the character after the
            // cursor when nothing is selected.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(edit, &release);
            return;
        }
        case ID_EDIT_COPY: edit->copy(); return;
        case ID_EDIT_CUT: edit->cut(); return;
        case ID_EDIT_PASTE: edit->paste(); return;
        case ID_EDIT_SELECT_ALL: edit->selectAll(); return;
        case ID_EDIT_UNDO: edit->undo(); return;
        default: break;
        }
    }
    if (CTreeItem* object = GetSelectedItem())
        object->OnCommand(id);
}

// The counterpart of OnEditCommand: an id that the editor carries out there must get its state
// from the editor here, or the menu would show the object's state for it.
void CTreeViewEx::OnUpdateEditCommand(fw::CommandUi& ui)
{
    if (QLineEdit* edit = EditControl()) {
        switch (ui.Id()) {
        case ID_EDIT_CLEAR:
        case ID_EDIT_SELECT_ALL: ui.Enable(true); return;
        case ID_EDIT_COPY:
        case ID_EDIT_CUT: ui.Enable(edit->hasSelectedText()); return;
        case ID_EDIT_PASTE: {
            const QClipboard* clipboard = QApplication::clipboard();
            const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
            ui.Enable(mime && mime->hasText());
            return;
        }
        case ID_EDIT_UNDO: ui.Enable(edit->isUndoAvailable()); return;
        default: break;
        }
    }
    // Without a current object there is nobody to carry out the command, so it is disabled.
    if (CTreeItem* object = GetSelectedItem())
        object->OnUpdateCommand(ui);
    else
        ui.Enable(false);
}

// --- context menu --------------------------------------------------------------------------

bool CTreeViewEx::OnIconOrText(QTreeWidgetItem* item, const QPoint& pos) const
{
    const QRect row = visualItemRect(item);
    if (!row.contains(pos))
        return false;
    // With the row starting at 20, an icon of 16 and a text 50 wide the limit is 20 + 16 + 8 + 50
    // + 8 = 102. A click at 103, in the empty rest of the row, opens no menu.
    const int right = row.left() + iconSize().width() + 8 + fontMetrics().horizontalAdvance(item->text(0)) + 8;
    return pos.x() <= right;
}

void CTreeViewEx::ShowContextMenu(const QPoint& pos)
{
    if (IsEditing())
        return;
    QTreeWidgetItem* item = itemAt(pos);
    if (!item || !OnIconOrText(item, pos))
        return;
    // Has to happen before the menu is built: the item states are asked of this view, which passes
    // the question to the current item's object.
    setCurrentItem(item);
    CTreeItem* object = ItemObject(item);
    if (!object || object->m_nContextMenu == 0)
        return;
    std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(object->m_nContextMenu, this, this);
    if (!menu)
        return;
    const int id = CPopupMenuWnd::Run(*menu, viewport()->mapToGlobal(pos));
    // The menu is gone before the command runs, as the command may open a dialog or change the
    // tree.
    menu.reset();
    if (id == 0)
        return;
    // The state is asked again: the menu's answer may be stale.
    fw::RunReportingErrors([&] {
        if (QueryCommand(id).enabled)
            ExecuteCommand(id);
    });
}

// --- mouse and keyboard --------------------------------------------------------------------

void CTreeViewEx::mousePressEvent(QMouseEvent* event)
{
    // Remembered for startDrag, which receives no mouse event and could not tell a right-button
    // drag from a left one.
    m_pressButton = event->button();
    m_bDragStarted = false;
    // Each new press ends the effect of an earlier double click, so a later single click can ask
    // for a rename again.
    m_bDoubleClicked = false;
    QTreeWidget::mousePressEvent(event);
}

void CTreeViewEx::mouseReleaseEvent(QMouseEvent* event)
{
    // Read and cleared before the base class runs; a release that ends a right-button drag then
    // opens no context menu.
    const bool dragged = std::exchange(m_bDragStarted, false);
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton && !dragged)
        ShowContextMenu(event->position().toPoint());
}

void CTreeViewEx::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted for the mouse as well, so the event does not travel on to a parent widget and open
    // a menu there.
    event->accept();
    // The mouse's menu opens on release (mouseReleaseEvent); the Menu key's here.
    if (event->reason() != QContextMenuEvent::Keyboard)
        return;
    if (QTreeWidgetItem* item = currentItem()) {
        scrollToItem(item);
        const QRect row = visualItemRect(item);
        // Four pixels past the icon lies within the area that OnIconOrText accepts, even for an
        // item with an empty text.
        ShowContextMenu(QPoint(row.left() + iconSize().width() + 4, row.center().y()));
    }
}

void CTreeViewEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click's rename is not wanted, and the release that follows
    // must not ask for one.  Stopped before the action, which may run a
    // modal sheet for longer than the interval.
    m_renameTimer.stop();
    m_renameIndex = QPersistentModelIndex();
    m_bDoubleClicked = true;
    // Only the left button runs the default action. If the object does not handle it, the base
    // class goes on and expands or collapses the item.
    if (event->button() == Qt::LeftButton && state() != EditingState) {
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
            setCurrentItem(item);
            if (CTreeItem* object = ItemObject(item)) {
                int handled = 0;
                fw::RunReportingErrors([&] { handled = object->DefaultAction(); });
                if (handled) {
                    event->accept();
                    return;
                }
            }
        }
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CTreeViewEx::keyPressEvent(QKeyEvent* event)
{
    // During an edit Return belongs to the editor, so the default action is left out.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        if (CTreeItem* object = GetSelectedItem()) {
            int handled = 0;
            fw::RunReportingErrors([&] { handled = object->DefaultAction(); });
            if (handled) {
                event->accept();
                return;
            }
        }
    }
    QTreeWidget::keyPressEvent(event);
}

// Replaces Qt's own drag completely: the base class is not called, and the object carries out the
// drag in BeginDrag.
void CTreeViewEx::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* item = currentItem();
    CTreeItem* object = ItemObject(item);
    // Set even when the item has no object, so that the release of a right-button drag does not
    // open the menu in that case either.
    m_bDragStarted = true;
    if (!object)
        return;
    CTreeItemRecord record;
    record.item = item;
    // Any button other than the right one is reported as the left.
    record.button = m_pressButton == Qt::RightButton ? Qt::RightButton : Qt::LeftButton;
    fw::RunReportingErrors([&] { object->BeginDrag(record); });
}
