// The float view on the screen: the mapping examples through the widget,
// zoom and scroll-bar actions, resizing, one drawing routine serving the
// window, the printer and pictures, Copy Picture rendered once, and
// Export Picture with its failures reported.
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "../../platform/draw/MetafileReader.h"
#include "foundation/ui/FloatView.h"
#include "foundation/ui/PictureExport.h"
#include "platform/core/EmfWriter.h"
#include "platform/core/RecordingSurface.h"
#include "platform/core/ScriptedUi.h"
#include "platform/qt/QtUi.h"
#include "support/TempDir.h"
#include "ui/platform/FileDialogDriver.h"

namespace {

// A view that draws the extent's outline, a diagonal and a filled square
// at (2, 2)-(4, 4), all through the world conversions, and keeps the calls
// its drawing routine made.
class SceneView : public CFloatView {
public:
    using CFloatView::CFloatView;
    void OnDraw(fw::DrawSurface& dc) override
    {
        fw::RecordingSurface rec(dc.Caps(), &dc);
        const CRect2f e = GetFloatDoc()->GetExtent();
        rec.SetPen(fw::Pen::Solid(fw::kBlack));
        const CPointI a = WorldToClient(CPointF(e.x0, e.y0)), b = WorldToClient(CPointF(e.x1, e.y1));
        rec.Polyline({{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}});
        rec.Line(a.x, a.y, b.x, b.y);
        rec.SetBrush(fw::Brush::Solid(fw::Rgb(255, 0, 0)));
        rec.SetPen(fw::Pen::Null());
        const fw::Rect sq = WorldRectToClient(CRect2f(2, 2, 4, 4));
        rec.Rectangle(sq);
        calls = rec.DrawingCalls();
        printing = dc.IsPrinting();
        ++draws;
    }
    std::vector<std::string> calls;
    bool printing = false;
    int draws = 0;
};

// A document of extent (0, 0)-(10, 10) shown in a view of the given kind
// with a client area of 101 x 51 pixels.
template <class View>
class FloatViewFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        doc.SetAutoDelete(false);
        doc.SetExtent(0, 0, 10, 10);
        view = new View(&holder);
        doc.AddView(view);
        holder.show();
        SetClientSize(101, 51);
        view->OnInitialUpdate();
    }
    void TearDown() override { delete view; }

    // Sizes the view so that its drawing area is cx x cy pixels.
    void SetClientSize(int cx, int cy)
    {
        for (int i = 0; i < 4 && view->viewport()->size() != QSize(cx, cy); ++i) {
            const QSize delta = QSize(cx, cy) - view->viewport()->size();
            view->resize(view->size() + delta);
            QApplication::processEvents();
        }
        ASSERT_EQ(view->viewport()->size(), QSize(cx, cy));
    }

    static std::vector<std::string> Kinds(const std::vector<std::string>& calls)
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            out.push_back(c.substr(0, c.find(' ')));
        return out;
    }

    fw::ScriptedUi* ui = nullptr;
    CFloatDoc doc;
    QWidget holder;
    View* view = nullptr;
};

using FloatViewTest = FloatViewFixture<SceneView>;

TEST_F(FloatViewTest, ShowsTheRequestedRectangleByTheFitRules)
{
    view->SetVisibleRect(CRect2f(0, 0, 10, 10));
    const CRect2f v = view->GetVisibleRect();
    EXPECT_NEAR(v.x0, -4.9, 1e-5);
    EXPECT_NEAR(v.x1, 15.1, 1e-5);
    EXPECT_NEAR(v.y0, 0, 1e-5);
    EXPECT_NEAR(v.y1, 10, 1e-5);
    // The square (2, 2)-(4, 4) is red on the screen where the conversions put it.
    const QImage& image = view->BackingImage();
    const CPointI inside = view->WorldToClient(CPointF(3, 3));
    const QPoint client = view->ClientFromLogical(fw::Point{inside.x, inside.y});
    EXPECT_EQ(image.pixel(client), qRgb(255, 0, 0));
    const CPointI origin = view->WorldToClient(CPointF(0, 0));
    EXPECT_EQ(image.pixel(view->ClientFromLogical(fw::Point{origin.x, origin.y})), qRgb(0, 0, 0));
}

