// What a host's controls show and hold: texts, check and radio states, and
// the lines of combo and list boxes (ControlHost.h).
#include "platform/qt/ControlHost.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <algorithm>
#include <vector>

#include "platform/qt/Control.h"
#include "platform/qt/QtText.h"

namespace fw {

namespace {

// Lines of sorted lists go where a case-insensitive comparison puts them.
int SortedPosition(const std::vector<QString>& lines, const QString& text)
{
    // An equal line goes after those already there: with "alpha" and "Beta" present, "beta" gets
    // position 2. The lines must already be in this order for the binary search to work.
    const auto it = std::upper_bound(lines.begin(), lines.end(), text, [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return static_cast<int>(it - lines.begin());
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts and states

std::string ControlHost::DefWindowText(const QWidget* w)
{
    // A null widget gives an empty text, and GetDlgItemText relies on this for an id that no
    // control has.
    if (!w)
        return {};
    if (auto* label = qobject_cast<const QLabel*>(w))
        return FromQ(label->text());
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return FromQ(edit->text());
    if (auto* text = qobject_cast<const QPlainTextEdit*>(w))
        return FromQ(text->toPlainText());
    // Push buttons, check boxes and radio buttons all derive from QAbstractButton, so one cast
    // serves them.
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return FromQ(button->text());
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return FromQ(group->title());
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return FromQ(combo->currentText());
    // Widgets of other classes keep their text in the window title, which DefSetWindowText writes
    // in the same case.
    return FromQ(w->windowTitle());
}

void ControlHost::DefSetWindowText(QWidget* w, std::string_view text)
{
    if (!w)
        return;
    const QString t = ToQ(text);
    // The classes are tried in the same order as in DefWindowText, so a text is read back from the
    // property it was written to.
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(t);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(t);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(t);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(t);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(t);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // A fixed list can only choose one of its lines. findText wants an exact, case-sensitive
        // match and gives -1 otherwise, which leaves no line chosen.
        if (combo->isEditable())
            combo->setEditText(t);
        else
            combo->setCurrentIndex(combo->findText(t));
    } else
        w->setWindowTitle(t);
}

std::string ControlHost::GetWindowText(QWidget* widget) const
{
    // The attached Control answers first; when OnGetText returns false, whatever it put in `text`
    // is dropped and the widget's own text is used.
    if (const ControlInfo* info = FindControl(widget); info && info->attached) {
        std::string text;
        if (info->attached->OnGetText(text))
            return text;
    }
    return DefWindowText(widget);
}

void ControlHost::SetWindowText(QWidget* widget, std::string_view text)
{
    // OnSetText returning true means the Control has dealt with the text and the widget is not
    // touched. An OnSetText that wants to change the widget itself must use DefSetWindowText,
    // because calling SetWindowText would come straight back here.
    if (const ControlInfo* info = FindControl(widget); info && info->attached)
        if (info->attached->OnSetText(text))
            return;
    DefSetWindowText(widget, text);
}

std::string ControlHost::GetDlgItemText(int id) const { return GetWindowText(GetDlgItem(id)); }

void ControlHost::SetDlgItemText(int id, std::string_view text)
{
    if (QWidget* w = GetDlgItem(id))
        SetWindowText(w, text);
}

void ControlHost::CheckDlgButton(int id, int check)
{
    // The cast gives null both for an unknown id and for a control that is not a button, so both
    // are ignored.
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (!button)
        return;
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        // The value 2 needs a tristate box; on a two-state box it counts as nonzero and checks it.
        box->setCheckState(check == 2 && box->isTristate() ? Qt::PartiallyChecked
                           : check                       ? Qt::Checked
                                                         : Qt::Unchecked);
        return;
    }
    QButtonGroup* group = button->group();
    if (check == 0 && group && group->exclusive() && button->isChecked()) {
        // An exclusive group keeps one button checked; the program may clear it.
        group->setExclusive(false);
        // Qt ignores this call while the group is exclusive, so exclusivity is lifted just around
        // it. Restoring it afterwards makes the next click uncheck the other buttons again.
        button->setChecked(false);
        group->setExclusive(true);
        return;
    }
    // Any nonzero value checks the button here, and in an exclusive group Qt then unchecks the
    // previous one.
    button->setChecked(check != 0);
}

int ControlHost::IsDlgButtonChecked(int id) const
{
    const auto* button = qobject_cast<const QAbstractButton*>(GetDlgItem(id));
    if (!button)
        return 0;
    // Only check boxes can answer 2. Callers that test for nonzero, such as GetCheckedRadioButton,
    // take that as checked.
    if (const auto* box = qobject_cast<const QCheckBox*>(button))
        return box->checkState() == Qt::PartiallyChecked ? 2 : box->isChecked() ? 1 : 0;
    return button->isChecked() ? 1 : 0;
}

void ControlHost::CheckRadioButton(int firstId, int lastId, int checkId)
{
    // With 10, 12 and 11 as arguments, 10 and 12 are cleared first and 11 is checked last. Check
    // boxes in the range are cleared too; other kinds are left alone. A `checkId` that no control
    // has leaves the range cleared.
    for (const ControlInfo& c : m_controls)
        if (c.id >= firstId && c.id <= lastId && c.id != checkId &&
            (c.kind == ControlKind::RadioButton || c.kind == ControlKind::CheckBox))
            CheckDlgButton(c.id, 0);
    CheckDlgButton(checkId, 1);
}

int ControlHost::GetCheckedRadioButton(int firstId, int lastId) const
{
    // The search runs in window order, not by id, and takes the first checked button of whatever
    // kind, so check boxes should stay out of the range.
    for (const ControlInfo& c : m_controls)
        if (c.id >= firstId && c.id <= lastId && IsDlgButtonChecked(c.id))
            return c.id;
    return 0;
}

void ControlHost::EnableDlgItem(int id, bool enable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

void ControlHost::ShowDlgItem(int id, bool show)
{
    if (QWidget* w = GetDlgItem(id))
        w->setVisible(show);
}

// ---------------------------------------------------------------------------
// Combo and list boxes

int ControlHost::AddString(int id, std::string_view text)
{
    const ControlInfo* info = FindControl(id);
    if (!info)
        return -1;
    int at = GetCount(id);
    if (info->style & StyleSort) {
        // All lines are read back for each insertion, so filling a sorted list with 1000 lines
        // reads 499,500 of them.
        std::vector<QString> lines;
        for (int i = 0; i < at; ++i)
            lines.push_back(ToQ(GetItemText(id, i)));
        at = SortedPosition(lines, ToQ(text));
    }
    // For a control that is neither a combo nor a list box the count was 0, and InsertString
    // answers -1.
    return InsertString(id, at, text);
}

int ControlHost::InsertString(int id, int index, std::string_view text)
{
    const ControlInfo* info = FindControl(id);
    if (!info)
        return -1;
    if (auto* combo = qobject_cast<QComboBox*>(info->widget)) {
        // An index outside the lines appends: with 3 lines, -1 and 7 both become 3. StyleSort is
        // not looked at here, so an explicit index can break the order that AddString searches by.
        const int at = index < 0 || index > combo->count() ? combo->count() : index;
        combo->insertItem(at, ToQ(text));
        return at;
    }
    if (auto* list = qobject_cast<QListWidget*>(info->widget)) {
        const int at = index < 0 || index > list->count() ? list->count() : index;
        // Inserting can move the current row. The counter marks that as the program's doing, and
        // being a counter it also allows nested changes.
        ++m_programmaticSelection;
        auto* item = new QListWidgetItem(ToQ(text));
        // Qt draws a check box only for an item that has a check state, so Unchecked is set
        // explicitly. Doing it before the insertion raises no itemChanged signal, as the item is
        // in no list yet.
        if (info->kind == ControlKind::CheckListBox) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        // The list owns the item from here on and deletes it in ResetContent.
        list->insertItem(at, item);
        --m_programmaticSelection;
        return at;
    }
    return -1;
}

void ControlHost::ResetContent(int id)
{
    QWidget* w = GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->clear();
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        ++m_programmaticSelection;
        list->clear();
        --m_programmaticSelection;
    }
}

int ControlHost::GetCount(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(w))
        return list->count();
    return 0;
}

int ControlHost::GetCurSel(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        // A single-selection list can keep a current row with nothing selected, as after SetCurSel
        // with -1, so the selection is asked and not the current row. Other modes report the
        // current row, selected or not.
        const QList<QListWidgetItem*> selected = list->selectedItems();
        if (list->selectionMode() == QAbstractItemView::SingleSelection)
            return selected.isEmpty() ? -1 : list->row(selected.front());
        return list->currentRow();
    }
    return -1;
}

void ControlHost::SetCurSel(int id, int index)
{
    QWidget* w = GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // An index out of range clears the choice instead of keeping the old one: 5 in a box of 3
        // lines becomes -1.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        ++m_programmaticSelection;
        // Clearing first drops the earlier lines of a multiple selection and is all that happens
        // for an index out of range.
        list->clearSelection();
        if (index >= 0 && index < list->count()) {
            list->setCurrentRow(index);
            // Whether setCurrentRow also selects depends on the selection mode, so the line is
            // selected explicitly.
            list->item(index)->setSelected(true);
        }
        --m_programmaticSelection;
    }
}

