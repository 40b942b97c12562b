// The magnetostatic block label sheet, run as the label trees run it and
// driven as the user drives it: the page shows the stored reluctivities as
// permeabilities, relative or absolute, and stores typed values converted;
// untouched values keep every stored byte; the B-H curve goes through the
// curve editor and back as the label's curve.
#include <QPushButton>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/LabelSheetRules.h"
#include "data/MaterialCurve.h"
#include "data/ScalarProps.h"
#include "data/ui/LabelSheets.h"
#include "data/ui/MagnetostaticLabelSheets.h"
#include "platform/core/ScriptedUi.h"
#include "problem/ProblemTypes.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "support/TestUi.h"
#include "ui/data/LabelSheetTestSupport.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace {

using dialogtest::Click;
using dialogtest::Pump;
using Bytes = std::vector<std::uint8_t>;

constexpr int MS = ProblemMagnetostatics;

using namespace labelsheettest;

// Vacuum permeability in H/m, kept as a double so that an expected reluctivity is rounded to float
// only once, after the division. Reluctivity is 1/mu, so vacuum comes to about 795774.7.
constexpr double kMu0 = 1.2566370614359173e-6;

// The reluctivity the page stores for a relative permeability.
float Nu(double relative) { return static_cast<float>(1.0 / (relative * kMu0)); }

// The curve editor as a script: what it was opened on, then the points it adds.
class BHEditorScript {
public:
    // Installs the script through a static setter with a lambda that holds `this`, so the object
    // must stay alive, and at one address, for as long as a sheet can open the editor. A script
    // built later takes over from the earlier one.
    explicit BHEditorScript(std::vector<std::pair<double, double>> points) : m_points(std::move(points))
    {
        CMaterialCurve::SetEditor([this](CMaterialCurve& curve, const CCurveAxis& x, const CCurveAxis& y,
                                         double offset, bool swapped) {
            ++calls;
            abscissa = x;
            ordinate = y;
            // Taken before the points are added, so `opened` shows the curve as the page handed it
            // over, not what the script made of it.
            opened = curve.Points();
            openOffset = offset;
            openSwapped = swapped;
            // An empty list adds nothing, which plays a user who closes the editor without
            // touching the curve.
            for (const auto& [b, h] : m_points)
                curve.SetPoint(b, h);
            return true;
        });
    }
    int calls = 0;
    CCurveAxis abscissa, ordinate;
    std::vector<CCurvePoint> opened;
    // The start values differ from the 500 and the swapped axes the tests expect, so an editor
    // that was never opened cannot pass for one that was.
    double openOffset = -1;
    bool openSwapped = false;

private:
    std::vector<std::pair<double, double>> m_points;
};

// Puts the document through a save and a read on both sides of the sheet, so that the sheet works
// on file contents and the checks see what was written. `m_doc` owns the document, and a label
// reference is good only as long as the document it came from.
class MagnetostaticSheetTest : public Fixture {
protected:
    // A magnetostatic block label "core" with `props`, read back from a saved
    // data file: the sheet opens what the file holds.
    CLabelItem& StoredBlock(const CBlockPropsMS& props)
    {
        Doc(MS);
        PackBlockPropsMS(Label(LabelBlock, "core"), props);
        // This assignment drops the document the label was packed into, so the label has to be
        // looked up again by name in the new one.
        m_doc = SavedAndRead();
        // With the flag cleared here, IsModified() later tells only of what the sheet did.
        m_doc->SetModifiedFlag(0);
        return *m_doc->GetLabelList(LabelBlock).FindLabel("core");
    }
    // Reads the saved file into a second document and leaves `m_doc` as it is. The properties are
    // returned by value because that second document is gone when the method returns.
    CBlockPropsMS ReadBack()
    {
        std::unique_ptr<CDataDoc> read = SavedAndRead();
        CBlockPropsMS b;
        UnpackBlockPropsMS(*read->GetLabelList(LabelBlock).FindLabel("core"), b);
        return b;
    }
};

// Takes reluctivities, not permeabilities, so callers wrap what the page would show in Nu().
// Fields not set here keep the defaults of CBlockPropsMS.
CBlockPropsMS Linear(float nux, float nuy, float J = 0, float hcx = 0, float hcy = 0)
{
    CBlockPropsMS b;
    b.nux = nux;
    b.nuy = nuy;
    b.J = J;
    b.hcx = hcx;
    b.hcy = hcy;
    return b;
}

