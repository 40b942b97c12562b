// Editing in a real model view, driven by synthetic mouse and key events:
// drawing edges and vertices in insert mode (snapping to vertices and the
// grid, arcs with the toolbar's angle), selecting with clicks, Ctrl and the
// right button, the context menu and the states of its items, the arrow
// keys on the grid, and Properties from a double click or Enter.
// With VELLUMET_GRAB_DIR set, an arc being dragged and the open "<<PICK>>"
// menu are saved there as pictures.
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "foundation/ui/PopupMenuWnd.h"
#include "../../model/SelectionTestSupport.h"
#include "model/ModelDoc.h"
#include "model/ModelInvariants.h"
#include "model/SelectionSheet.h"
#include "model/ui/ModelFrame.h"
#include "model/ui/ModelView.h"
#include "model/ui/SelectionPropertySheet.h"
#include "platform/core/ScriptedUi.h"
#include "platform/qt/MenuUpdate.h"
#include "resources/CommandIds.h"
#include "shell/ui/AngleToolBar.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"
#include "ui/platform/UserInput.h"

namespace {

constexpr double kTol = 1e-3;

// The program with a handler for Properties at the end of the command
// route (the selection's property sheet is not part of this window).
class PropertiesCountingApp : public CDesktopApp {
public:
    PropertiesCountingApp()
    {
        OnCommand(ID_MODEL_PROPERTIES, [this] { ++properties; });
    }
    int properties = 0;
};

// Answers the next popup menu: a repeating timer looks for the open menu
// (the menu may open only after a tracking loop has run), notes its items
// and picks one or presses Esc.  Gives up after a bounded number of looks.
class MenuAnswer : public QObject {
public:
    explicit MenuAnswer(int choose, QString grabPath = {}) : m_choose(choose), m_grab(std::move(grabPath))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }
    bool shown = false;
    std::vector<int> enabled;  // command ids of the enabled items, submenus included
    std::vector<QString> texts;

private:
    void Collect(QMenu& menu)
    {
        for (QAction* a : menu.actions()) {
            if (a->isSeparator())
                continue;
            texts.push_back(a->text().remove(QLatin1Char('&')));
            if (a->menu())
                Collect(*a->menu());
            else if (a->isEnabled())
                enabled.push_back(a->data().toInt());
        }
    }
    void Look()
    {
        if (++m_looks > 4000) {
            m_timer.stop();
            return;
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        m_timer.stop();
        shown = true;
        Collect(*menu);
        if (!m_grab.isEmpty())
            menu->grab().save(m_grab);
        QAction* pick = nullptr;
        for (QAction* a : menu->actions())
            if (m_choose != 0 && a->data().toInt() == m_choose)
                pick = a;
        if (pick)
            menu->setActiveAction(pick);
        QKeyEvent press(QEvent::KeyPress, pick ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
    }
    int m_choose;
    QString m_grab;
    QTimer m_timer;
    int m_looks = 0;
};

}  // namespace

// Qt's own entry for a key press from the window system: the shortcut map
// sees the key first (it answers true when a shortcut took it).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

QString GrabPath(const char* name)
{
    const char* dir = std::getenv("VELLUMET_GRAB_DIR");
    return dir ? QString::fromLocal8Bit(dir) + "/" + name : QString();
}

class ModelEditingTest : public testing::Test {
public:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath("edit.mod").toStdString();
        {
            CModelDoc blank;
            blank.SetAutoDelete(false);
            ASSERT_TRUE(blank.OnNewDocument());
            ASSERT_TRUE(blank.OnSaveDocument(path));
        }
        AddWindowKindRegistrar(&RegisterModelWindowKinds);
        app = std::make_unique<PropertiesCountingApp>();
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo"}));
        // The model document handles Properties by running the selection's
        // sheet: counted here instead of shown.
        PropertiesCountingApp* counting = app.get();
        SetSelectionSheetRunner([counting](CModelDoc&, const CSelectionStats&, CSelectionSheetChoice&) {
            ++counting->properties;
            return false;
        });
        app->MainFrame()->resize(1000, 800);
        doc = dynamic_cast<CModelDoc*>(app->OpenDocumentFile(path));
        ASSERT_NE(doc, nullptr);
        QApplication::processEvents();
        for (QMdiSubWindow* w : app->MainFrame()->MdiArea()->subWindowList())
            if (auto* frame = qobject_cast<CModelFrame*>(w))
                if (frame->ModelView() && frame->ModelView()->GetDocument() == doc)
                    view = frame->ModelView();
        ASSERT_NE(view, nullptr);
        QApplication::processEvents();
        Reset();
    }
    void TearDown() override
    {
        for (fw::Document* d : app->GetOpenDocuments())
            d->SetModifiedFlag(0);
        app.reset();
        InstallSelectionSheet();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An empty model seen at exactly 20 pixels per unit, world (0, 0) near
    // the lower left; user grid of step 1 snapped to; pick distance 0.1.
    void Reset(bool insert = false)
    {
        doc->OnUnselectAll();
        doc->DeleteContents();
        doc->OnNewDocument();
        view->SetVisibleRect(CRect2f(-1, -1, -1 + (view->viewport()->width() - 1) / 20.0f,
                                     -1 + (view->viewport()->height() - 1) / 20.0f));
        ASSERT_EQ(view->Mapping().ScaleX(), 20.0f);
        view->m_bShowGrid = 1;
        view->m_userGrid = CViewGrid{};
        view->m_fineGrid = CViewGrid{0, 0, 0.05, 0.05};
        view->m_coarseGrid = CViewGrid{0, 0, 2, 2};
        view->SetSnapToGrid(true);
        view->m_dPickDistance = 0.1;
        view->m_bZoomMode = 0;
        view->m_bInsertMode = insert ? 1 : 0;
        view->InvalidateAll();
        view->UpdateNow();
        app->MainFrame()->ModelToolBar()->SetAngle(0);
    }

    QWidget* Port() const { return view->viewport(); }
    QPoint Client(float x, float y) const
    {
        const CPointI p = view->WorldToClient(CPointF(x, y));
        return view->ClientFromLogical(fw::Point{p.x, p.y});
    }
    CPointF World(QPoint c) const
    {
        const fw::Point p = view->LogicalFromClient(c.x(), c.y());
        return view->ClientToWorld(p.x, p.y);
    }
    void PostMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods = {})
    {
        const Qt::MouseButtons held = type == QEvent::MouseMove ? Qt::MouseButtons(button) : Qt::NoButton;
        QCoreApplication::postEvent(Port(), new QMouseEvent(type, QPointF(at), Port()->mapToGlobal(QPointF(at)),
                                                            button, held, mods));
    }
    void SendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent e(type, QPointF(at), Port()->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), mods);
        QApplication::sendEvent(Port(), &e);
    }
    // A press at `from`, the pointer through `via` to `to`, released there.
    void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {},
              std::function<void()> midway = {})
    {
        PostMouse(QEvent::MouseMove, (from + to) / 2, button, mods);
        if (midway)
            QMetaObject::invokeMethod(Port(), midway, Qt::QueuedConnection);
        PostMouse(QEvent::MouseMove, to, button, mods);
        PostMouse(QEvent::MouseButtonRelease, to, button, mods);
        SendMouse(QEvent::MouseButtonPress, from, button, mods);
        QApplication::processEvents();
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        Drag(at, at, button, mods);
    }
    void DoubleClick(QPoint at)
    {
        Click(at);
        SendMouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        PostMouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
        QApplication::processEvents();
    }
    void Key(int key, Qt::KeyboardModifiers mods = {})
    {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(view, &e);
        QApplication::processEvents();
    }
    // A key pressed on the keyboard: offered to the shortcuts first, as the
    // window system's keys are, then to the focus widget.
    void TypedKey(int key, Qt::KeyboardModifiers mods = {})
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent e(QEvent::KeyPress, key, mods);
        if (!qt_sendShortcutOverrideEvent(target, e.timestamp(), key, mods, QString(), false, 1))
            QApplication::sendEvent(target, &e);
        QApplication::processEvents();
    }
    void Line(float x0, float y0, float x1, float y1)
    {
        doc->AddEdge(doc->AddVertex(x0, y0, kTol), doc->AddVertex(x1, y1, kTol), 0.0, kTol);
    }
    CModelEdge* EdgeNear(float x, float y) { return doc->EdgeAtPoint(x, y, 0.05); }
    int Selected() const { return doc->m_nSelVertices + doc->m_nSelEdges + doc->m_nSelBlocks; }

    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<PropertiesCountingApp> app;
    CModelDoc* doc = nullptr;
    CModelView* view = nullptr;
};