TEST_F(FloatViewTest, ZoomInOnAClickThenOutAgain)
{
    view->SetVisibleRect(CRect2f(0, 0, 10, 10));
    const CRect2f before = view->GetVisibleRect();
    view->Zoom(CFloatMapping::kZoomIn, fw::Rect{50, 25, 51, 26});
    EXPECT_NEAR(view->GetVisibleRect().Width(), before.Width() / 2, 1e-3);
    view->Zoom(CFloatMapping::kZoomOut, fw::Rect{});
    // Back to the stored rectangle, shown again by the fit rules: within a pixel (0.2 units).
    const CRect2f after = view->GetVisibleRect();
    EXPECT_NEAR(after.x0, before.x0, 0.2);
    EXPECT_NEAR(after.y0, before.y0, 0.2);
    EXPECT_NEAR(after.Width(), before.Width(), 1e-4);
}

TEST_F(FloatViewTest, ScrollBarActionsMoveThePictureByLines)
{
    view->Zoom(CFloatMapping::kZoomIn, fw::Rect{40, 20, 60, 30});  // room to scroll every way
    const float x0 = view->GetVisibleRect().x0;
    const float scale = view->Mapping().ScaleX();
    view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_NEAR(view->GetVisibleRect().x0 - x0, 10 / scale, 1e-4);  // one line: 10 pixels
    const CRect2f moved = view->GetVisibleRect();
    view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderMove);  // thumb track
    EXPECT_EQ(view->GetVisibleRect(), moved);
    view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_LT(view->Mapping().ScrollPosX(doc.GetExtent()), 1 / scale);
    // The picture after scrolling equals a fresh drawing of the same view.
    const QImage scrolled = view->BackingImage().copy();
    view->InvalidateAll();
    EXPECT_EQ(view->BackingImage(), scrolled);
}

TEST_F(FloatViewTest, ResizingKeepsTheLowerLeftWorldPoint)
{
    const CPointF lowerLeft = view->ClientToWorld(0, 0);
    const float scale = view->Mapping().ScaleX();
    SetClientSize(160, 90);
    EXPECT_EQ(view->ClientToWorld(0, 0), lowerLeft);
    EXPECT_EQ(view->Mapping().ScaleX(), scale);
    EXPECT_NEAR(view->GetVisibleRect().x1, view->ClientToWorld(159, 89).x, 1e-4);
}

TEST_F(FloatViewTest, OneDrawingRoutineServesWindowPrinterAndPicture)
{
    view->UpdateNow();
    ASSERT_GT(view->draws, 0);
    const std::vector<std::string> window = view->calls;
    EXPECT_FALSE(view->printing);

    const std::string pdf = testing::TempDir() + "float-view-print.pdf";
    std::filesystem::remove(pdf);
    fw::PrintToPdf(pdf, *view);
    const std::vector<std::string> printer = view->calls;
    EXPECT_TRUE(view->printing);
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);

    fw::EmfWriter emf(CFloatView::kPictureWidthHimetric, CFloatView::kPictureHeightHimetric);
    view->RenderPicture(emf, false);
    const std::vector<std::string> picture = view->calls;

    EXPECT_EQ(Kinds(window), Kinds(printer));
    EXPECT_EQ(Kinds(window), Kinds(picture));
    EXPECT_NE(window, printer);  // the same calls at the device's own scale
    // Everything is put back: the window draws as before.
    view->InvalidateAll();
    view->UpdateNow();
    EXPECT_EQ(view->calls, window);
    EXPECT_EQ(&view->GetDrawDC(), &view->GetDrawDC());
    EXPECT_FALSE(view->GetDrawDC().IsPrinting());
}

