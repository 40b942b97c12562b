// The main window: MDI area, menus and actions, toolbars, status bar.
#include "platform/qt/QtMainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "platform/core/Application.h"
#include "platform/core/Document.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "platform/qt/QtChildFrame.h"
#include "platform/qt/QtUi.h"
#include "resources/CommandIds.h"
#include "resources/ids/StringsPlatform.h"

namespace fw {

namespace {

// Idle updates of the toolbar buttons, in milliseconds.
constexpr int kIdleUpdateMs = 200;
// The Window menu lists at most this many windows; More Windows reaches the others.
constexpr int kMaxWindowListEntries = 9;
constexpr const char* kWindowPopup = "&Window";
constexpr const char* kDynamicProperty = "vmDynamicEntry";

QString Qs(const std::string& s) { return QString::fromStdString(s); }

// The prompt of command `id`: "status text\ntool tip" in the string table.
void ApplyPrompt(QAction* action, int id)
{
    const std::string prompt = LoadString(id);
    if (prompt.empty())
        return;
    const std::size_t nl = prompt.find('\n');
    action->setStatusTip(Qs(prompt.substr(0, nl)));
    action->setToolTip(Qs(nl == std::string::npos ? prompt : prompt.substr(nl + 1)));
}

// The icon of a command button: the picture, and for the disabled state a
// faint grey copy of it, so a button that cannot be used looks so also where
// the picture itself is grey (Cut, Print).
QIcon CommandIcon(const QString& path)
{
    QIcon icon(path);
    QImage image(path);
    if (image.isNull())
        return icon;
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int gray = 128 + qGray(line[x]) / 2;  // lighter: towards the bar's background
            line[x] = qRgba(gray, gray, gray, qAlpha(line[x]) * 2 / 5);
        }
    }
    icon.addPixmap(QPixmap::fromImage(image), QIcon::Disabled);
    return icon;
}

// Keys and the commands they run, in the order the resources bind them; a
// later binding of a key replaces an earlier one.
using KeyBindings = std::vector<std::pair<QKeySequence, int>>;

void BindKey(KeyBindings& keys, int id, const std::string& text)
{
    if (text.empty())
        return;
    const QKeySequence seq(Qs(text), QKeySequence::PortableText);
    if (seq.isEmpty())
        return;
    auto bind = [&keys, id](const QKeySequence& key) {
        keys.erase(std::remove_if(keys.begin(), keys.end(), [&key](const auto& entry) { return entry.first == key; }),
                   keys.end());
        keys.emplace_back(key, id);
    };
    bind(seq);
    // "Enter" in a menu names the main keyboard's Enter, which Qt calls
    // Return; the keypad's Enter keeps working as well.
    if (seq.count() == 1 && seq[0].key() == Qt::Key_Enter)
        bind(QKeySequence(QKeyCombination(seq[0].keyboardModifiers(), Qt::Key_Return)));
}

void BindMenuItemKeys(KeyBindings& keys, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Popup)
            BindMenuItemKeys(keys, entry.children);
        else if (entry.kind == MenuEntry::Item)
            BindKey(keys, entry.id, MenuItemAccelerator(entry.text));
    }
}

// The keys of menu resource `id`: those its items show, then those of the
// accelerator table of the same id (keys without a menu item).
void BindResourceKeys(KeyBindings& keys, int id)
{
    if (const MenuResource* menu = BuiltInResources().FindMenu(id))
        for (const MenuEntry& popup : menu->popups)
            BindMenuItemKeys(keys, popup.children);
    if (const AcceleratorResource* acc = BuiltInResources().FindAccelerators(id))
        for (const AcceleratorEntry& key : acc->keys)
            BindKey(keys, key.id, key.keys);
}

}  // namespace

