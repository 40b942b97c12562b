// The label property sheets of electrostatic, current-flow, heat-transfer
// and magnetostatic labels, run as the label trees run them and driven as
// the user drives them: typed values go through the page, OK, the label's
// property stream, a saved data file and back; untouched values keep their
// stored floats; invalid values cannot be stored by any way out of a field.
//
// With VELLUMET_GRAB_DIR set, every sheet is saved there as a picture, in
// both model classes (label-sheet-<type>-<kind>-<class>.png).
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/LabelSheetRules.h"
#include "data/ScalarProps.h"
#include "data/ui/DataTreeView.h"
#include "data/ui/LabelPropSheet.h"
#include "data/ui/LabelSheets.h"
#include "data/ui/MagnetostaticLabelSheets.h"
#include "platform/core/Application.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/Ui.h"
#include "problem/ProblemTypes.h"
#include "resources/CommandIds.h"
#include "data/HarmonicProps.h"
#include "data/StressProps.h"
#include "resources/ids/DialogsHarmonicSheets.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "resources/ids/DialogsStressSheets.h"
#include "support/TempDir.h"
#include "support/TestUi.h"
#include "ui/data/LabelSheetTestSupport.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace {

using dialogtest::Activate;
using dialogtest::Click;
using dialogtest::Paste;
using dialogtest::Pump;
using Bytes = std::vector<std::uint8_t>;

// Short names for the problem types, used in the table rows below and passed to Doc(). Being
// namespace constants, they need no capture in the lambdas that fill the tables.
constexpr int ES = ProblemElectrostatics, MS = ProblemMagnetostatics, HT = ProblemHeatTransfer,
              CF = ProblemCurrentFlow;
// Kept as a double. Expected values are worked out in double and narrowed once, as in
// static_cast<float>(3 * kEps0), so that they can be compared for equality with the stored float.
const double kEps0 = VacuumPermittivity();

using namespace labelsheettest;

// Gives the suite its name. gtest builds a new fixture for each test, so the sheets are registered
// and the curve editor is emptied before it, and both are taken out again after it.
class LabelSheetTest : public Fixture {};

// --- round trips --------------------------------------------------------------

struct RoundTrip {
    const char* name;
    // type goes to Doc() and kind to Label(). modelClass and unit go to Run(), which hands them to
    // the document's edit call, so the same stored label can be shown in different units.
    int type, kind, modelClass, unit;
    std::function<void(CLabelItem&)> store;         // the label before
    std::vector<std::pair<int, std::string>> shown;  // field texts when the sheet opens
    Script act;                                      // then the user
    std::function<void(const CLabelItem&)> check;    // the label read back from the file
};

