// The model window on the screen: an example model opens in a model frame
// with its model view, draws, zooms, prints and exports; a selected block
// is XOR-filled in the view's backing image and erased with the grid
// restored; the press that activates another model window only activates
// it.  With VELLUMET_GRAB_DIR set, a picture of the main window with a
// meshed model, a selected block, the grid and spacing circles is saved there.
#include <filesystem>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include "foundation/DrawStyles.h"
#include "model/ModelDoc.h"
#include "model/ui/ModelFrame.h"
#include "model/ui/ModelView.h"
#include "platform/core/EmfWriter.h"
#include "platform/core/ScriptedUi.h"
#include "platform/qt/PrintJob.h"
#include "platform/qt/QtUi.h"
#include "resources/CommandIds.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(VELLUMET_TEST_FILES) / ".." / ".." / "examples";

bool RunCommand(fw::CommandTarget& target, int id)
{
    fw::CommandMessage msg{fw::CommandMessage::Execute, id, nullptr};
    return target.OnCmdMsg(msg);
}

fw::CommandState Update(fw::CommandTarget& target, int id)
{
    fw::CommandUi ui(id);
    fw::CommandMessage msg{fw::CommandMessage::Update, id, &ui};
    target.OnCmdMsg(msg);
    return ui.State();
}

// A click: the release waits in the queue, where the view's tracker (which
// runs inside the press) picks it up; a press that tracks nothing leaves it
// to the next processing of events.
void Press(QWidget* viewport, QPoint at)
{
    QCoreApplication::postEvent(viewport, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at),
                                                          viewport->mapToGlobal(QPointF(at)), Qt::LeftButton,
                                                          Qt::NoButton, Qt::NoModifier));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QApplication::processEvents();
}

int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

QRgb Rgb(fw::Color c) { return qRgb(c.r, c.g, c.b); }

class ModelWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"coax.mod", "wall.mod"})
            fs::copy_file(kExamples / name, fs::path(dir.path().toStdString()) / name);
        AddWindowKindRegistrar(&RegisterModelWindowKinds);
        app = std::make_unique<CDesktopApp>();
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo"}));
        app->MainFrame()->resize(1200, 800);
        app->MainFrame()->SetMDIMaximized(false);
    }
    void TearDown() override
    {
        CModelFrame::SetPointerProbe({});
        for (fw::Document* doc : app->GetOpenDocuments())
            doc->SetModifiedFlag(0);
        app.reset();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CModelFrame* Open(const char* name)
    {
        auto* doc = dynamic_cast<CModelDoc*>(app->OpenDocumentFile(dir.filePath(name).toStdString()));
        if (!doc)
            return nullptr;
        QApplication::processEvents();
        for (QMdiSubWindow* w : app->MainFrame()->MdiArea()->subWindowList())
            if (auto* frame = qobject_cast<CModelFrame*>(w))
                if (frame->ModelView() && frame->ModelView()->GetDocument() == doc)
                    return frame;
        return nullptr;
    }

    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
};

