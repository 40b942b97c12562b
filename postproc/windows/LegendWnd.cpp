/*
 * Draws the colour scale of a field view's current quantity and turns a drag along it into a new
 * range. DrawLegend reads the view's picture and prepares the layout and the title texts; Draw
 * paints from these, on the backing image for the screen or on a surface passed in for printing
 * and copying. Draw also records m_rectScale, the pixel span that ValueAt, the mouse test and
 * CLegendTracker rely on, so these need a drawing first. The range itself belongs to the view: a
 * drag or the default-range command hands it a new one through SetPicture.
 */
#include "postproc/windows/LegendWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "foundation/DrawStyles.h"
#include "foundation/MarkupText.h"
#include "foundation/ui/FloatView.h"
#include "foundation/ui/PopupMenuWnd.h"
#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/qt/MenuUpdate.h"
#include "postproc/core/ColorGrades.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "resources/CommandIds.h"
#include "shell/ui/MainFrame.h"

CLegendWnd::CLegendWnd(FieldView* view) : m_pView(view)
{
    setObjectName(QStringLiteral("LegendWnd"));
    setMinimumSize(60, 120);
    setFocusPolicy(Qt::ClickFocus);
    // Drawing on the backing image requests a repaint, which brings the tracker's lines to the
    // screen during a drag.
    m_surface.SetOnDrawn([this] { update(); });
    OnCommand(ID_EDIT_COPY, [this] { OnCopyLegend(); });
    OnCommand(ID_POST_SET_DEFAULT_RANGE, [this] { OnSetDefaultRange(); });
    // Grey scale and closing concern the view's state, so the legend passes these commands on
    // instead of handling them.
    OnCommand(ID_POST_GRAY_SCALE, [this] { SendToView(ID_POST_GRAY_SCALE); });
    OnUpdate(ID_POST_GRAY_SCALE, [this](fw::CommandUi& ui) { ui.SetCheck(m_pView && m_pView->IsMonochrome() ? 1 : 0); });
    OnCommand(ID_POST_LEGEND_CLOSE, [this] { SendToView(ID_POST_LEGEND_CLOSE); });
}

CLegendWnd::~CLegendWnd()
{
    // The surface lets go of the backing image before the members are destroyed.
    m_surface.Suspend();
    if (m_clipSource)
        m_clipSource->Unlink();
    // The view's pointer is cleared only if it still means this window; it may already be null or
    // point to another legend.
    if (m_pView && m_pView->m_pLegendWnd == this)
        m_pView->m_pLegendWnd = nullptr;
}

void CLegendWnd::SendToView(int id)
{
    if (m_pView)
        m_pView->SendCommand(id);
}

// ---------------------------------------------------------------------------
// Layout and drawing

bool CLegendWnd::DrawLegend(fw::DrawSurface* dc)
{
    FieldView* view = m_pView;
    if (!view)
        return false;
    // Without a colour map there is nothing to explain, so the legend has the view close it and
    // returns at once, using no member after that call.
    if (!(view->picture.plotFlags & PlotFlags::kColorMap)) {
        view->OnLegend(ID_POST_LEGEND_CLOSE);
        return false;
    }
    const CPictureSettings& s = view->picture.settings;
    // The slot indexes the array of ranges, so it is clamped to its bounds first.
    const int slot = std::clamp(view->picture.quantity, 0, kMaxQuantitySlots - 1);
    const CRangePair range = s.ranges[static_cast<std::size_t>(slot)];
    m_layout = MakeLegendLayout(range.min, range.max, s.grades);
    int quantity = slot;
    m_kindText.clear();
    const ShowDoc* doc = view->GetDocument();
    if (doc && doc->Family().HasValueKinds()) {
        // In a family with value kinds the slot stands for a quantity and a kind together. It is
        // split because name, symbol and unit are looked up by the quantity alone, while the kind
        // gets a line of its own.
        int kind = 0;
        SplitValueIndex(slot, quantity, kind);
        m_kindText = doc->GetValueKindText(quantity, kind);
    }
    m_title = doc ? doc->GetQuantityName(quantity) : std::string();
    m_subtitle = (doc ? doc->GetQuantitySymbol(quantity) : std::string()) +
                 LegendFactorText(m_layout.exponent, doc ? doc->GetQuantityUnit(quantity) : std::string());
    // A given surface is drawn on at once. Null means the screen: the image is only marked as out
    // of date and the next paint event redraws it.
    if (dc) {
        Draw(*dc);
    } else {
        m_bDirty = true;
        update();
    }
    return true;
}