// Each row packs a label, opens its sheet, compares the field texts with `shown`, lets `act` edit
// and press OK, then saves the document and reads it into a second one. `check` looks at that
// second document's label, so a value that reached the sheet but not the file fails here.
TEST_F(LabelSheetTest, TypedValuesGoThroughTheFileAndBack)
{
    // The lambdas capture nothing and the rows own their strings, so a row depends on no other
    // row. `shown` may be empty, as for the label that starts without a condition; then the
    // opening texts are not compared.
    const std::vector<RoundTrip> rows = {
        {"electrostatic edge in mm", ES, LabelEdge, ClassPlaneParallel, UnitMillimetres,
         [](CLabelItem& l) { PackEdgeProps(l, {CEdgeProps::Value, 5, 1000, -3000, 0}); },
         {{IDC_EDGE_U0, "5"}, {IDC_EDGE_A, "1"}, {IDC_EDGE_B, "-3"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // The stored 1000 per metre is shown as 1 per millimetre, so the typed 2 has to be
             // stored as 2 / 0.001 = 2000.
             Type(p, IDC_EDGE_A, "2");
             Ok(s);
         },
         [](const CLabelItem& l) {
             CEdgeProps e;
             UnpackEdgeProps(l, e);
             EXPECT_EQ(e.mode, CEdgeProps::Value);
             EXPECT_EQ(e.U0, 5.0f);
             // The typed coefficient has been through a division by the unit and is compared with
             // float tolerance. U0 and b were not typed and must match exactly.
             EXPECT_FLOAT_EQ(e.a, 2000.0f);
             EXPECT_EQ(e.b, -3000.0f) << "not typed: the stored float";
         }},
        {"electrostatic block, relative", ES, LabelBlock, ClassPlaneParallel, UnitMetres,
         [](CLabelItem& l) {
             // The label holds the absolute value 2 * kEps0, while the sheet opens in Relative and
             // shows 2. Both directions are the same float, which is why the sheet opens with
             // Anisotropic cleared.
             const float e = static_cast<float>(2 * kEps0);
             PackBlockPropsES(l, {0, e, e, 1e-6f});
         },
         {{IDC_MATERIAL_X, "2"}, {IDC_MATERIAL_Y, "2"}, {IDC_CHARGE, "1.e-6"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             EXPECT_TRUE(Checked(p, IDC_RELATIVE));
             EXPECT_FALSE(Checked(p, IDC_ANISOTROPIC));
             // With Anisotropic cleared the second field follows the first while it is being typed
             // into. The next line sees the 3 before OK is pressed.
             Type(p, IDC_MATERIAL_X, "3");
             EXPECT_EQ(Text(p, IDC_MATERIAL_Y), "3") << "linked";
             Ok(s);
         },
         [](const CLabelItem& l) {
             CBlockPropsES b;
             UnpackBlockPropsES(l, b);
             EXPECT_EQ(b.ex, static_cast<float>(3 * kEps0));
             EXPECT_EQ(b.ey, b.ex);
             EXPECT_EQ(b.rho, 1e-6f);
         }},
        {"current-flow block shows resistivity", CF, LabelBlock, ClassPlaneParallel, UnitMetres,
         [](CLabelItem& l) { PackBlockPropsCF(l, {0, 0.5f, 0.5f}); },
         {{IDC_MATERIAL_X, "2"}, {IDC_MATERIAL_Y, "2"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // The label stores conductivity and the field shows its reciprocal: 0.5 appears as 2,
             // and the typed 4 is stored as 1 / 4 = 0.25. These numbers are exact in binary, so
             // the check below can ask for equality.
             Type(p, IDC_MATERIAL_X, "4");
             Ok(s);
         },
         [](const CLabelItem& l) {
             CBlockPropsCF b;
             UnpackBlockPropsCF(l, b);
             EXPECT_EQ(b.sx, 0.25f);
             EXPECT_EQ(b.sy, 0.25f);
         }},
        {"heat edge radiation", HT, LabelEdge, ClassPlaneParallel, UnitMetres,
         [](CLabelItem& l) {
             CEdgePropsHT e;
             e.mode = CEdgePropsHT::Flux;
             e.flags = CEdgePropsHT::HasRadiation;
             e.Tr = 300;
             // betaK holds the coefficient already multiplied by the Stefan-Boltzmann constant.
             // The field shows the bare factor, here 0.5, so the sheet divides when it opens and
             // multiplies when it stores.
             e.betaK = static_cast<float>(0.5 * kStefanBoltzmann);
             PackEdgePropsHT(l, e);
         },
         {{IDC_HT_BETA, "0.5"}, {IDC_HT_RAD_T0, "300"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             Type(p, IDC_HT_BETA, "0.25");
             Ok(s);
         },
         [](const CLabelItem& l) {
             CEdgePropsHT e;
             UnpackEdgePropsHT(l, e);
             EXPECT_EQ(e.mode, CEdgePropsHT::Flux);
             EXPECT_EQ(e.flags, CEdgePropsHT::HasRadiation);
             EXPECT_EQ(e.betaK, static_cast<float>(0.25 * kStefanBoltzmann));
             EXPECT_EQ(e.Tr, 300.0f);
         }},
        {"heat edge flux with convection", HT, LabelEdge, ClassPlaneParallel, UnitMetres,
         [](CLabelItem&) {},
         {},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // The label has no condition yet. Checking a flux kind has to switch the mode to Flux
             // as well as set the flag, and it moves the focus, so the Paste below needs no Type()
             // to reach the field.
             Click(Item(p, IDC_HT_FLUX));
             EXPECT_TRUE(Item(p, IDC_EDGE_SURFACE)->hasFocus()) << "the focus lands in the checked option's field";
             Paste("100");
             // The second kind is added to the first instead of replacing it. The focus moves to
             // the coefficient, so the pasted 10 ends up in alpha; the temperature field has to be
             // entered separately.
             Click(Item(p, IDC_HT_CONVECTION));
             EXPECT_TRUE(Checked(p, IDC_HT_FLUX)) << "flux kinds combine";
             Paste("10");
             Type(p, IDC_HT_CONV_T0, "300");
             Ok(s);
         },
         [](const CLabelItem& l) {
             CEdgePropsHT e;
             UnpackEdgePropsHT(l, e);
             EXPECT_EQ(e.mode, CEdgePropsHT::Flux);
             EXPECT_EQ(e.flags, CEdgePropsHT::HasFlux | CEdgePropsHT::HasConvection);
             EXPECT_EQ(e.qs, 100.0f);
             EXPECT_EQ(e.alpha, 10.0f);
             EXPECT_EQ(e.Tc, 300.0f);
         }},
        {"current-flow vertex source", CF, LabelVertex, ClassPlaneParallel, UnitMetres,
         [](CLabelItem& l) { PackVertexProps(l, {CVertexProps::Value, 10, 0}); },
         {{IDC_VERTEX_VALUE, "10"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // The vertex options exclude each other, unlike the flux kinds of a heat edge:
             // checking the source clears the value option, greys its field and takes the focus to
             // the source field.
             Click(Item(p, IDC_OPTION2));
             EXPECT_FALSE(Checked(p, IDC_OPTION1));
             EXPECT_FALSE(Enabled(p, IDC_VERTEX_VALUE));
             EXPECT_TRUE(Item(p, IDC_VERTEX_SOURCE)->hasFocus());
             Paste("0.125");
             Ok(s);
         },
         [](const CLabelItem& l) {
             CVertexProps v;
             UnpackVertexProps(l, v);
             EXPECT_EQ(v.mode, CVertexProps::Source);
             EXPECT_EQ(v.source, 0.125f);
         }},
        {"heat block conductivity", HT, LabelBlock, ClassAxisymmetric, UnitMetres,
         [](CLabelItem& l) {
             CBlockPropsHT b;
             b.lx = b.ly = 2;
             b.q = 7;
             // No field in this row shows `extra`. It is set to a value other than zero so that a
             // sheet which rebuilt the record from its fields alone would be caught by the check
             // after reading.
             b.extra = 0.5f;
             PackBlockPropsHT(l, b);
         },
         {{IDC_MATERIAL_X, "2"}, {IDC_MATERIAL_Y, "2"}, {IDC_HT_SOURCE, "7"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // Anisotropic has to be checked first. While the two fields are linked, the second
             // cannot hold a value of its own; after the click, typing 5 there leaves the first at
             // 2.
             Click(Item(p, IDC_ANISOTROPIC));
             Type(p, IDC_MATERIAL_Y, "5");
             EXPECT_EQ(Text(p, IDC_MATERIAL_X), "2");
             Ok(s);
         },
         [](const CLabelItem& l) {
             CBlockPropsHT b;
             UnpackBlockPropsHT(l, b);
             EXPECT_EQ(b.lx, 2.0f);
             EXPECT_EQ(b.ly, 5.0f);
             EXPECT_EQ(b.q, 7.0f);
             EXPECT_EQ(b.extra, 0.5f) << "carried unchanged";
         }},
    };
    for (const RoundTrip& row : rows) {
        SCOPED_TRACE(row.name);
        // Doc() replaces the fixture's document, and the previous row's label goes with it. The
        // label therefore has to be taken after this call, in every pass.
        Doc(row.type);
        CLabelItem& label = Label(row.kind);
        // Packing straight into the label does not mark the document as modified, so the flag
        // checked after the run tells what the sheet did.
        row.store(label);
        // Capturing the row by reference is sound because Run() returns after the modal sheet has
        // closed, and the script runs while it is open.
        const int result = Run(label, row.modelClass, row.unit, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            // Compared before `act` runs, since typing into one field can change a linked one.
            for (const auto& [id, text] : row.shown)
                EXPECT_EQ(Text(p, id), text) << id;
            row.act(s, p);
        });
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(m_doc->IsModified());
        std::unique_ptr<CDataDoc> read = SavedAndRead();
        // "wall" is the name Label() gives when none is passed. The found label belongs to `read`,
        // which has to stay alive until the check is done.
        const CLabelItem* back = read->GetLabelList(row.kind).FindLabel("wall");
        ASSERT_NE(back, nullptr);
        row.check(*back);
    }
}

// The coefficient is stored multiplied by the Stefan-Boltzmann constant and narrowed to a float,
// so dividing it back does not have to give exactly 0.5. A second run on the same label checks
// that the rounding does not show in the text.
TEST_F(LabelSheetTest, RadiativeCoefficientIsShownAgainAsTyped)
{
    Doc(HT);
    CLabelItem& label = Label(LabelEdge);
    Run(label, ClassPlaneParallel, UnitMetres, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        Click(Item(p, IDC_HT_RADIATION));
        Paste("0.5");
        Ok(s);
    });
    CEdgePropsHT e;
    UnpackEdgePropsHT(label, e);
    EXPECT_EQ(e.betaK, static_cast<float>(0.5 * kStefanBoltzmann));
    Run(label, ClassPlaneParallel, UnitMetres, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        EXPECT_EQ(Text(p, IDC_HT_BETA), "0.5");
        // Run() reports a failure for a sheet that its script leaves open, so a script that merely
        // looks still has to close it.
        Cancel(s);
    });
}

// --- what the user did not touch ------------------------------------------------

struct Untouched {
    const char* name;
    int type, kind, modelClass, unit;
    // Fills the label with floats that would tend to change if they were turned into text and
    // back, or converted between units twice.
    std::function<void(CLabelItem&)> store;
    Script act;  // anything but typing, then OK
};

// Compares the label's raw stream before and after OK instead of unpacked values, so a change in
// the last bit of one float fails. OK must still answer 1: the result says that the sheet was
// confirmed, not that something changed.
TEST_F(LabelSheetTest, OkWithoutTypingKeepsEveryStoredBitAndTheDocumentUnmodified)
{
    auto ok = [](fw::PropertySheet& s, fw::PropertyPage&) { Ok(s); };
    const std::vector<Untouched> rows = {
        {"conductivity 7", CF, LabelBlock, 0, 0, [](CLabelItem& l) { PackBlockPropsCF(l, {1, 7, 3}); }, ok},
        {"permittivity 2.9 relative", ES, LabelBlock, 1, 0,
         [](CLabelItem& l) {
             // 2.9 has no exact binary form, and the product is rounded again on narrowing.
             // Storing the shown "2.9" anew could give a neighbouring float, so the sheet has to
             // keep the stored one.
             const float e = static_cast<float>(2.9 * kEps0);
             PackBlockPropsES(l, {0, e, e, 0});
         },
         ok},
        {"permittivity to Absolute and back", ES, LabelBlock, 0, 0,
         [](CLabelItem& l) { PackBlockPropsES(l, {0, static_cast<float>(2.9 * kEps0), 3e-11f, 5}); },
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // The two stored permittivities differ, and this alone makes the sheet open with
             // Anisotropic checked. Each field then has to survive the change to Absolute and back
             // on its own.
             EXPECT_TRUE(Checked(p, IDC_ANISOTROPIC));
             Click(Item(p, IDC_ABSOLUTE));
             EXPECT_EQ(Text(p, IDC_MATERIAL_Y), "3.e-11");
             Click(Item(p, IDC_RELATIVE));
             Ok(s);
         }},
        {"permittivity left in Absolute", ES, LabelBlock, 0, 0,
         [](CLabelItem& l) { PackBlockPropsES(l, {0, 7.77e-11f, 7.77e-11f, 0}); },
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // The sheet is confirmed in the other display mode than the one it opened in.
             // Switching rewrites the field texts, and that must not count as typing.
             Click(Item(p, IDC_ABSOLUTE));
             Ok(s);
         }},
        {"edge coefficients in feet", ES, LabelEdge, 0, UnitFeet,
         [](CLabelItem& l) { PackEdgeProps(l, {CEdgeProps::Value, 1, 1000, 0.1f, 0}); }, ok},
        {"heat edge gradient in feet", HT, LabelEdge, 0, UnitFeet,
         [](CLabelItem& l) {
             // In feet the stored gradient of 1000 per metre is shown as 1000 * 0.3048 = 304.8, a
             // number without an exact float. Writing it back from the field could move the last
             // bit.
             CEdgePropsHT e;
             e.mode = CEdgePropsHT::Temperature;
             e.T0 = 293.15f;
             e.a = 1000;
             e.b = 3;
             PackEdgePropsHT(l, e);
         },
         ok},
        {"emissivity", HT, LabelEdge, 0, 0,
         [](CLabelItem& l) {
             // Two flux kinds at once, each with a value that is not exact in binary: 0.3 times
             // the constant, and 0.1. Both flags and both values have to stay as they are.
             CEdgePropsHT e;
             e.mode = CEdgePropsHT::Flux;
             e.flags = CEdgePropsHT::HasRadiation | CEdgePropsHT::HasConvection;
             e.betaK = static_cast<float>(0.3 * kStefanBoltzmann);
             e.alpha = 0.1f;
             PackEdgePropsHT(l, e);
         },
         ok},
        {"magnetostatic edge in inches", MS, LabelEdge, 1, UnitInches,
         [](CLabelItem& l) { PackEdgeProps(l, {CEdgeProps::Value, 0.01f, 0.7f, 1e-3f, 0}); }, ok},
        {"heat vertex", HT, LabelVertex, 0, 0, [](CLabelItem& l) { PackVertexProps(l, {CVertexProps::Source, 0, 2.9f}); },
         ok},
        {"heat block", HT, LabelBlock, 0, 0,
         [](CLabelItem& l) {
             // The two conductivities differ and `axes` is not zero, so the row also covers the
             // anisotropic state and the choice of axes, besides the inexact floats 0.1 and 0.3.
             CBlockPropsHT b;
             b.lx = 0.1f;
             b.ly = 0.3f;
             b.axes = 1;
             PackBlockPropsHT(l, b);
         },
         ok},
    };
    for (const Untouched& row : rows) {
        SCOPED_TRACE(row.name);
        Doc(row.type);
        CLabelItem& label = Label(row.kind);
        row.store(label);
        // A copy, not a view: the sheet may write the label's stream during the run, and the
        // comparison needs the bytes from before.
        const Bytes before(label.Stream().begin(), label.Stream().end());
        EXPECT_EQ(Run(label, row.modelClass, row.unit, row.act), 1);
        EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
        // Checked apart from the bytes, because a sheet could store identical bytes and still mark
        // the document as changed.
        EXPECT_FALSE(m_doc->IsModified());
    }
}