QtMainWindow::QtMainWindow(int menuId, QWidget* parent) : QMainWindow(parent), m_defaultMenuId(menuId)
{
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &QtMainWindow::OnSubWindowActivated);
    connect(qApp, &QApplication::focusChanged, this, &QtMainWindow::OnFocusChanged);

    auto* pane0 = new QLabel(this);
    pane0->setObjectName(QStringLiteral("StatusPane0"));
    statusBar()->addWidget(pane0, 1);
    m_panes.push_back(pane0);
    pane0->setText(IdleText());

    SetMenuResource(menuId);

    // The workspace's own keys, whatever menu shows.
    auto addKeys = [this](const QList<QKeySequence>& keys, std::function<void()> run) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        addAction(action);
    };
    // Ctrl+F4: the child windows' own Close key where the platform's key
    // scheme gives it to them (two bindings of one key would cancel out).
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    if (!QKeySequence::keyBindings(QKeySequence::Close).contains(ctrlF4))
        addKeys({ctrlF4}, [this] { CloseActiveChild(); });
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)},
            [this] { ActivateNextChild(1); });
    // Shift+Tab arrives as Backtab (with Shift) from most keyboards.
    addKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)},
            [this] { ActivateNextChild(-1); });

    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(kIdleUpdateMs);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { UpdateActions(); });
    m_idleTimer->start();
    // A key or click meets the commands as the input before it left them,
    // not as the last idle update saw them.
    BeforeEachPress(this, [this] { UpdateActions(); });
}

QtMainWindow::~QtMainWindow()
{
    m_idleTimer->stop();
    disconnect(qApp, nullptr, this, nullptr);
    // Child frames are QObject children; delete them while this object is
    // still a MainFrame, so their Frame destructors see a live main frame.
    for (QtChildFrame* child : ChildFrames())
        delete child;
}

// --- frames -----------------------------------------------------------------

Frame* QtMainWindow::GetActiveChild() const
{
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    if (!active)
        active = m_mdi->currentSubWindow();
    auto* child = qobject_cast<QtChildFrame*>(active);
    if (child && !child->isHidden())
        return child;
    return nullptr;
}

std::vector<QtChildFrame*> QtMainWindow::ChildFrames() const
{
    std::vector<QtChildFrame*> out;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<QtChildFrame*>(w))
            out.push_back(child);
    return out;
}

void QtMainWindow::DestroyFrame()
{
    if (m_closing)
        return;
    m_closing = true;
    hide();
    deleteLater();
    emit FrameDestroyed();
}

void QtMainWindow::ActivateFrame()
{
    if (isHidden())
        show();
    raise();
    activateWindow();
}

bool QtMainWindow::OnCloseRequest() { return CloseFrame(); }

void QtMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (OnCloseRequest())
        event->accept();
    else
        event->ignore();
}

void QtMainWindow::ShowNewChild(QtChildFrame* child) { child->show(); }

// --- commands ---------------------------------------------------------------

QAction* QtMainWindow::Action(int id)
{
    auto it = m_actions.find(id);
    if (it != m_actions.end())
        return it->second;
    auto* action = new QAction(this);
    action->setData(id);
    action->setEnabled(false);
    const QString icon = QStringLiteral(":/images/cmd-%1.png").arg(id);
    if (QFile::exists(icon))
        action->setIcon(CommandIcon(icon));
    ApplyPrompt(action, id);
    connect(action, &QAction::triggered, this, [this, id] { OnActionTriggered(id); });
    connect(action, &QAction::hovered, this, [this, action] {
        if (!action->statusTip().isEmpty())
            SetPaneText(0, action->statusTip());
    });
    m_actions.emplace(id, action);
    return action;
}

