// The local-values window of a field picture, offscreen in the desktop
// program on the solved coax: Local Values opens it in the frame's left bar
// and makes the left button pick points; a click at r = 2 cm shows the
// analytic potential and field strength; a miss keeps the values; typed
// pairs (a table of accepted and refused texts); polar pairs; copy; the
// same physical point after a change of the length unit; the colour-map
// item in blue and its toggle; Close; the momentary values of acwire at a
// newly applied phase.  With VELLUMET_GRAB_DIR set the window is saved
// there as values-window.png.
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "ui/postproc/ResultsAppFixture.h"

#include "app/tools/ExampleModels.h"
#include "foundation/ui/PopupMenuWnd.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/LegendWnd.h"
#include "postproc/windows/ResultsWindows.h"
#include "postproc/windows/ValuesWnd.h"
#include "resources/CommandIds.h"
#include "resources/ids/ValuesIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/DesktopApp.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QAction>
#include <QHelpEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolTip>

#include "ui/dialogs/DialogTestSupport.h"

namespace {

class ValuesWndTest : public ResultsAppTest<> {
protected:
    // Solves the example, opens its picture (900 x 600) and its values window.
    FieldView* Open(const std::string& name)
    {
        auto* view = OpenExample(name);
        if (!view)
            return nullptr;
        if (auto* sub = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame()))
            sub->resize(900, 600);
        view->SendCommand(ID_POST_LOCAL_VALUES);
        dialogtest::Pump();
        return view;
    }

};

// The number a value item shows: the text after " = ".
double Shown(const CValuesWnd& w, int key)
{
    const std::string text = w.StoredText(w.ItemOfKey(key));
    const std::size_t at = text.find(" = ");
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + 3);
}

// A left-button press on the picture at a model point.
void ClickAt(FieldView& view, double x, double y)
{
    const CPointI p = view.WorldToClient(CPointF(static_cast<float>(x), static_cast<float>(y)));
    const QPointF client = view.ClientFromLogical(fw::Point{p.x, p.y});
    QMouseEvent press(QEvent::MouseButtonPress, client, view.viewport()->mapToGlobal(client), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, client, view.viewport()->mapToGlobal(client), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &release);
}

}  // namespace

