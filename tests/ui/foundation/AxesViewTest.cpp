// Graph windows: the view takes the plot's place in its graph area and
// follows resizes, zooms with its ten-step history, prints and renders
// pictures without disturbing the screen layout and with the same axes from
// a window of any size, and leaves its Copy Picture on the clipboard after it
// has gone.
//
// With VELLUMET_GRAB_DIR set, the graph window of the font test (grid, box,
// an exponent in the x title) is saved there as graph-window.png, with its
// picture export graph-window.emf.
#include "foundation/ui/AxesView.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/DrawStyles.h"
#include "foundation/ui/AxesFrame.h"
#include "foundation/ui/FloatView.h"
#include "foundation/ui/ValidatingDialog.h"
#include "platform/core/RecordingSurface.h"
#include "platform/core/ScriptedUi.h"
#include "platform/qt/ClipboardPicture.h"
#include "platform/qt/QtMainWindow.h"
#include "resources/ids/CommandsFoundation.h"
#include "ui/foundation/PrintedGraphSupport.h"

namespace {

// A damped wave over the axes.
class WaveView : public CAxesView {
public:
    WaveView() : CAxesView(kAxesGrid | kAxesBox, "z", "(m)", "B{-y} ", "(T)") {}
    void OnDraw(fw::DrawSurface& dc) override
    {
        CAxesView::OnDraw(dc);
        std::vector<fw::Point> points;
        for (int i = 0; i <= 400; ++i) {
            const float x = 2.5e5f * i / 400.0f;
            const float y = static_cast<float>(std::exp(-x / 1.5e5) * std::cos(x / 2e4));
            const CPointI p = WorldToClient(CPointF(x, y));
            points.push_back(fw::Point{p.x, p.y});
        }
        dc.SetPen(fw::Pen::Solid(fw::Rgb(0, 90, 200), 1));
        dc.Polyline(points);
        ++draws;
    }
    int draws = 0;
};

void Pump()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class AxesViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        fw::InstallScriptedUi();
        area = std::make_unique<CAxesGraphArea>();
        view = new WaveView;
        area->SetView(view);
        area->resize(640, 420);
        area->show();
        Pump();
        view->SetVisibleRect(0, -1, 2.5e5f, 1);
        Pump();
    }

    std::unique_ptr<CAxesGraphArea> area;
    WaveView* view = nullptr;
};

TEST_F(AxesViewTest, TheViewIsThePlotAndFollowsResizes)
{
    for (QSize size : {QSize(640, 420), QSize(900, 300), QSize(320, 500)}) {
        area->resize(size);
        Pump();
        const CAxisLayout* a = view->m_axes;
        EXPECT_EQ(view->geometry(), QRect(a[0].nNearMargin, a[1].nFarMargin, a[0].nLength + 1, a[1].nLength + 1));
        EXPECT_EQ(area->m_rcGraph[0], size.width());
        EXPECT_EQ(area->m_rcGraph[1], size.height());
        EXPECT_EQ(view->LabelsShown(), 1);
    }
    EXPECT_EQ(view->m_axes[0].nExponent, 5);
    // The margins are painted in the window colour, the plot by the view.
    const QImage picture = area->Picture();
    const fw::Color window = GetSystemColor(SystemColorRole::Window);
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(window.r, window.g, window.b));
    EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() - 2), QColor(window.r, window.g, window.b));
    // A very small window has no room for labels.
    area->resize(40, 30);
    Pump();
    EXPECT_EQ(view->LabelsShown(), 0);
    area->resize(640, 420);
    Pump();
    EXPECT_EQ(view->LabelsShown(), 1);
}