TEST_F(FloatViewTest, PrintingAFullyVisibleExtentFillsThePageAreaCentred)
{
    // On a page of 8.5 x 11 inches at 100 dpi the area inside one-inch
    // margins is 650 x 900: the square extent is 649 pixels wide, centred
    // across the loose (vertical) axis.
    fw::RecordingSurface page(fw::DeviceCaps{100, 100, 850, 1100, 0, 0, true});
    fw::PrintInfo info;
    info.drawRect = fw::Rect{0, 0, 850, 1100};
    view->OnPrint(page, info);
    ASSERT_FALSE(view->calls.empty());
    // The outline's first point is the extent's lower-left corner.
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(view->calls[0].c_str(), "polyline %d %d", &x, &y), 2);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 450 - 324 - 1);  // half the height less half the drawn size
    EXPECT_EQ(page.Calls().front(), "mapping anisotropic window 0 0 1 1 viewport 0 0 1 1");
}

TEST_F(FloatViewTest, PrintingAZoomedViewClipsToTheVisibleRectangleALittleLarger)
{
    view->Zoom(CFloatMapping::kZoomIn, fw::Rect{40, 20, 60, 30});
    fw::RecordingSurface page(fw::DeviceCaps{144, 144, 1224, 1584, 0, 0, true});
    fw::PrintInfo info;
    info.drawRect = fw::Rect{0, 0, 1224, 1584};
    const CRect2f visible = view->GetVisibleRect();
    view->OnPrint(page, info);
    std::string clip;
    for (const std::string& line : page.Calls())
        if (line.rfind("cliprect", 0) == 0)
            clip = line;
    int l, t, r, b;
    ASSERT_EQ(std::sscanf(clip.c_str(), "cliprect and %d %d %d %d", &l, &t, &r, &b), 4) << page.Text();
    // The page area is 936 x 1296 pixels inside one-inch margins; the
    // visible rectangle fills its width and the clip grows by 144 / 36 = 4.
    EXPECT_EQ(l, -4);
    EXPECT_EQ(r, 936 + 4);
    EXPECT_EQ(view->GetVisibleRect(), visible);  // the view is as it was
}

// A printer that knows no colours: its nearest colour to red is a grey.
class GreyPage : public fw::RecordingSurface {
public:
    GreyPage() : fw::RecordingSurface(fw::DeviceCaps{300, 300, 2550, 3300, 0, 0, false}) {}
    fw::Color NearestColor(fw::Color c) const override
    {
        const int g = (c.r + c.g + c.b) / 3;
        return fw::Rgb(g, g, g);
    }
};

TEST_F(FloatViewTest, PrintingUsesADeviceStyleSetMonochromeOnAGreyPrinter)
{
    std::vector<std::pair<bool, int>> sets;
    int restored = 0;
    CFloatView::SetDrawStylesHook([&](bool mono, int dpi) {
        sets.emplace_back(mono, dpi);
        return std::shared_ptr<void>(nullptr, [&](void*) { ++restored; });
    });
    GreyPage grey;
    fw::PrintInfo info;
    info.drawRect = fw::Rect{0, 0, 2550, 3300};
    view->OnPrint(grey, info);
    fw::RecordingSurface colour(fw::DeviceCaps{300, 300, 2550, 3300, 0, 0, true});
    view->OnPrint(colour, info);
    fw::EmfWriter emf(CFloatView::kPictureWidthHimetric, CFloatView::kPictureHeightHimetric, 96);
    view->RenderPicture(emf, false);
    CFloatView::SetDrawStylesHook(nullptr);
    // Printers get their resolution; pictures twice the reference device's.
    EXPECT_EQ(sets, (std::vector<std::pair<bool, int>>{{true, 300}, {false, 300}, {false, 192}}));
    EXPECT_EQ(restored, 3);  // each set is given back afterwards
}