TEST_F(ValuesWndTest, AClickInTheCoaxShowsTheAnalyticField)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    CValuesWnd* w = view->m_pValuesWnd;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(view->m_bPointMode, 1);
    EXPECT_EQ(view->QueryCommand(ID_POST_LOCAL_VALUES).check, 1);
    EXPECT_EQ(w->ItemCount(), 21);  // electrostatics
    EXPECT_EQ(w->StoredText(w->RootItem()), "Click the point to display field values");
    EXPECT_FALSE(w->CanCopy());
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_FALSE(view->Frame()->LeftBar()->IsEmpty());

    // A click at (2 cm, 0): U = 100 ln(4/2)/ln 4 = 50 V, |E| = 100/(r ln 4).
    ClickAt(*view, 0.02, 0.0);
    dialogtest::Pump();
    ASSERT_TRUE(w->RootItem()->isExpanded());
    EXPECT_NEAR(Shown(*w, ValuesKey::kX), 0.02, 0.0005);
    EXPECT_NEAR(Shown(*w, 0), 50.0, 0.5);
    EXPECT_NEAR(Shown(*w, 1), 100.0 / (0.02 * std::log(4.0)), 3606.7 * 0.02);
    EXPECT_NE(w->StoredText(w->ItemOfKey(1)).find(" V/m"), std::string::npos);
    EXPECT_EQ(w->StoredText(w->RootItem()), "");

    // Exactly there, typed: the discretisation's error only.
    ASSERT_TRUE(w->AcceptTypedPoint(w->ItemOfKey(ValuesKey::kX), "0.02 0"));
    EXPECT_NEAR(Shown(*w, 0), 50.0, 0.5);
    EXPECT_NEAR(Shown(*w, 1), 3606.7, 3606.7 * 0.02);

    // Copy: one line per value item shown, no line break after the last.
    ASSERT_TRUE(w->CanCopy());
    EXPECT_EQ(w->QueryCommand(ID_EDIT_COPY).enabled, true);
    w->ExecuteCommand(ID_EDIT_COPY);
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied, w->CopyText());
    auto lineCount = [](const std::string& text) {
        int lines = 1;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++lines;
        return lines;
    };
    // The coordinates, U, |E|, the field gradient's five, |D|, w and the
    // permittivity: the components under |E| and |D| are collapsed.
    EXPECT_EQ(lineCount(copied), 14) << copied;
    EXPECT_NE(copied.substr(copied.size() - 2), "\r\n");
    EXPECT_EQ(copied.find('{'), std::string::npos);
    EXPECT_EQ(copied.find("Ex = "), std::string::npos) << copied;
    w->ItemOfKey(1)->setExpanded(true);
    const std::string expanded = w->CopyText();
    EXPECT_EQ(lineCount(expanded), 16) << expanded;
    EXPECT_NE(expanded.find("\r\nEx = "), std::string::npos) << expanded;

    // A miss: the values stay, the root is collapsed and says so.
    const std::string before = w->StoredText(w->ItemOfKey(0));
    view->PickValuesPoint(10.0, 10.0);
    EXPECT_EQ(w->StoredText(w->RootItem()), "No field calculated here. Try again");
    EXPECT_FALSE(w->RootItem()->isExpanded());
    EXPECT_EQ(w->StoredText(w->ItemOfKey(0)), before);
    EXPECT_FALSE(w->CanCopy());
    w->RootItem()->setExpanded(true);
    EXPECT_FALSE(w->RootItem()->isExpanded());  // refused until a point is found
    EXPECT_NEAR(w->LastX(), 0.02, 1e-12);

    // The same physical point in centimetres.
    view->GetDocument()->OnLengthUnits(ID_VIEW_UNIT_FIRST + 2);
    dialogtest::Pump();
    EXPECT_FALSE(w->RootItem()->isExpanded());  // nothing refreshed after a miss
    w->AcceptTypedPoint(w->ItemOfKey(ValuesKey::kX), "2 0");
    EXPECT_NEAR(Shown(*w, 0), 50.0, 0.5);
    EXPECT_EQ(w->StoredText(w->ItemOfKey(ValuesKey::kX)), "x = 2 cm");
    view->GetDocument()->OnLengthUnits(ID_VIEW_UNIT_FIRST + 1);
    dialogtest::Pump();
    EXPECT_EQ(w->StoredText(w->ItemOfKey(ValuesKey::kX)), "x = 20 mm");
    EXPECT_NEAR(Shown(*w, 0), 50.0, 0.5);
    EXPECT_NEAR(w->LastX(), 0.02, 1e-9);

    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR")) {
        w->resize(360, 520);
        dialogtest::Pump();
        w->grab().save(QString::fromStdString(std::string(grab) + "/values-window.png"));
        if (auto* sub = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame()))
            sub->grab().save(QString::fromStdString(std::string(grab) + "/values-frame.png"));
    }
}

TEST_F(ValuesWndTest, TypedPairsPolarPairsAndTheEditor)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    CValuesWnd* w = view->m_pValuesWnd;
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* xItem = w->ItemOfKey(ValuesKey::kX);
    struct Case {
        const char* text;
        bool accepted;
        double x, y;
    };
    const Case cases[] = {
        {"0.015 0.02", true, 0.015, 0.02},   {"0.015;0.02", true, 0.015, 0.02}, {"0.015 ; 0.02", true, 0.015, 0.02},
        {"0.015 : 0.02", true, 0.015, 0.02}, {"0.02-0.015", true, 0.02, -0.015},
        {"1.5;;2", false, 0, 0},             {"1.5 2 x", false, 0, 0},         {"1.5", false, 0, 0},
        {"abc", false, 0, 0},                {"nan 0.02", false, 0, 0},
    };
    const std::string refusal = fw::LoadString(IDS_VALUES_BAD_POINT);
    for (const Case& c : cases) {
        ui->Clear();
        const double lastX = w->LastX(), lastY = w->LastY();
        EXPECT_EQ(w->AcceptTypedPoint(xItem, c.text), c.accepted) << c.text;
        dialogtest::Pump();
        if (c.accepted) {
            EXPECT_TRUE(ui->Texts().empty()) << c.text;
            EXPECT_NEAR(w->LastX(), c.x, 1e-12) << c.text;
            EXPECT_NEAR(w->LastY(), c.y, 1e-12) << c.text;
        } else {
            EXPECT_EQ(ui->Texts(), std::vector<std::string>{refusal}) << c.text;
            EXPECT_EQ(w->LastX(), lastX) << c.text;
            EXPECT_EQ(w->LastY(), lastY) << c.text;
            // The editor opens again with the typed text, all of it selected.
            ASSERT_NE(w->EditControl(), nullptr) << c.text;
            EXPECT_EQ(w->EditControl()->text().toStdString(), c.text);
            EXPECT_EQ(w->EditControl()->selectedText().toStdString(), c.text);
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w->EditControl(), &esc);
            dialogtest::Pump();
            EXPECT_EQ(w->EditControl(), nullptr) << c.text;
        }
    }

    // A polar pair r = 2 cm, 90 degrees is (0, 2 cm) exactly.
    ASSERT_TRUE(w->AcceptTypedPoint(w->ItemOfKey(ValuesKey::kRadius), "0.02 90"));
    EXPECT_EQ(w->LastX(), 0.0);
    EXPECT_EQ(w->LastY(), 0.02);
    EXPECT_EQ(w->StoredText(w->ItemOfKey(ValuesKey::kAngle)), "{gq} = 90 deg");
    EXPECT_NEAR(Shown(*w, 0), 50.0, 0.5);

    // Edit Point opens the Cartesian editor with the point as a pair.
    w->ExecuteCommand(ID_VALUES_EDIT_POINT);
    dialogtest::Pump();
    ASSERT_NE(w->EditControl(), nullptr);
    EXPECT_EQ(w->currentItem(), xItem);
    EXPECT_EQ(w->EditControl()->text().toStdString(), "0 : 0.02");
    // Typed into the editor and ended with Down, as Enter does.
    w->EditControl()->setText(QStringLiteral("0.025 0"));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w->EditControl(), &down);
    dialogtest::Pump();
    EXPECT_EQ(w->EditControl(), nullptr);
    EXPECT_NEAR(w->LastX(), 0.025, 1e-12);
    // The item keeps its shown text, not the typed one.
    EXPECT_EQ(w->StoredText(xItem), "x = 0.025 m");
}