TEST_F(ModelWindowTest, AModelOpensInItsWindowZoomsPrintsAndExports)
{
    CModelFrame* frame = Open("coax.mod");
    ASSERT_NE(frame, nullptr);
    CModelView* view = frame->ModelView();
    ASSERT_NE(view, nullptr);
    CModelDoc* doc = view->GetDocument();
    EXPECT_EQ(doc->m_nVertices, 48);
    frame->resize(700, 560);
    QApplication::processEvents();
    view->ZoomToExtent();

    // The edges are on the screen in the edge pen's colour, the mesh in colour 1.
    const QImage& image = view->BackingImage();
    EXPECT_GT(CountColour(image, Rgb(g_pCurrentDrawStyles->GetPen(6).color)), 100);
    EXPECT_GT(CountColour(image, Rgb(g_pCurrentDrawStyles->GetPen(1).color)), 1000);

    // Zoom In mode, a click zooms in at the point; Zoom Out goes back;
    // Zoom to Fit shows the whole model again.
    const CRect2f fit = view->GetVisibleRect();
    ASSERT_TRUE(RunCommand(*view, ID_VIEW_ZOOM_IN));
    EXPECT_EQ(Update(*view, ID_VIEW_ZOOM_IN).check, 1);
    Press(view->viewport(), view->viewport()->rect().center());
    EXPECT_LT(view->GetVisibleRect().Width(), fit.Width() * 0.75f);
    ASSERT_TRUE(RunCommand(*view, ID_VIEW_ZOOM_OUT));
    EXPECT_EQ(view->m_bZoomMode, 0);
    EXPECT_NEAR(view->GetVisibleRect().Width(), fit.Width(), fit.Width() * 1e-3);
    view->Zoom(ID_VIEW_ZOOM_IN, fw::Rect{10, 10, 60, 60});
    ASSERT_TRUE(RunCommand(*view, ID_VIEW_ZOOM_TO_FIT));
    EXPECT_NEAR(view->GetVisibleRect().Width(), fit.Width(), fit.Width() * 1e-3);
    // The grid follows the scale: the pick distance is two fine steps.
    EXPECT_DOUBLE_EQ(view->m_dPickDistance, 2 * std::min(view->m_fineGrid.stepX, view->m_fineGrid.stepY));

    // The coordinate pane is there while the model window is active, also
    // after the idle updates of the toolbars.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        app->MainFrame()->UpdateActions();
    }
    EXPECT_GT(app->MainFrame()->PaneWidth(1), 20);

    // The display commands go through the view and its document.
    ASSERT_TRUE(RunCommand(*view, ID_MODEL_VIEW_SPACING));
    EXPECT_EQ(Update(*view, ID_MODEL_VIEW_SPACING).check, 0);
    ASSERT_TRUE(RunCommand(*view, ID_VIEW_POLAR));
    EXPECT_TRUE(doc->m_bPolar);
    EXPECT_EQ(view->ReadoutText(CPointF(0.0f, 0.01f)).substr(view->ReadoutText(CPointF(0.0f, 0.01f)).size() - 4),
              "90.0");

    // Printing (a PDF counts as a printer) and a picture file.
    const std::string pdf = dir.filePath("coax.pdf").toStdString();
    fw::PrintToPdf(pdf, *view);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::file_size(pdf), 2000u);
    fw::EmfWriter emf(CFloatView::kPictureWidthHimetric, CFloatView::kPictureHeightHimetric);
    view->RenderPicture(emf, false);
    EXPECT_GT(emf.Finish().size(), 20000u);  // every mesh edge is in it
    EXPECT_TRUE(ui->Messages().empty());

    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR")) {
        ASSERT_TRUE(RunCommand(*view, ID_MODEL_VIEW_SPACING));
        ASSERT_TRUE(RunCommand(*view, ID_VIEW_CARTESIAN));
        CModelBlock* b = doc->BlockAtPoint(0.02f, 0.005f);
        CModelBlock* region = b->pOwner ? b->pOwner : b;
        region->nFlags |= BF_SELECTED;
        ++doc->m_nSelBlocks;
        doc->RedrawBlock(region, true, 1);
        view->UpdateNow();
        app->MainFrame()->SetPaneText(1, QString::fromStdString(view->ReadoutText(CPointF(0.0213f, 0.0071f))));
        QApplication::processEvents();
        app->MainFrame()->grab().save(QString::fromUtf8(grab) + QStringLiteral("/model-window.png"));
    }
}