TEST_F(FloatViewTest, CopyPictureRendersOnceAndStillPastesAfterTheViewCloses)
{
    view->OnEditCopyPicture();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(fw::kMimeEmf));
    EXPECT_TRUE(data->hasFormat(fw::kMimeWmf));
    EXPECT_TRUE(data->hasFormat(fw::kMimePng));
    auto* source = view->ClipboardSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->RenderCount(), 0);  // nothing drawn until asked
    const int drawsBefore = view->draws;

    // The view goes before anyone pasted: its picture is drawn on the way out.
    view->setParent(nullptr);
    EXPECT_EQ(source->RenderCount(), 1);
    EXPECT_EQ(view->draws, drawsBefore + 1);
    EXPECT_EQ(view->ClipboardSource(), nullptr);
    delete view;
    view = nullptr;

    const QByteArray emf = QApplication::clipboard()->mimeData()->data(fw::kMimeEmf);
    const QByteArray png = QApplication::clipboard()->mimeData()->data(fw::kMimePng);
    EXPECT_EQ(source->RenderCount(), 1);  // both forms from the one rendering
    const drawtest::Metafile m = drawtest::ReadEmf(std::vector<std::uint8_t>(emf.begin(), emf.end()));
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.records.front().I32(32), 15240);
    EXPECT_EQ(m.records.front().I32(36), 22860);
    EXPECT_FALSE(m.OfType(fw::EmfWriter::EmrPolyline16).empty());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    const QImage image = QApplication::clipboard()->mimeData()->imageData().value<QImage>();
    EXPECT_FALSE(image.isNull());
}

TEST_F(FloatViewTest, PastingTwiceRendersOnce)
{
    view->OnEditCopyPicture();
    auto* source = view->ClipboardSource();
    const QByteArray first = QApplication::clipboard()->mimeData()->data(fw::kMimeWmf);
    const QByteArray second = QApplication::clipboard()->mimeData()->data(fw::kMimeWmf);
    EXPECT_EQ(first, second);
    EXPECT_EQ(source->RenderCount(), 1);
    const drawtest::Metafile m = drawtest::ReadWmf(std::vector<std::uint8_t>(first.begin(), first.end()));
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_TRUE(m.placeable);
    EXPECT_EQ(view->ClipboardSource(), nullptr);  // the link is cut once rendered
}

TEST_F(FloatViewTest, ExportPictureWritesTheChosenForm)
{
    const std::string dir = testing::TempDir() + "float-view-export";
    std::filesystem::create_directories(dir);
    doc.SetPathName(dir + "/model.mod", false);
    ui->PushFileName(dir + "/model.wmf");
    EXPECT_TRUE(view->OnFileExportPicture());
    EXPECT_EQ(ui->FileDialogs(), (std::vector<std::string>{"Save Picture"}));
    const drawtest::Metafile wmf = drawtest::ReadWmf(fwtest::ReadFileBytes(dir + "/model.wmf"));
    ASSERT_TRUE(wmf.ok) << wmf.error;
    EXPECT_FALSE(wmf.placeable);  // files carry no placeable header
    ui->PushFileName(dir + "/model.emf");
    EXPECT_TRUE(view->OnFileExportPicture());
    EXPECT_TRUE(std::filesystem::exists(dir + "/model.emf"));
    EXPECT_TRUE(ui->Texts().empty());
}