void QtMainWindow::BindKeys(int id)
{
    KeyBindings keys;
    BindResourceKeys(keys, m_defaultMenuId);
    if (id != m_defaultMenuId)
        BindResourceKeys(keys, id);
    // The keys of each command, in the order the resources give them (the
    // first is the one its menu item shows).
    std::vector<std::pair<int, QList<QKeySequence>>> byCommand;
    for (const auto& [seq, command] : keys) {
        auto it = std::find_if(byCommand.begin(), byCommand.end(),
                               [command = command](const auto& entry) { return entry.first == command; });
        if (it == byCommand.end())
            byCommand.emplace_back(command, QList<QKeySequence>{seq});
        else
            it->second.append(seq);
    }
    std::vector<QAction*> bound;
    for (const auto& [command, list] : byCommand) {
        QAction* action = Action(command);
        if (action->shortcuts() != list)
            action->setShortcuts(list);
        action->setShortcutContext(Qt::WindowShortcut);
        if (!actions().contains(action))
            addAction(action);  // the key works wherever the focus is in the window
        bound.push_back(action);
    }
    for (QAction* action : m_keyActions)
        if (std::find(bound.begin(), bound.end(), action) == bound.end())
            action->setShortcuts({});
    m_keyActions = std::move(bound);
}

void QtMainWindow::ApplyState(QAction* action)
{
    const int id = action->data().toInt();
    Application* app = GetApp();
    const CommandState state = app ? app->QueryCommand(id) : QueryCommand(id);
    action->setEnabled(state.enabled);
    const bool checkable = state.check != 0 || state.radio || action->isCheckable();
    action->setCheckable(checkable);
    if (checkable)
        action->setChecked(state.check != 0);
    if (state.text)
        action->setText(Qs(*state.text));
}

void QtMainWindow::UpdateActions(const std::vector<QAction*>& actions)
{
    if (m_running || m_closing)
        return;
    m_running = true;
    if (actions.empty()) {
        for (QAction* action : m_idleActions)
            ApplyState(action);
        for (QAction* action : m_keyActions)
            if (std::find(m_idleActions.begin(), m_idleActions.end(), action) == m_idleActions.end())
                ApplyState(action);
    } else {
        for (QAction* action : actions)
            ApplyState(action);
    }
    if (actions.empty()) {
        Application* app = GetApp();
        for (auto& [id, widget] : m_commandWidgets)
            if (widget)
                widget->setEnabled((app ? app->QueryCommand(id) : QueryCommand(id)).enabled);
    }
    m_running = false;
}

bool QtMainWindow::RunCommand(int id)
{
    Application* app = GetApp();
    const CommandState state = app ? app->QueryCommand(id) : QueryCommand(id);
    if (!state.enabled)
        return false;
    m_running = true;
    bool handled = false;
    try {
        handled = app ? app->ExecuteCommand(id) : ExecuteCommand(id);
    } catch (...) {
        m_running = false;
        throw;
    }
    m_running = false;
    return handled;
}

void QtMainWindow::OnActionTriggered(int id)
{
    // Failures end at the command boundary: shown, never passed into Qt's loop.
    RunReportingErrors([&] { RunCommand(id); });
    if (!m_closing)
        QTimer::singleShot(0, this, [this] { UpdateActions(); });
}

// --- menus ------------------------------------------------------------------

void QtMainWindow::SetMenuResource(int id)
{
    if (!BuiltInResources().FindMenu(id))
        id = m_defaultMenuId;
    if (id == m_currentMenuId)
        return;
    BuildMenuBar(id);
    menuBar()->clear();
    for (QMenu* popup : m_menuBars[id])
        menuBar()->addMenu(popup);
    m_currentMenuId = id;
    BindKeys(id);
    // Items that share a command id across menus take this menu's text.
    for (QMenu* popup : m_menuBars[id]) {
        std::vector<QMenu*> stack{popup};
        for (int guard = 0; !stack.empty() && guard < 10000; ++guard) {
            QMenu* m = stack.back();
            stack.pop_back();
            for (QAction* a : m->actions()) {
                if (a->menu())
                    stack.push_back(a->menu());
                else if (a->property("vmText").isValid())
                    a->setText(a->property("vmText").toString());
            }
        }
    }
}

QList<QMenu*> QtMainWindow::MenuBarPopups() const
{
    QList<QMenu*> out;
    for (QAction* a : menuBar()->actions())
        if (a->menu())
            out.append(a->menu());
    return out;
}