TEST_F(ModelWindowTest, SelectedBlockIsXorFilledThenErasedWithTheGridRestored)
{
    CModelDoc doc;
    doc.SetAutoDelete(false);
    doc.OnNewDocument();
    auto line = [&](float x0, float y0, float x1, float y1) {
        doc.AddEdge(doc.AddVertex(x0, y0, 1e-3), doc.AddVertex(x1, y1, 1e-3), 0.0, 1e-3);
    };
    auto square = [&](float a, float b) {
        line(a, a, b, a);
        line(b, a, b, b);
        line(b, b, a, b);
        line(a, b, a, a);
    };
    square(0, 20);
    square(6, 14);
    doc.SetExtent(0, 0, 20, 20);

    QWidget holder;
    holder.resize(500, 400);
    auto* view = new CModelView(&holder);
    view->resize(500, 400);
    doc.AddView(view);
    holder.show();
    QApplication::processEvents();
    view->OnInitialUpdate();
    view->m_userGrid = CViewGrid{0, 0, 1, 1};  // some 15 pixels apart: dotted lines
    view->InvalidateAll();

    auto pixel = [&](float x, float y) {
        const CPointI p = view->WorldToClient(CPointF(x, y));
        return view->BackingImage().pixel(view->ClientFromLogical(fw::Point{p.x, p.y}));
    };
    // Grey dots of the grid along the world row y = 3, inside the ring.
    auto gridDots = [&] {
        int n = 0;
        for (float x = 1.1f; x < 4.9f; x += 0.02f)
            n += pixel(x, 3.0f) == qRgb(128, 128, 128);
        return n;
    };
    const QRgb background = Rgb(g_pCurrentDrawStyles->Background());
    const QRgb selection = Rgb(fw::XorColor(g_pCurrentDrawStyles->Background(), g_pCurrentDrawStyles->GetBrush(1).color));
    ASSERT_EQ(pixel(2.4f, 2.6f), background);
    EXPECT_GT(gridDots(), 10);

    // A repaint still pending when the selection is drawn (XOR) does not
    // toggle the fill back.
    view->InvalidateAll();
    CModelBlock* ring = doc.BlockAtPoint(2, 2);
    ring->nFlags |= BF_SELECTED;
    doc.m_nSelBlocks = 1;
    doc.RedrawBlock(ring, true, 1);
    EXPECT_EQ(pixel(2.4f, 2.6f), selection);
    EXPECT_EQ(pixel(17.4f, 9.6f), selection);
    EXPECT_EQ(pixel(10.4f, 10.6f), background);  // the hole is cut out
    // A repaint draws the same picture.
    view->InvalidateAll();
    EXPECT_EQ(pixel(2.4f, 2.6f), selection);
    EXPECT_EQ(pixel(10.4f, 10.6f), background);

    ring->nFlags &= ~BF_SELECTED;
    doc.m_nSelBlocks = 0;
    doc.RedrawBlock(ring, true, 2);
    EXPECT_EQ(pixel(2.4f, 2.6f), background);
    EXPECT_GT(gridDots(), 10);
    // The outline that the erase painted over comes back with the next paint.
    const QRgb edge = Rgb(g_pCurrentDrawStyles->GetPen(6).color);
    int edgePixels = 0;
    for (float y = 1; y < 19; y += 0.05f)
        edgePixels += pixel(0.0f, y) == edge;
    EXPECT_GT(edgePixels, 100);
    delete view;
}