TEST_F(ValuesWndTest, TheColourMapsQuantityIsBlueAndItsTogglesSwitchThePicture)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    CValuesWnd* w = view->m_pValuesWnd;
    ASSERT_NE(w, nullptr);
    view->PickValuesPoint(0.02, 0.0);
    QTreeWidgetItem* strength = w->ItemOfKey(1);
    w->setCurrentItem(strength);
    // Enter on the item: the colour map shows |E|.
    ASSERT_EQ(w->ActivateItem(strength, false), 1);
    EXPECT_TRUE(view->picture.plotFlags & PlotFlags::kColorMap);
    EXPECT_EQ(view->picture.quantity, 1);
    EXPECT_TRUE(w->IsBlue(strength));
    EXPECT_FALSE(w->IsBlue(w->ItemOfKey(0)));
    EXPECT_EQ(w->QueryCommand(ID_VALUES_COLOR_PLOT).check, 1);
    // Vectors of the field (kind 0) from the strength item.
    const fw::CommandState vectors = w->QueryCommand(ID_VALUES_VECTOR_PLOT);
    EXPECT_TRUE(vectors.enabled);
    EXPECT_EQ(vectors.check, 0);
    w->ExecuteCommand(ID_VALUES_VECTOR_PLOT);
    EXPECT_TRUE(view->picture.plotFlags & PlotFlags::kScalarVectors);
    EXPECT_EQ(view->picture.vectorKind, 0);
    EXPECT_EQ(w->QueryCommand(ID_VALUES_VECTOR_PLOT).check, 1);
    // No tensors in this family; the coordinate items switch nothing.
    EXPECT_FALSE(w->QueryCommand(ID_VALUES_TENSOR_PLOT).enabled);
    w->setCurrentItem(w->ItemOfKey(ValuesKey::kX));
    EXPECT_FALSE(w->QueryCommand(ID_VALUES_COLOR_PLOT).enabled);
    EXPECT_TRUE(w->QueryCommand(ID_VALUES_EDIT_POINT).enabled);
    // Color Plot on the shown quantity switches the colour map off; the legend goes with it.
    w->setCurrentItem(strength);
    w->ExecuteCommand(ID_VALUES_COLOR_PLOT);
    dialogtest::Pump();
    EXPECT_FALSE(view->picture.plotFlags & PlotFlags::kColorMap);
    EXPECT_EQ(view->m_pLegendWnd, nullptr);
    EXPECT_FALSE(w->IsBlue(strength));
    // Enter shows it again.
    w->ActivateItem(strength, false);
    EXPECT_TRUE(view->picture.plotFlags & PlotFlags::kColorMap);

    // Close: the window goes and the picking ends.
    w->ExecuteCommand(ID_POST_VALUES_CLOSE);
    dialogtest::Pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialogtest::Pump();
    EXPECT_EQ(view->m_pValuesWnd, nullptr);
    EXPECT_EQ(view->m_bPointMode, 0);
    // Local Values again opens a new one.
    view->SendCommand(ID_POST_LOCAL_VALUES);
    EXPECT_NE(view->m_pValuesWnd, nullptr);
    EXPECT_EQ(view->m_bPointMode, 1);
    // Pick Elements' end of picking keeps the window; Local Values resumes.
    view->SendCommand(ID_POST_VALUES_END);
    EXPECT_EQ(view->m_bPointMode, 0);
    EXPECT_NE(view->m_pValuesWnd, nullptr);
    CValuesWnd* kept = view->m_pValuesWnd;
    view->SendCommand(ID_POST_LOCAL_VALUES);
    EXPECT_EQ(view->m_bPointMode, 1);
    EXPECT_EQ(view->m_pValuesWnd, kept);
    // Local Values while picking closes it.
    view->SendCommand(ID_POST_LOCAL_VALUES);
    EXPECT_EQ(view->m_bPointMode, 0);
    EXPECT_EQ(view->m_pValuesWnd, nullptr);
    // The window's Close works after Pick Elements ended the picking too.
    view->SendCommand(ID_POST_LOCAL_VALUES);
    view->SendCommand(ID_POST_VALUES_END);
    ASSERT_NE(view->m_pValuesWnd, nullptr);
    view->m_pValuesWnd->ExecuteCommand(ID_POST_VALUES_CLOSE);
    EXPECT_EQ(view->m_pValuesWnd, nullptr);
    EXPECT_EQ(view->m_bPointMode, 0);
    dialogtest::Pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialogtest::Pump();
    EXPECT_TRUE(view->Frame()->LeftBar()->IsEmpty());
}