void QtMainWindow::BuildMenuBar(int id)
{
    if (m_menuBars.count(id))
        return;
    std::vector<QMenu*>& popups = m_menuBars[id];
    const MenuResource* res = BuiltInResources().FindMenu(id);
    if (!res)
        return;
    for (const MenuEntry& entry : res->popups) {
        auto* menu = new QMenu(Qs(entry.text), this);
        FillPopup(menu, entry.children);
        popups.push_back(menu);
    }
}

void QtMainWindow::FillPopup(QMenu* menu, const std::vector<MenuEntry>& entries)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { OnPopupAboutToShow(menu); });
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Popup: {
            QMenu* sub = menu->addMenu(Qs(entry.text));
            FillPopup(sub, entry.children);
            break;
        }
        case MenuEntry::Item: {
            QAction* action = Action(entry.id);
            const QString label = Qs(MenuItemLabel(entry.text));
            // The action keeps the text of the menu now shown; remember ours.
            action->setProperty("vmText", label);
            action->setText(label);
            menu->addAction(action);
            // The recent-file item stands for the whole list: its other
            // entries follow it, shown as far as the list goes.
            if (entry.id == ID_FILE_MRU_FIRST)
                for (int i = ID_FILE_MRU_FIRST + 1; i <= ID_FILE_MRU_LAST; ++i) {
                    QAction* more = Action(i);
                    more->setVisible(false);
                    menu->addAction(more);
                }
            break;
        }
        }
    }
    if (menu->title() == QLatin1String(kWindowPopup))
        menu->setProperty("vmWindowMenu", true);
}

void QtMainWindow::OnPopupAboutToShow(QMenu* menu)
{
    // Take out what the last opening added (window list, recent files).
    for (QAction* a : menu->actions())
        if (a->property(kDynamicProperty).toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    if (menu->property("vmWindowMenu").toBool())
        FillWindowList(menu);
    for (QAction* a : menu->actions())
        if (a->data().toInt() == ID_FILE_MRU_FIRST && !a->menu()) {
            FillRecentFiles(menu);
            break;
        }
    std::vector<QAction*> items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu() && !a->property(kDynamicProperty).toBool() && a->isVisible())
            items.push_back(a);
    UpdateActions(items);
    Application* app = GetApp();
    if (!app || app->RecentFiles().Size() == 0)
        Action(ID_FILE_MRU_FIRST)->setEnabled(false);
}

std::vector<QtChildFrame*> QtMainWindow::OpenWindows() const
{
    std::vector<QtChildFrame*> windows;
    for (QtChildFrame* child : ChildFrames())
        if (!child->isHidden())
            windows.push_back(child);
    return windows;
}

namespace {

// Brings forward the child window `target` when it still exists; a
// minimised one is restored first.
void ActivateWindow(const QPointer<QWidget>& target)
{
    auto* child = qobject_cast<QtChildFrame*>(target.data());
    if (!child)
        return;
    if (child->isMinimized())
        child->showNormal();
    child->ActivateFrame();
}

}  // namespace

void QtMainWindow::FillWindowList(QMenu* menu)
{
    // The child windows, each shown once; the active one is checked.  The
    // menu holds the first nine; the active one always among them (in the
    // last place when it comes later), and the others are reached through
    // More Windows.
    const std::vector<QtChildFrame*> windows = OpenWindows();
    if (windows.empty())
        return;
    Frame* active = GetActiveChild();
    std::vector<QtChildFrame*> listed(
        windows.begin(), windows.begin() + std::min<std::ptrdiff_t>(kMaxWindowListEntries, windows.size()));
    if (active && std::find(listed.begin(), listed.end(), active) == listed.end() &&
        std::find(windows.begin(), windows.end(), active) != windows.end())
        listed.back() = static_cast<QtChildFrame*>(active);
    QAction* sep = menu->addSeparator();
    sep->setProperty(kDynamicProperty, true);
    int n = 0;
    for (QtChildFrame* window : listed) {
        ++n;
        // A '&' of the title is not a mnemonic.
        QString title = window->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(title));
        a->setProperty(kDynamicProperty, true);
        a->setCheckable(true);
        a->setChecked(window == active);
        QPointer<QWidget> target(window);
        connect(a, &QAction::triggered, this, [target] { ActivateWindow(target); });
    }
    if (windows.size() > listed.size()) {
        QAction* more = menu->addAction(Qs(LoadString(IDS_MORE_WINDOWS)));
        more->setProperty(kDynamicProperty, true);
        more->setObjectName(QStringLiteral("MoreWindows"));
        connect(more, &QAction::triggered, this, [this] { SelectWindow(); });
    }
}