TEST_F(AxesViewTest, AClickZoomsByTwoAndTheHistoryHoldsTenSteps)
{
    const std::array<float, 4> first = {view->m_rcVisible[0], view->m_rcVisible[1], view->m_rcVisible[2],
                                        view->m_rcVisible[3]};
    const int cx = 100, cy = 80;  // logical pixels
    const CPointF at = view->ClientToWorld(cx, cy);
    const float w = first[2] - first[0], h = first[3] - first[1];
    view->Zoom(ID_VIEW_ZOOM_IN, fw::Rect{cx - 1, cy + 1, cx + 1, cy - 1});  // a click: its centre
    EXPECT_FLOAT_EQ(view->m_ptMin[0], at.x - w / 4);
    EXPECT_FLOAT_EQ(view->m_ptMax[0], at.x + w / 4);
    EXPECT_FLOAT_EQ(view->m_ptMin[1], at.y - h / 4);
    EXPECT_FLOAT_EQ(view->m_ptMax[1], at.y + h / 4);
    // The axes end on whole ticks: what shows holds the range asked for.
    EXPECT_LE(view->m_rcVisible[0], view->m_ptMin[0] + w * 1e-3f);
    EXPECT_GE(view->m_rcVisible[2], view->m_ptMax[0] - w * 1e-3f);
    // Nine more in, ten out: back where it started; then nothing.
    for (int i = 0; i < 9; ++i)
        view->Zoom(ID_VIEW_ZOOM_IN, fw::Rect{cx, cy, cx, cy});
    EXPECT_EQ(view->ZoomHistoryCount(), 10);
    for (int i = 0; i < 10; ++i)
        view->Zoom(ID_VIEW_ZOOM_OUT, fw::Rect{});
    EXPECT_EQ(view->ZoomHistoryCount(), 0);
    EXPECT_EQ(view->m_ptMin[0], first[0]);
    EXPECT_EQ(view->m_ptMin[1], first[1]);
    EXPECT_EQ(view->m_ptMax[0], first[2]);
    EXPECT_EQ(view->m_ptMax[1], first[3]);
    const float before[2] = {view->m_ptMin[0], view->m_ptMax[0]};
    view->Zoom(ID_VIEW_ZOOM_OUT, fw::Rect{});
    EXPECT_EQ(view->m_ptMin[0], before[0]);
    EXPECT_EQ(view->m_ptMax[0], before[1]);
    // A dragged rectangle becomes the range.
    const CPointF a = view->ClientToWorld(10, 20), b = view->ClientToWorld(110, 70);
    view->Zoom(ID_VIEW_ZOOM_IN, fw::Rect{110, 70, 10, 20});
    EXPECT_EQ(view->m_ptMin[0], a.x);
    EXPECT_EQ(view->m_ptMin[1], a.y);
    EXPECT_EQ(view->m_ptMax[0], b.x);
    EXPECT_EQ(view->m_ptMax[1], b.y);
}

TEST_F(AxesViewTest, ZoomInStopsAtTheDepthLimitWithTheCurveWhereItIs)
{
    // Clicks on the middle of the x axis, at y = 0, where float steps are finest.
    auto click = [this] {
        const CPointI p = view->WorldToClient(CPointF(1.25e5f, 0));
        view->Zoom(ID_VIEW_ZOOM_IN, fw::Rect{p.x, p.y, p.x, p.y});
    };
    for (int i = 0; i < 200; ++i)
        click();
    // Over a thousand times deeper on both axes, and no deeper than four
    // float steps of the values shown (2.5e5 and 1) per pixel.
    const float w = view->m_rcVisible[2] - view->m_rcVisible[0], h = view->m_rcVisible[3] - view->m_rcVisible[1];
    EXPECT_LT(w, 250.0f);
    EXPECT_LT(h, 2e-3f);
    EXPECT_GE(1 / view->m_dScale[0], 4 * (std::nextafter(2.5e5f, 1e9f) - 2.5e5f));
    EXPECT_GE(1 / view->m_dScale[1], 4 * (std::nextafter(1.0f, 2.0f) - 1.0f));
    // The wave's farthest values reach the drawing where they are, not
    // clamped, so its lines run to their true ends.
    for (const CPointF& p : {CPointF(0, 1), CPointF(0, -1), CPointF(2.5e5f, 1), CPointF(2.5e5f, -1)}) {
        const CPointI d = view->WorldToClient(p);
        EXPECT_EQ(d.x, std::floor(p.x * view->m_dScale[0] + view->m_dOffset[0]));
        EXPECT_EQ(d.y, std::floor(p.y * view->m_dScale[1] + view->m_dOffset[1]));
    }
    // One more click does nothing and leaves no history: Zoom Out steps
    // back to a shallower view.
    const std::array<float, 4> deepest = {view->m_ptMin[0], view->m_ptMin[1], view->m_ptMax[0], view->m_ptMax[1]};
    click();
    EXPECT_EQ((std::array<float, 4>{view->m_ptMin[0], view->m_ptMin[1], view->m_ptMax[0], view->m_ptMax[1]}), deepest);
    view->Zoom(ID_VIEW_ZOOM_OUT, fw::Rect{});
    EXPECT_GT(view->m_ptMax[1] - view->m_ptMin[1], 1.5f * (deepest[3] - deepest[1]));
}