// Both a typed value and a change of option are pending when Cancel is pressed. The answer must be
// 0, and neither the stream nor the modified flag may show a trace of them.
TEST_F(LabelSheetTest, CancelAfterTypingAnswersZeroAndChangesNothing)
{
    Doc(ES);
    CLabelItem& label = Label(LabelEdge);
    PackEdgeProps(label, {CEdgeProps::Source, 0, 0, 0, 4});
    const Bytes before(label.Stream().begin(), label.Stream().end());
    EXPECT_EQ(Run(label, 0, 0,
                  [](fw::PropertySheet& s, fw::PropertyPage& p) {
                      Type(p, IDC_EDGE_SURFACE, "8");
                      // Changes the option after the typing, so that the page holds a different
                      // mode as well as a different number when it is dropped.
                      Click(Item(p, IDC_OPTION3));
                      Cancel(s);
                  }),
              0);
    EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
    EXPECT_FALSE(m_doc->IsModified());
}

// EditLabel() is called with a name that the list does not hold. The label may be in the list
// afterwards if the sheet was confirmed, and must be absent if it was cancelled.
TEST_F(LabelSheetTest, ANewLabelIsKeptOnlyWhenTheSheetIsConfirmed)
{
    Doc(CF);
    // Cancel has to come first. After a confirmed pass "ground" would exist, and the second pass
    // would open an old label instead of a new one.
    for (bool confirm : {false, true}) {
        // EditLabel() blocks in the sheet's own event loop, so the script is queued beforehand and
        // fires once that loop runs. Run() is of no use here, as it needs a label that already
        // exists.
        QTimer::singleShot(0, [confirm] {
            auto* sheet = dynamic_cast<fw::PropertySheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->GetTitle(), "Node Label Properties - ground");
            sheet->PressButton(confirm ? fw::IdOk : fw::IdCancel);
        });
        EXPECT_EQ(m_doc->EditLabel("ground", LabelVertex), confirm ? 1 : 0);
        EXPECT_EQ(m_doc->GetLabelList(LabelVertex).FindLabel("ground") != nullptr, confirm);
    }
    EXPECT_TRUE(m_doc->IsModified());
}

// Takes the user's way through the tree: select the item, run the Properties command, fill in the
// sheet. It shows that the view, the document and the registered sheet work together, where the
// other tests call the document directly.
TEST_F(LabelSheetTest, TheLabelTreeOpensTheSheetAndStoresWhatWasTyped)
{
    fw::Application app;
    Doc(HT);
    m_doc->SetPathName(m_dir / "tree.dht", false);
    Label(LabelEdge, "outside");
    CDataTreeView view;
    m_doc->AddView(&view);
    view.resize(320, 480);
    view.show();
    view.OnInitialUpdate();
    QTreeWidgetItem* item = view.FindLabelItem("outside", LabelEdge, 0);
    ASSERT_NE(item, nullptr);
    // The command names no label. The one to edit is given by the tree's current item, so the
    // selection has to be made before the command is run.
    view.setCurrentItem(item);
    // Queued before the command for the same reason as with a direct call: ExecuteCommand() does
    // not return until the modal sheet is closed.
    QTimer::singleShot(0, [] {
        auto* sheet = dynamic_cast<fw::PropertySheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        Activate(*sheet);
        fw::PropertyPage& p = *sheet->GetActivePage();
        // The label starts without a condition, so this click also has to turn the mode to Flux.
        // It leaves the focus in the coefficient's field, where 25 is pasted.
        Click(Item(p, IDC_HT_CONVECTION));
        Paste("25");
        Type(p, IDC_HT_CONV_T0, "290");
        Ok(*sheet);
    });
    ASSERT_TRUE(view.ExecuteCommand(ID_ITEM_PROPERTIES));
    CEdgePropsHT e;
    UnpackEdgePropsHT(*m_doc->GetLabelList(LabelEdge).FindLabel("outside"), e);
    EXPECT_EQ(e.mode, CEdgePropsHT::Flux);
    EXPECT_EQ(e.flags, CEdgePropsHT::HasConvection);
    EXPECT_EQ(e.alpha, 25.0f);
    EXPECT_EQ(e.Tc, 290.0f);
    EXPECT_TRUE(m_doc->IsModified());
    // The view is a local and is destroyed before the fixture's document, so it is detached here
    // and the document does not keep a pointer to it.
    m_doc->RemoveView(&view);
}

// --- validation -------------------------------------------------------------------

struct Validation {
    const char* name;
    int type, kind;
    std::function<void(CLabelItem&)> store;
    // The field that receives `text`. It is also where the focus has to be after a refusal.
    int field;
    const char* text;
    int escape;           // a control that takes the focus after typing (0: none)
    const char* warning;  // on OK; empty: accepted
};

// A bad value must not get past the page, whether OK is pressed from the field itself or after the
// focus has moved to another control. Each row types one text, moves the focus if asked, presses
// OK and expects either a particular message with the sheet still open, or acceptance.
TEST_F(LabelSheetTest, InvalidValuesAreReportedOnOkWhateverTookTheFocus)
{
    // The two values differ so that the sheet opens with Anisotropic checked and the second field
    // can be typed into by itself.
    auto anisotropic = [](CLabelItem& l) {
        CBlockPropsES b{0, 2e-11f, 3e-11f, 0};
        PackBlockPropsES(l, b);
    };
    auto anisotropicCF = [](CLabelItem& l) { PackBlockPropsCF(l, {0, 1, 2}); };
    auto convection = [](CLabelItem& l) {
        CEdgePropsHT e;
        e.mode = CEdgePropsHT::Flux;
        // Both kinds are set so that the convection and the radiation fields are enabled together,
        // and one starting label serves the alpha and the beta rows.
        e.flags = CEdgePropsHT::HasConvection | CEdgePropsHT::HasRadiation;
        PackEdgePropsHT(l, e);
    };
    auto voltage = [](CLabelItem& l) { PackEdgeProps(l, {CEdgeProps::Value, 1, 0, 0, 0}); };
    auto vertex = [](CLabelItem& l) { PackVertexProps(l, {CVertexProps::Value, 1, 0}); };
    const char* number = "Please enter a number";
    const char* eps = "Electric permittivity must be positive";
    const char* rho = "Electric resistivity must be positive";
    const char* alpha = "Convective coefficient may not be negative";
    const char* beta = "Radiative coefficient must be in range (0 <= Beta <= 1)";
    // The rows mark both sides of each limit: beta 0 and 1 pass and 1.5 does not; alpha 0 passes
    // and -1 does not. "None" is fine for an isotropic resistivity, where it means no material,
    // but not for the second value of an anisotropic one. "1e", "1.." and "0x10" are no numbers
    // here, while "-2.5E+3" is.
    const std::vector<Validation> rows = {
        {"eps y zero", ES, LabelBlock, anisotropic, IDC_MATERIAL_Y, "0", 0, eps},
        {"eps y zero, Anisotropic focused", ES, LabelBlock, anisotropic, IDC_MATERIAL_Y, "0", IDC_ANISOTROPIC, eps},
        {"eps x negative", ES, LabelBlock, anisotropic, IDC_MATERIAL_X, "-1", 0, eps},
        {"eps y letters, Anisotropic focused", ES, LabelBlock, anisotropic, IDC_MATERIAL_Y, "abc", IDC_ANISOTROPIC,
         number},
        {"eps y positive", ES, LabelBlock, anisotropic, IDC_MATERIAL_Y, "4", IDC_ANISOTROPIC, ""},
        {"charge letters", ES, LabelBlock, anisotropic, IDC_CHARGE, "1e", 0, number},
        {"rho y zero, Anisotropic focused", CF, LabelBlock, anisotropicCF, IDC_MATERIAL_Y, "None", IDC_ANISOTROPIC,
         rho},
        {"rho x None isotropic", CF, LabelBlock, [](CLabelItem& l) { PackBlockPropsCF(l, {0, 1, 1}); }, IDC_MATERIAL_X,
         "None", 0, ""},
        {"alpha negative", HT, LabelEdge, convection, IDC_HT_ALPHA, "-1", 0, alpha},
        {"alpha negative, its box focused", HT, LabelEdge, convection, IDC_HT_ALPHA, "-1", IDC_HT_CONVECTION, alpha},
        {"alpha zero", HT, LabelEdge, convection, IDC_HT_ALPHA, "0", 0, ""},
        {"beta above 1", HT, LabelEdge, convection, IDC_HT_BETA, "1.5", IDC_HT_RADIATION, beta},
        {"beta 1", HT, LabelEdge, convection, IDC_HT_BETA, "1", 0, ""},
        {"beta 0", HT, LabelEdge, convection, IDC_HT_BETA, "0", 0, ""},
        {"U0 letters, its box focused", ES, LabelEdge, voltage, IDC_EDGE_U0, "x", IDC_OPTION1, number},
        {"a letters", MS, LabelEdge, voltage, IDC_EDGE_A, "1..", 0, number},
        {"vertex value letters, other box focused", HT, LabelVertex, vertex, IDC_VERTEX_VALUE, "q", IDC_OPTION2,
         number},
        {"vertex value hexadecimal", ES, LabelVertex, vertex, IDC_VERTEX_VALUE, "0x10", 0, number},
        {"vertex value exponent", ES, LabelVertex, vertex, IDC_VERTEX_VALUE, "-2.5E+3", 0, ""},
    };
    for (const Validation& row : rows) {
        SCOPED_TRACE(row.name);
        Doc(row.type);
        CLabelItem& label = Label(row.kind);
        row.store(label);
        const Bytes before(label.Stream().begin(), label.Stream().end());
        // The message list is shared between rows. Without clearing it, back() below could find
        // the warning of an earlier row and pass although nothing was reported.
        fw::TestUi().Clear();
        const int result = Run(label, 0, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            Type(p, row.field, row.text);
            if (row.escape) {
                // Moves the focus without clicking, so the box keeps its state. Leaving the field
                // may already report the value, as another option's box does; the checks below
                // therefore look at the last message and not at the number of messages.
                p.GotoDlgCtrl(Item(p, row.escape));
                Pump();
            }
            Ok(s);
            // An empty string means that the value is accepted. In that case OK has closed the
            // sheet, and the page must not be asked for anything more.
            if (*row.warning) {
                EXPECT_TRUE(s.isVisible()) << "refused";
                ASSERT_FALSE(fw::TestUi().Texts().empty());
                EXPECT_EQ(fw::TestUi().Texts().back(), row.warning);
                EXPECT_TRUE(Item(p, row.field)->hasFocus()) << "the focus is back in the field";
                // OK was refused, so the sheet is still up; Cancel closes it and makes Run()
                // answer 0.
                Cancel(s);
            }
        });
        EXPECT_EQ(result, *row.warning ? 0 : 1);
        if (*row.warning) {
            EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
        }
    }
}