TEST_F(FloatViewTest, ExportPictureThroughTheDialogWritesTheTypeChosenAndAsksBeforeReplacing)
{
    fwtest::TempDir dir;
    doc.SetPathName(dir / "acwire.mod", false);
    std::unique_ptr<fw::Ui> scripted = fw::SetUi(std::make_unique<fw::QtUi>());
    {
        // The proposed name and the second type: a Windows metafile.
        FileDialogDriver user(FileDialogAct().Type(2));
        EXPECT_TRUE(view->OnFileExportPicture());
        EXPECT_EQ(user.proposed, "acwire");
        EXPECT_TRUE(user.questions.isEmpty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "acwire.emf"));
    const std::vector<std::uint8_t> wmf = fwtest::ReadFileBytes(dir / "acwire.wmf");
    // A memory metafile's header: type 1, a header of 9 words, version 0x300.
    ASSERT_GE(wmf.size(), 18u);
    EXPECT_EQ(std::vector<std::uint8_t>(wmf.begin(), wmf.begin() + 6),
              (std::vector<std::uint8_t>{0x01, 0x00, 0x09, 0x00, 0x00, 0x03}));
    EXPECT_TRUE(drawtest::ReadWmf(wmf).ok);
    {
        // The same export again: asked about, and No leaves the file alone.
        FileDialogDriver user(FileDialogAct().Type(2).Answer(QMessageBox::No));
        EXPECT_FALSE(view->OnFileExportPicture());
        ASSERT_EQ(user.questions.size(), 1);
        EXPECT_EQ(user.questions[0], "acwire.wmf already exists.\nDo you want to replace it?");
    }
    EXPECT_EQ(fwtest::ReadFileBytes(dir / "acwire.wmf"), wmf);
    {
        // The first type: an enhanced metafile (" EMF" at byte 40).
        FileDialogDriver user(FileDialogAct().Type(1));
        EXPECT_TRUE(view->OnFileExportPicture());
    }
    const std::vector<std::uint8_t> emf = fwtest::ReadFileBytes(dir / "acwire.emf");
    ASSERT_GE(emf.size(), 44u);
    EXPECT_EQ(std::string(emf.begin() + 40, emf.begin() + 44), " EMF");
    fw::SetUi(std::move(scripted));
}

TEST_F(FloatViewTest, ExportPictureReportsAFileThatCannotBeWritten)
{
    ui->PushFileName(testing::TempDir() + "no-such-folder/sub/picture.emf");
    EXPECT_FALSE(view->OnFileExportPicture());
    ASSERT_EQ(ui->Texts().size(), 1u);
    EXPECT_NE(ui->Texts()[0].find("picture.emf"), std::string::npos);
    // A cancelled dialog does nothing and says nothing.
    ui->Clear();
    EXPECT_FALSE(view->OnFileExportPicture());
    EXPECT_TRUE(ui->Texts().empty());
}

TEST_F(FloatViewTest, ExportedPicturesOpenInLibreOffice)
{
    const std::string office = drawtest::FindOffice();
    if (office.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const std::string dir = testing::TempDir() + "float-view-office";
    std::filesystem::create_directories(dir);
    view->Zoom(CFloatMapping::kZoomIn, fw::Rect{30, 10, 70, 40});  // a part: clipped to the visible rectangle
    for (const char* name : {"zoomed.emf", "zoomed-wmf.wmf"}) {
        ui->PushFileName(dir + "/" + name);
        ASSERT_TRUE(view->OnFileExportPicture());
        std::string pdf;
        EXPECT_TRUE(drawtest::ConvertToPdf(office, dir + "/" + name, dir, pdf)) << name;
    }
}

// ---------------------------------------------------------------------------
// Deep zoom

// A view of the model 0..10 that draws, in black through WorldToClient, a
// long slanted edge from (0, 1) to (10, 9) and the outline of the extent.
class EdgeView : public CFloatView {
public:
    using CFloatView::CFloatView;
    static constexpr float kEdges[5][4] = {{0, 1, 10, 9}, {0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}};
    void OnDraw(fw::DrawSurface& dc) override
    {
        dc.SetPen(fw::Pen::Solid(fw::kBlack));
        for (const auto& e : kEdges) {
            const CPointI a = WorldToClient(CPointF(e[0], e[1])), b = WorldToClient(CPointF(e[2], e[3]));
            dc.Line(a.x, a.y, b.x, b.y);
        }
        ++draws;
    }
    int draws = 0;
};

// The edge from world a to world b in logical pixels, exactly (double).
struct IdealEdge {
    double ax, ay, bx, by;
    IdealEdge(const CFloatMapping& m, const float* e)
        : ax(e[0] * double(m.ScaleX()) + m.OriginX()), ay(e[1] * double(m.ScaleY()) + m.OriginY()),
          bx(e[2] * double(m.ScaleX()) + m.OriginX()), by(e[3] * double(m.ScaleY()) + m.OriginY())
    {
    }
    // Distance from the centre of pixel (x, y) to the line.
    double Off(int x, int y) const
    {
        const double dx = bx - ax, dy = by - ay;
        return std::fabs((x + 0.5 - ax) * dy - (y + 0.5 - ay) * dx) / std::hypot(dx, dy);
    }
};

// Logical pixels (y up) that are black in a view's image.
std::vector<QPoint> BlackPixels(const QImage& image)
{
    std::vector<QPoint> out;
    for (int row = 0; row < image.height(); ++row)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, row) == qRgb(0, 0, 0))
                out.emplace_back(x, image.height() - 1 - row);
    return out;
}