void CLegendWnd::DrawInto(fw::DrawSurface& dc, const fw::Rect& rect)
{
    // Draw overwrites m_rectScale, and the mouse code needs the window's own values, so these and
    // the printing flag are put back afterwards. The layout is used as it stands.
    const fw::Rect keep = m_rectDraw, keepScale = m_rectScale;
    const bool printing = m_bPrinting;
    m_rectDraw = rect;
    m_bPrinting = true;
    Draw(dc);
    m_rectDraw = keep;
    m_rectScale = keepScale;
    m_bPrinting = printing;
}

void CLegendWnd::Print(fw::DrawSurface& dc, const fw::Rect& rect)
{
    // Unlike DrawInto, this goes through DrawLegend, so layout and texts are first rebuilt from
    // the view's present picture.
    const fw::Rect keep = m_rectDraw, keepScale = m_rectScale;
    const bool printing = m_bPrinting;
    m_rectDraw = rect;
    m_bPrinting = true;
    DrawLegend(&dc);
    m_rectDraw = keep;
    m_rectScale = keepScale;
    m_bPrinting = printing;
}

void CLegendWnd::Draw(fw::DrawSurface& dc)
{
    FieldView* view = m_pView;
    if (!view)
        return;
    // Only screen drawing installs its own styles, for the length of this call. Otherwise the
    // current styles apply, which the caller must have set, as OnCopyLegend does.
    const bool screen = !m_bPrinting && !dc.IsPrinting();
    std::optional<CDrawStylesScope> styles;
    if (screen)
        styles.emplace(ScreenDrawStyles(view->IsMonochrome()));
    const int level = dc.Save();
    dc.SetPen(fw::Pen::Solid(fw::kBlack));
    dc.SetTextColor(fw::kBlack);
    dc.SetBkColor(g_pCurrentDrawStyles->Background());
    dc.SetBkMode(fw::BkMode::Transparent);
    if (screen)
        dc.FillRect(m_rectDraw, fw::Brush::Solid(g_pCurrentDrawStyles->Background()));
    // The scale area is as wide as the whole drawing, so a drag may also start on the labels.
    m_rectScale.left = m_rectDraw.left;
    m_rectScale.right = m_rectDraw.right;

    // Margins and line steps come from the size of a letter on this surface, so they grow with the
    // printer's resolution.
    const fw::Size wSize = dc.GetTextExtent("W");
    const int w = wSize.cx, lineHeight = wSize.cy + 3;
    const fw::Rect inner{m_rectDraw.left + w / 2, m_rectDraw.top + lineHeight / 2, m_rectDraw.right - w / 2,
                         m_rectDraw.bottom - lineHeight / 2};
    // The title lines are markup: on a printer its text sits further below
    // its line than the 3 pixels of the screen, and the lines step by that
    // much more, so that the subtitle's superscript (the factor's power)
    // stays clear of the title.
    const int titleStep = lineHeight + std::max(0, CMarkupText::DirectTopMargin(dc) - 3);
    int y = inner.top;
    CMarkupText::DrawDirect(m_title, dc, inner.left, y);
    y += titleStep;
    CMarkupText::DrawDirect(m_subtitle, dc, inner.left, y);
    if (!m_kindText.empty()) {
        y += titleStep;
        CMarkupText::DrawDirect(m_kindText, dc, inner.left, y);
    }
    const int y0 = y + titleStep + lineHeight / 2;

    // The label font: 8 points on this surface.
    const fw::DeviceCaps caps = dc.Caps();
    fw::Font font;
    font.face = "MS Sans Serif";
    // Adding 36 before dividing by 72 rounds to the nearest pixel: at 96 dpi, 804 / 72 gives 11.
    font.height = -std::max(1, (8 * caps.dpiY + 36) / 72);
    dc.SetFont(font);

    // At least 3 boxes, since the loop below divides by n - 2.
    const int n = std::max(view->picture.settings.grades, 3);
    const int labels = m_layout.labels;
    // The spacing is a whole number of pixels, so every mark falls on an exact row. The number of
    // labels is a divisor and must not be 0.
    const int spacing = (inner.bottom - y0) / labels;
    const int marked = (labels - 1) * spacing;
    const int tw = dc.GetTextExtent(FormatLegendLabel(m_layout, 0.0).size() > m_layout.widest.size()
                                        ? FormatLegendLabel(m_layout, 0.0)
                                        : m_layout.widest)
                       .cx;
    const int innerWidth = inner.right - inner.left;
    const int u = innerWidth / 16;
    // The pixels left over are shared above and below the marks. With 230 pixels and 11 labels,
    // spacing is 20, marked is 200 and e is 15 + 1 = 16, so the marks run from y0 + 16 to y0 +
    // 216.
    const int e = (inner.bottom - y0 - marked) / 2 + 1;
    // The column gets what remains after the marks' overhang (u), the gap to the labels (u / 2),
    // the label width and a right margin (u).
    const int cw = innerWidth - (5 * u) / 2 - tw;
    m_nBoxes = n;
    if (cw <= 0 || inner.bottom <= y0) {
        dc.Restore(level);
        return;  // no room for the column
    }
    // Box 0 (the top grade) down to the last box (grade 0).
    FillGradeRect(dc, fw::Rect{inner.left, y0, inner.left + cw, y0 + e + 1}, n - 1, n, false);
    m_rectScale.top = y0 + e;
    int lastBottom = y0 + e;
    double previous = y0 + e;
    // The n - 2 inner boxes share the height between the first and last mark. Positions stay
    // fractional, so rounding errors do not add up, and a box that reaches no new pixel row is
    // skipped, which happens when there are more grades than rows. Each box runs one row past its
    // end and the next one paints over it.
    for (int k = 1; k <= n - 2; ++k) {
        const double yk = y0 + e + static_cast<double>(k) * marked / (n - 2);
        if (std::trunc(yk) > std::trunc(previous)) {
            const int bottom = static_cast<int>(std::trunc(yk + 1));
            FillGradeRect(dc, fw::Rect{inner.left, static_cast<int>(std::trunc(previous)), inner.left + cw, bottom},
                          n - 1 - k, n, false);
            lastBottom = bottom;
        }
        previous = yk;
    }
    FillGradeRect(dc, fw::Rect{inner.left, lastBottom, inner.left + cw, inner.bottom}, 0, n, false);
    // This is one row below the last mark. ValueAt takes that row off again, so its pixel count
    // equals the marked height, 200 in the example above.
    m_rectScale.bottom = lastBottom;

    // Marks and labels, right-aligned, centred on their marks.
    const fw::TextMetrics tm = dc.GetTextMetrics();
    dc.SetTextAlign(fw::AlignRight | fw::AlignBaseline);
    for (int i = 0; i < labels; ++i) {
        const int ym = i == labels - 1 ? y0 + e + marked : y0 + e + i * spacing;
        dc.Line(inner.left, ym, inner.left + cw + u, ym);
        // The top mark has the highest value: with first 0, step 0.1 and 11 labels, i = 0 gives
        // 1.0 and i = 10 gives 0.
        const std::string text = FormatLegendLabel(m_layout, m_layout.first + (labels - 1 - i) * m_layout.step);
        // The text is placed by its baseline, so it is lowered by half of ascent minus descent to
        // centre the digits on the mark.
        dc.TextOut(inner.left + cw + u + u / 2 + tw, ym + (tm.ascent - tm.descent) / 2, text);
    }
    dc.SetBrush(fw::Brush::Hollow());
    dc.Rectangle(fw::Rect{inner.left, y0, inner.left + cw, inner.bottom});
    dc.Restore(level);
}