// --- stored floats -------------------------------------------------------------

// A value the sheet converts before storing it (1 / resistivity, reluctivity
// of a permeability, absolute from relative, per metre from per model unit):
// a stored form beyond the float range, or 0 from a value that is not 0, is
// refused in its field and the label keeps what it held; values near the
// ends of the range that still fit are stored and read back.
struct StoredForm {
    const char* name;
    int type, kind, unit;
    std::function<void(CLabelItem&)> store;
    // Typed into while the sheet shows the row's unit. The conversion to the stored form, not the
    // typed number itself, is what goes out of range in the refused rows.
    int field;
    const char* text;
    const char* warning;                          // empty: stored
    std::function<float(const CLabelItem&)> stored;  // what the label read back holds
    // Compared for equality, so it has to be worked out in the steps the sheet takes: the text
    // becomes a float, the conversion is done in double, and the result is narrowed once.
    float expected;
};

// A label's record as its unpack function reads it.
template <class Props, class Unpack>
Props Unpacked(const CLabelItem& label, Unpack unpack)
{
    // The record is default-constructed and then filled. The stress records below are set up by
    // their own Init functions first, so their lambdas do this by hand.
    Props props;
    unpack(label, props);
    return props;
}

// Uses pairs of rows around the ends of the float range. A refused row has to leave the message,
// the focus, the typed text and the label's bytes as expected; an accepted row is saved, read
// again and compared with the float computed for it.
TEST_F(LabelSheetTest, AValueWhoseStoredFloatWouldLeaveTheRangeIsRefused)
{
    // Metres in one model unit. Values per unit are divided by it when stored and lengths are
    // multiplied, so a small unit pushes a coefficient up and a large one pushes a displacement
    // up.
    const double mm = MetresPerUnit(UnitMillimetres), km = MetresPerUnit(UnitKilometres),
                 mile = MetresPerUnit(UnitMiles);
    auto conductor = [](CLabelItem& l) { PackBlockPropsCF(l, {0, 0.5f, 0.5f}); };
    auto sigma = [](const CLabelItem& l) {
        CBlockPropsCF b;
        UnpackBlockPropsCF(l, b);
        EXPECT_EQ(b.sy, b.sx) << "linked";
        return b.sx;
    };
    auto iron = [](CLabelItem& l) {
        CBlockPropsMS b;
        // Reluctivity is stored, the reciprocal of the permeability: a relative value of 1000
        // becomes 1 / (1000 * kMagneticConstant). A very small typed permeability therefore
        // overflows instead of vanishing.
        b.nux = b.nuy = static_cast<float>(1.0 / (1000 * kMagneticConstant));
        PackBlockPropsMS(l, b);
    };
    auto nuMS = [](const CLabelItem& l) { return Unpacked<CBlockPropsMS>(l, UnpackBlockPropsMS).nux; };
    auto dielectric = [](CLabelItem& l) {
        const float e = static_cast<float>(2 * kEps0);
        PackBlockPropsES(l, {0, e, e, 0});
    };
    auto voltage = [](CLabelItem& l) { PackEdgeProps(l, {CEdgeProps::Value, 5, 1000, -3000, 0}); };
    auto edgeA = [](const CLabelItem& l) { return Unpacked<CEdgeProps>(l, UnpackEdgeProps).a; };
    auto edgeB = [](const CLabelItem& l) { return Unpacked<CEdgeProps>(l, UnpackEdgeProps).b; };
    auto radiation = [](CLabelItem& l) {
        CEdgePropsHT e;
        e.mode = CEdgePropsHT::Flux;
        e.flags = CEdgePropsHT::HasRadiation;
        e.betaK = static_cast<float>(0.5 * kStefanBoltzmann);
        PackEdgePropsHT(l, e);
    };
    auto coil = [](CLabelItem& l) {
        CBlockPropsHE b;
        b.nux = b.nuy = static_cast<float>(1.0 / kMagneticConstant);
        PackBlockPropsHE(l, b);
    };
    auto nuHE = [](const CLabelItem& l) { return Unpacked<CBlockPropsHE>(l, UnpackBlockPropsHE).nux; };
    auto potential = [](CLabelItem& l) {
        CEdgePropsHE e;
        e.mode = CEdgePropsHE::Potential;
        e.a = 1;
        PackEdgePropsHE(l, e);
    };
    auto fixedVertex = [](CLabelItem& l) {
        CVertexPropsSA v;
        InitVertexPropsSA(v);
        // The displacement is fixed from the start, so its field can be typed into without
        // checking a box first.
        v.fixedX = 1;
        v.dx = 0.001f;
        PackVertexPropsSA(l, v);
    };
    auto displacement = [](const CLabelItem& l) {
        CVertexPropsSA v;
        InitVertexPropsSA(v);
        UnpackVertexPropsSA(l, v);
        return v.dx;
    };
    auto loadedEdge = [](CLabelItem& l) {
        CEdgePropsSA e;
        InitEdgePropsSA(e);
        e.pressure[0] = 100;
        PackEdgePropsSA(l, e);
    };
    // A filler for the refused rows. The loop goes on to the next row before it would call
    // `stored`, so the 0 is not compared with anything.
    auto none = [](const CLabelItem&) { return 0.0f; };
    // The largest float is about 3.4e38 and the smallest above zero about 1.4e-45. Resistivity
    // 1e-40 would store 1e40 and is refused, while 3e-39 stores about 3.3e38. 3e38 per millimetre
    // would be 3e41 per metre, while 3e35 gives 3e38. 1e-44 per mile gives about 6e-48, which
    // rounds to 0 and is refused, while 1e-40 gives about 6e-44 and stays above zero.
    const std::vector<StoredForm> rows = {
        {"resistivity 1e-40", CF, LabelBlock, UnitMetres, conductor, IDC_MATERIAL_X, "1e-40",
         "Value of ρx is out of range", none, 0},
        {"resistivity 3e-39", CF, LabelBlock, UnitMetres, conductor, IDC_MATERIAL_X, "3e-39", "", sigma,
         static_cast<float>(1.0 / double(3e-39f))},
        {"relative permeability 1e-40", MS, LabelBlock, UnitMetres, iron, IDC_MATERIAL_X, "1e-40",
         "Value of μx is out of range", none, 0},
        {"relative permeability 3e38", MS, LabelBlock, UnitMetres, iron, IDC_MATERIAL_X, "3e38", "", nuMS,
         static_cast<float>(1.0 / (double(3e38f) * kMagneticConstant))},
        {"relative permittivity 1e-35", ES, LabelBlock, UnitMetres, dielectric, IDC_MATERIAL_X, "1e-35",
         "Value of εx is out of range", none, 0},
        {"3e38 per mm", ES, LabelEdge, UnitMillimetres, voltage, IDC_EDGE_A, "3e38", "Value of ·x is out of range",
         none, 0},
        {"3e35 per mm", ES, LabelEdge, UnitMillimetres, voltage, IDC_EDGE_A, "3e35", "", edgeA,
         static_cast<float>(double(3e35f) / mm)},
        {"1e-44 per mile", CF, LabelEdge, UnitMiles, voltage, IDC_EDGE_B, "1e-44", "Value of ·y is out of range", none,
         0},
        {"1e-40 per mile", CF, LabelEdge, UnitMiles, voltage, IDC_EDGE_B, "1e-40", "", edgeB,
         static_cast<float>(double(1e-40f) / mile)},
        {"emissivity 1e-40", HT, LabelEdge, UnitMetres, radiation, IDC_HT_BETA, "1e-40", "Value of β is out of range",
         none, 0},
        {"harmonic relative permeability 1e-40", ProblemHarmonic, LabelBlock, UnitMetres, coil, IDC_MATERIAL_X,
         "1e-40", "Value of μx is out of range", none, 0},
        {"harmonic relative permeability 1e-30", ProblemHarmonic, LabelBlock, UnitMetres, coil, IDC_MATERIAL_X,
         "1e-30", "", nuHE, static_cast<float>(kReciprocalMagneticConstant / double(1e-30f))},
        {"harmonic 3e38 per mm", ProblemHarmonic, LabelEdge, UnitMillimetres, potential, IDC_EDGE_A, "3e38",
         "Value of ·x is out of range", none, 0},
        {"displacement 3e38 km", ProblemStress, LabelVertex, UnitKilometres, fixedVertex, IDC_SAV_DISP_X, "3e38",
         "Value of δx is out of range", none, 0},
        {"displacement 3e35 km", ProblemStress, LabelVertex, UnitKilometres, fixedVertex, IDC_SAV_DISP_X, "3e35", "",
         displacement, static_cast<float>(double(3e35f) * km)},
        {"pressure 3e38 per mm", ProblemStress, LabelEdge, UnitMillimetres, loadedEdge, IDC_SAE_P1, "3e38",
         "Value of ·x is out of range", none, 0},
    };
    for (const StoredForm& row : rows) {
        SCOPED_TRACE(row.name);
        Doc(row.type);
        CLabelItem& label = Label(row.kind);
        row.store(label);
        const Bytes before(label.Stream().begin(), label.Stream().end());
        fw::TestUi().Clear();
        const int result = Run(label, ClassPlaneParallel, row.unit, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            Type(p, row.field, row.text);
            Ok(s);
            if (*row.warning) {
                EXPECT_TRUE(s.isVisible()) << "refused";
                ASSERT_FALSE(fw::TestUi().Texts().empty());
                EXPECT_EQ(fw::TestUi().Texts().back(), row.warning);
                EXPECT_TRUE(Item(p, row.field)->hasFocus()) << "the focus is back in the field";
                // A refusal must not put the old value back or reformat the text, so that the user
                // can correct what was typed.
                EXPECT_EQ(Text(p, row.field), row.text) << "the field keeps what was typed";
                Cancel(s);
            }
        });
        if (*row.warning) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before) << "the label keeps its value";
            EXPECT_FALSE(m_doc->IsModified());
            // Nothing was stored, so there is nothing to save and read; `expected` has no meaning
            // for this row.
            continue;
        }
        EXPECT_EQ(result, 1);
        // An accepted value near the end of the range must pass without any message, not merely
        // end up stored.
        EXPECT_TRUE(fw::TestUi().Texts().empty());
        std::unique_ptr<CDataDoc> read = SavedAndRead();
        const CLabelItem* back = read->GetLabelList(row.kind).FindLabel("wall");
        ASSERT_NE(back, nullptr);
        // Equality, without tolerance: a value that was clamped to the range or rounded once more
        // would differ here.
        EXPECT_EQ(row.stored(*back), row.expected);
        EXPECT_TRUE(std::isfinite(row.stored(*back)));
    }
}

