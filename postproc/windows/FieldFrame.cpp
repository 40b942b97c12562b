#include "postproc/windows/FieldFrame.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Document.h"
#include "platform/core/StringTable.h"
#include "platform/qt/QtMainWindow.h"
#include "postproc/windows/FieldView.h"
#include "resources/CommandIds.h"

// ---------------------------------------------------------------------------
// CDockingFrameChild

CDockingFrameChild::CDockingFrameChild(int resourceId, CFieldFrameBar* bar)
    : QFrame(nullptr), m_pBar(bar), m_pLayout(new QVBoxLayout(this))
{
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    const std::string text = fw::LoadString(static_cast<unsigned>(resourceId));
    m_title = QString::fromStdString(text.substr(0, text.find('\n')));
    setObjectName(QStringLiteral("DockingFrameChild%1").arg(resourceId));
}

CDockingFrameChild::~CDockingFrameChild()
{
    if (!m_bClosing && onClosing)
        onClosing();
}

void CDockingFrameChild::SetPane(QWidget* pane)
{
    m_pPane = pane;
    pane->setParent(this);
    m_pLayout->addWidget(pane);
    pane->installEventFilter(this);
    // The pane has its own edge; the frame draws none.
    setFrameShape(QFrame::NoFrame);
}

bool CDockingFrameChild::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pPane && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn))
        if (m_pBar && m_pBar->Host())
            m_pBar->Host()->SetActiveDockedFrame(this);
    return QFrame::eventFilter(watched, event);
}

void CDockingFrameChild::Activate()
{
    if (!m_pBar)
        return;
    if (FieldFrame* host = m_pBar->Host()) {
        host->SetActiveDockedFrame(this);
        if (host->MainWindow() && host->MainWindow()->MdiArea())
            host->ActivateFrame();
    }
    if (m_pPane && !m_pPane->hasFocus())
        m_pPane->setFocus();
}

void CDockingFrameChild::CloseFrame()
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    if (onClosing)
        onClosing();
    onClosing = nullptr;
    if (m_pBar)
        m_pBar->RemoveFrame(this);
    if (m_pPane)
        m_pPane->removeEventFilter(this);
    hide();
    setParent(nullptr);
    deleteLater();
}

// ---------------------------------------------------------------------------
// CFieldFrameBar

CFieldFrameBar::CFieldFrameBar(FieldFrame* host, int side, int id)
    : QDockWidget(host->Inner()), m_pHost(host), m_nId(id), m_pClient(new QWidget(this)),
      m_pLayout(new QVBoxLayout(m_pClient))
{
    setObjectName(side ? QStringLiteral("FieldFrameRightBar") : QStringLiteral("FieldFrameLeftBar"));
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(2);
    setWidget(m_pClient);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    host->Inner()->addDockWidget(side ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea, this);
    hide();
    connect(this, &QDockWidget::topLevelChanged, this, &CFieldFrameBar::OnTopLevelChanged);
}

void CFieldFrameBar::AddFrame(CDockingFrameChild* frame)
{
    m_frames.insert(m_frames.begin(), frame);
    frame->setParent(m_pClient);
    m_pLayout->insertWidget(0, frame);
    frame->show();
    ActivateFrame(frame);
    if (m_frames.size() == 1) {
        show();
        // A quarter of the frame, as the main window's bars start.
        const int width = std::max(120, std::min(m_pHost->ClientWidth() / 4, 40 * fontMetrics().horizontalAdvance('A')));
        m_pHost->Inner()->resizeDocks({this}, {width}, Qt::Horizontal);
    }
    UpdateTitle();
}

void CFieldFrameBar::RemoveFrame(CDockingFrameChild* frame)
{
    const auto it = std::find(m_frames.begin(), m_frames.end(), frame);
    if (it == m_frames.end())
        return;
    m_frames.erase(it);
    m_pLayout->removeWidget(frame);
    if (m_pCurrent == frame)
        m_pCurrent = m_frames.empty() ? nullptr : m_frames.front();
    if (m_pHost->ActiveDockedFrame() == frame)
        m_pHost->SetActiveDockedFrame(m_pCurrent);
    frame->hide();
    if (m_frames.empty()) {
        // An empty floating bar goes back to its side before it hides.
        if (isFloating())
            setFloating(false);
        hide();
    }
    UpdateTitle();
}

void CFieldFrameBar::ActivateFrame(CDockingFrameChild* frame)
{
    if (std::find(m_frames.begin(), m_frames.end(), frame) == m_frames.end())
        return;
    m_pCurrent = frame;
    UpdateTitle();
}

