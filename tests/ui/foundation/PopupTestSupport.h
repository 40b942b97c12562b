// Answers the next popup menu as a user would: a zero timer, armed before
// the code that opens the menu runs, finds the open menu, notes its items
// and picks one (or presses Esc).  A test that expects no menu checks
// Shown() after the events have run.
#pragma once

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

namespace popuptest {

struct MenuItem {
    QString text;
    int id;
    bool enabled;
    bool isDefault;
};

// Pass kEsc to close the menu with Esc.
inline constexpr int kEsc = -1;

class PopupAnswer {
public:
    // `choose`: the command id to pick; kEsc presses Esc.  `grabPath`: where to
    // save a picture of the menu (empty: none).
    explicit PopupAnswer(int choose, QString grabPath = {}) : m_choose(choose), m_grab(std::move(grabPath))
    {
        QTimer::singleShot(0, &m_context, [this] { Answer(); });
    }

    bool Shown() const { return m_shown; }
    const std::vector<MenuItem>& Items() const { return m_items; }
    std::vector<int> EnabledIds() const
    {
        std::vector<int> ids;
        for (const MenuItem& item : m_items)
            if (item.enabled)
                ids.push_back(item.id);
        return ids;
    }

private:
    void Answer()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        m_shown = true;
        QAction* pick = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            m_items.push_back({action->text(), action->data().toInt(), action->isEnabled(),
                               action == menu->defaultAction()});
            if (m_choose != kEsc && action->data().toInt() == m_choose)
                pick = action;
        }
        if (!m_grab.isEmpty())
            menu->grab().save(m_grab);
        if (pick)
            menu->setActiveAction(pick);
        QKeyEvent press(QEvent::KeyPress, pick ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
    }

    int m_choose;
    QString m_grab;
    QObject m_context;
    bool m_shown = false;
    std::vector<MenuItem> m_items;
};

}  // namespace popuptest