// A heat-transfer edge with convection only: 10 W/(m²·K) to 293.15 K.
void PackConvectionEdge(CLabelItem& label)
{
    // Shared by the test of numbers too small for a float and by the one that looks at each sheet.
    // The temperature of 293.15 is not exact as a float, which makes it a good witness in the byte
    // comparison.
    CEdgePropsHT e;
    e.mode = CEdgePropsHT::Flux;
    e.flags = CEdgePropsHT::HasConvection;
    e.alpha = 10;
    e.Tc = 293.15f;
    PackEdgePropsHT(label, e);
}

// A typed number that is not zero but too small for a float is refused by
// its field, as letters are: read as 0 it would turn a material into "None"
// (and drop the charge density typed with it) or store a zero coefficient.
// The label keeps its bytes whether the user then cancels or types back
// what the field showed.
struct TooSmall {
    const char* name;
    int type, kind;
    std::function<void(CLabelItem&)> store;
    // Lets a row bring the sheet into another display mode first: the absolute permittivity row
    // clicks Absolute, because the sheet opens in Relative.
    int click;  // clicked before typing (0: none)
    int field;
};

// Runs each row twice, once ending in Cancel and once with the shown text typed back and OK. Both
// must leave the label's bytes and the document's flag untouched, but the answers differ: 0 for
// the first and 1 for the second.
TEST_F(LabelSheetTest, ANonZeroNumberTooSmallForAFloatIsRefusedByItsField)
{
    auto dielectric = [](CLabelItem& l) {
        const float e = static_cast<float>(2 * kEps0);
        // The charge density is not zero on purpose. Had the permittivity been read as 0, the
        // density would be lost with the material, and the byte comparison would show it.
        PackBlockPropsES(l, {0, e, e, 1e-6f});
    };
    auto absoluteDielectric = [](CLabelItem& l) { PackBlockPropsES(l, {0, 3e-11f, 3e-11f, 1e-6f}); };
    auto conductor = [](CLabelItem& l) { PackBlockPropsCF(l, {0, 0.5f, 0.5f}); };
    const std::vector<TooSmall> rows = {
        {"relative permittivity", ES, LabelBlock, dielectric, 0, IDC_MATERIAL_X},
        {"absolute permittivity", ES, LabelBlock, absoluteDielectric, IDC_ABSOLUTE, IDC_MATERIAL_X},
        {"resistivity", CF, LabelBlock, conductor, 0, IDC_MATERIAL_X},
        {"convection coefficient", HT, LabelEdge, PackConvectionEdge, 0, IDC_HT_ALPHA},
    };
    for (const TooSmall& row : rows) {
        for (bool correct : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.name << (correct ? ", corrected" : ", cancelled"));
            Doc(row.type);
            CLabelItem& label = Label(row.kind);
            row.store(label);
            const Bytes before(label.Stream().begin(), label.Stream().end());
            fw::TestUi().Clear();
            const Script typeTooSmall = [&](fw::PropertySheet& s, fw::PropertyPage& p) {
                if (row.click)
                    Click(Item(p, row.click));
                // Read after the click, since changing to Absolute rewrites the field. This is the
                // text that is typed back later, so it has to belong to the mode the sheet is in.
                const std::string shown = Text(p, row.field);
                // 1e-46 lies below half the smallest float above zero, about 1.4e-45, so a plain
                // conversion would round it to 0.
                Type(p, row.field, "1e-46");
                Ok(s);
                EXPECT_TRUE(s.isVisible()) << "refused";
                // Compares the whole list, so exactly one message has been shown. A second one
                // from the loss of focus or from the page closing would fail.
                EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{"Please enter a number"});
                EXPECT_TRUE(Item(p, row.field)->hasFocus()) << "the focus is back in the field";
                EXPECT_EQ(Text(p, row.field), "1e-46") << "the field keeps what was typed";
                if (!correct) {
                    Cancel(s);
                    return;
                }
                // The field now counts as typed into, yet its text is the one that was shown at
                // first. The sheet has to see it as unchanged and keep the stored float instead of
                // converting the text.
                Type(p, row.field, shown);
                Ok(s);
                EXPECT_FALSE(s.isVisible());
            };
            EXPECT_EQ(Run(label, ClassPlaneParallel, UnitMetres, typeTooSmall), correct ? 1 : 0);
            // Still one message, so neither Cancel nor the second OK reported anything.
            EXPECT_EQ(fw::TestUi().Texts().size(), 1u);
            EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before) << "the label keeps its values";
            EXPECT_FALSE(m_doc->IsModified());
        }
    }
}