TEST_F(MagnetostaticSheetTest, VacuumShowsOneLinkedAndOkKeepsEveryByte)
{
    const float vacuum = static_cast<float>(1 / kMu0);
    CLabelItem& label = StoredBlock(Linear(vacuum, vacuum, 2e6f, 3, 4));
    // A copy of its own, because the sheet may rewrite the label's stream while it runs.
    const Bytes before(label.Stream().begin(), label.Stream().end());
    EXPECT_EQ(Run(label, ClassPlaneParallel, 0,
                  [](fw::PropertySheet& s, fw::PropertyPage& p) {
                      // 1/mu0 is about 795774.7155 and the nearest float is 795774.6875, so
                      // converting back gives about 1.00000004. The field has to round that to a
                      // plain 1.
                      EXPECT_EQ(Text(p, IDC_MATERIAL_X), "1");
                      EXPECT_EQ(Text(p, IDC_MATERIAL_Y), "1");
                      EXPECT_FALSE(Checked(p, IDC_ANISOTROPIC)) << "linked";
                      EXPECT_TRUE(Checked(p, IDC_RELATIVE));
                      EXPECT_FALSE(Item(p, IDC_MS_CURVE)->isVisible());
                      // The components 3 and 4 give sqrt(9 + 16) = 5 at atan2(4, 3) = 53.1301
                      // degrees. Only the first six characters of the angle are compared, which
                      // leaves the number of further digits open.
                      EXPECT_EQ(Text(p, IDC_MS_HC_MAGNITUDE), "5");
                      EXPECT_EQ(Text(p, IDC_MS_HC_DIRECTION).substr(0, 6), "53.130");
                      // Absolute and back, as the user may look at it.
                      Click(Item(p, IDC_ABSOLUTE));
                      EXPECT_EQ(Text(p, IDC_MATERIAL_X).substr(0, 4), "1.25");
                      Click(Item(p, IDC_RELATIVE));
                      EXPECT_EQ(Text(p, IDC_MATERIAL_X), "1");
                      // Typed back as shown: still the stored floats.
                      Type(p, IDC_MS_HC_MAGNITUDE, "5");
                      Ok(s);
                  }),
              1);
    // Splitting the retyped 5 again by an angle rounded for display could change the low bits of 3
    // and 4. Comparing bytes catches that, where comparing values with a tolerance would not.
    EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(MagnetostaticSheetTest, TypedValuesAreStoredConverted)
{
    struct Row {
        const char* name;
        // The text beside a clicked button is ignored. The order matters: Anisotropic must be
        // clicked before Y is typed, because a linked Y follows X, and Absolute must be clicked
        // before a value meant as absolute.
        std::vector<std::pair<int, std::string>> typed;  // in order; IDC_ABSOLUTE / IDC_ANISOTROPIC are clicked
        float nux, nuy, hcx, hcy;
    };
    const float vacuum = static_cast<float>(1 / kMu0);
    // 1e-3f is really 0.0010000000475, and its inverse rounds to the float 999.99994, not to 1000.
    // The expected value must take the same route as the page or the exact comparison below fails.
    const float absoluteNu = static_cast<float>(1.0 / static_cast<double>(1e-3f));  // the float typed, inverted
    // The angle rows expect true zeros. In floating point 10 * cos(90 degrees) is about 6e-16, and
    // such a remainder in `hcx` would fail the exact comparison.
    const std::vector<Row> rows = {
        {"relative 1000", {{IDC_MATERIAL_X, "1000"}}, Nu(1000), Nu(1000), 0, 0},
        {"absolute 1e-3", {{IDC_ABSOLUTE, ""}, {IDC_MATERIAL_X, "1e-3"}}, absoluteNu, absoluteNu, 0, 0},
        {"anisotropic 2 and 4",
         {{IDC_ANISOTROPIC, ""}, {IDC_MATERIAL_X, "2"}, {IDC_MATERIAL_Y, "4"}},
         Nu(2),
         Nu(4),
         0,
         0},
        {"coercive force 10 at 90 degrees", {{IDC_MS_HC_MAGNITUDE, "10"}, {IDC_MS_HC_DIRECTION, "90"}}, vacuum, vacuum,
         0, 10},
        {"coercive force 7 at 180 degrees", {{IDC_MS_HC_MAGNITUDE, "7"}, {IDC_MS_HC_DIRECTION, "180"}}, vacuum, vacuum,
         -7, 0},
        {"coercive force 2 at -90 degrees", {{IDC_MS_HC_MAGNITUDE, "2"}, {IDC_MS_HC_DIRECTION, "-90"}}, vacuum, vacuum,
         0, -2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new document for each row keeps the boxes and values of one row from reaching the
        // next. The block starts as vacuum without coercive force, so the angle rows can also
        // check that both reluctivities stay put.
        CLabelItem& label = StoredBlock(Linear(vacuum, vacuum));
        EXPECT_EQ(Run(label, ClassPlaneParallel, 0,
                      [&](fw::PropertySheet& s, fw::PropertyPage& p) {
                          for (const auto& [id, text] : row.typed) {
                              if (id == IDC_ABSOLUTE || id == IDC_ANISOTROPIC)
                                  Click(Item(p, id));
                              else
                                  Type(p, id, text);
                          }
                          Ok(s);
                      }),
                  1);
        EXPECT_TRUE(m_doc->IsModified());
        const CBlockPropsMS b = ReadBack();
        EXPECT_EQ(b.nonlinear, 0);
        // Compared exactly: the conversion and the trip through the file must agree with the
        // expected float to the last bit.
        EXPECT_EQ(b.nux, row.nux);
        EXPECT_EQ(b.nuy, row.nuy);
        EXPECT_EQ(b.hcx, row.hcx);
        EXPECT_EQ(b.hcy, row.hcy);
    }
}

TEST_F(MagnetostaticSheetTest, NonlinearOpensTheEditorOnTheOriginWithTheChosenSlope)
{
    // The 500 in `hcy` is the value that must arrive as the editor's offset.
    CLabelItem& label = StoredBlock(Linear(Nu(1000), Nu(1000), 0, 0, 500));
    BHEditorScript editor({});  // the user closes the editor on the origin alone
    Run(label, ClassPlaneParallel, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
        Click(Item(p, IDC_MS_NONLINEAR));
        EXPECT_EQ(editor.calls, 1) << "checking Nonlinear opens the editor";
        // One point or two are no curve: a constant permeability again, the one chosen.
        EXPECT_FALSE(Checked(p, IDC_MS_NONLINEAR));
        EXPECT_EQ(Text(p, IDC_MATERIAL_X), "1000");
        EXPECT_EQ(Text(p, IDC_MATERIAL_Y), "1000");
        EXPECT_TRUE(Item(p, IDC_MATERIAL_X)->isVisible());
        EXPECT_FALSE(Item(p, IDC_MS_CURVE)->isVisible());
        // Hiding and showing fields and coming back from the editor must neither move the focus
        // off the box nor take the default from OK.
        EXPECT_TRUE(Item(p, IDC_MS_NONLINEAR)->hasFocus());
        EXPECT_TRUE(static_cast<QPushButton*>(s.GetDlgItem(fw::IdOk))->isDefault());
        Ok(s);
    });
    // Asserted, not just expected, because the next lines index the first point.
    ASSERT_EQ(editor.opened.size(), 1u);
    EXPECT_EQ(editor.opened[0].x, 0.0f);
    EXPECT_EQ(editor.opened[0].value, 0.0f);
    // 1 / (1000 * 1.2566e-6) is about 795.77, so the curve leaves the origin with the permeability
    // the fields showed.
    EXPECT_EQ(editor.opened[0].c1, Nu(1000)) << "slope 1/(1000 mu0)";
    EXPECT_EQ(editor.openOffset, 500.0) << "values shown less the coercive force";
    EXPECT_TRUE(editor.openSwapped);
    EXPECT_EQ(editor.abscissa.name, "B");
    EXPECT_EQ(editor.abscissa.unit, "T");
    EXPECT_EQ(editor.abscissa.labelName, "core");
    EXPECT_EQ(editor.ordinate.name, "H");
    EXPECT_EQ(editor.ordinate.unit, "A/m");
    const CBlockPropsMS b = ReadBack();
    EXPECT_EQ(b.nonlinear, 0);
    EXPECT_EQ(b.nux, Nu(1000));
    EXPECT_EQ(b.hcy, 500.0f);
}

TEST_F(MagnetostaticSheetTest, CurvePointsAreStoredAndReadBackAsTheLabelsCurve)
{
    // Two different reluctivities make the sheet open with Anisotropic checked, which the curve
    // then has to undo.
    CBlockPropsMS anisotropic = Linear(Nu(100), Nu(300));
    CLabelItem& label = StoredBlock(anisotropic);
    // With the origin supplied by the page, these three points make the four counted below.
    BHEditorScript editor({{0.5, 400}, {1.2, 1500}, {1.8, 30000}});
    Run(label, ClassAxisymmetric, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
        EXPECT_TRUE(Checked(p, IDC_ANISOTROPIC));
        Click(Item(p, IDC_MS_NONLINEAR));
        EXPECT_TRUE(Checked(p, IDC_MS_NONLINEAR));
        EXPECT_FALSE(Checked(p, IDC_ANISOTROPIC)) << "a curve is isotropic";
        EXPECT_FALSE(Enabled(p, IDC_ANISOTROPIC));
        EXPECT_TRUE(Item(p, IDC_MS_CURVE)->isVisible());
        EXPECT_FALSE(Item(p, IDC_MATERIAL_X)->isVisible());
        EXPECT_FALSE(Item(p, IDC_RELATIVE)->isVisible());
        EXPECT_TRUE(Enabled(p, IDC_MS_CURRENT));
        Ok(s);
    });
    EXPECT_EQ(editor.opened.size(), 1u);
    const CBlockPropsMS b = ReadBack();
    EXPECT_EQ(b.nonlinear, 1);
    ASSERT_EQ(b.curve.GetCount(), 4);
    EXPECT_EQ(b.curve.GetPoint(0).x, 0.0f);
    EXPECT_EQ(b.curve.GetPoint(3).value, 30000.0f);

    // Opened again: the stored curve starts with its nominal slope, so the
    // editor gets it as it is; OK without a change writes nothing.
    m_doc = SavedAndRead();
    m_doc->SetModifiedFlag(0);
    CLabelItem& again = *m_doc->GetLabelList(LabelBlock).FindLabel("core");
    const Bytes before(again.Stream().begin(), again.Stream().end());
    // Takes over as the editor and adds no points, so this second visit only looks at the curve.
    BHEditorScript look({});
    Run(again, ClassAxisymmetric, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
        EXPECT_TRUE(Checked(p, IDC_MS_NONLINEAR));
        EXPECT_TRUE(Item(p, IDC_MS_CURVE)->isVisible());
        // The curve button, not the Nonlinear box: clicking the checked box would turn the curve
        // off.
        Click(Item(p, IDC_MS_CURVE));
        EXPECT_TRUE(Checked(p, IDC_MS_NONLINEAR)) << "four points stay a curve";
        Ok(s);
    });
    EXPECT_EQ(look.opened.size(), 4u);
    EXPECT_EQ(Bytes(again.Stream().begin(), again.Stream().end()), before);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(MagnetostaticSheetTest, CancelAfterACurveEditAsksBeforeDroppingIt)
{
    CLabelItem& label = StoredBlock(Linear(Nu(1000), Nu(1000)));
    const Bytes before(label.Stream().begin(), label.Stream().end());
    // Two points and the origin make three, the fewest that stay a curve.
    BHEditorScript editor({{1, 800}, {1.5, 5000}});
    // Drops messages recorded earlier, so that none of them can be taken for the question asked on
    // Cancel.
    fw::TestUi().Clear();
    const int result = Run(label, ClassPlaneParallel, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
        Click(Item(p, IDC_MS_NONLINEAR));
        CancelAskingToDiscardCurves(s);
    });
    // Run() gives 0 for a cancelled sheet and 1 for one closed with OK.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(MagnetostaticSheetTest, TurningACurveWithAFallingStartOffGivesVacuum)
{
    // A first point with a negative slope: its nominal reluctivity is negative.
    CBlockPropsMS b;
    b.nonlinear = 1;
    b.curve.SetPoint(0, 0);
    b.curve.SetPoint(1, -100);
    b.curve.SetPoint(2, -150);
    // Guards the premise: H falls by 100 over the first tesla, and without a negative slope at the
    // origin the fallback would not be exercised.
    ASSERT_LT(b.curve.GetPoint(0).c1, 0);
    CLabelItem& label = StoredBlock(b);
    Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        EXPECT_TRUE(Checked(p, IDC_MS_NONLINEAR));
        Click(Item(p, IDC_MS_NONLINEAR));
        EXPECT_EQ(Text(p, IDC_MATERIAL_X), "1") << "vacuum, not the fallback taken as a reluctivity";
        Ok(s);
    });
    const CBlockPropsMS back = ReadBack();
    EXPECT_EQ(back.nonlinear, 0);
    EXPECT_EQ(back.nux, static_cast<float>(1 / kMu0));

    // Feeds the same number to both conversions, once read as a reluctivity and once as a
    // permeability. Zero and negative input have no usable inverse and give vacuum: 1 if relative,
    // mu0 if absolute. An absolute 1000 inverts to 1e-3 in both directions.
    struct Row {
        double value;
        bool absolute;
        float permeability, reluctivity;
    };
    const float mu0 = static_cast<float>(kMu0), vacuum = static_cast<float>(1 / kMu0);
    for (const Row& row : std::vector<Row>{{-5, false, 1, vacuum},
                                           {0, false, 1, vacuum},
                                           {-5, true, mu0, vacuum},
                                           {0, true, mu0, vacuum},
                                           {1000, true, 1e-3f, 1e-3f}}) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(PermeabilityOf(row.value, row.absolute), row.permeability);
        EXPECT_EQ(ReluctivityOf(row.value, row.absolute), row.reluctivity);
    }
}