void CFieldFrameBar::UpdateTitle()
{
    setWindowTitle(m_pCurrent ? m_pCurrent->Title() + m_pHost->DocumentPart() : QString());
}

void CFieldFrameBar::closeEvent(QCloseEvent* event)
{
    // The close box of a docked bar closes its windows; the bar stays.
    event->ignore();
    const std::vector<CDockingFrameChild*> frames = m_frames;
    for (CDockingFrameChild* frame : frames)
        frame->CloseFrame();
}

void CFieldFrameBar::OnTopLevelChanged(bool floating)
{
    QDockWidget::DockWidgetFeatures f = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    if (!floating)
        f |= QDockWidget::DockWidgetClosable;
    setFeatures(f);
}

// ---------------------------------------------------------------------------
// FieldFrame

FieldFrame::FieldFrame(fw::QtMainWindow* main, int menuId) : CFloatFrame(main, menuId), m_inner(new QMainWindow)
{
    m_inner->setObjectName(QStringLiteral("FieldFrameInner"));
    m_inner->setDockOptions(QMainWindow::AnimatedDocks);
    m_inner->setWindowFlags(Qt::Widget);
    m_pLeftBar = new CFieldFrameBar(this, 0, ID_FIELD_LEFT_BAR);
    m_pRightBar = new CFieldFrameBar(this, 1, ID_FIELD_RIGHT_BAR);
    OnCommand(ID_WINDOW_NEW, [this] { OnWindowNew(); });
}

FieldFrame::~FieldFrame()
{
    // The inner window leaves the frame when the view goes (DestroyFrame).
    if (m_inner && m_inner->parent() != this)
        delete m_inner.data();
}

void FieldFrame::SetView(fw::ViewParts view)
{
    QtChildFrame::SetView(view);
    if (!view.widget)
        return;
    m_inner->setCentralWidget(view.widget);
    setWidget(m_inner);
}

QWidget* FieldFrame::GetActiveFrame() const
{
    if (CDockingFrameChild* docked = m_activeDocked.data())
        return docked;
    return const_cast<FieldFrame*>(this);
}

void FieldFrame::OnUpdateFrameTitle()
{
    QtChildFrame::OnUpdateFrameTitle();
    m_pLeftBar->UpdateTitle();
    m_pRightBar->UpdateTitle();
}

QString FieldFrame::DocumentPart() const
{
    const QString title = windowTitle();
    const int blank = title.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : title.mid(blank + 1);
}

int FieldFrame::ClientWidth() const { return m_inner ? m_inner->width() : width(); }

void FieldFrame::OnWindowNew()
{
    fw::DocTemplate* tmpl = GetDocTemplate();
    fw::Document* doc = GetActiveDocument();
    if (!tmpl || !doc)
        return;
    if (fw::Frame* frame = tmpl->CreateNewFrame(doc, this))
        frame->InitialUpdateFrame(doc, true);
}

QWidget* OpenDockingChild(FieldFrame& frame, int resourceId, int side, QWidget* pane, bool visible)
{
    if (!pane)
        return nullptr;
    CFieldFrameBar* bar = frame.Bar(side);
    auto* child = new CDockingFrameChild(resourceId, bar);
    child->SetPane(pane);
    bar->AddFrame(child);
    // A window opened hidden (the local values before their first point)
    // still takes its place; it shows with its bar.
    (void)visible;
    return pane;
}

void RegisterFieldWindowKinds()
{
    fw::RegisterViewKind("FieldView", [](fw::Document* doc, QWidget* parent) {
        auto* view = new FieldView(parent);
        if (doc)
            doc->AddView(view);
        return fw::ViewParts{view, view};
    });
    fw::RegisterFrameKind("FieldFrame", [](fw::DocTemplate& t, fw::Document* d, fw::Frame* other) -> fw::Frame* {
        fw::Application* app = fw::GetApp();
        auto* main = app ? dynamic_cast<fw::QtMainWindow*>(app->GetMainFrame()) : nullptr;
        if (!main)
            return nullptr;
        fw::Frame* frame = fw::CreateFrameWithView<FieldFrame>(main, t, d);
        // Window/New Window: the new picture starts as a copy of the other's.
        if (auto* source = dynamic_cast<FieldFrame*>(other))
            if (auto* view = dynamic_cast<FieldView*>(frame->GetActiveView()))
                view->m_pSourceView = dynamic_cast<FieldView*>(source->GetActiveView());
        return frame;
    });
}