void QtMainWindow::SelectWindow()
{
    // Every child window by title, the active one selected; OK (or a double
    // click) brings the chosen one forward.
    const std::vector<QtChildFrame*> windows = OpenWindows();
    if (windows.empty())
        return;
    Frame* active = GetActiveChild();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SelectWindowDialog"));
    dialog.setWindowTitle(Qs(LoadString(IDS_SELECT_WINDOW_TITLE)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(Qs(LoadString(IDS_SELECT_WINDOW_PROMPT)), &dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("WindowList"));
    label->setBuddy(list);
    std::vector<QPointer<QWidget>> targets;
    for (QtChildFrame* window : windows) {
        list->addItem(window->windowTitle());
        targets.emplace_back(window);
        if (window == active)
            list->setCurrentRow(list->count() - 1);
    }
    if (list->currentRow() < 0)
        list->setCurrentRow(0);
    // Wide enough for the longest title, and about ten rows high.
    list->setMinimumWidth(std::min(640, list->sizeHintForColumn(0) + 40));
    list->setMinimumHeight(list->sizeHintForRow(0) * std::min<int>(10, list->count()) + 8);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int row = list->currentRow();
    if (row >= 0 && row < static_cast<int>(targets.size()))
        ActivateWindow(targets[static_cast<std::size_t>(row)]);
}

void QtMainWindow::ActivateNextChild(int step)
{
    const std::vector<QtChildFrame*> windows = OpenWindows();
    if (windows.empty())
        return;
    const int count = static_cast<int>(windows.size());
    const auto it = std::find(windows.begin(), windows.end(), GetActiveChild());
    // Without an active one the first window is next (the last one going back).
    const int from = it != windows.end() ? static_cast<int>(it - windows.begin()) : step > 0 ? -1 : 0;
    const int to = ((from + step) % count + count) % count;
    windows[static_cast<std::size_t>(to)]->ActivateFrame();
}

void QtMainWindow::CloseActiveChild()
{
    if (GetActiveDockingFrame())
        return;
    if (auto* child = dynamic_cast<QtChildFrame*>(GetActiveChild()))
        RunReportingErrors([child] { child->CloseFrame(); });
}

namespace {

// The icons of minimised windows: their size (they are alike; the largest
// counts), how many fit side by side in a workspace `width` wide, and how
// many rows they fill.
struct IconRows {
    QSize size;
    int perRow = 1;
    int rows = 0;
};

IconRows LayIcons(const std::vector<QtChildFrame*>& icons, int width)
{
    IconRows out;
    for (QtChildFrame* icon : icons)
        out.size = out.size.expandedTo(icon->size());
    if (icons.empty() || out.size.isEmpty())
        return out;
    out.perRow = std::max(1, width / out.size.width());
    out.rows = (static_cast<int>(icons.size()) + out.perRow - 1) / out.perRow;
    return out;
}

// The height of a child window's caption: the step of a cascade.
int CaptionHeight(QtChildFrame* child)
{
    QStyleOptionTitleBar option;
    option.initFrom(child);
    return std::max(1, child->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, child));
}

}  // namespace

std::vector<QtChildFrame*> QtMainWindow::MinimisedWindows() const
{
    std::vector<QtChildFrame*> icons;
    for (QtChildFrame* child : OpenWindows())
        if (child->isMinimized())
            icons.push_back(child);
    return icons;
}

QRect QtMainWindow::Workspace() const { return QRect(QPoint(0, 0), m_mdi->maximumViewportSize()); }

QRect QtMainWindow::ArrangeArea() const
{
    const QRect area = Workspace();
    const IconRows icons = LayIcons(MinimisedWindows(), area.width());
    // Icons that would fill it leave the windows one caption row at least.
    const int iconsHeight = std::min(icons.rows * icons.size.height(), area.height() - icons.size.height());
    return area.adjusted(0, 0, 0, -std::max(0, iconsHeight));
}

std::vector<QtChildFrame*> QtMainWindow::WindowsToArrange()
{
    std::vector<QtChildFrame*> windows;
    QtChildFrame* active = dynamic_cast<QtChildFrame*>(GetActiveChild());
    for (QtChildFrame* child : OpenWindows()) {
        if (child->isMinimized())
            continue;
        if (child->isMaximized())
            child->showNormal();
        if (child != active)
            windows.push_back(child);
    }
    if (active && !active->isHidden() && !active->isMinimized())
        windows.push_back(active);
    return windows;
}

void QtMainWindow::CascadeChildren()
{
    const std::vector<QtChildFrame*> windows = WindowsToArrange();
    if (windows.empty())
        return;
    const QRect area = ArrangeArea();
    const int step = CaptionHeight(windows.front());
    // The offsets go on while a window keeps half the workspace at least;
    // then the next window starts in the corner again.
    const int maxSteps = std::min(area.width(), area.height()) / 2 / step;
    const int steps = std::min(static_cast<int>(windows.size()) - 1, maxSteps);
    const QSize size(area.width() - steps * step, area.height() - steps * step);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const int k = static_cast<int>(i) % (maxSteps + 1);
        windows[i]->setGeometry(QRect(area.topLeft() + QPoint(k * step, k * step), size));
        windows[i]->raise();
    }
}

