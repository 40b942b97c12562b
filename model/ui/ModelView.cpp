#include "model/ui/ModelView.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QExposeEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QWindow>

#include <utility>
#include <vector>

#include "foundation/DrawStyles.h"
#include "model/MeshSpacing.h"
#include "model/ModelDoc.h"
#include "resources/CommandIds.h"
#include "shell/ui/AngleToolBar.h"
#include "shell/ui/MainFrame.h"

namespace {

constexpr int kFitIsotropic = 7;
constexpr double kZoomMargin = 0.1;
constexpr double kScrollMargin = 0.9;

// Holds back every paint while it is installed and hands them out again
// when it goes: update requests are posted anew, direct and delayed
// repaints become updates, exposed windows are exposed again.
class PaintHold : public QObject {
public:
    PaintHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintHold() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const auto& [object, type] : m_held) {
            if (!object)
                continue;
            if (type == QEvent::Paint || type == QEvent::UpdateLater) {
                if (auto* w = qobject_cast<QWidget*>(object.data()))
                    w->update();
            } else if (type == QEvent::Expose) {
                if (auto* win = qobject_cast<QWindow*>(object.data()))
                    QCoreApplication::postEvent(win, new QExposeEvent(QRegion(QRect(QPoint(), win->size()))));
            } else {
                QCoreApplication::postEvent(object.data(), new QEvent(type));
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Expose:
            m_held.emplace_back(watched, event->type());
            return true;
        default:
            return false;
        }
    }

private:
    std::vector<std::pair<QPointer<QObject>, QEvent::Type>> m_held;
};

}  // namespace

QCursor ZoomCursor()
{
    // Drawn here rather than loaded: a lens with a plus, hot spot at the
    // lens's centre.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::white, 4));
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawLine(QPointF(18, 18), QPointF(28, 28));
        p.setPen(QPen(Qt::black, 2));
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(QPointF(18, 18), QPointF(28, 28));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
    }
    return QCursor(pixmap, 12, 12);
}

CModelView::CModelView(QWidget* parent) : CFloatView(parent, kFitIsotropic, kZoomMargin, true, kScrollMargin)
{
    viewport()->setMouseTracking(true);
    OnCommand(ID_MODEL_SELECT_MODE, [this] { OnInsert(ID_MODEL_SELECT_MODE); });
    OnCommand(ID_MODEL_INSERT_MODE, [this] { OnInsert(ID_MODEL_INSERT_MODE); });
    OnCommand(ID_MODEL_INSERT_KEY, [this] { OnInsert(ID_MODEL_INSERT_KEY); });
    OnUpdateRange(ID_MODEL_SELECT_MODE, ID_MODEL_INSERT_MODE, [this](fw::CommandUi& ui) { OnUpdateInsert(ui); });
    // The model toolbar's angle box serves new edges: enabled in insert mode.
    fw::CommandTarget::OnUpdate(ID_MODEL_EDGE_ANGLE, [this](fw::CommandUi& ui) { ui.Enable(m_bInsertMode && !m_bZoomMode); });
    OnCommandRange(ID_MODEL_VIEW_MESH, ID_MODEL_VIEW_SPACING, [this](int id) { OnViewMesh(id); });
    OnUpdateRange(ID_MODEL_VIEW_MESH, ID_MODEL_VIEW_SPACING,
                  [this](fw::CommandUi& ui) { ui.SetCheck(IsViewFlagChecked(ui.Id()) ? 1 : 0); });
    OnCommandRange(ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_TO_FIT, [this](int id) { OnZoom(id); });
    fw::CommandTarget::OnUpdate(ID_VIEW_ZOOM_IN, [this](fw::CommandUi& ui) { ui.SetCheck(m_bZoomMode ? 1 : 0); });
    // The postprocessor's Legend has nothing to do here.  Answering its
    // update keeps the main frame's fallback for it (which hides the
    // postprocessor toolbar and also pane 1) from taking away the
    // coordinate pane while a model window is active.
    fw::CommandTarget::OnUpdate(ID_POST_LEGEND, [](fw::CommandUi& ui) { ui.Enable(false); });
}

CModelView::~CModelView() = default;

CModelDoc* CModelView::GetDocument() const { return dynamic_cast<CModelDoc*>(fw::View::GetDocument()); }

void CModelView::SetVisibleRect(const CRect2f& r)
{
    const double s0 = Mapping().ScaleX();
    CFloatView::SetVisibleRect(r);
    AdaptToScale(s0, Mapping().ScaleX(), Mapping().ScaleY());
}

void CModelView::OnInitialUpdate()
{
    CFloatView::OnInitialUpdate();
    const CFloatDoc* doc = GetFloatDoc();
    InitialUpdate(doc ? doc->GetExtent() : CRect2f(0, 0, 1, 1), Mapping().ScaleX(), Mapping().ScaleY());
    UpdateCursor();
}