TEST_F(ValuesWndTest, EachFamilysWindowShowsItsValuesAndFollowsTheCoordinates)
{
    struct Case {
        const char* example;
        int items;
        int quantityKey;  // a value item the family shows
    };
    const Case cases[] = {
        {"wall", 14, 0},       // heat transfer: no energy density
        {"cylinder", 29, 0},   // stress
        {"acwire", 49, 1000},  // harmonic: the potential's complex value
    };
    for (const Case& c : cases) {
        FieldView* view = Open(c.example);
        ASSERT_NE(view, nullptr) << c.example;
        CValuesWnd* w = view->m_pValuesWnd;
        ASSERT_NE(w, nullptr) << c.example;
        EXPECT_EQ(w->ItemCount(), c.items) << c.example;
        const CRect2f e = view->GetDocument()->GetExtent();
        view->PickValuesPoint((e.x0 + e.x1) / 2, (e.y0 + e.y1) / 2);
        ASSERT_TRUE(w->RootItem()->isExpanded()) << c.example;
        const std::string text = w->StoredText(w->ItemOfKey(c.quantityKey));
        EXPECT_NE(text.find(" = "), std::string::npos) << c.example << ": " << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << c.example << ": " << text;
        // A copy holds no markup.
        EXPECT_EQ(w->CopyText().find('{'), std::string::npos) << c.example;
        view->SendCommand(ID_POST_VALUES_CLOSE);
        dialogtest::Pump();
    }

    // The wire's axis: r = 0 and an angle of 0 deg; the complex phase line under the potential.
    FieldView* view = Open("acwire");
    ASSERT_NE(view, nullptr);
    CValuesWnd* w = view->m_pValuesWnd;
    view->PickValuesPoint(0.0, 0.0);
    ASSERT_TRUE(w->RootItem()->isExpanded());
    EXPECT_EQ(w->StoredText(w->ItemOfKey(ValuesKey::kRadius)), "r = 0 m");
    EXPECT_EQ(w->StoredText(w->ItemOfKey(ValuesKey::kAngle)), "{gq} = 0 deg");
    QTreeWidgetItem* potential = w->ItemOfKey(1000);
    ASSERT_NE(potential, nullptr);
    ASSERT_EQ(potential->childCount(), 1);
    EXPECT_NE(w->StoredText(potential->child(0)).find("{gj} = "), std::string::npos);

    // Polar display: the components are named and turned anew.
    view->PickValuesPoint(0.002, 0.002);
    const std::string cartesian = w->StoredText(w->ItemOfKey(MakeValueIndex(3, 1)));
    EXPECT_EQ(cartesian.rfind("B{-x} = ", 0), 0u) << cartesian;
    view->GetDocument()->OnCoordinates(ID_VIEW_POLAR);
    dialogtest::Pump();
    const std::string polar = w->StoredText(w->ItemOfKey(MakeValueIndex(3, 1)));
    EXPECT_EQ(polar.rfind("B{-r} = ", 0), 0u) << polar;
}