TEST_F(AxesViewTest, TheMouseZoomsInByADragAndOutWithTheRightButton)
{
    const float before[4] = {view->m_rcVisible[0], view->m_rcVisible[1], view->m_rcVisible[2], view->m_rcVisible[3]};
    // A drag from client (40, 30) to (140, 90): y down on screen, y up in values.
    const fw::Point a = view->LogicalFromClient(40, 30), b = view->LogicalFromClient(140, 90);
    const CPointF topLeft = view->ClientToWorld(a.x, a.y), bottomRight = view->ClientToWorld(b.x, b.y);
    auto mouse = [this](QEvent::Type type, int x, int y, Qt::MouseButton button) {
        return new QMouseEvent(type, QPointF(x, y), view->mapToGlobal(QPointF(x, y)), button,
                               type == QEvent::MouseMove ? button : Qt::NoButton, Qt::NoModifier);
    };
    QCoreApplication::postEvent(view, mouse(QEvent::MouseMove, 140, 90, Qt::LeftButton));
    QCoreApplication::postEvent(view, mouse(QEvent::MouseButtonRelease, 140, 90, Qt::LeftButton));
    std::unique_ptr<QMouseEvent> press(mouse(QEvent::MouseButtonPress, 40, 30, Qt::LeftButton));
    QApplication::sendEvent(view, press.get());
    Pump();
    EXPECT_EQ(view->ZoomHistoryCount(), 1);
    EXPECT_EQ(view->m_ptMin[0], topLeft.x);
    EXPECT_EQ(view->m_ptMax[0], bottomRight.x);
    EXPECT_EQ(view->m_ptMin[1], bottomRight.y);
    EXPECT_EQ(view->m_ptMax[1], topLeft.y);
    // The right button steps back.
    std::unique_ptr<QMouseEvent> right(mouse(QEvent::MouseButtonPress, 60, 60, Qt::RightButton));
    QApplication::sendEvent(view, right.get());
    Pump();
    EXPECT_EQ(view->ZoomHistoryCount(), 0);
    EXPECT_EQ(view->m_ptMin[0], before[0]);
    EXPECT_EQ(view->m_ptMax[1], before[3]);
}