TEST_F(ModelEditingTest, InsertModeDrawsWhatTheMouseShows)
{
    struct Case {
        const char* what;
        float x0, y0, x1, y1;  // press and release, world
        double pick;
        int vertices, edges;   // afterwards, from two vertices at (1, 1) and (2, 1)
    };
    const Case cases[] = {
        {"a click on empty space creates nothing", 5.2f, 5.1f, 5.2f, 5.1f, 0.1, 2, 0},
        {"a drag between two vertices, shorter than the pick distance", 1.1f, 1.1f, 1.9f, 0.9f, 2.0, 2, 1},
        {"a drag from a vertex back to itself adds nothing", 1.0f, 1.0f, 1.2f, 1.1f, 0.1, 2, 0},
        {"a drag between empty places: two vertices and an edge", 4.1f, 4.2f, 7.2f, 3.9f, 0.1, 4, 1},
        {"a drag from a vertex to a grid node", 2.0f, 1.0f, 4.2f, 2.9f, 0.1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(true);
        doc->AddVertex(1, 1, kTol);
        doc->AddVertex(2, 1, kTol);
        view->m_dPickDistance = c.pick;
        Drag(Client(c.x0, c.y0), Client(c.x1, c.y1));
        EXPECT_EQ(doc->m_nVertices, c.vertices);
        EXPECT_EQ(doc->m_nEdges, c.edges);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
    // New vertices sit on grid nodes.
    CItemPoolCursor cur;
    for (void* p = cur.First(doc->m_vertices); p; p = cur.Next()) {
        const auto* v = static_cast<const CModelVertex*>(p);
        EXPECT_EQ(v->x, std::round(v->x));
        EXPECT_EQ(v->y, std::round(v->y));
    }
}

TEST_F(ModelEditingTest, ANegativeAngleDrawsTheArcFromTheEndAndThePreviewGoesWithTheRelease)
{
    Reset(true);
    view->UpdateNow();
    const QImage before = view->BackingImage().copy();
    app->MainFrame()->ModelToolBar()->SetAngle(-90);
    QImage during;
    Drag(Client(1, 5), Client(3, 5), Qt::LeftButton, {}, [&] {
        // The pointer has reached (2, 5) and the arc is shown; save the picture.
        during = view->BackingImage().copy();
        const QString path = GrabPath("model-insert-arc-drag.png");
        if (!path.isEmpty())
            during.save(path);
    });
    ASSERT_FALSE(during.isNull());
    EXPECT_NE(during, before);  // the preview and the markers were there
    ASSERT_EQ(doc->m_nEdges, 1);
    const auto* e = static_cast<const CModelEdge*>(CItemPoolCursor().First(doc->m_edges));
    ASSERT_NE(e, nullptr);
    ASSERT_GT(e->fRadius, 0.0f);
    // From (3, 5) to (1, 5) counter-clockwise through 90 degrees: the centre
    // lies below the chord.
    EXPECT_NEAR(e->cx, 2.0, 1e-5);
    EXPECT_NEAR(e->cy, 4.0, 1e-5);
    EXPECT_NEAR(StartVertex(e)->x, 3.0, 1e-6);
    // The preview drawn midway is the same arc: a point of it lies on the
    // circle round (2, 4) through the chord's ends.
    CPointF s(1, 5), end(2, 5);
    CPointD centre;
    double radius = 0;
    ASSERT_TRUE(EdgePreviewArc(s, end, -90 * 0.017453292519943295, centre, radius));
    EXPECT_FLOAT_EQ(s.x, 2.0f);  // the ends change places
    EXPECT_NEAR(std::hypot(centre.x - 1.0, centre.y - 5.0), radius, 1e-9);
}

TEST_F(ModelEditingTest, DoubleClicksAndEnterInInsertMode)
{
    Reset(true);
    doc->AddVertex(2, 2, kTol);
    DoubleClick(Client(2.1f, 1.95f));  // on the vertex: selected, nothing added
    EXPECT_EQ(doc->m_nVertices, 1);
    EXPECT_EQ(doc->m_nSelVertices, 1);
    DoubleClick(Client(4.1f, 3.05f));  // elsewhere: a vertex on the node
    EXPECT_EQ(doc->m_nVertices, 2);
    EXPECT_NE(doc->VertexAtPoint(4, 3, kTol), nullptr);
    EXPECT_EQ(doc->m_nSelVertices, 0);

    // Enter adds a vertex at the node under the pointer and selects it.
    QCursor::setPos(Port()->mapToGlobal(Client(6.1f, 2.9f)));
    Key(Qt::Key_Return);
    ASSERT_NE(doc->VertexAtPoint(6, 3, kTol), nullptr);
    EXPECT_EQ(doc->m_nVertices, 3);
    EXPECT_EQ(doc->m_nSelVertices, 1);
    EXPECT_NE(doc->VertexAtPoint(6, 3, kTol)->nFlags & VF_SELECTED, 0);
    EXPECT_EQ(app->properties, 0);
}

TEST_F(ModelEditingTest, SelectModeClicksDoubleClicksAndEnter)
{
    Reset(false);
    Line(0, 0, 4, 0);
    Line(0, 2, 4, 2);
    Click(Client(2, 0.02f));
    EXPECT_NE(EdgeNear(2, 0)->nFlags & EF_SELECTED, 0);
    Click(Client(2, 2.02f));  // a plain click replaces the selection
    EXPECT_EQ(EdgeNear(2, 0)->nFlags & EF_SELECTED, 0);
    EXPECT_EQ(doc->m_nSelEdges, 1);
    Click(Client(2, 0.02f), Qt::LeftButton, Qt::ControlModifier);  // Ctrl adds
    EXPECT_EQ(doc->m_nSelEdges, 2);
    Click(Client(2, 2.02f), Qt::LeftButton, Qt::ControlModifier);  // and toggles
    EXPECT_EQ(doc->m_nSelEdges, 1);
    EXPECT_NE(EdgeNear(2, 0)->nFlags & EF_SELECTED, 0);
    // A drag selects what lies wholly inside the band.
    Drag(Client(-0.5f, -0.5f), Client(4.5f, 2.5f));
    EXPECT_EQ(doc->m_nSelEdges, 2);
    EXPECT_EQ(doc->m_nSelVertices, 4);

    // Properties, by double click and by Enter, through the command route.
    DoubleClick(Client(2, 0.02f));
    EXPECT_EQ(app->properties, 1);
    QCursor::setPos(Port()->mapToGlobal(Client(2, 2.02f)));
    Key(Qt::Key_Return);
    EXPECT_EQ(app->properties, 2);
    EXPECT_EQ(doc->m_nSelEdges, 1);
    EXPECT_NE(EdgeNear(2, 2)->nFlags & EF_SELECTED, 0);
}

TEST_F(ModelEditingTest, AltEnterIsTheMenusPropertiesOfTheWholeSelection)
{
    // Alt+Enter, as Edit > Properties shows it, from the main keyboard and
    // from the keypad, with the pointer over one of four selected edges.
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::AltModifier},
        {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier},
    };
    app->MainFrame()->show();
    app->MainFrame()->activateWindow();
    view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(app->MainFrame()->isActiveWindow());
    ASSERT_EQ(QApplication::focusWidget(), view);
    int expected = 0;
    for (const auto& [key, mods] : keys) {
        SCOPED_TRACE(key);
        Reset(false);
        Line(0, 0, 4, 0);
        Line(4, 0, 4, 4);
        Line(4, 4, 0, 4);
        Line(0, 4, 0, 0);
        doc->OnSelectAll();
        ASSERT_EQ(doc->m_nSelEdges, 4);
        const int vertices = doc->m_nSelVertices;
        QCursor::setPos(Port()->mapToGlobal(Client(2, 0.02f)));
        app->MainFrame()->UpdateActions();
        TypedKey(key, mods);
        EXPECT_EQ(app->properties, ++expected);
        EXPECT_EQ(doc->m_nSelEdges, 4) << "the selection stays whole";
        EXPECT_EQ(doc->m_nSelVertices, vertices);
    }
    // Enter alone still picks the edge under the pointer for its sheet.
    TypedKey(Qt::Key_Return);
    EXPECT_EQ(app->properties, ++expected);
    EXPECT_EQ(doc->m_nSelEdges, 1);
}

