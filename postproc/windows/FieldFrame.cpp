#include "postproc/windows/FieldFrame.h"

#include <QCloseEvent>
#include <QEvent>
#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Document.h"
#include "platform/core/StringTable.h"
#include "platform/qt/QtMainWindow.h"
#include "postproc/windows/FieldView.h"
#include "resources/CommandIds.h"
#include "shell/ui/DockingBar.h"

namespace {

// The caption row of a docked window: two etched lines up to its buttons,
// as the main window's bars draw theirs.
class CCaptionRow : public QWidget {
public:
    explicit CCaptionRow(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(std::max(14, fontMetrics().height() + 2));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPalette pal = palette();
        const int mid = height() / 2, x1 = width() - 2 * height() - 2;
        for (int line : {mid - 2, mid + 1}) {
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(0, line, x1, line);
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(0, line + 1, x1, line + 1);
        }
    }
};

// A caption button's tool tip: its command's prompt after the newline.
void SetButtonCommand(CCaptionButton* button, int id, char glyph)
{
    button->SetCommand(id, glyph);
    const std::string prompt = fw::LoadString(static_cast<unsigned>(id));
    button->setToolTip(QString::fromStdString(prompt.substr(prompt.find('\n') + 1)));
}

}  // namespace

// ---------------------------------------------------------------------------
// CDockingFrameChild

CDockingFrameChild::CDockingFrameChild(int resourceId, CFieldFrameBar* bar)
    : QFrame(nullptr), m_pBar(bar), m_pLayout(new QVBoxLayout(this))
{
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(1);
    const std::string text = fw::LoadString(static_cast<unsigned>(resourceId));
    m_title = QString::fromStdString(text.substr(0, text.find('\n')));
    setObjectName(QStringLiteral("DockingFrameChild%1").arg(resourceId));

    m_pCaption = new CCaptionRow(this);
    auto* row = new QHBoxLayout(m_pCaption);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    const int h = m_pCaption->height();
    m_pExpandButton = new CCaptionButton(nullptr, ID_DOCK_COLLAPSE, 'u', m_pCaption);
    m_pCloseButton = new CCaptionButton(nullptr, ID_DOCK_CLOSE, 'r', m_pCaption);
    SetButtonCommand(m_pExpandButton, ID_DOCK_COLLAPSE, 'u');
    SetButtonCommand(m_pCloseButton, ID_DOCK_CLOSE, 'r');
    for (CCaptionButton* button : {m_pExpandButton, m_pCloseButton}) {
        button->setFixedSize(h, h);
        row->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, [this, button] { OnCaptionButton(button->Id()); });
    }
    // Collapse waits for another frame in the bar.
    m_pExpandButton->setEnabled(false);
    m_pLayout->addWidget(m_pCaption);
}

void CDockingFrameChild::SetExpanded(bool expanded)
{
    m_bExpanded = expanded;
    if (m_pPane)
        m_pPane->setVisible(expanded);
    SetButtonCommand(m_pExpandButton, expanded ? ID_DOCK_COLLAPSE : ID_DOCK_EXPAND, expanded ? 'u' : 't');
    setSizePolicy(QSizePolicy::Preferred, expanded ? QSizePolicy::Preferred : QSizePolicy::Fixed);
}

void CDockingFrameChild::OnCaptionButton(int id)
{
    switch (id) {
    case ID_DOCK_CLOSE: CloseFrame(); break;
    case ID_DOCK_COLLAPSE:
        if (m_pBar)
            m_pBar->CollapseFrame(this);
        break;
    case ID_DOCK_EXPAND:
        if (m_pBar)
            m_pBar->ExpandFrame(this);
        break;
    default: break;
    }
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
    // A list or tree takes its clicks on its viewport.
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(pane))
        scroll->viewport()->installEventFilter(this);
    // The pane has its own edge; the frame draws none.
    setFrameShape(QFrame::NoFrame);
}

bool CDockingFrameChild::eventFilter(QObject* watched, QEvent* event)
{
    auto* scroll = qobject_cast<QAbstractScrollArea*>(m_pPane);
    const bool pane = watched == m_pPane || (scroll && watched == scroll->viewport());
    if (pane && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn))
        if (FieldFrame* host = m_pBar ? m_pBar->Host() : nullptr) {
            // A click into the window of an inactive field window activates
            // that window first: its menu and its commands come with it.
            QMdiArea* area = host->MainWindow() ? host->MainWindow()->MdiArea() : nullptr;
            if (event->type() == QEvent::MouseButtonPress && area && area->activeSubWindow() != host)
                host->ActivateFrame();
            host->SetActiveDockedFrame(this);
            m_pBar->ActivateFrame(this);
        }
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
    if (m_pPane) {
        m_pPane->removeEventFilter(this);
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(m_pPane))
            scroll->viewport()->removeEventFilter(this);
    }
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
    m_pLayout->insertWidget(0, frame, 1);
    frame->show();
    ActivateFrame(frame);
    UpdateButtons();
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
    // The frames left keep one of them expanded.
    if (!m_frames.empty() &&
        std::none_of(m_frames.begin(), m_frames.end(), [](const CDockingFrameChild* f) { return f->IsExpanded(); }))
        ExpandFrame(m_frames.front());
    UpdateButtons();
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

void CFieldFrameBar::CollapseFrame(CDockingFrameChild* frame)
{
    const auto it = std::find(m_frames.begin(), m_frames.end(), frame);
    if (it == m_frames.end() || !frame->IsExpanded() || m_frames.size() < 2)
        return;
    const bool last = std::count_if(m_frames.begin(), m_frames.end(),
                                    [](const CDockingFrameChild* f) { return f->IsExpanded(); }) == 1;
    frame->SetExpanded(false);
    m_pLayout->setStretchFactor(frame, 0);
    if (last)
        ExpandFrame(it + 1 != m_frames.end() ? *(it + 1) : *(it - 1));
    else if (m_pCurrent == frame)
        for (CDockingFrameChild* f : m_frames)
            if (f->IsExpanded()) {
                ActivateFrame(f);
                break;
            }
}

void CFieldFrameBar::ExpandFrame(CDockingFrameChild* frame)
{
    if (std::find(m_frames.begin(), m_frames.end(), frame) == m_frames.end())
        return;
    frame->SetExpanded(true);
    m_pLayout->setStretchFactor(frame, 1);
    ActivateFrame(frame);
}

void CFieldFrameBar::UpdateButtons()
{
    for (CDockingFrameChild* frame : m_frames)
        frame->ExpandButton()->setEnabled(m_frames.size() > 1);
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