// Every black pixel lies on one of the edges, as drawn from their true ends
// (within 1.5 pixels: the ends round to pixels, the line to its pixels);
// and where the slanted edge crosses the middle column, it is drawn there.
void ExpectEdgesStraight(const CFloatMapping& m, const QImage& image)
{
    std::vector<IdealEdge> edges;
    for (const auto& e : EdgeView::kEdges)
        edges.emplace_back(m, e);
    int off = 0;
    for (const QPoint& p : BlackPixels(image)) {
        double best = INFINITY;
        for (const IdealEdge& e : edges)
            best = std::min(best, e.Off(p.x(), p.y()));
        off += best > 1.5;
    }
    EXPECT_EQ(off, 0) << "pixels off every edge";
    const IdealEdge& slant = edges[0];
    const int x = image.width() / 2;
    const double t = (x + 0.5 - slant.ax) / (slant.bx - slant.ax);
    const double y = slant.ay + t * (slant.by - slant.ay) - 0.5;
    if (t > 0 && t < 1 && y >= 2 && y < image.height() - 2) {
        int found = 0;
        for (int dy = -2; dy <= 2; ++dy)
            found += image.pixel(x, image.height() - 1 - (static_cast<int>(y) + dy)) == qRgb(0, 0, 0);
        EXPECT_GT(found, 0) << "the slanted edge is missing at row " << y;
    }
}

// Each black pixel of one image has a black pixel within one pixel in the other.
void ExpectSamePicture(const QImage& a, const QImage& b)
{
    auto near = [](const QImage& image, QPoint p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q(p.x() + dx, image.height() - 1 - (p.y() + dy));
                if (image.rect().contains(q) && image.pixel(q) == qRgb(0, 0, 0))
                    return true;
            }
        return false;
    };
    int missing = 0;
    for (const QPoint& p : BlackPixels(a))
        missing += !near(b, p);
    for (const QPoint& p : BlackPixels(b))
        missing += !near(a, p);
    EXPECT_EQ(missing, 0);
}

class FloatViewDeepZoom : public FloatViewFixture<EdgeView> {
protected:
    // Zoom In clicks on the slanted edge, by default on its middle.
    void ClickZoom(int clicks, CPointF at = CPointF(5, 5))
    {
        for (int i = 0; i < clicks; ++i) {
            const CPointI p = view->WorldToClient(at);
            view->Zoom(CFloatMapping::kZoomIn, fw::Rect{p.x, p.y, p.x, p.y});
        }
    }
    // Where a thumb is, the view is: moving the thumb to where it is
    // moves the view by less than two scroll units.
    void ExpectThumbsWhereTheViewIs()
    {
        const CFloatMapping& m = view->Mapping();
        const CPointD h = m.ScrollDelta(CFloatMapping::ScThumbPosition, CFloatMapping::ScNone,
                                        view->horizontalScrollBar()->value(), doc.GetExtent());
        const CPointD v = m.ScrollDelta(CFloatMapping::ScNone, CFloatMapping::ScThumbPosition,
                                        view->verticalScrollBar()->value(), doc.GetExtent());
        EXPECT_LE(std::fabs(h.x), 2 / m.ScrollScaleX());
        EXPECT_LE(std::fabs(v.y), 2 / m.ScrollScaleY());
    }
};