TEST_F(ModelEditingTest, TheRightButtonSelectsUnlessTheItemIsSelectedAndOpensTheMenuOfTheMode)
{
    Reset(false);
    Line(0, 0, 4, 0);
    Line(0, 2, 4, 2);
    Line(0, 4, 4, 4);
    doc->SetEdgeSelection(EdgeNear(2, 0), 1);
    doc->SetEdgeSelection(EdgeNear(2, 2), 1);
    {
        MenuAnswer answer(0, GrabPath("model-pick-menu.png"));
        Click(Client(2, 0.02f), Qt::RightButton);  // on a selected edge: the selection stays
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(doc->m_nSelEdges, 2);
        ASSERT_FALSE(answer.texts.empty());
        EXPECT_EQ(answer.texts.front(), QStringLiteral("Duplicate Selection..."));
    }
    {
        MenuAnswer answer(0);
        Click(Client(2, 4.02f), Qt::RightButton);  // on another: only it
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(doc->m_nSelEdges, 1);
        EXPECT_NE(EdgeNear(2, 4)->nFlags & EF_SELECTED, 0);
    }
    {
        MenuAnswer answer(ID_MODEL_SELECT_ALL);  // a chosen item runs
        Click(Client(9, 9), Qt::RightButton);
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(doc->m_nSelEdges, 3);
    }
    {
        // Esc while the right button is down cancels: no menu, no change.
        MenuAnswer answer(0);
        QCoreApplication::postEvent(Port(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        SendMouse(QEvent::MouseButtonPress, Client(2, 2.02f), Qt::RightButton);
        QApplication::processEvents();
        EXPECT_FALSE(answer.shown);
        EXPECT_EQ(doc->m_nSelEdges, 3);  // as Select All left it
    }
    {
        MenuAnswer answer(0);
        view->m_bInsertMode = 1;
        Click(Client(9, 9), Qt::RightButton);
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(doc->m_nSelEdges, 3);  // insert mode selects nothing
        ASSERT_FALSE(answer.texts.empty());
        EXPECT_EQ(answer.texts.front(), QStringLiteral("Add Vertices..."));
        EXPECT_EQ(answer.texts.back(), QStringLiteral("Back to Select Mode"));
    }
}

TEST_F(ModelEditingTest, ArrowKeysMoveThePointerOnTheGrid)
{
    struct Case {
        const char* what;
        float x, y;  // pointer before, world
        int key;
        Qt::KeyboardModifiers mods;
        bool snap;
        float ex, ey;  // pointer after, world; NaN for "one pixel left"
    };
    const float onePixel = std::nanf("");
    const Case cases[] = {
        {"on a node, left: one full step", 3, 3, Qt::Key_Left, {}, true, 2, 3},
        {"between nodes, right: the node beyond", 3.3f, 2.8f, Qt::Key_Right, {}, true, 4, 3},
        {"between nodes, left: the nearest node when beyond", 3.3f, 2.8f, Qt::Key_Left, {}, true, 3, 3},
        {"the keypad's 8 is up", 3, 3, Qt::Key_8, Qt::KeypadModifier, true, 3, 4},
        {"Ctrl: one pixel", 3, 3, Qt::Key_Left, Qt::ControlModifier, true, onePixel, 3},
        {"snapping off: only the coordinate along the arrow", 3.3f, 2.8f, Qt::Key_Down, {}, false, 3.3f, 2},
        {"snapping off, the node beyond", 3.3f, 2.8f, Qt::Key_Up, {}, false, 3.3f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(false);
        view->SetSnapToGrid(c.snap);
        view->m_coarseGrid = CViewGrid{};  // step 1 when snapping is off
        const QPoint start = Client(c.x, c.y);
        QCursor::setPos(Port()->mapToGlobal(start));
        Key(c.key, c.mods);
        const QPoint now = Port()->mapFromGlobal(QCursor::pos());
        if (std::isnan(c.ex)) {
            EXPECT_EQ(now, start - QPoint(1, 0));
            continue;
        }
        const CPointF w = World(now);
        EXPECT_NEAR(w.x, c.ex, 0.051);
        EXPECT_NEAR(w.y, c.ey, 0.051);
    }
}

TEST_F(ModelEditingTest, ShiftAndArrowsDrawAnEdgeFromNodeToNode)
{
    Reset(true);
    QCursor::setPos(Port()->mapToGlobal(Client(2, 2)));
    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier));
    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier));
    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier));
    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier));  // the last Shift let go
    Key(Qt::Key_Shift, Qt::ShiftModifier);
    ASSERT_EQ(doc->m_nEdges, 1);
    EXPECT_NE(doc->VertexAtPoint(2, 2, kTol), nullptr);
    EXPECT_NE(doc->VertexAtPoint(4, 3, kTol), nullptr);
}