TEST_F(MagnetostaticSheetTest, NoPermeabilityDisablesTheRestAndStoresNothing)
{
    // Current and coercive force are set as well, so the empty stream at the end shows that they
    // go together with the permeability.
    CLabelItem& label = StoredBlock(Linear(Nu(4), Nu(4), 100, 1, 0));
    Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        Type(p, IDC_MATERIAL_X, "None");
        EXPECT_EQ(Text(p, IDC_MATERIAL_Y), "None");
        for (int id : {IDC_ANISOTROPIC, IDC_MS_CURRENT, IDC_CARTESIAN, IDC_MS_HC_MAGNITUDE, IDC_MS_HC_DIRECTION})
            EXPECT_FALSE(Enabled(p, id)) << id;
        // Nonlinear stays available, since a curve can describe the material without a constant
        // permeability.
        EXPECT_TRUE(Enabled(p, IDC_MS_NONLINEAR));
        Ok(s);
    });
    EXPECT_EQ(label.GetStreamSize(), 0u) << "no items";
}

TEST_F(MagnetostaticSheetTest, AZeroSecondPermeabilityIsNeverStored)
{
    // Different values open the sheet anisotropic, so the second field can be typed on its own.
    CLabelItem& label = StoredBlock(Linear(Nu(2), Nu(3)));
    const Bytes before(label.Stream().begin(), label.Stream().end());
    fw::TestUi().Clear();
    Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        // The reciprocal of zero is infinite, so this value must never reach the label.
        Type(p, IDC_MATERIAL_Y, "0");
        // Anisotropic taking the focus lets the field go; OK checks it again.
        p.GotoDlgCtrl(Item(p, IDC_ANISOTROPIC));
        Pump();
        Ok(s);
        EXPECT_TRUE(s.isVisible());
        ASSERT_FALSE(fw::TestUi().Texts().empty());
        EXPECT_EQ(fw::TestUi().Texts().back(), "Magnetic permeability must be positive");
        // Clearing Anisotropic links the second axis to the first.
        Click(Item(p, IDC_ANISOTROPIC));
        // Y now follows X, so the zero is gone and the same OK goes through with 2 on both axes.
        Ok(s);
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_NE(Bytes(label.Stream().begin(), label.Stream().end()), before);
    const CBlockPropsMS b = ReadBack();
    EXPECT_EQ(b.nux, Nu(2));
    EXPECT_EQ(b.nuy, Nu(2));
}

}  // namespace