std::vector<std::string> CLegendWnd::LabelTexts() const
{
    // The order is that of Draw, from the top label down.
    std::vector<std::string> texts;
    for (int i = 0; i < m_layout.labels; ++i)
        texts.push_back(FormatLegendLabel(m_layout, m_layout.first + (m_layout.labels - 1 - i) * m_layout.step));
    return texts;
}

void CLegendWnd::EnsureImage()
{
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    if (m_image.size() == size)
        return;
    // The surface must release the old image before it is replaced. The new one is blank and
    // therefore marked for drawing.
    m_surface.Suspend();
    m_image = QImage(size, QImage::Format_RGB32);
    m_image.fill(Qt::white);
    m_surface.SetImage(&m_image);
    m_bDirty = true;
}

const QImage& CLegendWnd::BackingImage()
{
    EnsureImage();
    // The legend is drawn only when something has changed; other repaints just copy the image.
    // Suspend comes before the image is handed out for reading.
    if (m_bDirty) {
        m_bDirty = false;
        m_rectDraw = fw::Rect{0, 0, width(), height()};
        Draw(m_surface);
    }
    m_surface.Suspend();
    return m_image;
}

void CLegendWnd::paintEvent(QPaintEvent*)
{
    const QImage& image = BackingImage();
    QPainter p(this);
    p.drawImage(0, 0, image);
}

void CLegendWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_rectDraw = fw::Rect{0, 0, width(), height()};
    m_bDirty = true;
    update();
}

// ---------------------------------------------------------------------------
// Range commands

double CLegendWnd::ValueAt(int y) const
{
    if (!m_pView)
        return 0.0;
    const int slot = std::clamp(m_pView->picture.quantity, 0, kMaxQuantitySlots - 1);
    const CRangePair r = m_pView->picture.settings.ranges[static_cast<std::size_t>(slot)];
    // Rows count downwards and values upwards, so the distance is taken from the bottom. With a
    // range of 0 to 50 and a scale from 100 to 301 there are 200 pixels, 4 per unit, and row 201
    // gives 100 / 4 = 25. An empty range or a scale without height gives the minimum.
    const double span = static_cast<double>(r.max) - r.min;
    const int pixels = m_rectScale.bottom - m_rectScale.top - 1;
    if (span == 0.0 || pixels <= 0)
        return r.min;
    const double scale = pixels / span;
    return (m_rectScale.bottom - y) / scale + r.min;
}

bool CLegendWnd::ApplyDrag(int y0, int y1)
{
    // A movement of up to 3 pixels counts as a click and leaves the range alone.
    if (!m_pView || std::abs(y1 - y0) <= 3)
        return false;
    // The larger y is the lower end of the scale. The swap is for a range whose maximum lies below
    // its minimum, where values fall towards the top.
    double lo = ValueAt(std::max(y0, y1)), hi = ValueAt(std::min(y0, y1));
    if (lo > hi)
        std::swap(lo, hi);
    const CRangePair range{static_cast<float>(lo), static_cast<float>(hi)};
    CPictureSwitch sw;
    sw.mask = PlotFlags::kColorMap;
    sw.quantity = m_pView->picture.quantity;
    // The switch holds only a pointer to the local range, which lasts until SetPicture has
    // returned.
    sw.range = &range;
    m_pView->SetPicture(sw);
    return true;
}

void CLegendWnd::OnSetDefaultRange()
{
    FieldView* view = m_pView;
    const ShowDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc)
        return;
    // The default is worked out for the visible part of the model, so the result depends on the
    // current zoom.
    const CRangePair range = DefaultRangeInRect(view->picture, *doc, view->GetVisibleRect());
    CPictureSwitch sw;
    sw.mask = PlotFlags::kColorMap;
    sw.quantity = view->picture.quantity;
    sw.range = &range;
    sw.defaultRange = true;
    view->SetPicture(sw);
}

void CLegendWnd::OnCopyLegend()
{
    FieldView* view = m_pView;
    if (!view)
        return;
    // 6 inches high; as wide as the legend's share of the frame.
    const double share = view->LegendShare();
    // The sizes are in hundredths of a millimetre, 2540 to the inch. A share of 0.3 gives a width
    // of 4572; without a share, a quarter of the height, 3810, is used.
    const int height = 15240, widthHimetric = std::max(1, static_cast<int>(15240 * (share > 0 ? share : 0.25)));
    // The picture can outlive this window on the clipboard. The guarded pointer then reads as null
    // and the callback draws nothing.
    QPointer<CLegendWnd> self(this);
    auto* source = new fw::ClipboardPicture(widthHimetric, height, CFloatView::PictureDpi(),
                                            [self](fw::DrawSurface& dc) {
                                                if (!self || !self->m_pView)
                                                    return;
                                                const fw::DeviceCaps caps = dc.Caps();
                                                // The returned pointer is kept so that the device
                                                // styles last until DrawInto has finished.
                                                std::shared_ptr<CDrawStyles> styles =
                                                    UseDeviceDrawStyles(self->m_pView->IsMonochrome(), 2 * caps.dpiX);
                                                dc.SetMapMode(fw::MapMode::Text);
                                                const fw::Rect rect{0, 0, caps.width, caps.height};
                                                dc.IntersectClipRect(rect.Inflated(4, 4));
                                                self->DrawInto(dc, rect);
                                            });
    // The clipboard takes ownership of the picture; the member only serves to unlink it in the
    // destructor.
    QApplication::clipboard()->setMimeData(source);
    m_clipSource = source;
}

// ---------------------------------------------------------------------------
// Mouse

void CLegendWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !m_pView || p.x() < m_rectScale.left || p.x() > m_rectScale.right ||
        p.y() < m_rectScale.top || p.y() > m_rectScale.bottom) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The image is brought up to date before tracking, because the tracker inverts pixels of the
    // finished drawing.
    BackingImage();
    CLegendTracker tracker(*this);
    tracker.m_rectLimit = fw::Rect{m_rectScale.left, m_rectScale.top, m_rectScale.right, m_rectScale.bottom};
    // Text mode and no clipping let the tracker draw in the same pixel coordinates as the mouse
    // position, whatever state the surface was in.
    m_surface.Save();
    m_surface.SetMapMode(fw::MapMode::Text);
    m_surface.SelectNoClip();
    const int tracked = tracker.Track(this, m_surface, p.x(), p.y());
    m_surface.Restore();
    // The image is redrawn even after a cancelled drag, so no tracking lines stay behind.
    m_bDirty = true;
    update();
    if (tracked)
        ApplyDrag(tracker.m_rectTracked.top, tracker.m_rectTracked.bottom);
}

void CLegendWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The clicks themselves do not disturb the range, as ApplyDrag ignores such small movements.
    OnSetDefaultRange();
    QWidget::mouseDoubleClickEvent(event);
}

void CLegendWnd::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(IDR_LEGEND_CONTEXT_MENU, nullptr, this, 0);
    if (!menu)
        return;
    // The item states, such as the grey scale check mark, are set from the update handlers just
    // before the menu opens.
    fw::UpdateMenuItems(*this, *menu);
    const int id = CPopupMenuWnd::Run(*menu, event->globalPos());
    // The menu is destroyed before the command runs, since a command such as Close can take this
    // window away.
    menu.reset();
    if (id == 0)
        return;
    fw::RunReportingErrors([&] {
        fw::CommandMessage msg{fw::CommandMessage::Execute, id, nullptr};
        (void)OnCmdMsg(msg);
    });
}

// ---------------------------------------------------------------------------
// CLegendTracker

CLegendTracker::CLegendTracker(CLegendWnd& legend) : CRubberBand(nullptr, false), m_legend(legend)
{
    if (CMainFrame* main = GetMainFrame()) {
        m_savedPaneWidth = main->PaneWidth(1);
        // The status pane is widened to fit two numbers: a width of 40 becomes 2 * 60 = 120, and
        // 100 becomes 200. The destructor restores it.
        main->SetPaneWidth(1, 2 * std::max(m_savedPaneWidth, 60));
    }
    if (FieldView* view = legend.View()) {
        const int slot = std::clamp(view->picture.quantity, 0, kMaxQuantitySlots - 1);
        const CRangePair r = view->picture.settings.ranges[static_cast<std::size_t>(slot)];
        const double span = static_cast<double>(r.max) - r.min;
        const fw::Rect& s = legend.ScaleRect();
        // The digits follow from the pixels per unit, so the display suits what one pixel of the
        // drag can resolve. A range of 50 over 200 pixels passes 4.
        const CScaleDigits d = ScaleDigits(span != 0.0 ? (s.bottom - s.top - 1) / std::fabs(span) : 0.0);
        m_decimals = d.decimals;
        m_multiplier = d.multiplier;
    }
}

CLegendTracker::~CLegendTracker()
{
    // The width is put back only if the constructor recorded one.
    if (CMainFrame* main = GetMainFrame(); main && m_savedPaneWidth >= 0) {
        main->SetPaneText(1, QString());
        main->SetPaneWidth(1, m_savedPaneWidth);
    }
}

void CLegendTracker::DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent)
{
    const fw::Rect& r = m_rectTracked;
    const double lo = m_legend.ValueAt(std::max(r.top, r.bottom)), hi = m_legend.ValueAt(std::min(r.top, r.bottom));
    if (CMainFrame* main = GetMainFrame())
        main->SetPaneText(1, QString::asprintf("%.*f : %.*f", m_decimals, lo * m_multiplier, m_decimals,
                                               hi * m_multiplier));
    const fw::Rect& s = m_legend.ScaleRect();
    dc.Save();
    // Drawing in white with exclusive-or inverts the pixels, so a second drawing of the same lines
    // restores the picture. The previous band must therefore be exactly the one drawn before.
    dc.SetRasterOp(fw::RasterOp::Xor);
    dc.SetPen(fw::Pen::Solid(fw::kWhite));
    auto lines = [&](const fw::Rect& band) {
        dc.Line(s.left, band.top, s.right, band.top);
        dc.Line(s.left, band.bottom, s.right, band.bottom);
    };
    if (erasePrevious)
        lines(previous);
    if (drawCurrent)
        lines(r);
    dc.Restore();
}