std::string ControlHost::GetItemText(int id, int index) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return index >= 0 && index < combo->count() ? FromQ(combo->itemText(index)) : std::string();
    // QListWidget::item gives null outside the lines, so the range is checked before the item is
    // used.
    if (auto* list = qobject_cast<QListWidget*>(w))
        return index >= 0 && index < list->count() ? FromQ(list->item(index)->text()) : std::string();
    return {};
}

void ControlHost::SetItemData(int id, int index, std::intptr_t data)
{
    QWidget* w = GetDlgItem(id);
    // qlonglong is wide enough for an intptr_t on 32-bit and 64-bit platforms. Only the number is
    // stored, so an object whose address is passed stays the caller's to free.
    const QVariant v = QVariant::fromValue(static_cast<qlonglong>(data));
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (index >= 0 && index < combo->count())
            combo->setItemData(index, v);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        if (index >= 0 && index < list->count()) {
            // setData raises itemChanged, the signal a changed check box raises too, so it is
            // marked as the program's change.
            ++m_programmaticSelection;
            list->item(index)->setData(Qt::UserRole, v);
            --m_programmaticSelection;
        }
    }
}

std::intptr_t ControlHost::GetItemData(int id, int index) const
{
    QWidget* w = GetDlgItem(id);
    // A line whose data was never set also gives 0, so 0 cannot be told apart from a missing line.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return index >= 0 && index < combo->count() ? static_cast<std::intptr_t>(combo->itemData(index).toLongLong())
                                                    : 0;
    if (auto* list = qobject_cast<QListWidget*>(w))
        return index >= 0 && index < list->count()
                   ? static_cast<std::intptr_t>(list->item(index)->data(Qt::UserRole).toLongLong())
                   : 0;
    return 0;
}

void ControlHost::SetItemCheck(int id, int index, bool check)
{
    if (auto* list = qobject_cast<QListWidget*>(GetDlgItem(id)); list && index >= 0 && index < list->count()) {
        // The counter keeps this change distinct from a check box clicked by the user.
        ++m_programmaticSelection;
        list->item(index)->setCheckState(check ? Qt::Checked : Qt::Unchecked);
        --m_programmaticSelection;
    }
}

bool ControlHost::GetItemCheck(int id, int index) const
{
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(id));
    // A line without a check state counts as unchecked.
    return list && index >= 0 && index < list->count() && list->item(index)->checkState() == Qt::Checked;
}

}  // namespace fw