void QtMainWindow::TileChildren(bool horizontal)
{
    std::vector<QtChildFrame*> windows = WindowsToArrange();
    if (windows.empty())
        return;
    // The active window takes the first place (top left).
    if (windows.back() == GetActiveChild())
        std::rotate(windows.begin(), windows.end() - 1, windows.end());
    const QRect area = ArrangeArea();
    const int count = static_cast<int>(windows.size());
    // Lines (columns when `horizontal`, else rows): the whole part of the
    // square root of the count; the last count % lines lines hold one
    // window more than the others.
    int lines = 1;
    while ((lines + 1) * (lines + 1) <= count)
        ++lines;
    // Line `line` of `lines` across `length` pixels starting at `start`.
    auto span = [](int start, int length, int line, int lines) {
        return std::pair<int, int>(start + length * line / lines, start + length * (line + 1) / lines);
    };
    std::size_t index = 0;
    for (int line = 0; line < lines; ++line) {
        const int inLine = count / lines + (line >= lines - count % lines ? 1 : 0);
        for (int k = 0; k < inLine && index < windows.size(); ++k) {
            const auto [a0, a1] = span(horizontal ? area.left() : area.top(),
                                       horizontal ? area.width() : area.height(), line, lines);
            const auto [b0, b1] = span(horizontal ? area.top() : area.left(),
                                       horizontal ? area.height() : area.width(), k, inLine);
            windows[index++]->setGeometry(horizontal ? QRect(a0, b0, a1 - a0, b1 - b0)
                                                     : QRect(b0, a0, b1 - b0, a1 - a0));
        }
    }
}

void QtMainWindow::ArrangeIcons()
{
    const std::vector<QtChildFrame*> icons = MinimisedWindows();
    const QRect area = Workspace();
    const IconRows rows = LayIcons(icons, area.width());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const int column = static_cast<int>(i) % rows.perRow;
        const int row = static_cast<int>(i) / rows.perRow;
        icons[i]->move(area.left() + column * rows.size.width(),
                       area.top() + area.height() - (row + 1) * rows.size.height());
    }
}

