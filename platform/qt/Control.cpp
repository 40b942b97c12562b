// Controls taken over by C++ objects, and the edit control's operations.
#include "platform/qt/Control.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>

namespace fw {

// Takes this object out of the host's record, which would otherwise keep a dangling pointer.
Control::~Control() { UnsubclassWindow(); }

bool Control::SubclassDlgItem(int id, ControlHost& host)
{
    QWidget* w = host.GetDlgItem(id);
    return w && SubclassWindow(w);
}

bool Control::SubclassWindow(QWidget* widget)
{
    // One object holds one widget at a time; call UnsubclassWindow before taking over another.
    if (m_widget || !widget)
        return false;
    ControlHost* host = ControlHost::Of(widget);
    if (!host)
        return false;
    // Of() also returns a host for a widget that merely sits inside a control, such as the edit of
    // a combo box. Such a widget has no record of its own and is refused here, as is a control
    // that another object holds.
    const ControlHost::ControlInfo* info = host->FindControl(widget);
    if (!info || info->attached)
        return false;
    // Attaching comes first so that an override of PreSubclassWindow can already use GetWidget()
    // and GetHost().
    host->AttachControl(*this, widget);
    PreSubclassWindow();
    return true;
}

void Control::UnsubclassWindow()
{
    // A host that is destroyed first has already set m_host to null, so no call reaches a dead
    // host.
    if (m_host)
        m_host->DetachControl(*this);
    m_widget = nullptr;
    m_host = nullptr;
}

int Control::GetDlgCtrlID() const { return m_host && m_widget ? m_host->GetDlgCtrlID(m_widget) : 0; }

std::string Control::GetWindowText() const
{
    std::string text;
    if (OnGetText(text))
        return text;
    return ControlHost::DefWindowText(m_widget);
}

void Control::SetWindowText(std::string_view text)
{
    if (!OnSetText(text))
        ControlHost::DefSetWindowText(m_widget, text);
}

bool Control::HasFocus() const { return m_widget && m_widget->hasFocus(); }

void Control::SetFocus()
{
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

bool Control::IsWindowEnabled() const { return m_widget && m_widget->isEnabled(); }

void Control::EnableWindow(bool enable)
{
    if (m_widget)
        m_widget->setEnabled(enable);
}

bool Control::IsWindowVisible() const { return m_widget && m_widget->isVisible(); }

void Control::ShowWindow(bool show)
{
    if (m_widget)
        m_widget->setVisible(show);
}

void Control::Invalidate()
{
    if (m_widget)
        m_widget->update();
}

unsigned Control::GetDialogCode() const { return m_host && m_widget ? m_host->GetDialogCode(m_widget) : 0; }

bool Control::OnReflect(Notify) { return false; }
bool Control::OnEvent(QEvent*) { return false; }
void Control::OnFocusChanged(bool) {}
bool Control::OnSetText(std::string_view) { return false; }
bool Control::OnGetText(std::string&) const { return false; }

// ---------------------------------------------------------------------------
// Edit

namespace {

// Null for a combo box without an editable field and for a null widget; the callers then do
// nothing.
QLineEdit* LineEditOf(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return nullptr;
}

}  // namespace

void Edit::SetSel(int start, int end)
{
    QWidget* w = GetWidget();
    if (QLineEdit* edit = LineEditOf(w)) {
        const int length = static_cast<int>(edit->text().size());
        if (start < 0) {
            edit->deselect();
            return;
        }
        const int s = std::min(start, length);
        const int e = end < 0 ? length : std::min(end, length);
        // setSelection takes a length, not an end. With 10 characters, SetSel(3, -1) gives s = 3,
        // e = 10 and a length of 7; an end before the start gives a negative length, which selects
        // backwards.
        edit->setSelection(s, e - s);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        QTextCursor cursor = plain->textCursor();
        if (start < 0) {
            cursor.clearSelection();
        } else {
            const int length = static_cast<int>(plain->toPlainText().size());
            // The first call moves cursor and anchor together; the second moves the cursor alone,
            // and the text between them is the selection.
            cursor.setPosition(std::min(start, length));
            cursor.setPosition(end < 0 ? length : std::min(end, length), QTextCursor::KeepAnchor);
        }
        // textCursor() returned a copy, so the change shows only once it is set back.
        plain->setTextCursor(cursor);
    }
}

void Edit::GetSel(int& start, int& end) const
{
    QWidget* w = GetWidget();
    start = end = 0;
    if (QLineEdit* edit = LineEditOf(w)) {
        if (edit->hasSelectedText()) {
            start = edit->selectionStart();
            end = edit->selectionEnd();
        } else {
            // Without a selection selectionStart() would give -1, so the cursor position stands
            // for both ends.
            start = end = edit->cursorPosition();
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        const QTextCursor cursor = plain->textCursor();
        start = cursor.selectionStart();
        end = cursor.selectionEnd();
    }
}

void Edit::ReplaceSel(std::string_view text)
{
    // The text is UTF-8, but positions in SetSel and GetSel count QString's UTF-16 units, not
    // bytes.
    const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QWidget* w = GetWidget();
    if (QLineEdit* edit = LineEditOf(w))
        edit->insert(t);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->insertPlainText(t);
}

void Edit::ScrollCaret()
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(GetWidget()))
        plain->ensureCursorVisible();
    // A one-line edit keeps its cursor in view by itself.
}

void Edit::SetReadOnly(bool readOnly)
{
    QWidget* w = GetWidget();
    if (QLineEdit* edit = LineEditOf(w))
        edit->setReadOnly(readOnly);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setReadOnly(readOnly);
}

void Edit::LimitText(int maxChars)
{
    // Zero or less restores QLineEdit's own default limit of 32767. Multiline edits are left
    // without a limit.
    if (QLineEdit* edit = LineEditOf(GetWidget()))
        edit->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

}  // namespace fw
