// What the dialog tests do as the user: activate a window, type into the
// focused control, press keys, click with the mouse (which moves the focus
// as a real click does).
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <string>

namespace dialogtest {

inline void Pump()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Shows `w` and makes it the active window, so focus changes are real.
inline bool Activate(QWidget& w)
{
    w.show();
    w.activateWindow();
    Pump();
    return w.isActiveWindow();
}

inline void Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

// Types `text` into the focused control, one key per character.
inline void Type(const std::string& text)
{
    for (QChar c : QString::fromStdString(text))
        Key(c.isLetter() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown, QString(c));
}

inline void Enter() { Key(Qt::Key_Return); }
inline void Escape() { Key(Qt::Key_Escape); }

// Selects the whole text of the focused control and types `text` over it,
// one key per character (each character is a change of its own).
inline void Retype(const std::string& text)
{
    Key(Qt::Key_A, {}, Qt::ControlModifier);
    if (text.empty())
        Key(Qt::Key_Backspace);
    else
        Type(text);
}

// Replaces the whole text of the focused control by `text` in one change
// (as pasting does).
inline void Paste(const std::string& text)
{
    Key(Qt::Key_A, {}, Qt::ControlModifier);
    if (text.empty())
        Key(Qt::Key_Backspace);
    else
        Key(Qt::Key_unknown, QString::fromStdString(text));
}

// A left click on `w`: the press moves the focus to a control that takes it
// on clicks (as the window system's own press does), then press and release
// (on the image of a check box or radio button, elsewhere in the middle).
inline void Click(QWidget* w)
{
    if (w->focusPolicy() & Qt::ClickFocus)
        w->setFocus(Qt::MouseFocusReason);
    const bool indicator = qobject_cast<QCheckBox*>(w) || w->inherits("QRadioButton");
    const QPointF local(indicator ? 6.0 : w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    Pump();
}

// A left click at `at` in `w` (by default the spot that Click uses),
// delivered as the window system delivers it: to the uppermost widget of the
// window under that spot (which may be another control lying over `w`), the
// focus going to the first widget from there outwards that takes it on
// clicks.  Returns the widget that received the click.
inline QWidget* ClickInWindow(QWidget* w, QPoint at = QPoint(-1, -1))
{
    QWidget* top = w->window();
    const bool indicator = qobject_cast<QCheckBox*>(w) || w->inherits("QRadioButton");
    if (at == QPoint(-1, -1))
        at = QPoint(indicator ? 6 : w->width() / 2, w->height() / 2);
    const QPoint spot = w->mapTo(top, at);
    QWidget* hit = top->childAt(spot);
    if (!hit)
        hit = top;
    for (QWidget* f = hit; f; f = f->isWindow() ? nullptr : f->parentWidget()) {
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus)) {
            f->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    const QPointF local = hit->mapFrom(top, spot);
    const QPointF global = top->mapToGlobal(spot);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &release);
    Pump();
    return hit;
}

}  // namespace dialogtest
