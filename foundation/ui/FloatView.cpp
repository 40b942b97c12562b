#include "foundation/ui/FloatView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include "foundation/DrawStyles.h"
#include "foundation/ui/PictureExport.h"
#include "platform/core/Errors.h"
#include "platform/qt/QtUi.h"
#include "resources/ids/CommandsFoundation.h"
#include "resources/ids/CommandsPlatform.h"

namespace {

// How far beyond the depth limit a grown extent may leave the view: twice
// as deep keeps the extent within 2^23 pixels of the window and 2^29 of a
// page of up to 2^15 pixels.
constexpr double kLimitSlack = 2;

CFloatView::DrawStylesHook& StylesHook()
{
    static CFloatView::DrawStylesHook hook;
    return hook;
}

// Puts the view's mapping, draw surface and flags back however a drawing ends.
class RestoreOnExit {
public:
    explicit RestoreOnExit(std::function<void()> restore) : m_restore(std::move(restore)) {}
    ~RestoreOnExit() { m_restore(); }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

private:
    std::function<void()> m_restore;
};

}  // namespace

CFloatView::CFloatView(QWidget* parent, int fitMode, double zoomMargin, bool scrollBars, double scrollMargin)
    : QAbstractScrollArea(parent), m_map(fitMode, zoomMargin, scrollMargin), m_scrollBars(scrollBars)
{
    // Pictures measure text like the screen does, so the text their drawing
    // code lays out fits as it does in the window.
    [[maybe_unused]] static const bool measurer = (fw::InstallQtTextMeasurer(), true);
    // Both bars always: a view without scroll bars keeps them, without ranges.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(false, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(true, action); });
    // A dragged thumb moves the view where it is let go; the thumb then
    // sits where the view is.
    connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        OnScroll(CFloatMapping::ScThumbPosition, CFloatMapping::ScNone, horizontalScrollBar()->sliderPosition());
        UpdateScrollBars(4);
    });
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        OnScroll(CFloatMapping::ScNone, CFloatMapping::ScThumbPosition, verticalScrollBar()->sliderPosition());
        UpdateScrollBars(4);
    });
    m_surface.SetOnDrawn([this] {
        if (!m_inPaint)
            viewport()->update();
    });
    OnCommand(ID_EDIT_COPY, [this] { OnEditCopyPicture(); });
    OnCommand(ID_FILE_EXPORT_PICTURE, [this] { OnFileExportPicture(); });
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
}

CFloatView::~CFloatView()
{
    // A derived view is gone by now and can no longer draw the picture:
    // OnDestroy, called earlier, rendered it when one was pending.
    if (m_clipSource)
        m_clipSource->DetachView();
    m_surface.Suspend();
}

CFloatDoc* CFloatView::GetFloatDoc() const
{
    return dynamic_cast<CFloatDoc*>(GetDocument());
}

fw::DrawSurface& CFloatView::GetDrawDC()
{
    return m_drawOverride ? *m_drawOverride : static_cast<fw::DrawSurface&>(m_surface);
}

void CFloatView::SetDrawStylesHook(DrawStylesHook hook)
{
    StylesHook() = std::move(hook);
}

std::shared_ptr<void> CFloatView::UseDrawStyles(bool monochrome, int dpi)
{
    return StylesHook() ? StylesHook()(monochrome, dpi) : UseDeviceDrawStyles(monochrome, dpi);
}

int CFloatView::PictureDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchX())) : 96;
    return dpi > 0 ? dpi : 96;
}

// ---------------------------------------------------------------------------
// View control

static const CRect2f& ExtentOf(const CFloatView& view)
{
    static const CRect2f kUnit(0.0f, 0.0f, 1.0f, 1.0f);
    const CFloatDoc* doc = view.GetFloatDoc();
    return doc ? doc->GetExtent() : kUnit;
}

void CFloatView::SetVisibleRect(const CRect2f& r)
{
    m_map.SetVisibleRect(r, ExtentOf(*this));
    UpdateScrollBars(23);
    InvalidateAll();
}

void CFloatView::ZoomToExtent()
{
    SetVisibleRect(m_map.ZoomToExtentRect(ExtentOf(*this)));
}

void CFloatView::Zoom(int command, const fw::Rect& logical)
{
    // Nothing when the view is as deep as it may go.
    if (const std::optional<CRect2f> r = m_map.ZoomRect(command, logical, ExtentOf(*this)))
        SetVisibleRect(*r);
}

