// MDI child frames and docking frames.
#include "platform/qt/QtChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QPointer>

#include "platform/core/DocTemplate.h"
#include "platform/core/Document.h"
#include "platform/core/View.h"
#include "platform/qt/QtMainWindow.h"

namespace fw {

// --- FrameView --------------------------------------------------------------

void FrameView::Attach(ViewParts parts, Frame* frame)
{
    m_parts = parts;
    if (m_parts.view)
        m_parts.view->SetParentFrame(frame);
}

void FrameView::Destroy()
{
    QWidget* w = m_parts.widget;
    m_parts = {};
    delete w;
}

QString FrameView::DocumentTitle() const
{
    const Document* doc = m_parts.view ? m_parts.view->GetDocument() : nullptr;
    return doc ? QString::fromStdString(doc->GetTitle()) : QString();
}

// --- QtChildFrame -----------------------------------------------------------

QtChildFrame::QtChildFrame(QtMainWindow* main, int menuId) : m_main(main), m_menuId(menuId)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    main->MdiArea()->addSubWindow(this);
    hide();
}

// Views leave their documents; a document left without views may close.
QtChildFrame::~QtChildFrame() { m_view.Destroy(); }

void QtChildFrame::SetView(ViewParts view)
{
    m_view.Attach(view, this);
    setWidget(view.widget);
    OnUpdateFrameTitle();
}

void QtChildFrame::ActivateFrame()
{
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_main->ShowNewChild(this);
    } else if (isHidden()) {
        show();
    }
    m_main->MdiArea()->setActiveSubWindow(this);
    OnFrameActivated();
    if (QWidget* w = m_view.Widget())
        w->setFocus();
}

void QtChildFrame::OnFrameActivated()
{
    m_main->SetActiveDockingFrame(nullptr);
    m_main->SetMenuResource(m_menuId);
    if (View* view = m_view.GetView())
        view->OnActivateView(true);
    m_main->UpdateActions();
}

void QtChildFrame::OnUpdateFrameTitle()
{
    // The document's title; two windows of one kind on it read ":1", ":2".
    QString title = m_view.DocumentTitle();
    if (title.isEmpty())
        return;
    if (const Document* doc = GetActiveDocument())
        if (const int number = doc->FrameNumber(this); number > 0)
            title += QStringLiteral(":%1").arg(number);
    setWindowTitle(title);
}

void QtChildFrame::DestroyFrame()
{
    if (m_destroying)
        return;
    m_destroying = true;
    // When the active window goes, the one active before it takes over,
    // maximised when this one was.
    const bool wasActive = !m_main->GetActiveDockingFrame() && m_main->GetActiveChild() == this;
    const QPointer<QtChildFrame> next = wasActive ? m_main->NextChildToActivate(this) : nullptr;
    const bool maximized = isMaximized();
    if (!isHidden())
        m_main->OnChildDestroying(this);
    if (m_main->GetActiveDockingFrame() == this)
        m_main->SetActiveDockingFrame(nullptr);
    {
        // The focus leaves with the view for whatever widget follows it in
        // the tab chain, and the MDI area activates a window of its own
        // choice: neither is the user's activation.
        const QtMainWindow::ActivationHold hold(*m_main);
        // The views go now; the window after control is back in the event loop.
        setWidget(nullptr);
        m_view.Destroy();
        hide();
        m_main->MdiArea()->removeSubWindow(this);
    }
    deleteLater();
    if (next && !next->isHidden()) {
        if (maximized && !next->isMaximized())
            next->showMaximized();
        next->ActivateFrame();
    } else if (!m_main->GetActiveChild()) {
        m_main->OnNoActiveChild();
    }
}

void QtChildFrame::closeEvent(QCloseEvent* event)
{
    // The frame goes through DestroyFrame when the document lets it close.
    event->ignore();
    if (!m_destroying)
        CloseFrame();
}

// --- QtDockingFrame ---------------------------------------------------------

QtDockingFrame::QtDockingFrame(QtMainWindow* main, int menuId) : QFrame(main), m_main(main), m_menuId(menuId)
{
    setObjectName(QStringLiteral("DockingFrame"));
    // A click anywhere in the frame (also on a view that takes no focus of
    // its own) gives it the focus, and with it the commands and its menu.
    setFocusPolicy(Qt::ClickFocus);
    hide();
}

QtDockingFrame::~QtDockingFrame() { m_view.Destroy(); }

void QtDockingFrame::SetView(ViewParts view)
{
    m_view.Attach(view, this);
    if (view.widget) {
        view.widget->setParent(this);
        view.widget->setGeometry(rect());
        view.widget->show();
        // A press in the view activates the frame also when the view takes
        // no focus (and when it accepts the press, so the frame never sees it).
        view.widget->installEventFilter(this);
        for (QWidget* part : view.widget->findChildren<QWidget*>())
            part->installEventFilter(this);
        setFocusProxy(view.widget);
    }
    OnUpdateFrameTitle();
}

void QtDockingFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (QWidget* w = m_view.Widget())
        w->setGeometry(contentsRect());
}

bool QtDockingFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && !m_destroying && m_main->GetActiveDockingFrame() != this)
        OnViewPressed();
    return QFrame::eventFilter(watched, event);
}

void QtDockingFrame::ActivateFrame()
{
    show();
    OnFrameActivated();
    if (QWidget* w = m_view.Widget())
        w->setFocus();
}

void QtDockingFrame::OnFrameActivated()
{
    m_main->SetActiveDockingFrame(this);
    m_main->m_lastDocking = this;
    m_main->SetMenuResource(m_menuId);
    if (View* view = m_view.GetView())
        view->OnActivateView(true);
    m_main->UpdateActions();
}

void QtDockingFrame::OnUpdateFrameTitle()
{
    const QString title = m_view.DocumentTitle();
    if (!title.isEmpty())
        setWindowTitle(title);
}

void QtDockingFrame::DestroyFrame()
{
    if (m_destroying)
        return;
    m_destroying = true;
    OnFrameDestroying();
    if (m_main->GetActiveDockingFrame() == this)
        m_main->SetActiveDockingFrame(nullptr);
    m_view.Destroy();
    hide();
    deleteLater();
    m_main->RefreshMenuForActiveFrame();
}

void QtDockingFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (!m_destroying)
        CloseFrame();
}

}  // namespace fw