TEST_F(AxesViewTest, PrintingAndPicturesLeaveTheScreenLayout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto snapshot = [this] {
        std::vector<double> v;
        for (const CAxisLayout& a : view->m_axes)
            v.insert(v.end(), {a.dFirst, a.dLast, a.dStep, double(a.nExponent), double(a.nTickPixels),
                               double(a.nTicks), double(a.nNearMargin), double(a.nFarMargin), double(a.nFarFree),
                               double(a.nLength), double(a.nLabelEvery), double(a.nFirstLabel)});
        v.insert(v.end(), {view->m_dScale[0], view->m_dScale[1], view->m_dOffset[0], view->m_dOffset[1],
                           double(g_fPixPerPtX), double(g_fPixPerPtY), double(area->m_rcGraph[0]),
                           double(area->m_rcGraph[1]), double(view->LabelsShown())});
        return v;
    };
    const std::vector<double> screen = snapshot();
    const std::string pdf = dir.filePath("graph.pdf").toStdString();
    fw::PrintToPdf(pdf, *view);
    EXPECT_EQ(snapshot(), screen);
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    EXPECT_GT(view->draws, 0);

    // A picture drawn while the monochrome set is current gives it back.
    {
        CDrawStylesScope mono(MonoScreenDrawStyles());
        const std::string emf = dir.filePath("graph.emf").toStdString();
        ASSERT_TRUE(view->ExportPictureTo(emf, 1));
        EXPECT_EQ(g_pCurrentDrawStyles, &MonoScreenDrawStyles());
        std::ifstream e(emf, std::ios::binary);
        const std::string head((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
        ASSERT_GT(head.size(), 44u);
        EXPECT_EQ(head.substr(40, 4), " EMF");
    }
    EXPECT_EQ(snapshot(), screen);
}

TEST_F(AxesViewTest, PrintedFromAWindowOfAnySizeTheGraphKeepsItsAxes)
{
    // The axes of a 4 cm contour with potentials up to 100 V, printed as
    // the PDF printer does (1200 dpi, the whole sheet printable) and on a
    // printer with unprintable edges, and rendered as pictures: from a
    // small window, the first size and a full screen the page carries the
    // same tick numbers, grid and titles.
    view->SetVisibleRect(0, 0, 0.04f, 100);
    Pump();
    const printedgraph::Page pages[] = {
        {"A4 at 1200 dpi", {1200, 1200, 9921, 14031, 0, 0, true}, false},
        {"A4 across at 1200 dpi", {1200, 1200, 14031, 9921, 0, 0, true}, false},
        {"Letter at 600 dpi", {600, 600, 4900, 6400, 100, 100, false}, false},
        {"picture at 96 dpi", fw::PictureCaps(CAxesView::kPictureWidthHimetric, CAxesView::kPictureHeightHimetric, 96),
         true},
        {"picture at 600 dpi",
         fw::PictureCaps(CAxesView::kPictureWidthHimetric, CAxesView::kPictureHeightHimetric, 600), true},
    };
    for (const printedgraph::Page& page : pages) {
        std::vector<std::string> first;
        for (QSize size : {QSize(320, 240), QSize(640, 420), QSize(1920, 1080)}) {
            area->resize(size);
            Pump();
            SCOPED_TRACE(std::string(page.name) + " from " + std::to_string(size.width()) + " x " +
                         std::to_string(size.height()));
            fw::RecordingSurface rec(page.caps);
            printedgraph::Record(
                rec, page, [&](fw::DrawSurface& dc, fw::PrintInfo& info) { view->OnPrint(dc, info); },
                [&](fw::DrawSurface& dc) { view->DrawPicture(dc); });
            const printedgraph::PrintedGraph g = printedgraph::Read(rec.Calls());
            ASSERT_GE(g.xNumbers.size(), 4u) << rec.Text().substr(0, 3000);
            ASSERT_GE(g.yNumbers.size(), 4u) << rec.Text().substr(0, 3000);
            EXPECT_EQ(g.xNumbers.front(), 0.0);
            EXPECT_GE(g.xNumbers.back(), 0.035);
            EXPECT_LE(g.xNumbers.back(), 0.06);
            EXPECT_EQ(g.yNumbers.front(), 0.0);
            EXPECT_GE(g.yNumbers.back(), 90.0);
            EXPECT_LE(g.yNumbers.back(), 150.0);
            EXPECT_GE(g.gridLines, 6);
            EXPECT_TRUE(g.HasText("z(m)")) << rec.Text();
            EXPECT_TRUE(g.HasText(" (T)")) << rec.Text();
            if (first.empty())
                first = rec.Calls();
            else
                EXPECT_EQ(rec.Calls(), first);
        }
    }
}

TEST_F(AxesViewTest, ExportPictureWritesASixByFourInchFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("graph.emf").toStdString();
    auto& ui = fw::InstallScriptedUi();
    ui.PushFileName(path);
    ASSERT_TRUE(view->OnFileExportPicture());
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    // The header's frame rectangle, in hundredths of a millimetre.
    auto i32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = v << 8 | std::uint8_t(bytes[at + std::size_t(k)]);
        return static_cast<std::int32_t>(v);
    };
    EXPECT_EQ(bytes.substr(40, 4), " EMF");
    EXPECT_NEAR(i32(32) - i32(24), CAxesView::kPictureWidthHimetric, 30);
    EXPECT_NEAR(i32(36) - i32(28), CAxesView::kPictureHeightHimetric, 30);
}

TEST_F(AxesViewTest, CopyPictureOutlivesTheWindow)
{
    view->OnEditCopyPicture();
    ASSERT_NE(view->ClipboardSource(), nullptr);
    area.reset();  // the window goes before anyone pasted
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->data(QString::fromLatin1(fw::kMimeEmf)).isEmpty());
    const QImage png = QImage::fromData(data->data(QString::fromLatin1(fw::kMimePng)), "PNG");
    // 6 x 4 inches at the screen's resolution.
    const int dpi = CFloatView::PictureDpi();
    EXPECT_NEAR(png.width(), 6 * dpi, 1);
    EXPECT_NEAR(png.height(), 4 * dpi, 1);
}