TEST_F(FloatViewDeepZoom, SixtyClicksThenEveryScrollActionKeepEdgesStraight)
{
    ClickZoom(60);
    // The last clicks found the view at its limit: one more does nothing.
    view->UpdateNow();
    const int draws = view->draws;
    const CRect2f deepest = view->GetVisibleRect();
    ClickZoom(1);
    view->UpdateNow();
    EXPECT_EQ(view->GetVisibleRect(), deepest);
    EXPECT_EQ(view->draws, draws);
    ExpectEdgesStraight(view->Mapping(), view->BackingImage());

    QScrollBar* h = view->horizontalScrollBar();
    QScrollBar* v = view->verticalScrollBar();
    auto thumb = [](QScrollBar* bar, int by) {
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->value() + by);
        bar->setSliderDown(false);  // released: the view moves there
    };
    using A = QAbstractSlider;
    const struct {
        const char* what;
        std::function<void()> act;
    } actions[] = {
        {"line right", [&] { h->triggerAction(A::SliderSingleStepAdd); }},
        {"line left", [&] { h->triggerAction(A::SliderSingleStepSub); }},
        {"line up", [&] { v->triggerAction(A::SliderSingleStepSub); }},
        {"line down", [&] { v->triggerAction(A::SliderSingleStepAdd); }},
        {"page right", [&] { h->triggerAction(A::SliderPageStepAdd); }},
        {"page up", [&] { v->triggerAction(A::SliderPageStepSub); }},
        {"page left", [&] { h->triggerAction(A::SliderPageStepSub); }},
        {"page down", [&] { v->triggerAction(A::SliderPageStepAdd); }},
        {"up arrow held", [&] { for (int i = 0; i < 45; ++i) v->triggerAction(A::SliderSingleStepSub); }},
        {"down arrow held", [&] { for (int i = 0; i < 24; ++i) v->triggerAction(A::SliderSingleStepAdd); }},
        {"horizontal thumb", [&] { thumb(h, 40); }},
        {"vertical thumb", [&] { thumb(v, -40); }},
        {"left end", [&] { h->triggerAction(A::SliderToMinimum); }},
        {"top", [&] { v->triggerAction(A::SliderToMinimum); }},
        {"right end", [&] { h->triggerAction(A::SliderToMaximum); }},
        {"bottom", [&] { v->triggerAction(A::SliderToMaximum); }},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.what);
        const CRect2f before = view->GetVisibleRect();
        a.act();
        EXPECT_NE(view->GetVisibleRect(), before);  // it moved
        const QImage scrolled = view->BackingImage().copy();
        ExpectEdgesStraight(view->Mapping(), scrolled);
        ExpectThumbsWhereTheViewIs();
        // The coordinates read at a pixel lead back to it.
        EXPECT_EQ(view->WorldToClient(view->ClientToWorld(50, 25)), (CPointI{50, 25}));
        // A fresh drawing shows the same picture.
        view->InvalidateAll();
        ExpectSamePicture(view->BackingImage(), scrolled);
    }
}