void QtMainWindow::FillRecentFiles(QMenu* menu)
{
    (void)menu;
    Application* app = GetApp();
    const int slotCount = ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST + 1;
    const int count = app ? std::min(app->RecentFiles().Size(), slotCount) : 0;
    for (int i = 0; i < slotCount; ++i) {
        QAction* a = Action(ID_FILE_MRU_FIRST + i);
        if (i < count)
            a->setText(Qs(app->RecentFiles().MenuText(i)));
        else if (i == 0)
            a->setText(a->property("vmText").toString());  // "Recent File", shown disabled
        a->setVisible(i < count || i == 0);
    }
}

void QtMainWindow::RefreshMenuForActiveFrame()
{
    if (Frame* docking = GetActiveDockingFrame()) {
        if (auto* dock = dynamic_cast<QtDockingFrame*>(docking)) {
            SetMenuResource(dock->MenuId());
            UpdateActions();
            return;
        }
    }
    if (auto* child = dynamic_cast<QtChildFrame*>(GetActiveChild())) {
        SetMenuResource(child->MenuId());
        UpdateActions();
        return;
    }
    OnNoActiveChild();
}

QtDockingFrame* QtMainWindow::FallbackDockingFrame() const
{
    if (m_lastDocking && !m_lastDocking->isHidden())
        return m_lastDocking;
    for (QtDockingFrame* dock : findChildren<QtDockingFrame*>())
        if (!dock->isHidden())
            return dock;
    return nullptr;
}

void QtMainWindow::OnNoActiveChild()
{
    if (m_closing || GetActiveDockingFrame())
        return;
    bool childShown = false;
    for (QtChildFrame* child : ChildFrames())
        childShown = childShown || !child->isHidden();
    // With no child window left, the problem window that was active last
    // takes the commands and its menu shows: its documents can still be
    // solved, saved and closed.  (While child windows are shown, one of them
    // becomes active again as soon as the main window is.)
    if (!childShown)
        if (QtDockingFrame* dock = FallbackDockingFrame()) {
            dock->OnFrameActivated();
            return;
        }
    SetMenuResource(m_defaultMenuId);
    UpdateActions();
}

void QtMainWindow::OnSubWindowActivated(QMdiSubWindow* window)
{
    if (m_closing || m_activationHold > 0)
        return;
    if (auto* child = qobject_cast<QtChildFrame*>(window)) {
        if (!child->isHidden())
            child->OnFrameActivated();
        return;
    }
    if (!window)
        OnNoActiveChild();
}

QtChildFrame* QtMainWindow::NextChildToActivate(const QtChildFrame* closing) const
{
    // The area lists its windows from the one activated longest ago to the
    // one activated last.
    const QList<QMdiSubWindow*> order = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto* child = qobject_cast<QtChildFrame*>(*it);
        if (child && child != closing && !child->isHidden())
            return child;
    }
    return nullptr;
}

namespace {

// Whether `w` lies in a toolbar, the status bar, the menu bar or a menu of
// the main window: controls, not frames.
bool InControlBar(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QToolBar*>(w) || qobject_cast<const QStatusBar*>(w) ||
            qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w))
            return true;
    return false;
}

}  // namespace

void QtMainWindow::FocusActiveFrame()
{
    QWidget* target = this;
    if (auto* dock = dynamic_cast<QtDockingFrame*>(GetActiveDockingFrame()))
        target = dock->widget() ? dock->widget() : dock;
    else if (auto* child = dynamic_cast<QtChildFrame*>(GetActiveChild()))
        target = child->ViewWidget() ? child->ViewWidget() : child;
    target->setFocus(Qt::OtherFocusReason);
}

void QtMainWindow::OnFocusChanged(QWidget*, QWidget* now)
{
    if (m_closing || m_activationHold > 0 || !now)
        return;
    // Ours also when it lies in a side bar that floats in its own window.
    bool ours = false;
    for (QWidget* w = now; w && !ours; w = w->parentWidget())
        ours = w == this;
    if (!ours)
        return;
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        if (auto* dock = qobject_cast<QtDockingFrame*>(w)) {
            if (GetActiveDockingFrame() != dock)
                dock->OnFrameActivated();
            return;
        }
        if (auto* child = qobject_cast<QtChildFrame*>(w)) {
            if (GetActiveDockingFrame())
                child->OnFrameActivated();
            return;
        }
    }
}

