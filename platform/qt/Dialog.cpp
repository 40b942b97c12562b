// Dialogs from templates.
#include "platform/qt/Dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/core/Application.h"
#include "platform/core/Ui.h"
#include "platform/qt/DialogUnits.h"
#include "resources/ids/CommandsPlatform.h"
#include "resources/ids/StringsPlatform.h"

namespace fw {

// Only the id is kept here. The controls are made later by CreateDialogWindow, when the virtual
// OnInitDialog of a derived class can be reached.
Dialog::Dialog(int templateId, QWidget* parent) : QDialog(parent), ControlHost(static_cast<QWidget&>(*this)),
                                                  m_templateId(templateId)
{
}

Dialog::Dialog(DialogTemplate tmpl, QWidget* parent)
    : QDialog(parent), ControlHost(static_cast<QWidget&>(*this)), m_templateId(tmpl.id),
      m_ownTemplate(std::move(tmpl)), m_hasOwnTemplate(true)
{
}

Dialog::~Dialog() = default;

const DialogTemplate* Dialog::Template() const
{
    // Null when no template has the id; CreateDialogWindow then fails, and DoModal returns -1.
    return m_hasOwnTemplate ? &m_ownTemplate : FindDialogTemplate(m_templateId);
}

int DefaultButtonOf(const DialogTemplate& tmpl)
{
    for (const ControlTemplate& c : tmpl.controls)
        if (c.kind == ControlKind::PushButton && (c.style & StyleDefault))
            return c.id;
    // With 0 as the default id, keyPressEvent falls back to IdOk.
    return 0;
}

bool Dialog::CreateDialogWindow()
{
    if (m_created)
        return true;
    const DialogTemplate* tmpl = Template();
    if (!tmpl)
        return false;
    // Set before the controls are made, so a second call cannot make them twice. A missing
    // template returns earlier and leaves the flag clear.
    m_created = true;
    setWindowTitle(QString::fromStdString(tmpl->caption.Resolve()));
    setObjectName(QStringLiteral("dlg%1").arg(tmpl->id));
    CreateControls(*tmpl);
    m_defId = DefaultButtonOf(*tmpl);
    setFixedSize(DialogUnitsToPixels(font(), 0, 0, tmpl->cx, tmpl->cy).size());
    // The controls must exist by now because OnInitDialog loads them. Returning false keeps the
    // focus where an override has put it.
    if (OnInitDialog()) {
        // The first control that takes the focus gets it (an edit with its
        // text selected).
        for (const ControlInfo& c : Controls())
            if ((c.widget->focusPolicy() & Qt::TabFocus) && c.widget->isEnabled() && !c.widget->isHidden()) {
                // The test uses isHidden because isVisible stays false for controls until the
                // dialog itself is shown.
                GotoDlgCtrl(c.widget);
                break;
            }
    }
    return true;
}

void AdoptActiveWindowAsOwner(QWidget& window)
{
    if (window.parentWidget())
        return;
    QWidget* owner = QApplication::activeWindow();
    // The flags are passed along because setParent without them would turn the window into a plain
    // child widget.
    if (owner && owner != &window)
        window.setParent(owner, window.windowFlags());
}

int Dialog::DoModal()
{
    AdoptActiveWindowAsOwner(*this);
    if (!CreateDialogWindow())
        return -1;
    // Cancel is the result until EndDialog records another.
    m_modalResult = IdCancel;
    setModal(true);
    return exec();
}

bool Dialog::Create()
{
    if (!CreateDialogWindow())
        return false;
    setModal(false);
    show();
    return true;
}

void Dialog::EndDialog(int result)
{
    m_modalResult = result;
    // done is called directly because accept and reject are overridden to send notifications,
    // which would lead back here through OnOK or OnCancel.
    done(result);
}

void Dialog::SetDefID(int id)
{
    // The id is kept even when no push button has it, and Enter then still sends it.
    m_defId = id;
    for (const ControlInfo& c : Controls())
        if (auto* button = qobject_cast<QPushButton*>(c.widget))
            if (c.id == id)
                button->setDefault(true);
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::OnOK()
{
    // A refused value keeps the dialog open, with the focus in the field.
    if (!UpdateData(true))
        return;
    EndDialog(IdOk);
}

// The controls are not stored, so the members keep their values.
void Dialog::OnCancel() { EndDialog(IdCancel); }

void ShowProgramHelp()
{
    Application* app = GetApp();
    // The message appears only when there is no application object or it did not carry out the
    // command.
    if (app && app->ExecuteCommand(ID_HELP))
        return;
    ShowMessageId(IDS_HELP_NOT_INSTALLED, MbOk | MbIconInformation);
}

void Dialog::OnCommandHelp() { ShowProgramHelp(); }

void Dialog::OnUnhandledNotify(int id, Notify code)
{
    if (code != Notify::ButtonClicked)
        return;
    // A handler bound to IdOk or IdCancel takes the click first, and OnOK or OnCancel is then not
    // called from here.
    if (id == IdOk)
        OnOK();
    else if (id == IdCancel)
        OnCancel();
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    // The Enter key of the number pad carries KeypadModifier, so it has to count as plain.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A multiline edit that wants Enter has taken it already; a focused
        // push button presses itself.  Otherwise the default button, or OK.
        const int id = m_defId != 0 ? m_defId : IdOk;
        QWidget* button = GetDlgItem(id);
        // A disabled button swallows the key, while an id without a control is still notified.
        // Accepting the event in both cases keeps QDialog from acting on Enter as well.
        if (!button || button->isEnabled())
            SendNotify(id, Notify::ButtonClicked);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        QWidget* cancel = GetDlgItem(IdCancel);
        if (!cancel || cancel->isEnabled())
            SendNotify(IdCancel, Notify::ButtonClicked);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog::reject()
{
    // The window's close button: Cancel, which may refuse (a dialog whose
    // OnCancel does not end it stays open).
    SendNotify(IdCancel, Notify::ButtonClicked);
}

// Going through the notification lets OnOK validate first; the dialog closes only if EndDialog is
// reached.
void Dialog::accept() { SendNotify(IdOk, Notify::ButtonClicked); }

}  // namespace fw