TEST_F(FloatViewDeepZoom, PrintsAndPicturesOfASmallWindowAtTheLimitKeepEdgesStraight)
{
    // A small window needs the most magnification to fill a page; zoomed
    // in near one end of the slanted edge, its other end is farthest away.
    SetClientSize(41, 21);
    view->ZoomToExtent();
    ClickZoom(60, CPointF(0.5f, 1.4f));
    // A page of 8.5 x 11 inches at 2400 dpi, and a 6 x 9 inch picture.
    fw::PrintInfo info;
    info.drawRect = fw::Rect{0, 0, 20400, 26400};
    for (bool print : {true, false}) {
        SCOPED_TRACE(print ? "print" : "picture");
        fw::RecordingSurface page(print ? fw::DeviceCaps{2400, 2400, 20400, 26400, 0, 0, true}
                                        : fw::DeviceCaps{96, 96, 576, 864, 0, 0, true});
        if (print)
            view->OnPrint(page, info);
        else
            view->RenderPicture(page, false);
        int lines = 0;
        for (const std::string& call : page.Calls()) {
            long long x0, y0, x1, y1;
            if (std::sscanf(call.c_str(), "lineto %lld %lld %lld %lld", &x0, &y0, &x1, &y1) != 4)
                continue;
            // The ends reach the surface as they are, not clamped...
            for (long long c : {x0, y0, x1, y1})
                EXPECT_LT(std::llabs(c), INT_MAX / 4) << call;
            // ...so the slanted edge keeps its slope of 0.8.
            if (lines++ == 0) {
                EXPECT_NEAR(double(y1 - y0) / double(x1 - x0), 0.8, 1e-4) << call;
            }
        }
        EXPECT_EQ(lines, 5);
    }
}

TEST_F(FloatViewDeepZoom, AnExtentGrownFarOutTakesTheViewOutToTheLimit)
{
    // At an ordinary depth the view stays where it is.
    view->Zoom(CFloatMapping::kZoomIn, fw::Rect{40, 20, 60, 30});
    const CRect2f shown = view->GetVisibleRect();
    doc.SetExtent(0, 0, 20, 20);
    EXPECT_EQ(view->GetVisibleRect(), shown);
    doc.SetExtent(0, 0, 10, 10);
    // At the limit, an extent a thousand times larger takes it out, round
    // the same centre, so that the far corner still reaches the drawing
    // code unclamped, with room for printing.
    ClickZoom(60);
    const CRect2f deep = view->GetVisibleRect();
    doc.SetExtent(0, 0, 1e4f, 1e4f);
    const CRect2f out = view->GetVisibleRect();
    EXPECT_GT(out.Width(), 100 * deep.Width());
    EXPECT_NEAR((double(out.x0) + out.x1) / 2, (double(deep.x0) + deep.x1) / 2, 1 / view->Mapping().ScaleX());
    const CPointI corner = view->WorldToClient(CPointF(1e4f, 1e4f));
    EXPECT_LT(std::abs(corner.x), 1 << 24);
    EXPECT_LT(std::abs(corner.y), 1 << 24);
}

TEST(PictureExport, DefaultNameExtensionAndFilter)
{
    EXPECT_EQ(CPictureExport::DefaultName("C:\\p\\model.mod"), "C:\\p\\model");
    EXPECT_EQ(CPictureExport::DefaultName("/p.d/model"), "/p.d/model");
    const std::string filter = "Enhanced Metafile (*.emf)|*.emf|Windows 3.x Metafile (*.wmf)|*.wmf||";
    EXPECT_EQ(CPictureExport::DefaultExtension(filter), ".emf");
    EXPECT_EQ(CPictureExport::DialogFilter(filter), "Enhanced Metafile (*.emf);;Windows 3.x Metafile (*.wmf)");
}

TEST(ClipboardPictureDC, RendersOneFormOnRequestFromARecording)
{
    CClipboardPictureDC other("text/plain");
    EXPECT_EQ(other.Begin(nullptr), nullptr);
    CClipboardPictureDC dc(fw::kMimeEmf);
    fw::DrawSurface* s = dc.Begin(nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsPrinting());
    s->Line(0, 0, 100, 100);
    dc.End();
    const QByteArray bytes = dc.Fill();
    EXPECT_TRUE(drawtest::ReadEmf(std::vector<std::uint8_t>(bytes.begin(), bytes.end())).ok);
    // With an existing picture there is nothing to draw; it is kept.
    CClipboardPictureDC again(fw::kMimePng);
    EXPECT_EQ(again.Begin(dc.Picture()), nullptr);
    EXPECT_TRUE(again.Fill().startsWith("\x89PNG"));
}

}  // namespace