bool QtMainWindow::focusNextPrevChild(bool next)
{
    // The focus leaves a control of a bar: Tab, or the control going
    // disabled or hidden while it has the focus.  The next widget of the tab
    // chain may lie in any frame, and the focus moving there would make that
    // frame active; the control was only a tool of the active frame, so the
    // focus goes back to it.
    if (!m_closing && InControlBar(QApplication::focusWidget())) {
        FocusActiveFrame();
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

// --- toolbars ---------------------------------------------------------------

QToolBar* QtMainWindow::CreateToolBarFromResource(int resourceId, const QString& title, int visibilityId,
                                                  const std::map<int, QWidget*>& controls, QToolBar* bar)
{
    const ToolbarResource* res = BuiltInResources().FindToolbar(resourceId);
    if (!res)
        return nullptr;
    if (!bar)
        bar = new QToolBar(this);
    bar->setWindowTitle(title);
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(resourceId));
    bar->setIconSize(QSize(20, 20));
    for (const ToolbarEntry& entry : res->entries) {
        switch (entry.kind) {
        case ToolbarEntry::Separator:
            bar->addSeparator();
            break;
        case ToolbarEntry::Button: {
            QAction* action = Action(entry.id);
            if (action->text().isEmpty())
                action->setText(action->toolTip());
            bar->addAction(action);
            if (std::find(m_idleActions.begin(), m_idleActions.end(), action) == m_idleActions.end())
                m_idleActions.push_back(action);
            break;
        }
        case ToolbarEntry::Control: {
            auto it = controls.find(entry.id);
            if (it != controls.end() && it->second) {
                it->second->setFixedWidth(entry.width);
                bar->addWidget(it->second);
            }
            break;
        }
        }
    }
    addToolBar(Qt::TopToolBarArea, bar);
    if (visibilityId != 0) {
        m_toolbarsByVisibility[visibilityId] = bar;
        QAction* toggle = Action(visibilityId);
        toggle->setCheckable(true);
    }
    return bar;
}

void QtMainWindow::RegisterCommandWidget(int id, QWidget* widget) { m_commandWidgets.emplace_back(id, widget); }

QToolBar* QtMainWindow::ToolBarByVisibilityId(int visibilityId) const
{
    auto it = m_toolbarsByVisibility.find(visibilityId);
    return it == m_toolbarsByVisibility.end() ? nullptr : it->second;
}

// --- status bar -------------------------------------------------------------

QString QtMainWindow::IdleText() const { return Qs(LoadString(IDS_IDLE_MESSAGE)); }

void QtMainWindow::SetPaneText(int pane, const QString& text)
{
    while (static_cast<int>(m_panes.size()) <= pane) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPane%1").arg(m_panes.size()));
        label->setFixedWidth(0);
        label->setVisible(false);
        statusBar()->addPermanentWidget(label);
        m_panes.push_back(label);
    }
    m_panes[pane]->setText(pane == 0 && text.isEmpty() ? IdleText() : text);
}

QString QtMainWindow::PaneText(int pane) const
{
    return pane >= 0 && pane < static_cast<int>(m_panes.size()) ? m_panes[pane]->text() : QString();
}

void QtMainWindow::SetPaneWidth(int pane, int width)
{
    if (pane <= 0)
        return;
    SetPaneText(pane, PaneText(pane));  // makes the pane when needed
    m_panes[pane]->setFixedWidth(std::max(0, width));
    m_panes[pane]->setVisible(width > 0);
}

int QtMainWindow::PaneWidth(int pane) const
{
    if (pane <= 0 || pane >= static_cast<int>(m_panes.size()))
        return 0;
    return m_panes[pane]->isVisibleTo(const_cast<QtMainWindow*>(this)) ? m_panes[pane]->width() : 0;
}

}  // namespace fw