TEST_F(ModelEditingTest, MeshCommandsInTheContextMenuFollowTheRegions)
{
    // The states of the Build Mesh and Remove Mesh items, as the menu shows them.
    struct Case {
        const char* what;
        std::function<void(ModelEditingTest&)> setUp;
        std::vector<int> enabled;  // among 32812..32820
    };
    auto square = [](ModelEditingTest& t, float x) {
        t.Line(x, 0, x + 2, 0);
        t.Line(x + 2, 0, x + 2, 2);
        t.Line(x + 2, 2, x, 2);
        t.Line(x, 2, x, 0);
    };
    const Case cases[] = {
        {"no region", [](ModelEditingTest&) {}, {}},
        {"one unmeshed unlabelled region", [&](ModelEditingTest& t) { square(t, 0); },
         {ID_MODEL_BUILD_MESH_ALL, ID_MODEL_BUILD_MESH_NONMESHED}},
        {"selected and labelled", [&](ModelEditingTest& t) {
             square(t, 0);
             t.doc->SelectAtPoint(1, 1, 0.01, 1);
             t.doc->SetSelectionLabels(nullptr, nullptr, "iron");
         },
         {ID_MODEL_BUILD_MESH_ALL, ID_MODEL_BUILD_MESH_LABELLED, ID_MODEL_BUILD_MESH_NONMESHED,
          ID_MODEL_BUILD_MESH_LABELLED_NONMESHED, ID_MODEL_BUILD_MESH_SELECTION}},
        {"meshed, one of two selected", [&](ModelEditingTest& t) {
             square(t, 0);
             square(t, 5);
             t.view->ExecuteCommand(ID_MODEL_BUILD_MESH_ALL);
             t.doc->SelectAtPoint(6, 1, 0.01, 1);
         },
         {ID_MODEL_BUILD_MESH_ALL, ID_MODEL_BUILD_MESH_SELECTION, ID_MODEL_REMOVE_MESH_ALL,
          ID_MODEL_REMOVE_MESH_NONLABELLED, ID_MODEL_REMOVE_MESH_SELECTION}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(false);
        c.setUp(*this);
        std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(171, nullptr, nullptr, 0);
        ASSERT_NE(menu, nullptr);
        fw::UpdateMenuItems(*view, *menu);
        std::vector<int> enabled;
        std::function<void(QMenu&)> walk = [&](QMenu& m) {
            for (QAction* a : m.actions()) {
                if (a->menu())
                    walk(*a->menu());
                else if (!a->isSeparator() && a->isEnabled() && a->data().toInt() >= ID_MODEL_BUILD_MESH_ALL &&
                         a->data().toInt() <= ID_MODEL_REMOVE_MESH_SELECTION)
                    enabled.push_back(a->data().toInt());
            }
        };
        walk(*menu);
        EXPECT_EQ(enabled, c.enabled);
    }
    // Properties is the document's (the selection's sheet); Copy Picture,
    // Select All and Grid Settings are the view's and the document's.
    std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(171, nullptr, nullptr, 0);
    fw::UpdateMenuItems(*view, *menu);
    int checked = 0;
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (id == ID_MODEL_PROPERTIES || id == ID_EDIT_COPY || id == ID_MODEL_SELECT_ALL || id == ID_MODEL_INSERT_MODE ||
            id == ID_MODEL_GRID_SETTINGS) {
            EXPECT_TRUE(a->isEnabled()) << id;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 5);
}

TEST_F(ModelEditingTest, TheInsertMarkerFollowsThePointerAndLeavesThePictureAsItWas)
{
    Reset(true);
    Line(1, 1, 5, 1);
    doc->AddVertex(3, 3, kTol);
    view->InvalidateAll();
    view->UpdateNow();
    const QImage before = view->BackingImage().copy();
    const QRgb red = qRgb(255, 0, 0);
    auto pixel = [&](float x, float y) {
        const QPoint c = Client(x, y);
        return view->BackingImage().pixel(c);
    };
    auto reds = [&] {
        const QImage& image = view->BackingImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == red;
        return n;
    };
    struct Step {
        float x, y;      // the pointer
        float mx, my;    // where the marker sits: a vertex near the pointer, else the grid node
    };
    const Step steps[] = {
        {3.3f, 2.8f, 3, 3},   // the vertex is nearer than any other node
        {5.2f, 5.1f, 5, 5},   // the node
        {2.9f, 1.2f, 3, 1},   // the node on the edge (no vertex there)
        {4.8f, 1.3f, 5, 1},   // the edge's end vertex
    };
    const int a = CViewMarker::HalfSize();
    view->m_bSkipMarker = 0;  // the frame's resizing sets it: the first move after one draws nothing
    for (const Step& step : steps) {
        SendMouse(QEvent::MouseMove, Client(step.x, step.y), Qt::NoButton);
        EXPECT_EQ(view->m_bMarkerShown, 1);
        EXPECT_EQ(pixel(step.mx, step.my), red) << step.x << ", " << step.y;
        // A filled diamond: (2a + 1) rows, 2a + 1 pixels across the middle.
        EXPECT_EQ(reds(), (a + 1) * (a + 1) + a * a);
    }
    // Scrolling takes the marker away before the picture moves.
    QWheelEvent wheel(QPointF(Client(4, 4)), Port()->mapToGlobal(QPointF(Client(4, 4))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Port(), &wheel);
    EXPECT_EQ(view->m_bMarkerShown, 0);
    EXPECT_EQ(reds(), 0);
    // Back where it was: shown again, then hidden: the picture is as before.
    view->SetVisibleRect(CRect2f(-1, -1, -1 + (Port()->width() - 1) / 20.0f, -1 + (Port()->height() - 1) / 20.0f));
    view->UpdateNow();
    EXPECT_EQ(view->BackingImage(), before);
    SendMouse(QEvent::MouseMove, Client(3.3f, 2.8f), Qt::NoButton);
    EXPECT_EQ(reds(), (a + 1) * (a + 1) + a * a);
    view->HideMarker();
    EXPECT_EQ(view->BackingImage(), before);
}

TEST_F(ModelEditingTest, ZoomModeZoomsIntoTheDraggedRectangle)
{
    Reset(false);
    Line(0, 0, 8, 6);
    view->m_bZoomMode = 1;
    Drag(Client(1, 1), Client(5, 4));
    const CRect2f r = view->GetVisibleRect();
    // Equal scales: the rectangle fits, centred, in the window's shape.
    EXPECT_LE(r.x0, 1.05f);
    EXPECT_GE(r.x1, 4.95f);
    EXPECT_LE(r.y0, 1.05f);
    EXPECT_GE(r.y1, 3.95f);
    EXPECT_LT(r.x1 - r.x0, 8.0f);
    EXPECT_NEAR((r.x0 + r.x1) / 2, 3.0, 0.1);
    EXPECT_NEAR((r.y0 + r.y1) / 2, 2.5, 0.1);
    EXPECT_EQ(doc->m_nEdges, 1);
    EXPECT_EQ(Selected(), 0);
}

// Two bands, the second drawn from upper right to lower left over a vertex
// (its first move already past the vertex) and let go over empty space: the
// second selects the vertex alone, however the input comes.  A press that
// waits while a drawing looks for Esc starts its band where it came, not
// where the move after it came (there the band would miss the vertex).
TEST_F(ModelEditingTest, TwoBandsSelectWhatTheSecondCoversHoweverTheInputComes)
{
    fw::QtUi qtUi;  // its Esc poll, for the drawing that input comes during
    const struct {
        const char* name;
        std::function<void(userinput::UserInput&)> give;
    } ways[] = {
        {"one event at a time", [](userinput::UserInput& in) { userinput::GiveAfterwards(in); }},
        {"in one batch", [](userinput::UserInput& in) { userinput::GiveInOneBatch(in); }},
        {"during a drawing", [&](userinput::UserInput& in) { userinput::GiveDuringADrawing(qtUi, in); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Reset(false);
        doc->AddVertex(2, 2, kTol);
        doc->AddVertex(10, 5, kTol);
        userinput::UserInput input(*app->MainFrame());
        input.Drag(Port(), Client(1, 1), Client(3, 3) - Client(2, 2), 2);
        input.Mouse(Port(), Client(11, 6), QEvent::MouseButtonPress)
            .Mouse(Port(), Client(9.5f, 4.5f), QEvent::MouseMove, 30)
            .Mouse(Port(), Client(8, 3), QEvent::MouseMove, 30)
            .Mouse(Port(), Client(8, 3), QEvent::MouseButtonRelease, 30);
        way.give(input);
        EXPECT_EQ(doc->m_nSelBlocks, 0);
        EXPECT_EQ(doc->m_nSelVertices, 1);
        const CModelVertex* v = doc->VertexAtPoint(10, 5, kTol);
        ASSERT_NE(v, nullptr);
        EXPECT_NE(v->nFlags & VF_SELECTED, 0);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

TEST_F(ModelEditingTest, RandomEditingThroughTheViewKeepsTheModelSound)
{
    // Random drags, clicks and double clicks in both modes, with Select
    // All, Unselect All, Delete Selection and labels now and then: after every step the
    // model's structure holds and the selected counts match the flags.
    std::mt19937 rng(24);
    auto coord = [&rng] { return static_cast<float>(rng() % 13) * 0.5f; };
    int deleted = 0;
    for (int step = 0; step < 120; ++step) {
        if (step % 40 == 0)
            Reset(true);
        const QPoint a = Client(coord(), coord()), b = Client(coord(), coord());
        switch (rng() % 9) {
        case 0:
        case 1:
        case 2:
            view->m_bInsertMode = 1;
            app->MainFrame()->ModelToolBar()->SetAngle(rng() % 3 == 0 ? static_cast<double>(rng() % 181) - 90 : 0);
            Drag(a, b);
            break;
        case 3:
            view->m_bInsertMode = 0;
            Drag(a, b, Qt::LeftButton, rng() % 2 ? Qt::ControlModifier : Qt::NoModifier);
            break;
        case 4:
            view->m_bInsertMode = 0;
            Click(a, Qt::LeftButton, Qt::ControlModifier);
            break;
        case 5: {
            view->m_bInsertMode = rng() % 2;
            DoubleClick(a);
            break;
        }
        case 6:
            view->ExecuteCommand(rng() % 2 ? ID_MODEL_SELECT_ALL : ID_MODEL_UNSELECT_ALL);
            break;
        case 7: {
            const int before = doc->m_nEdges + doc->m_nVertices;
            ui->PushAnswer(rng() % 2 ? fw::AnswerYes : fw::AnswerNo);
            view->ExecuteCommand(ID_EDIT_CLEAR);
            deleted += before - (doc->m_nEdges + doc->m_nVertices);
            break;
        }
        default: {
            const char* names[] = {"", "a", "b"};
            doc->SetSelectionLabels(names[rng() % 3], names[rng() % 3], names[rng() % 3]);
            break;
        }
        }
        ASSERT_EQ(CheckModelInvariants(*doc), "") << "step " << step;
        ASSERT_EQ(modeltest::SelectionProblems(*doc), "") << "step " << step;
        ASSERT_EQ(QWidget::mouseGrabber(), nullptr) << "step " << step;
    }
    EXPECT_GT(deleted, 0);
    EXPECT_GT(doc->m_nEdges + doc->m_nVertices, 0);
}

}  // namespace