// Separates two ways out of an invalid field. Moving to another option's box reports the value and
// returns the focus; clicking the field's own box gives the value up, since clearing the option
// makes the field irrelevant.
TEST_F(LabelSheetTest, WhatAnOptionBoxDoesWithAnInvalidField)
{
    Doc(ES);
    CLabelItem& label = Label(LabelEdge);
    PackEdgeProps(label, {CEdgeProps::Value, 1, 0, 0, 0});
    fw::TestUi().Clear();
    const int result = Run(label, 0, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        Type(p, IDC_EDGE_U0, "x");
        // Another option's box reports the field and brings the focus back.
        p.GotoDlgCtrl(Item(p, IDC_OPTION2));
        Pump();
        EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{"Please enter a number"});
        EXPECT_TRUE(Item(p, IDC_EDGE_U0)->hasFocus());
        // Its own box drops the invalid state; clearing the option greys
        // the field, and OK then leaves it behind.
        Click(Item(p, IDC_OPTION1));
        EXPECT_FALSE(Checked(p, IDC_OPTION1));
        EXPECT_FALSE(Enabled(p, IDC_EDGE_U0));
        Ok(s);
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(result, 1);
    // The count has not grown since the first report: neither the click on the option's own box
    // nor OK complained about the "x" that is still in the greyed field.
    EXPECT_EQ(fw::TestUi().Texts().size(), 1u);
    // An edge without a condition is stored as an empty stream, not as a record whose mode says
    // none.
    EXPECT_EQ(label.GetStreamSize(), 0u) << "no condition";
}

// The second value is invalid when the user links the two fields again. Linking overwrites it with
// the first, so nothing invalid is left for OK to refuse.
TEST_F(LabelSheetTest, ClearingAnisotropicAfterAZeroTakesTheFirstValue)
{
    Doc(ES);
    CLabelItem& label = Label(LabelBlock);
    PackBlockPropsES(label, {0, 2e-11f, 3e-11f, 0});
    const int result = Run(label, 0, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        Type(p, IDC_MATERIAL_Y, "0");
        Click(Item(p, IDC_ANISOTROPIC));  // the focus drops the warning, the click links
        EXPECT_FALSE(Checked(p, IDC_ANISOTROPIC));
        // The zero has been replaced by the first field's text at the moment of the click, not
        // when OK is pressed.
        EXPECT_EQ(Text(p, IDC_MATERIAL_Y), Text(p, IDC_MATERIAL_X));
        Ok(s);
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(result, 1);
    CBlockPropsES b;
    UnpackBlockPropsES(label, b);
    EXPECT_EQ(b.ex, 2e-11f);
    // The first field was not typed into, so its stored float is kept to the bit, and the second
    // takes the same float instead of one converted from the shown text.
    EXPECT_EQ(b.ey, 2e-11f);
}

// --- option scheme ----------------------------------------------------------------

TEST_F(LabelSheetTest, CheckingTemperatureClearsTheFluxKindsAndDisablesTheirFields)
{
    Doc(HT);
    CLabelItem& label = Label(LabelEdge);
    CEdgePropsHT e;
    e.mode = CEdgePropsHT::Flux;
    e.flags = CEdgePropsHT::HasFlux | CEdgePropsHT::HasConvection;
    e.qs = 5;
    e.alpha = 2;
    e.Tc = 280;
    PackEdgePropsHT(label, e);
    Run(label, 0, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        EXPECT_TRUE(Checked(p, IDC_HT_FLUX));
        EXPECT_TRUE(Checked(p, IDC_HT_CONVECTION));
        // The fields of options that are not checked are greyed from the moment the sheet opens,
        // not just after a click.
        EXPECT_FALSE(Enabled(p, IDC_EDGE_U0));
        EXPECT_TRUE(Enabled(p, IDC_HT_ALPHA));
        // Temperature excludes the flux kinds, which can be combined with one another. One click
        // therefore has to clear two boxes and grey the fields of all three kinds.
        Click(Item(p, IDC_HT_TEMPERATURE));
        for (int id : {IDC_HT_FLUX, IDC_HT_CONVECTION, IDC_HT_RADIATION, IDC_HT_EQUAL})
            EXPECT_FALSE(Checked(p, id)) << id;
        for (int id : {IDC_EDGE_SURFACE, IDC_HT_ALPHA, IDC_HT_CONV_T0, IDC_HT_BETA})
            EXPECT_FALSE(Enabled(p, id)) << id;
        EXPECT_TRUE(Enabled(p, IDC_EDGE_A));
        EXPECT_TRUE(Item(p, IDC_EDGE_U0)->hasFocus());
        // The text is selected when the focus arrives, so that typing replaces it. The cast relies
        // on this control being a line edit.
        EXPECT_EQ(static_cast<QLineEdit*>(Item(p, IDC_EDGE_U0))->selectedText(), "0");
        // Equal Temperature excludes Temperature in turn.
        Click(Item(p, IDC_HT_EQUAL));
        EXPECT_FALSE(Checked(p, IDC_HT_TEMPERATURE));
        Click(Item(p, IDC_HT_EQUAL));  // and clearing it leaves no condition
        Ok(s);
    });
    CEdgePropsHT after;
    UnpackEdgePropsHT(label, after);
    EXPECT_EQ(after.mode, CEdgePropsHT::None);
    // The flux, coefficient and temperature that the label held at first are gone as well: with no
    // box checked the stream is empty, although OK was pressed.
    EXPECT_EQ(label.GetStreamSize(), 0u);
}

// The user tries another option, types into its fields and comes back. What counts is the state at
// OK: the Source mode with its 4, not the steps between, so the bytes and the flag must stay.
TEST_F(LabelSheetTest, AnEdgeWhoseModeComesBackCountsAsUnchanged)
{
    Doc(ES);
    CLabelItem& label = Label(LabelEdge);
    PackEdgeProps(label, {CEdgeProps::Source, 0, 0, 0, 4});
    const Bytes before(label.Stream().begin(), label.Stream().end());
    Run(label, 0, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        Click(Item(p, IDC_OPTION1));
        Paste("12");
        Type(p, IDC_EDGE_A, "3");
        // Returning to the source greys the fields that hold 12 and 3. Values in greyed fields
        // must not reach the record, or the comparison below would fail.
        Click(Item(p, IDC_OPTION2));
        EXPECT_TRUE(Item(p, IDC_EDGE_SURFACE)->hasFocus());
        Ok(s);
    });
    EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
    EXPECT_FALSE(m_doc->IsModified());
}

// --- captions -----------------------------------------------------------------------

TEST_F(LabelSheetTest, CaptionsFollowTheModelClassAndTheAxes)
{
    struct Row {
        int type, kind, modelClass;
        int clickId;  // clicked first (0: none)
        std::vector<std::pair<int, std::string>> captions;
    };
    // The axes are x and y in the plane class, z and r in the axisymmetric one. Polar puts r
    // first, and its second subscript depends on the class: {gq} in the plane one and {gj} in the
    // axisymmetric one. The magnetostatic rows also check the unit, Wb/m against Wb.
    const std::vector<Row> rows = {
        {ES, LabelEdge, ClassAxisymmetric, 0, {{IDC_CAPTION_AX, "·z +"}, {IDC_CAPTION_BY, "·r"}}},
        {CF, LabelEdge, ClassPlaneParallel, 0, {{IDC_CAPTION_AX, "·x +"}, {IDC_CAPTION_BY, "·y"}}},
        {HT, LabelEdge, ClassAxisymmetric, 0, {{IDC_CAPTION_AX, "·z +"}, {IDC_CAPTION_BY, "·r"}}},
        {MS, LabelVertex, ClassAxisymmetric, 0, {{IDC_CAPTION_MS_VERTEX, "rA{-o} ="}, {IDC_CAPTION_MS_VERTEX_UNIT, "(Wb)"}}},
        {MS, LabelVertex, ClassPlaneParallel, 0, {{IDC_CAPTION_MS_VERTEX, "A{-o} ="}, {IDC_CAPTION_MS_VERTEX_UNIT, "(Wb/m)"}}},
        {MS, LabelEdge, ClassAxisymmetric, 0, {{IDC_CAPTION_MS_BY, "·r{+2}/2"}, {IDC_CAPTION_MS_UNIT, "(Wb)"}}},
        {ES, LabelBlock, ClassAxisymmetric, IDC_POLAR, {{IDC_CAPTION_EPS_X, "{ge}{-&r} ="}, {IDC_CAPTION_EPS_Y, "{ge}{-{gj}} ="}}},
        {ES, LabelBlock, ClassPlaneParallel, 0, {{IDC_CAPTION_EPS_X, "{ge}{-&x} ="}, {IDC_CAPTION_EPS_Y, "{ge}{-&y} ="}}},
        {CF, LabelBlock, ClassPlaneParallel, IDC_POLAR, {{IDC_CAPTION_RHO_X, "{gr}{-&r} ="}, {IDC_CAPTION_RHO_Y, "{gr}{-{gq}} ="}}},
        {HT, LabelBlock, ClassAxisymmetric, 0, {{IDC_CAPTION_LAMBDA_X, "{gl}{-&z} ="}, {IDC_CAPTION_LAMBDA_Y, "{gl}{-&r} ="}}},
        {MS, LabelBlock, ClassAxisymmetric, IDC_POLAR, {{IDC_CAPTION_MU_X, "{gm}{-&r} ="}, {IDC_CAPTION_MU_Y, "{gm}{-{gj}} ="}}},
        {MS, LabelBlock, ClassPlaneParallel, IDC_POLAR, {{IDC_CAPTION_MU_X, "{gm}{-&r} ="}, {IDC_CAPTION_MU_Y, "{gm}{-{gq}} ="}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.type << "/" << row.kind << "/" << row.modelClass);
        Doc(row.type);
        CLabelItem& label = Label(row.kind);
        // A material, so the axes can be chosen.
        if (row.type == ES && row.kind == LabelBlock)
            PackBlockPropsES(label, {0, 1e-11f, 1e-11f, 0});
        if (row.type == CF && row.kind == LabelBlock)
            PackBlockPropsCF(label, {0, 1, 1});
        if (row.type == MS && row.kind == LabelBlock) {
            CBlockPropsMS b;
            // Any value other than zero will do. Without a material the choice of axes is greyed,
            // and the click on Polar would have no effect.
            b.nux = b.nuy = 1e6f;
            PackBlockPropsMS(label, b);
        }
        Run(label, row.modelClass, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            if (row.clickId)
                Click(Item(p, row.clickId));
            // Read after the click, as choosing Polar changes the captions while the sheet is
            // open.
            for (const auto& [id, text] : row.captions)
                EXPECT_EQ(Text(p, id), text) << id;
            Cancel(s);
        });
    }
}