TEST_F(ModelWindowTest, ThePressThatActivatesAnotherModelWindowOnlyActivatesIt)
{
    CModelFrame* a = Open("coax.mod");
    CModelFrame* b = Open("wall.mod");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CModelView* viewB = b->ModelView();
    CModelDoc* docB = viewB->GetDocument();
    const int vertices = docB->m_nVertices;
    // B inserts.
    ASSERT_TRUE(RunCommand(*viewB, ID_MODEL_INSERT_MODE));
    EXPECT_EQ(viewB->m_bInsertMode, 1);
    EXPECT_EQ(viewB->m_bSavedInsertMode, 1);
    EXPECT_EQ(Update(*viewB, ID_MODEL_INSERT_MODE).check, 1);
    EXPECT_TRUE(Update(*viewB, ID_MODEL_EDGE_ANGLE).enabled);

    a->ActivateFrame();
    QApplication::processEvents();
    EXPECT_EQ(app->MainFrame()->MdiArea()->activeSubWindow(), a);
    EXPECT_EQ(viewB->m_bInsertMode, 0);  // inactive windows do not insert

    CModelFrame::SetPointerProbe([&] { return CModelFrame::PointerState{true, viewB->viewport()}; });
    app->MainFrame()->MdiArea()->setActiveSubWindow(b);
    QApplication::processEvents();
    EXPECT_EQ(viewB->m_bSwallowClick, 1);
    EXPECT_EQ(viewB->m_bInsertMode, 1);  // taken up again from the saved flag

    const CRect2f before = viewB->GetVisibleRect();
    viewB->m_bZoomMode = 1;  // a click that got through would zoom
    viewB->m_bInsertMode = 0;
    Press(viewB->viewport(), viewB->viewport()->rect().center());
    EXPECT_EQ(viewB->GetVisibleRect(), before);
    EXPECT_EQ(docB->m_nVertices, vertices);
    EXPECT_FALSE(docB->IsModified());
    EXPECT_EQ(viewB->m_bSwallowClick, 0);
    // The next press is an ordinary one.
    Press(viewB->viewport(), viewB->viewport()->rect().center());
    EXPECT_LT(viewB->GetVisibleRect().Width(), before.Width());

    // Activation by the keyboard or a press elsewhere swallows nothing.
    a->ActivateFrame();
    CModelFrame::SetPointerProbe([&] { return CModelFrame::PointerState{true, a}; });
    app->MainFrame()->MdiArea()->setActiveSubWindow(b);
    QApplication::processEvents();
    EXPECT_EQ(viewB->m_bSwallowClick, 0);
}

// Counts the events of one type that a widget or window receives.
class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type) : m_type(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

TEST_F(ModelWindowTest, LookingForEscWhileDrawingPaintsNothingElse)
{
    CModelFrame* frame = Open("coax.mod");
    ASSERT_NE(frame, nullptr);
    CModelView* view = frame->ModelView();
    QApplication::processEvents();
    // The program's own interface looks for Esc in the event queue.
    std::unique_ptr<fw::Ui> scripted = fw::SetUi(std::make_unique<fw::QtUi>());
    EventCounter paints(QEvent::Paint);
    QWidget* bar = app->MainFrame()->statusBar();
    bar->installEventFilter(&paints);
    bar->update();  // a paint is waiting
    (void)view->PollEsc();
    EXPECT_EQ(paints.count, 0);  // held while the view draws
    QApplication::processEvents();
    EXPECT_GE(paints.count, 1);  // and asked for again afterwards
    bar->removeEventFilter(&paints);
    fw::SetUi(std::move(scripted));
}

TEST_F(ModelWindowTest, APartOfTheMainWindowUncoveredWhileTheModelDrawsIsShownAgainAfterwards)
{
    CModelFrame* frame = Open("coax.mod");
    ASSERT_NE(frame, nullptr);
    CModelView* view = frame->ModelView();
    QApplication::processEvents();
    QWindow* window = app->MainFrame()->windowHandle();
    ASSERT_NE(window, nullptr);
    std::unique_ptr<fw::Ui> scripted = fw::SetUi(std::make_unique<fw::QtUi>());
    EventCounter exposes(QEvent::Expose);
    window->installEventFilter(&exposes);
    // A menu closed over the side bar and the toolbar: on X11 the window
    // system's word that this part is uncovered reaches the main window as
    // a paint event of the window itself, before any expose.
    QCoreApplication::postEvent(window, new QPaintEvent(QRect(0, 0, 300, 200)));
    (void)view->PollEsc();
    EXPECT_EQ(exposes.count, 0);  // held while the view draws
    QApplication::processEvents();
    // The window is shown again from what it holds; without this the part
    // keeps the closed menu's picture on the screen.
    EXPECT_GE(exposes.count, 1);
    window->removeEventFilter(&exposes);
    fw::SetUi(std::move(scripted));
}

}  // namespace