void CFloatView::OnScrollAction(bool vertical, int action)
{
    const QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // While the thumb is dragged it follows the mouse and the view waits
    // for its release.
    if (action == QAbstractSlider::SliderMove && bar->isSliderDown())
        return;
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = CFloatMapping::ScLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: code = CFloatMapping::ScLineUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = CFloatMapping::ScPageDown; break;
    case QAbstractSlider::SliderPageStepSub: code = CFloatMapping::ScPageUp; break;
    case QAbstractSlider::SliderToMinimum: code = CFloatMapping::ScTop; break;
    case QAbstractSlider::SliderToMaximum: code = CFloatMapping::ScBottom; break;
    default: code = CFloatMapping::ScThumbTrack; break;  // nothing moves
    }
    if (vertical)
        OnScroll(CFloatMapping::ScNone, code, 0);
    else
        OnScroll(code, CFloatMapping::ScNone, 0);
    // The bar moves to where the view is, not where the action put it.
    UpdateScrollBars(4);
}

bool CFloatView::OnScroll(int hCode, int vCode, int position, bool doScroll)
{
    const CPointD d = m_map.ScrollDelta(hCode, vCode, position, ExtentOf(*this));
    const bool moved = ScrollWorld(d.x, d.y, doScroll);
    if (moved && doScroll)
        UpdateNow();
    return moved;
}

bool CFloatView::OnScrollBy(int dx, int dy, bool doScroll)
{
    return ScrollWorld(dx / double(m_map.ScaleX()), dy / double(m_map.ScaleY()), doScroll);
}

bool CFloatView::ScrollWorld(double dx, double dy, bool doScroll)
{
    auto usable = [this](const QScrollBar* bar) {
        return m_scrollBars && bar->isEnabled() && bar->maximum() > bar->minimum();
    };
    m_map.SetScrollUsable(usable(horizontalScrollBar()), usable(verticalScrollBar()));
    const CFloatMapping::Scroll s = m_map.ScrollWorld(dx, dy, doScroll, ExtentOf(*this));
    if (!s.moved || !doScroll)
        return s.moved;
    // The picture follows: left by the x shift, down by the y shift (y up
    // in the world); only the uncovered strips are drawn again.
    EnsureImage();
    m_surface.Suspend();
    const int w = m_image.width(), h = m_image.height();
    if (std::abs(s.shiftX) >= w || std::abs(s.shiftY) >= h) {
        // Nothing of the old picture stays in the window.
        m_dirty = QRegion(0, 0, w, h);
    } else {
        {
            const QImage old = m_image.copy();
            QPainter p(&m_image);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(-s.shiftX, s.shiftY, old);
        }
        m_dirty.translate(-s.shiftX, s.shiftY);
        if (s.shiftX > 0)
            m_dirty += QRect(w - s.shiftX, 0, s.shiftX, h);
        else if (s.shiftX < 0)
            m_dirty += QRect(0, 0, -s.shiftX, h);
        if (s.shiftY > 0)
            m_dirty += QRect(0, 0, w, s.shiftY);
        else if (s.shiftY < 0)
            m_dirty += QRect(0, h + s.shiftY, w, -s.shiftY);
        m_dirty &= QRect(0, 0, w, h);
    }
    UpdateScrollBars(4);
    viewport()->update();
    return true;
}

void CFloatView::UpdateScrollBars(int flags)
{
    if (!m_scrollBars)
        return;
    const CFloatMapping::ScrollBars bars = m_map.UpdateScrollBars(flags, ExtentOf(*this));
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const QSignalBlocker blockH(h), blockV(v);
    if (flags & 2) {
        // Windows-style ranges (0..32767, -32767..0) with a page: the thumb's
        // top runs up to the range's end less the page.
        h->setPageStep(std::max(1, bars.hPage));
        h->setRange(0, std::max(0, 32768 - bars.hPage));
        v->setPageStep(std::max(1, bars.vPage));
        v->setRange(-32767, std::max(-32767, 1 - bars.vPage));
        h->setSingleStep(std::max(1, CFloatMapping::FloorToPixel(10 * m_map.ScrollScaleX() / m_map.ScaleX())));
        v->setSingleStep(std::max(1, CFloatMapping::FloorToPixel(10 * m_map.ScrollScaleY() / m_map.ScaleY())));
    }
    if (flags & 4) {
        h->setValue(bars.hPos);
        v->setValue(bars.vPos);
    }
}

void CFloatView::scrollContentsBy(int, int)
{
    // The view moves itself (ScrollWorld); the bars only report actions.
}

// ---------------------------------------------------------------------------
// Repainting