// --- material scheme ----------------------------------------------------------------

TEST_F(LabelSheetTest, NoneDisablesTheMaterialAndWritesNothing)
{
    Doc(ES);
    CLabelItem& label = Label(LabelBlock);
    Run(label, 0, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        // The label's stream is empty, and the sheet shows this as the word None rather than as 0.
        EXPECT_EQ(Text(p, IDC_MATERIAL_X), "None");
        for (int id : {IDC_RELATIVE, IDC_ANISOTROPIC, IDC_POLAR, IDC_CHARGE})
            EXPECT_FALSE(Enabled(p, id)) << id;
        // The other controls follow the text as it is typed: a number enables them at once,
        // without leaving the field.
        Type(p, IDC_MATERIAL_X, "4");
        EXPECT_TRUE(Enabled(p, IDC_CHARGE));
        Type(p, IDC_CHARGE, "2");
        // Empty text counts as no material, just as None does. The charge typed before is dropped
        // with it, so the label ends as it began and the document stays unmodified.
        Type(p, IDC_MATERIAL_X, "");
        EXPECT_FALSE(Enabled(p, IDC_CHARGE));
        Ok(s);
    });
    EXPECT_EQ(label.GetStreamSize(), 0u);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(LabelSheetTest, AHeatBlockWithoutConductivityHasNothingElseToSet)
{
    Doc(HT);
    CLabelItem& label = Label(LabelBlock);
    Run(label, 0, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        EXPECT_EQ(Text(p, IDC_MATERIAL_X), "None");
        // Nonlinear stays enabled without a constant, because a curve can supply the conductivity
        // instead. The other controls depend on a material being there.
        EXPECT_TRUE(Enabled(p, IDC_HT_NONLINEAR));
        for (int id : {IDC_ANISOTROPIC, IDC_HT_SOURCE, IDC_HT_SOURCE_OF_T, IDC_CARTESIAN, IDC_POLAR})
            EXPECT_FALSE(Enabled(p, id)) << id;
        Type(p, IDC_MATERIAL_X, "0.5");
        for (int id : {IDC_ANISOTROPIC, IDC_HT_SOURCE, IDC_HT_SOURCE_OF_T, IDC_POLAR})
            EXPECT_TRUE(Enabled(p, id)) << id;
        Type(p, IDC_HT_SOURCE, "100");
        // The word is accepted in lower case too. The source of 100 stays behind in a greyed field
        // and must not be stored.
        Type(p, IDC_MATERIAL_X, "none");
        EXPECT_FALSE(Enabled(p, IDC_HT_SOURCE));
        Ok(s);
    });
    EXPECT_EQ(label.GetStreamSize(), 0u);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(LabelSheetTest, RelativeAndAbsoluteShowTheSamePermittivity)
{
    Doc(ES);
    CLabelItem& label = Label(LabelBlock);
    const float e = static_cast<float>(2 * kEps0);
    PackBlockPropsES(label, {0, e, e, 0});
    Run(label, 0, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        Click(Item(p, IDC_ABSOLUTE));
        // 2 * 8.854e-12 is about 1.771e-11. Four characters are enough to tell the absolute value
        // from the relative one without depending on how many digits the field shows.
        EXPECT_EQ(Text(p, IDC_MATERIAL_X).substr(0, 4), "1.77");
        EXPECT_EQ(Text(p, IDC_MATERIAL_Y).substr(0, 4), "1.77");
        Click(Item(p, IDC_RELATIVE));
        EXPECT_EQ(Text(p, IDC_MATERIAL_X), "2");
        // Anisotropic, then linked again: the second field takes the first's value.
        Click(Item(p, IDC_ANISOTROPIC));
        Type(p, IDC_MATERIAL_Y, "5");
        // Linking again goes from the first field to the second: the typed 5 is lost and the 2
        // stays.
        Click(Item(p, IDC_ANISOTROPIC));
        EXPECT_EQ(Text(p, IDC_MATERIAL_Y), "2");
        Ok(s);
    });
    CBlockPropsES b;
    UnpackBlockPropsES(label, b);
    // After two changes of mode and a round of anisotropic editing the floats are still those that
    // were packed, because what the user typed did not survive to OK.
    EXPECT_EQ(b.ex, e);
    EXPECT_EQ(b.ey, e);
}

// --- heat-transfer curves -------------------------------------------------------------

class CurveEditorScript {
public:
    // Installs itself as the curve editor in place of a dialog and adds the given points to
    // whatever curve it is handed. The installed function holds `this`, so the object must outlive
    // the sheet and must not be copied or moved; the fixture's TearDown takes the function out.
    explicit CurveEditorScript(std::vector<std::pair<double, double>> points) : m_points(std::move(points))
    {
        CMaterialCurve::SetEditor([this](CMaterialCurve& curve, const CCurveAxis& x, const CCurveAxis& y, double,
                                         bool swapped) {
            ++calls;
            // Copies, so they can still be checked after the sheet has closed. Each call
            // overwrites them, and they describe the last curve that was edited.
            abscissa = x;
            ordinate = y;
            EXPECT_FALSE(swapped);
            for (const auto& [t, v] : m_points)
                curve.SetPoint(t, v);
            // Reports the edit as confirmed even if no point was added. That is how the test with
            // an empty list gets an accepted but empty curve.
            return true;
        });
    }
    int calls = 0;
    CCurveAxis abscissa, ordinate;

private:
    std::vector<std::pair<double, double>> m_points;
};

// Checking Nonlinear opens the editor at once. If the curve comes back empty there is nothing to
// replace the constant with, so the box is cleared again and the constant fields return with their
// values.
TEST_F(LabelSheetTest, NonlinearWithoutPointsFallsBackToTheConstant)
{
    Doc(HT);
    CLabelItem& label = Label(LabelBlock);
    CBlockPropsHT b;
    b.lx = b.ly = 2;
    PackBlockPropsHT(label, b);
    CurveEditorScript editor({});
    Run(label, 0, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
        Click(Item(p, IDC_HT_NONLINEAR));
        EXPECT_EQ(editor.calls, 1) << "checking Nonlinear opens the editor";
        EXPECT_FALSE(Checked(p, IDC_HT_NONLINEAR));
        EXPECT_EQ(Text(p, IDC_MATERIAL_X), "2");
        EXPECT_EQ(Text(p, IDC_MATERIAL_Y), "2");
        EXPECT_FALSE(Item(p, IDC_HT_LAMBDA_CURVE)->isVisible());
        EXPECT_TRUE(Item(p, IDC_MATERIAL_X)->isVisible());
        EXPECT_TRUE(Item(p, IDC_HT_NONLINEAR)->hasFocus());
        // A focused curve button takes over the Enter key. The edit button is hidden after the
        // fallback, so OK has to be the default again.
        EXPECT_TRUE(static_cast<QPushButton*>(s.GetDlgItem(fw::IdOk))->isDefault());
        Ok(s);
    });
    EXPECT_EQ(editor.abscissa.name, "T");
    EXPECT_EQ(editor.abscissa.unit, "K");
    EXPECT_EQ(editor.abscissa.signRule, 1);
    EXPECT_EQ(editor.abscissa.labelName, "wall");
    EXPECT_EQ(editor.ordinate.name, "{gl}");
    EXPECT_EQ(editor.ordinate.signRule, 2);
    // The editor was opened and confirmed, but the label is still the same constant; opening it
    // must not count as a change.
    EXPECT_FALSE(m_doc->IsModified());
}