TEST(AxesFrameTest, TheFrameHoldsTheViewInItsGraphArea)
{
    fw::InstallScriptedUi();
    fw::QtMainWindow main(128);
    main.resize(800, 600);
    main.show();
    auto* frame = new CAxesFrame(&main, 128);
    auto* wave = new WaveView;
    frame->SetView(fw::ViewParts{wave, wave});
    frame->ActivateFrame();
    frame->showNormal();
    frame->resize(600, 400);
    Pump();
    ASSERT_NE(frame->GraphArea(), nullptr);
    EXPECT_EQ(frame->widget(), frame->GraphArea());
    EXPECT_EQ(wave->GraphArea(), frame->GraphArea());
    EXPECT_EQ(wave->GetParentFrame(), frame);
    EXPECT_EQ(frame->minimumWidth(), 100);
    // The graph area is the frame's client area; the view sits on its plot.
    const CAxesGraphArea* area = frame->GraphArea();
    EXPECT_EQ(area->m_rcGraph[0], area->width());
    EXPECT_EQ(area->m_rcGraph[1], area->height());
    EXPECT_GT(area->width(), 400);
    EXPECT_EQ(wave->x(), wave->m_axes[0].nNearMargin);
    frame->DestroyFrame();
    Pump();
}

TEST_F(AxesViewTest, TheAxisTextIsInTheWindowsOwnFontWhateverPaintedBefore)
{
    // The tick numbers and titles take the graph window's font: a markup
    // caption of another face and size, laid out in between in a dialog,
    // leaves the picture of the window as it was.
    area->resize(640, 420);
    Pump();
    const QImage before = area->Picture();
    {
        constexpr int kCaption = 1050;
        CValidatingDialog dlg(fw::DialogTemplate{9302, "Other", 120, 40,
                                                 {{fw::ControlKind::Static, kCaption, "B{-y} (T)", 4, 4, 100, 10}}});
        ASSERT_TRUE(dlg.Create());
        QFont other(QStringLiteral("DejaVu Sans Mono"));
        other.setPointSize(15);
        dlg.GetDlgItem(kCaption)->setFont(other);
        dlg.SetDlgItemText(kCaption, "E{-x} (V/m)");
        dlg.show();
        Pump();
        dlg.GetDlgItem(kCaption)->repaint();
    }
    view->InvalidateAll();
    area->update();
    Pump();
    const QImage after = area->Picture();
    EXPECT_EQ(after, before);

    if (const char* dir = std::getenv("VELLUMET_GRAB_DIR")) {
        const QString base = QString::fromLocal8Bit(dir);
        EXPECT_TRUE(after.save(base + "/graph-window.png"));
        EXPECT_TRUE(view->ExportPictureTo((base + "/graph-window.emf").toStdString(), 1));
    }
}

}  // namespace