void CFloatView::EnsureImage()
{
    const QSize size = viewport()->size();
    if (m_image.size() == size && !m_image.isNull())
        return;
    m_surface.Suspend();
    m_image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_image.fill(palette().color(QPalette::Base));
    m_dirty = QRegion(0, 0, m_image.width(), m_image.height());
}

void CFloatView::InvalidateLogical(const fw::Rect& r)
{
    const fw::Rect n = r.Normalized();
    // Logical rows y..y+h-1 are client rows (height-1-y) upwards.
    const int top = m_map.ClientHeight() - n.bottom;
    const QRect rect(n.left, top, n.Width(), n.Height());
    m_dirty += rect;
    viewport()->update(rect);
}

void CFloatView::InvalidateAll()
{
    m_dirty = QRegion(0, 0, viewport()->width(), viewport()->height());
    viewport()->update();
}

void CFloatView::FlushDirty()
{
    EnsureImage();
    m_dirty &= QRect(0, 0, m_image.width(), m_image.height());
    if (m_dirty.isEmpty())
        return;
    if (!CanDrawNow()) {
        // The image keeps what it shows and the region stays to be drawn:
        // the repaint comes again once the event loop runs, after the
        // drawing that holds the document.
        QMetaObject::invokeMethod(
            viewport(), [view = QPointer<QWidget>(viewport())] { if (view) view->update(); }, Qt::QueuedConnection);
        return;
    }
    m_surface.Suspend();
    {
        QPainter p(&m_image);
        for (const QRect& r : m_dirty)
            p.fillRect(r, palette().color(QPalette::Base));
    }
    std::vector<fw::Rect> rects;
    for (const QRect& r : m_dirty)
        rects.push_back(fw::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    m_dirty = QRegion();
    const bool wasInPaint = m_inPaint;
    m_inPaint = true;
    m_surface.Save();
    m_surface.SelectClipRegion(fw::Region::FromRects(rects));
    // Drawing stops silently on Esc (a silent error) and reports real failures.
    fw::RunReportingErrors([&] {
        const fw::DrawingScope drawing;
        OnDraw(m_surface);
    });
    m_surface.Restore();
    m_inPaint = wasInPaint;
}

void CFloatView::UpdateNow()
{
    FlushDirty();
    viewport()->update();
}

const QImage& CFloatView::BackingImage()
{
    FlushDirty();
    m_surface.Suspend();
    return m_image;
}

void CFloatView::paintEvent(QPaintEvent* event)
{
    m_inPaint = true;
    FlushDirty();
    m_surface.Suspend();
    QPainter p(viewport());
    p.drawImage(event->rect(), m_image, event->rect());
    m_inPaint = false;
}

void CFloatView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int cx = viewport()->width(), cy = viewport()->height();
    m_surface.Suspend();
    m_surface.SetYUpMapping(0, cy > 0 ? cy - 1 : 0);
    // A plain resize keeps the world point at the lower-left pixel and the scales.
    m_map.Resize(cx, cy);
    EnsureImage();
    if (m_fitWhenShown && isVisible() && cx > 1 && cy > 1) {
        // The first real size of a view (a new child window, maximised or
        // not): the extent fills it.
        m_fitWhenShown = false;
        ZoomToExtent();
    }
    UpdateScrollBars(23);
    InvalidateAll();
}

bool CFloatView::event(QEvent* event)
{
    // A frame that goes takes its view out first: a pending clipboard
    // picture is drawn now, while the view (all of it) still exists.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        OnDestroy();
    return QAbstractScrollArea::event(event);
}

void CFloatView::OnDestroy()
{
    if (m_clipSource)
        m_clipSource->Flush();
}

// ---------------------------------------------------------------------------
// fw::View

void CFloatView::OnInitialUpdate()
{
    fw::View::OnInitialUpdate();
    const int cx = viewport()->width(), cy = viewport()->height();
    m_map.SetClientSize(cx, cy);
    m_surface.SetYUpMapping(0, cy > 0 ? cy - 1 : 0);
    if (m_scrollBars) {
        horizontalScrollBar()->setEnabled(true);
        verticalScrollBar()->setEnabled(true);
    }
    // A view not yet on screen has no real size: it fits the extent again
    // when it gets one.
    m_fitWhenShown = !isVisible();
    ZoomToExtent();
}