// Follows two curves from the sheet into the file. The same editor serves both, so the
// conductivity and the source each get the three points, and the axis it was last given tells
// which curve was being edited.
TEST_F(LabelSheetTest, CurvePointsAreStoredAsTheLabelsCurve)
{
    Doc(HT);
    CLabelItem& label = Label(LabelBlock);
    CBlockPropsHT b;
    b.lx = 2;
    b.ly = 3;  // anisotropic until the curve takes over
    b.q = 10;
    PackBlockPropsHT(label, b);
    CurveEditorScript editor({{300, 2}, {400, 2.5}, {500, 3.5}});
    Run(label, 0, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
        Click(Item(p, IDC_HT_NONLINEAR));
        EXPECT_TRUE(Checked(p, IDC_HT_NONLINEAR));
        EXPECT_TRUE(Item(p, IDC_HT_LAMBDA_CURVE)->isVisible());
        EXPECT_FALSE(Item(p, IDC_MATERIAL_X)->isVisible());
        // A curve replaces both conductivities with one function of temperature, so the
        // anisotropic state the label came with is cleared and cannot be chosen.
        EXPECT_FALSE(Enabled(p, IDC_ANISOTROPIC));
        EXPECT_FALSE(Checked(p, IDC_ANISOTROPIC));
        // The focused curve button is the one Enter presses; leaving it gives OK back.
        auto* ok = static_cast<QPushButton*>(s.GetDlgItem(fw::IdOk));
        p.GotoDlgCtrl(Item(p, IDC_HT_LAMBDA_CURVE));
        Pump();
        EXPECT_TRUE(static_cast<QPushButton*>(Item(p, IDC_HT_LAMBDA_CURVE))->isDefault());
        EXPECT_FALSE(ok->isDefault());
        p.GotoDlgCtrl(Item(p, IDC_HT_NONLINEAR));
        Pump();
        EXPECT_TRUE(ok->isDefault());
        // Calls the editor a second time, now for the source. Its sign rule is 0, where the
        // conductivity's is 2.
        Click(Item(p, IDC_HT_SOURCE_OF_T));
        EXPECT_EQ(editor.ordinate.name, "q");
        EXPECT_EQ(editor.ordinate.signRule, 0);
        Ok(s);
    });
    EXPECT_TRUE(m_doc->IsModified());
    std::unique_ptr<CDataDoc> read = SavedAndRead();
    CBlockPropsHT back;
    UnpackBlockPropsHT(*read->GetLabelList(LabelBlock).FindLabel("wall"), back);
    EXPECT_EQ(back.nonlinear, 1);
    EXPECT_EQ(back.sourceCurve, 1);
    // A fatal check, because the next line reads the point with index 2.
    ASSERT_EQ(back.lambdaCurve.GetCount(), 3);
    EXPECT_EQ(back.lambdaCurve.GetPoint(2).value, 3.5f);
    EXPECT_EQ(back.qCurve.GetCount(), 3);
}

// The curve edit was confirmed in the editor but not yet in the sheet. Cancel has to ask first,
// and after Yes the label must hold the constant it had, so the sheet may not have edited the
// label's own curve.
TEST_F(LabelSheetTest, CancelAfterACurveEditAsksBeforeDroppingIt)
{
    Doc(HT);
    CLabelItem& label = Label(LabelBlock);
    CBlockPropsHT b;
    b.lx = b.ly = 2;
    PackBlockPropsHT(label, b);
    const Bytes before(label.Stream().begin(), label.Stream().end());
    CurveEditorScript editor({{300, 2}, {400, 3}});
    const int result = Run(label, 0, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
        Click(Item(p, IDC_HT_NONLINEAR));
        CancelAskingToDiscardCurves(s);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
    EXPECT_FALSE(m_doc->IsModified());
}

// --- the look ---------------------------------------------------------------------------

TEST_F(LabelSheetTest, EverySheetReadsWell)
{
    struct Row {
        int type, kind;
    };
    const std::vector<Row> rows = {{ES, LabelVertex}, {ES, LabelEdge},  {ES, LabelBlock}, {CF, LabelVertex},
                                   {CF, LabelEdge},   {CF, LabelBlock}, {HT, LabelVertex}, {HT, LabelEdge},
                                   {HT, LabelBlock},  {MS, LabelVertex}, {MS, LabelEdge},  {MS, LabelBlock}};
    // Null when the variable is not set; then no picture is saved, and the checks run all the
    // same.
    const char* dir = std::getenv("VELLUMET_GRAB_DIR");
    for (const Row& row : rows) {
        for (int modelClass : {ClassPlaneParallel, ClassAxisymmetric}) {
            SCOPED_TRACE(testing::Message() << row.type << "/" << row.kind << "/" << modelClass);
            Doc(row.type);
            // A name of sixteen characters, to show that the title carries a long name in full.
            CLabelItem& label = Label(row.kind, "sixteen-chars-ab");
            if (row.kind == LabelBlock && row.type == HT) {
                // Constants in one class, curves (their buttons shown) in the other.
                CBlockPropsHT b;
                b.lx = b.ly = 1.5f;
                if (modelClass == ClassAxisymmetric) {
                    // Both curves are switched on together, each with two points, so that the page
                    // is laid out with its two curve buttons instead of the constant fields.
                    b.nonlinear = b.sourceCurve = 1;
                    b.lambdaCurve.SetPoint(300, 1.5);
                    b.lambdaCurve.SetPoint(600, 2.5);
                    b.qCurve.SetPoint(300, 10);
                    b.qCurve.SetPoint(600, 20);
                }
                PackBlockPropsHT(label, b);
            } else if (row.kind == LabelBlock && row.type == MS) {
                // A magnet of constant permeability in one class, a B(H) curve in the other.
                CBlockPropsMS b;
                b.nux = b.nuy = 7.9e5f;
                b.J = 1e6f;
                b.hcx = b.hcy = 3e5f;
                if (modelClass == ClassAxisymmetric) {
                    b.nonlinear = 1;
                    b.curve.SetPoint(0, 0);
                    b.curve.SetPoint(1, 800);
                    b.curve.SetPoint(1.6, 8000);
                }
                PackBlockPropsMS(label, b);
            } else if (row.kind == LabelBlock && row.type == ES) {
                PackBlockPropsES(label, {1, 2e-11f, 3e-11f, 1e-5f});
            } else if (row.kind == LabelEdge && row.type == HT) {
                PackConvectionEdge(label);
            } else if (row.kind == LabelEdge) {
                // Reached by the electrostatic, current-flow and magnetostatic edges, which share
                // this record. Vertices and the current-flow block are left empty and show their
                // sheets in the initial state.
                PackEdgeProps(label, {CEdgeProps::Value, 100, 1, -2, 0});
            }
            Run(label, modelClass, UnitMillimetres, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
                EXPECT_NE(s.GetTitle().find(" - sixteen-chars-ab"), std::string::npos) << "the whole name";
                auto* ok = qobject_cast<QPushButton*>(s.GetDlgItem(fw::IdOk));
                ASSERT_NE(ok, nullptr);
                EXPECT_TRUE(ok->isDefault());
                // Either form is accepted: the sheet has no Apply button, or has one that is
                // hidden.
                EXPECT_TRUE(s.GetDlgItem(fw::IdApplyNow) == nullptr || s.GetDlgItem(fw::IdApplyNow)->isHidden());
                // Nothing is cut off by the page.
                const QRect pageRect = p.rect();
                for (const fw::ControlHost::ControlInfo& c : p.Controls())
                    if (!c.widget->isHidden()) {
                        EXPECT_TRUE(pageRect.contains(c.widget->geometry())) << c.id;
                    }
                if (dir) {
                    const std::string name = std::string(dir) + "/label-sheet-" + std::to_string(row.type) + "-" +
                                             std::to_string(row.kind) + "-" + std::to_string(modelClass) + ".png";
                    s.grab().toImage().save(QString::fromStdString(name));
                }
                // Tab moves through the controls in window order.
                std::vector<int> tabOrder;
                // Greyed and hidden controls, and those that do not take the focus by Tab, are
                // left out, because Tab passes over them. What remains is the expected order.
                for (const fw::ControlHost::ControlInfo& c : p.Controls())
                    if (c.widget->isEnabled() && c.widget->isVisible() && (c.widget->focusPolicy() & Qt::TabFocus))
                        tabOrder.push_back(c.id);
                // A page with a single such control has no next one to move to.
                if (tabOrder.size() >= 2) {
                    p.GotoDlgCtrl(p.GetDlgItem(tabOrder[0]));
                    Pump();
                    p.NextDlgCtrl();
                    Pump();
                    EXPECT_EQ(p.FocusedId(), tabOrder[1]);
                }
                Cancel(s);
            });
        }
    }
}

}  // namespace