TEST_F(ValuesWndTest, TheContextMenuFollowsTheSelectedItemAndALongItemHasATooltip)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    CValuesWnd* w = view->m_pValuesWnd;
    ASSERT_NE(w, nullptr);
    view->PickValuesPoint(0.02, 0.0);
    // The items' states as menu 180 shows them, for a quantity and a coordinate.
    struct Case {
        int key;
        std::vector<std::pair<int, bool>> enabled;
    };
    const Case cases[] = {
        {1, {{ID_POST_FIELD_PICTURE, true}, {ID_VALUES_COLOR_PLOT, true}, {ID_VALUES_VECTOR_PLOT, true},
             {ID_VALUES_EQUILINES, true}, {ID_VALUES_EDIT_POINT, true}, {ID_EDIT_COPY, true},
             {ID_POST_VALUES_CLOSE, true}}},
        {ValuesKey::kY, {{ID_VALUES_COLOR_PLOT, false}, {ID_VALUES_VECTOR_PLOT, false}, {ID_VALUES_EQUILINES, false},
                         {ID_VALUES_EDIT_POINT, true}, {ID_EDIT_COPY, true}}},
        {0, {{ID_VALUES_VECTOR_PLOT, false}, {ID_VALUES_EQUILINES, true}}},
    };
    for (const Case& c : cases) {
        w->setCurrentItem(w->ItemOfKey(c.key));
        std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(IDR_VALUES_MENU, w, w);
        ASSERT_NE(menu, nullptr);
        for (const auto& [id, enabled] : c.enabled) {
            const QAction* action = nullptr;
            for (const QAction* a : menu->actions())
                if (a->data().toInt() == id)
                    action = a;
            ASSERT_NE(action, nullptr) << id;
            EXPECT_EQ(action->isEnabled(), enabled) << "key " << c.key << ", command " << id;
        }
    }
    // The stress family's menu has the tensor and deformation items.
    std::unique_ptr<QMenu> stress = CPopupMenuWnd::BuildMenu(IDR_VALUES_STRESS_MENU, nullptr);
    ASSERT_NE(stress, nullptr);
    int stressItems = 0;
    for (const QAction* a : stress->actions())
        stressItems += a->data().toInt() == ID_VALUES_TENSOR_PLOT || a->data().toInt() == ID_VALUES_DEFORMED_SHAPE;
    EXPECT_EQ(stressItems, 2);

    // A narrow window: the item's whole text in the tooltip, scripts as rich text.
    w->resize(90, 300);
    dialogtest::Pump();
    QTreeWidgetItem* gradient = w->ItemOfKey(9);
    w->scrollToItem(gradient);
    const QRect row = w->visualItemRect(gradient);
    QHelpEvent help(QEvent::ToolTip, row.center(), w->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(w->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_NE(QToolTip::text().indexOf(QStringLiteral("G<sub>xx</sub>")), -1) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

TEST_F(ValuesWndTest, TheMomentaryValuesFollowAnAppliedPhase)
{
    // In the acwire's wire, half way out: its momentary total current
    // density at each phase applied in the Field View.
    FieldView* view = Open("acwire");
    ASSERT_NE(view, nullptr);
    CValuesWnd* w = view->m_pValuesWnd;
    ASSERT_NE(w, nullptr);
    ShowDoc& doc = *view->GetDocument();
    const int key = MakeValueIndex(8, 0);
    view->PickValuesPoint(0.0005, 0.0);
    ASSERT_TRUE(w->RootItem()->isExpanded());
    double last = Shown(*w, key);
    for (const char* phase : {"90", "45"}) {
        SCOPED_TRACE(phase);
        ASSERT_TRUE(ApplyPhase(*view, phase));
        CQuantityRecord values{};
        ASSERT_TRUE(doc.GetValuesAt(values, 0.0005, 0.0));
        const double expected = values[static_cast<std::size_t>(key)];
        EXPECT_NEAR(Shown(*w, key), expected, 1e-3 * std::fabs(expected));
        EXPECT_NE(Shown(*w, key), last);
        EXPECT_NE(w->StoredText(w->ItemOfKey(ValuesKey::kPhase)).find(phase), std::string::npos)
            << w->StoredText(w->ItemOfKey(ValuesKey::kPhase));
        last = Shown(*w, key);
    }
}