void CModelView::OnUpdate(fw::View* sender, long hint, const void* object)
{
    // Single items are drawn into the picture at once; a part still waiting
    // for its paint is drawn whole later (selected blocks erased and filled
    // again there), so the two never toggle one XOR fill twice.
    if (CModelDoc* doc = GetDocument())
        if (OnModelViewUpdate(*doc, *this, hint, object))
            return;
    CFloatView::OnUpdate(sender, hint, object);
}

void CModelView::OnDraw(fw::DrawSurface& dc)
{
    const fw::Rect clip = dc.GetClipBox().Normalized();
    if (clip.IsEmpty())
        return;
    CModelDoc* doc = GetDocument();
    if (!doc)
        return;
    if (m_bShowGrid && !dc.IsPrinting())
        DrawGrid(dc, clip);
    DrawModel(*doc, *this);
}

void CModelView::OnActivateView(bool activate)
{
    if (activate) {
        if (CMainFrame* main = GetMainFrame()) {
            if (QToolBar* post = main->PostToolBar())
                post->hide();
            if (QToolBar* model = main->ModelToolBar())
                model->show();
            // The coordinate pane: twice the width of a long coordinate.
            const int width = 2 * QFontMetrics(font()).horizontalAdvance(QStringLiteral("1.2345678 "));
            main->SetPaneWidth(1, width);
        }
    }
    CFloatView::OnActivateView(activate);
}

// ---------------------------------------------------------------------------
// Commands

void CModelView::OnInsert(int id)
{
    m_bMarkerShown = 0;
    // The selection goes (Unselect All, a command of the document).
    if (CModelDoc* doc = GetDocument()) {
        fw::CommandMessage unselect{fw::CommandMessage::Execute, ID_MODEL_UNSELECT_ALL, nullptr};
        (void)doc->OnCmdMsg(unselect);
    }
    const bool spacing = CModelViewState::OnInsert(id);
    UpdateCursor();
    if (spacing) {
        if (CModelDoc* doc = GetDocument())
            RecalcSpacing(*doc);
    }
}

void CModelView::OnUpdateInsert(fw::CommandUi& ui)
{
    if (m_bZoomMode)
        ui.SetCheck(0);
    else if (ui.Id() == ID_MODEL_INSERT_MODE)
        ui.SetCheck(m_bInsertMode ? 1 : 0);
    else
        ui.SetCheck(m_bInsertMode ? 0 : 1);
    if (!(m_bInsertMode && underMouse()))
        m_bMarkerShown = 0;
}

void CModelView::OnViewMesh(int id)
{
    ToggleViewFlag(id);
    InvalidateAll();
}

void CModelView::OnZoom(int id)
{
    if (id == ID_VIEW_ZOOM_IN) {
        ToggleZoomMode();
    } else {
        LeaveZoomMode();
        if (id == ID_VIEW_ZOOM_OUT)
            Zoom(ID_VIEW_ZOOM_OUT, fw::Rect{});
        else
            ZoomToExtent();
    }
    UpdateCursor();
}

bool CModelView::PollEsc()
{
    if (!QCoreApplication::instance())
        return CModelDrawView::PollEsc();
    PaintHold hold;
    return CModelDrawView::PollEsc();
}

std::string CModelView::ReadoutText(const CPointF& p) const
{
    const CModelDoc* doc = GetDocument();
    return FormatReadout(p.x, p.y, doc && doc->m_bPolar);
}

void CModelView::UpdateCursor()
{
    if (m_bInsertMode)
        viewport()->setCursor(Qt::CrossCursor);
    else if (m_bZoomMode)
        viewport()->setCursor(ZoomCursor());
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

// ---------------------------------------------------------------------------
// Mouse

void CModelView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CFloatView::mousePressEvent(event);
        return;
    }
    if (m_bSwallowClick) {
        // The press that activated the window does nothing else.
        m_bSwallowClick = 0;
        return;
    }
    OnLeftButtonDown(event->position().toPoint());
}

void CModelView::OnLeftButtonDown(const QPoint& client)
{
    if (m_bZoomMode) {
        const fw::Point p = LogicalFromClient(client.x(), client.y());
        Zoom(ID_VIEW_ZOOM_IN, fw::Rect{p.x, p.y, p.x + 1, p.y + 1});
    }
}

void CModelView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint c = event->position().toPoint();
    const fw::Point p = LogicalFromClient(c.x(), c.y());
    const CPointF world = ClientToWorld(p.x, p.y);
    const CPointF snapped = SnapToGrid(SnapGrid(), world, GetVisibleRect());
    if (CMainFrame* main = GetMainFrame())
        main->SetPaneText(1, QString::fromStdString(ReadoutText(snapped)));
    CFloatView::mouseMoveEvent(event);
}