void CFloatView::OnUpdate(fw::View* sender, long hint, const void* object)
{
    (void)sender, (void)object;
    if (hint == CFloatDoc::kHintExtentChanged) {
        // An extent grown far out while the view is zoomed in deep could
        // reach beyond the pixels the drawing code takes: the view steps
        // out to the depth limit.  Smaller changes keep the view as it is.
        if (m_map.BeyondLimit(ExtentOf(*this), kLimitSlack))
            SetVisibleRect(GetVisibleRect());
        else if (m_scrollBars)
            UpdateScrollBars(23);
        return;
    }
    InvalidateAll();
}

void CFloatView::OnDraw(fw::DrawSurface&) {}

// ---------------------------------------------------------------------------
// Printing and pictures

std::string CFloatView::PrintJobName() const
{
    const fw::Document* doc = GetDocument();
    return doc ? doc->GetTitle() : std::string();
}

void CFloatView::OnPrint(fw::DrawSurface& page, fw::PrintInfo& info)
{
    const CFloatMapping::Saved saved = m_map.Save();
    std::shared_ptr<void> styles;
    RestoreOnExit restore([&] {
        m_map.Restore(saved);
        m_drawOverride = nullptr;
        styles.reset();
    });
    m_drawOverride = &page;
    const fw::DeviceCaps caps = page.Caps();
    // One inch from the paper's edge on every side.
    const int xMargin = std::max(0, caps.dpiX - caps.physicalOffsetX);
    const int yMargin = std::max(0, caps.dpiY - caps.physicalOffsetY);
    const int width = info.drawRect.Width() - 2 * xMargin;
    const int height = info.drawRect.Height() - 2 * yMargin;
    if (width < 2 || height < 2)
        return;  // a page smaller than its margins holds nothing
    page.SetYUpMapping(xMargin, yMargin + height - 1);
    const CRect2f& extent = ExtentOf(*this);
    const CRect2f area = m_map.PrintedArea(extent);
    const bool wholeExtent = area == extent;
    m_map.FitToPage(width, height, area);
    if (!wholeExtent) {
        // The visible rectangle is printed: clip to it, a little larger.
        const int grow = caps.dpiX / 36;
        page.IntersectClipRect(m_map.WorldRectToClient(area).Inflated(grow, grow));
    }
    const fw::Color red = page.NearestColor(fw::Rgb(255, 0, 0));
    const bool monochrome = m_monochrome || (!caps.color && red.r == red.b);
    styles = UseDrawStyles(monochrome, caps.dpiX);
    const fw::DrawingScope drawing;
    OnDraw(page);
}

void CFloatView::RenderPicture(fw::DrawSurface& picture, bool monochrome, int width)
{
    const CFloatMapping::Saved saved = m_map.Save();
    std::shared_ptr<void> styles;
    RestoreOnExit restore([&] {
        m_map.Restore(saved);
        m_drawOverride = nullptr;
        m_renderingPicture = false;
        styles.reset();
    });
    const fw::DeviceCaps caps = picture.Caps();
    const CRect2f& extent = ExtentOf(*this);
    const CRect2f area = m_map.PrintedArea(extent);
    m_map.FitToPicture(width > 0 ? std::min(width, caps.width) : caps.width, caps.height, area);
    // The y-up mapping with the view's fit mode as the mapping mode.
    picture.SetMapMode(m_map.FitMode() == CFloatMapping::kFitIsotropic ? fw::MapMode::Isotropic
                                                                        : fw::MapMode::Anisotropic);
    picture.SetWindowExt(1000, 1000);
    picture.SetViewportExt(1000, -1000);
    picture.SetViewportOrg(0, caps.height - 1);
    if (!(area == extent))
        picture.IntersectClipRect(m_map.WorldRectToClient(area).Inflated(4, 4));
    styles = UseDrawStyles(monochrome, 2 * caps.dpiX);
    m_drawOverride = &picture;
    m_renderingPicture = true;
    const fw::DrawingScope drawing;
    OnDraw(picture);
}

void CFloatView::OnEditCopyPicture()
{
    auto* source = new CPictureDataSource(this);
    // The clipboard owns the source; an older source of this view is
    // deleted here and lets go of the view.
    QGuiApplication::clipboard()->setMimeData(source);
    m_clipSource = source;
}

bool CFloatView::OnFileExportPicture()
{
    CPictureExport exp;
    fw::DrawSurface* surface = exp.Begin(this);
    if (!surface)
        return false;
    // A drawing that failed writes no file.
    if (!fw::RunReportingErrors([&] { RenderPicture(*surface, m_monochrome); }))
        return false;
    return exp.End();
}

void CFloatView::OnFilePrint()
{
    fw::PrintWithDialog(this, *this);
}

CPictureDataSource* CFloatView::ClipboardSource() const
{
    return m_clipSource.data();
}
