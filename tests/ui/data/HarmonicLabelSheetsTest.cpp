// The time-harmonic magnetics label sheets, run as the label trees run them
// and driven as the user drives them: amplitudes and phases typed go through
// the page, OK, the label's property stream, a saved data file and back;
// the block page shows reluctivities as permeabilities, relative or
// absolute; the conductivity decides what the field source is called; a
// zero amplitude has no phase to change.
//
// With VELLUMET_GRAB_DIR set, the three sheets are saved there as pictures
// in both model classes (harmonic-sheet-<kind>-<class>.png).
#include <QImage>
#include <QPushButton>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tools/ExampleModels.h"
#include "data/HarmonicProps.h"
#include "data/LabelSheetRules.h"
#include "data/ui/DataTreeView.h"
#include "platform/core/Application.h"
#include "platform/core/StringTable.h"
#include "resources/CommandIds.h"
#include "resources/ids/DialogsHarmonicSheets.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "resources/ids/DialogsStressSheets.h"
#include "resources/ids/StringsLabelSheets.h"
#include "support/TestUi.h"
#include "ui/data/LabelSheetTestSupport.h"

namespace {

using namespace labelsheettest;
using dialogtest::Click;
using dialogtest::Pump;
using Bytes = std::vector<std::uint8_t>;

// Permeability of free space in SI units, about 1.2566e-6 H/m. It is the factor between the
// relative and the absolute permeabilities that the block page shows.
const double kMu0 = kMagneticConstant;

// Reluctivity as a block stores it, for a relative permeability: Nu(1000) is 1 / (1000 *
// 1.2566e-6), about 795.8. The division is done in double and rounded to float once, so a value
// seeded with Nu can be compared bit for bit with a stored one that was not typed over.
float Nu(double relative) { return static_cast<float>(1.0 / (relative * kMu0)); }

// Gives an empty string when no text was recorded, so a warning that fails to appear shows up as a
// failed comparison instead of a call to back() on an empty list.
std::string LastWarning() { return fw::TestUi().Texts().empty() ? std::string() : fw::TestUi().Texts().back(); }

// Gives the tests one harmonic label at a time, named "coil", and a way to see it after a trip
// through a saved file. Both helpers rely on that name: NewLabel creates the label under it and
// ReadBack looks it up again.
class HarmonicSheetTest : public Fixture {
protected:
    // Starts from a harmonic document and clears the recorded texts last, so that LastWarning can
    // only report what was shown after the label was set up.
    CLabelItem& NewLabel(int kind)
    {
        Doc(ProblemHarmonic);
        CLabelItem& label = Label(kind, "coil");
        fw::TestUi().Clear();
        return label;
    }
    // Saves the document, reads the file into a second one and returns the label found there, so
    // checks see what the file holds and not what is left in memory. The reference points into
    // m_read and is good only until the next call. The label must have survived the trip, as the
    // lookup result is dereferenced at once.
    const CLabelItem& ReadBack(int kind)
    {
        m_read = SavedAndRead();
        return *m_read->GetLabelList(kind).FindLabel("coil");
    }
    // Copies the stream, so a snapshot taken before the sheet runs stays as it was when the label
    // is rewritten.
    Bytes BytesOf(const CLabelItem& label) { return Bytes(label.Stream().begin(), label.Stream().end()); }

    // Owns the document that was read back. It is a member because ReadBack returns a reference
    // into it, which must outlive that call.
    std::unique_ptr<CDataDoc> m_read;
};

// This and the two helpers below decode the label's property stream afresh on each call, so a
// check made after OK sees what was really written to the label.
CVertexPropsHE VertexOf(const CLabelItem& l)
{
    CVertexPropsHE v;
    UnpackVertexPropsHE(l, v);
    return v;
}
CEdgePropsHE EdgeOf(const CLabelItem& l)
{
    CEdgePropsHE e;
    UnpackEdgePropsHE(l, e);
    return e;
}
CBlockPropsHE BlockOf(const CLabelItem& l)
{
    CBlockPropsHE b;
    UnpackBlockPropsHE(l, b);
    return b;
}

// --- round trips ------------------------------------------------------------------

TEST_F(HarmonicSheetTest, TypedAmplitudesAndPhasesGoThroughTheFileAndBack)
{
    // One trip through a sheet: `store` seeds the label, `shown` lists the texts the page must
    // open with, `act` plays the user up to OK, and `check` looks at the label read back from the
    // file.
    struct Row {
        const char* name;
        int kind, modelClass, unit;
        std::function<void(CLabelItem&)> store;
        std::vector<std::pair<int, std::string>> shown;
        Script act;
        std::function<void(const CLabelItem&)> check;
    };
    // The length units differ from row to row on purpose: the gradients of an edge potential are
    // shown per chosen unit but stored per metre, while the other typed values here are stored as
    // typed.
    const std::vector<Row> rows = {
        {"vertex current", LabelVertex, ClassPlaneParallel, UnitMetres,
         [](CLabelItem& l) { PackVertexPropsHE(l, {CVertexPropsHE::Potential, 0.5f, 30, 0, 0}); },
         {{IDC_VERTEX_VALUE, "0.5"}, {IDC_HE_VERTEX_PHASE_A, "30"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // The label was stored as a potential, so the page opens on the first option with the
             // current's fields disabled. The second option has to be chosen before anything can
             // be typed into them.
             EXPECT_TRUE(Checked(p, IDC_OPTION1));
             EXPECT_FALSE(Enabled(p, IDC_VERTEX_SOURCE));
             Click(Item(p, IDC_OPTION2));
             EXPECT_FALSE(Checked(p, IDC_OPTION1));
             EXPECT_TRUE(Enabled(p, IDC_HE_VERTEX_PHASE_J));
             Type(p, IDC_VERTEX_SOURCE, "12");
             Type(p, IDC_HE_VERTEX_PHASE_J, "-90");
             Ok(s);
         },
         [](const CLabelItem& l) {
             const CVertexPropsHE v = VertexOf(l);
             EXPECT_EQ(v.mode, CVertexPropsHE::Current);
             EXPECT_EQ(v.j, 12.0f);
             EXPECT_EQ(v.phaseJ, -90.0f);
         }},
        {"edge potential in mm", LabelEdge, ClassPlaneParallel, UnitMillimetres,
         [](CLabelItem& l) { PackEdgePropsHE(l, {CEdgePropsHE::Potential, 1e-3f, 1000, -3000, 10, 0, 0}); },
         {{IDC_EDGE_U0, "0.001"}, {IDC_EDGE_A, "1"}, {IDC_EDGE_B, "-3"}, {IDC_HE_EDGE_PHASE_A, "10"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // Typed per millimetre, stored per metre: 2 becomes 2000, just as the stored 1000
             // opened as 1. The constant term has no length in it and shows 0.001 unscaled.
             Type(p, IDC_EDGE_A, "2");
             Type(p, IDC_HE_EDGE_PHASE_A, "45");
             Ok(s);
         },
         [](const CLabelItem& l) {
             const CEdgePropsHE e = EdgeOf(l);
             EXPECT_EQ(e.mode, CEdgePropsHE::Potential);
             // A typed value passes through a unit conversion that may round, hence the tolerant
             // comparison. The untouched gradient below must keep its exact float.
             EXPECT_FLOAT_EQ(e.a, 2000.0f);
             EXPECT_EQ(e.b, -3000.0f) << "not typed: the stored float";
             EXPECT_EQ(e.phaseA, 45.0f);
         }},
        {"edge tangential field", LabelEdge, ClassAxisymmetric, UnitCentimetres, [](CLabelItem&) {}, {},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // Nothing was seeded in this row, so the sheet starts from a label without properties
             // and the mode has to come from this click.
             Click(Item(p, IDC_OPTION2));
             Type(p, IDC_EDGE_SURFACE, "400");
             Type(p, IDC_HE_EDGE_PHASE_H, "120");
             Ok(s);
         },
         [](const CLabelItem& l) {
             const CEdgePropsHE e = EdgeOf(l);
             EXPECT_EQ(e.mode, CEdgePropsHE::Field);
             // The sheet ran in centimetres, yet the field strength is stored as the 400 typed:
             // the length unit does not scale it.
             EXPECT_EQ(e.Ht, 400.0f);
             EXPECT_EQ(e.phaseH, 120.0f);
         }},
        {"block of 1000 mu0, relative and absolute", LabelBlock, ClassPlaneParallel, UnitMetres,
         [](CLabelItem& l) { PackBlockPropsHE(l, {0, 0, Nu(1000), Nu(1000), 5.8e7f, 1, 30}); },
         {{IDC_MATERIAL_X, "1000"}, {IDC_MATERIAL_Y, "1000"}, {IDC_HE_SIGMA, "58000000"}, {IDC_HE_SOURCE, "1"},
          {IDC_HE_PHASE, "30"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // Equal stored reluctivities open as one relative permeability with Anisotropic
             // unticked. From there the second value follows the first.
             EXPECT_TRUE(Checked(p, IDC_RELATIVE));
             EXPECT_FALSE(Checked(p, IDC_ANISOTROPIC));
             Click(Item(p, IDC_ABSOLUTE));
             const std::string absolute = Text(p, IDC_MATERIAL_X);
             // 1000 * mu0 is about 0.0012566. It is compared as a number with a tolerance, so the
             // test does not fix how many digits the page shows.
             EXPECT_NEAR(std::stod(absolute), 1000 * kMu0, 1e-6) << absolute;
             EXPECT_EQ(Text(p, IDC_MATERIAL_Y), absolute);
             Click(Item(p, IDC_RELATIVE));
             // Switching back must restore exactly "1000". A value recomputed from the rounded
             // absolute text could come out slightly off.
             EXPECT_EQ(Text(p, IDC_MATERIAL_X), "1000");
             Click(Item(p, IDC_ABSOLUTE));
             // Typed while Absolute is chosen, so it is taken as a permeability in H/m: the stored
             // reluctivity is 1 / 0.0025 = 400, with no mu0 in it.
             Type(p, IDC_MATERIAL_X, "0.0025");
             Ok(s);
         },
         [](const CLabelItem& l) {
             const CBlockPropsHE b = BlockOf(l);
             EXPECT_FLOAT_EQ(b.nux, 400.0f);
             EXPECT_EQ(b.nuy, b.nux) << "linked";
             EXPECT_EQ(b.sigma, 5.8e7f);
             EXPECT_EQ(b.totalCurrent, 0);
             EXPECT_EQ(b.source, 1.0f);
             EXPECT_EQ(b.phase, 30.0f);
         }},
        {"anisotropic block with a voltage source", LabelBlock, ClassAxisymmetric, UnitMetres,
         [](CLabelItem& l) { PackBlockPropsHE(l, {0, 0, Nu(1), Nu(1), 0, 0, 0}); },
         {{IDC_MATERIAL_X, "1"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // Anisotropic is ticked before the second permeability is typed, because while it is
             // unticked the two values are linked. Ticked, 200 goes to the second axis alone and
             // the first keeps its stored float.
             Click(Item(p, IDC_ANISOTROPIC));
             Type(p, IDC_MATERIAL_Y, "200");
             Type(p, IDC_HE_SIGMA, "1e6");
             Type(p, IDC_HE_SOURCE, "0.5");
             Type(p, IDC_HE_PHASE, "-30");
             Click(Item(p, IDC_POLAR));
             Ok(s);
         },
         [](const CLabelItem& l) {
             const CBlockPropsHE b = BlockOf(l);
             EXPECT_EQ(b.nux, Nu(1)) << "not typed: the stored float";
             EXPECT_FLOAT_EQ(b.nuy, Nu(200));
             EXPECT_EQ(b.axes, 1);
             EXPECT_EQ(b.sigma, 1e6f);
             // The total current option was not clicked, so with a conductivity of 1e6 the 0.5
             // typed as source is a voltage.
             EXPECT_EQ(b.totalCurrent, 0);
             EXPECT_EQ(b.source, 0.5f);
             EXPECT_EQ(b.phase, -30.0f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLabelItem& label = NewLabel(row.kind);
        row.store(label);
        // Run returns 1 when the sheet was left with OK and 0 when it was cancelled. The opening
        // texts are compared before `act`, since its typing changes them.
        const int result = Run(label, row.modelClass, row.unit, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            for (const auto& [id, text] : row.shown)
                EXPECT_EQ(Text(p, id), text) << id;
            row.act(s, p);
        });
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(m_doc->IsModified());
        row.check(ReadBack(row.kind));
    }
}

// The page shows rounded and converted texts, so writing them back could shift the last bits of a
// float. A value whose text the user did not change must therefore be kept as stored, and the
// document must not count as modified.
TEST_F(HarmonicSheetTest, OkWithoutTypingKeepsEveryStoredBit)
{
    struct Row {
        int kind;
        std::function<void(CLabelItem&)> store;
        Script act;
    };
    auto ok = [](fw::PropertySheet& s, fw::PropertyPage&) { Ok(s); };
    // The seeds are values such as 2.9 and 0.1, which have no exact binary form and would easily
    // betray a trip through text.
    const std::vector<Row> rows = {
        {LabelVertex, [](CLabelItem& l) { PackVertexPropsHE(l, {CVertexPropsHE::Current, 0, 0, 2.9f, 0.1f}); }, ok},
        {LabelEdge, [](CLabelItem& l) { PackEdgePropsHE(l, {CEdgePropsHE::Potential, 0.7f, 0.3f, 1e-3f, 7, 0, 0}); },
         ok},
        {LabelBlock, [](CLabelItem& l) { PackBlockPropsHE(l, {1, 1, Nu(2.9), Nu(7), 7, 1e3f, 0.1f}); }, ok},
        // Absolute and back: the same relative value, the same float.
        {LabelBlock, [](CLabelItem& l) { PackBlockPropsHE(l, {0, 0, Nu(2.9), Nu(2.9), 0, 0, 0}); },
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             Click(Item(p, IDC_ABSOLUTE));
             Click(Item(p, IDC_RELATIVE));
             Ok(s);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        CLabelItem& label = NewLabel(row.kind);
        row.store(label);
        const Bytes before = BytesOf(label);
        // Feet make the conversion awkward: an edge gradient of 0.3 per metre is shown as about
        // 0.09144 per foot. OK still returns 1 here, so an accepted sheet and a changed label are
        // two different things.
        EXPECT_EQ(Run(label, ClassPlaneParallel, UnitFeet, row.act), 1);
        EXPECT_EQ(BytesOf(label), before);
        EXPECT_FALSE(m_doc->IsModified());
    }
}

// With an amplitude of zero the quantity is zero at every phase, so going from 30 to 45 degrees
// changes nothing and the old phase stays stored. The row with potential 1 is the counterpart: the
// same typing must change the label there, which shows that the phase does reach the page.
TEST_F(HarmonicSheetTest, ANewPhaseOfAZeroAmplitudeIsNoChange)
{
    struct Row {
        const char* name;
        float A0;
        bool changed;
    };
    for (const Row& row : {Row{"zero potential", 0, false}, Row{"potential 1", 1, true}}) {
        SCOPED_TRACE(row.name);
        CLabelItem& label = NewLabel(LabelVertex);
        PackVertexPropsHE(label, {CVertexPropsHE::Potential, row.A0, 30, 0, 0});
        const Bytes before = BytesOf(label);
        Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
            Type(p, IDC_HE_VERTEX_PHASE_A, "45");
            Ok(s);
        });
        EXPECT_EQ(m_doc->IsModified(), row.changed);
        // Compares "the bytes differ" with the expectation, so the zero row demands an identical
        // stream and the other row a different one.
        EXPECT_EQ(BytesOf(label) != before, row.changed);
    }
}

// --- the block page ---------------------------------------------------------------

TEST_F(HarmonicSheetTest, TheSourceCaptionsFollowTheConductivityTheKindAndTheClass)
{
    // `button` names the option beside total current, and `caption` and `unit` belong to the value
    // field. `sigma` is text because it is typed into the page.
    struct Row {
        int modelClass;
        const char* sigma;
        bool totalCurrent;
        const char* button;
        const char* caption;
        const char* unit;
    };
    // The option's name depends on conductivity and class: current density when the conductivity
    // is zero, otherwise a voltage, per metre of depth in the plane case and whole in the
    // axisymmetric one. Caption and unit depend on the chosen option too. For example, plane with
    // 5e7 gives U in V/m, but once total current is chosen it gives a current in A, as in every
    // total current row.
    const std::vector<Row> rows = {
        {ClassPlaneParallel, "0", false, "Current &Density", "&j{-o} =", "(A/m{+2})"},
        {ClassPlaneParallel, "0", true, "Current &Density", "&J{-o} =", "(A)"},
        {ClassPlaneParallel, "5e7", false, "&Voltage per 1 m", "&U =", "(V/m)"},
        {ClassPlaneParallel, "5e7", true, "&Voltage per 1 m", "&J{-o} =", "(A)"},
        {ClassAxisymmetric, "5e7", false, "&Voltage", "&U =", "(V)"},
        {ClassAxisymmetric, "5e7", true, "&Voltage", "&J{-o} =", "(A)"},
        {ClassAxisymmetric, "0", false, "Current &Density", "&j{-o} =", "(A/m{+2})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.modelClass << " " << row.sigma << " " << row.totalCurrent);
        CLabelItem& label = NewLabel(LabelBlock);
        PackBlockPropsHE(label, {0, 0, Nu(1), Nu(1), 0, 0, 0});
        Run(label, row.modelClass, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            // Each row starts from a stored conductivity of zero, so the page first shows the
            // current density captions whatever the model class. What differs afterwards comes
            // from the typing and the click.
            EXPECT_EQ(Text(p, IDC_HE_SOURCE_KIND), "Current &Density");
            EXPECT_EQ(Text(p, IDC_HE_CAPTION_SOURCE), "&j{-o} =");
            // Typed, the conductivity relabels at once.
            Type(p, IDC_HE_SIGMA, row.sigma);
            if (row.totalCurrent)
                Click(Item(p, IDC_HE_TOTAL_CURRENT));
            EXPECT_EQ(Text(p, IDC_HE_SOURCE_KIND), row.button);
            EXPECT_EQ(Text(p, IDC_HE_CAPTION_SOURCE), row.caption);
            EXPECT_EQ(Text(p, IDC_HE_CAPTION_SOURCE_UNIT), row.unit);
            // OK stores the typed conductivity and the chosen option, which the second run below
            // needs: it opens the same label and must derive the captions from the stored values
            // alone.
            Ok(s);
        });
        // Stored, the block opens with the same captions.
        Run(label, row.modelClass, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            EXPECT_EQ(Checked(p, IDC_HE_TOTAL_CURRENT), row.totalCurrent);
            EXPECT_EQ(Text(p, IDC_HE_SOURCE_KIND), row.button);
            EXPECT_EQ(Text(p, IDC_HE_CAPTION_SOURCE), row.caption);
            EXPECT_EQ(Text(p, IDC_HE_CAPTION_SOURCE_UNIT), row.unit);
            Cancel(s);
        });
    }
}

// A refused OK leaves the sheet open, shows the warning, puts the focus on the offending field and
// writes nothing to the label.
TEST_F(HarmonicSheetTest, InvalidValuesAreRefusedWithTheirWarnings)
{
    // `act` enters the bad value, and `field` is the control that must hold the focus after OK is
    // refused.
    struct Row {
        const char* name;
        CBlockPropsHE stored;
        std::function<void(fw::PropertyPage&)> act;
        int field;
        std::string warning;
    };
    const std::vector<Row> rows = {
        {"negative conductivity", {0, 0, Nu(1), Nu(1), 0, 0, 0},
         [](fw::PropertyPage& p) { Type(p, IDC_HE_SIGMA, "-1"); }, IDC_HE_SIGMA,
         fw::LoadString(IDS_HE_SIGMA_NON_NEGATIVE)},
        {"source not a number", {0, 0, Nu(1), Nu(1), 0, 0, 0},
         [](fw::PropertyPage& p) { Type(p, IDC_HE_SOURCE, "1e6 A"); }, IDC_HE_SOURCE, "Please enter a number"},
        {"phase not a number", {0, 0, Nu(1), Nu(1), 0, 0, 0},
         [](fw::PropertyPage& p) { Type(p, IDC_HE_PHASE, "90deg"); }, IDC_HE_PHASE, "Please enter a number"},
        {"negative permeability", {0, 0, Nu(1), Nu(1), 0, 0, 0},
         [](fw::PropertyPage& p) { Type(p, IDC_MATERIAL_X, "-2"); }, IDC_MATERIAL_X,
         fw::LoadString(IDS_MU_POSITIVE)},
        // A zero along the second axis, let go on Anisotropic: still refused
        // (it would be stored as an infinite reluctivity).
        {"zero second permeability", {0, 0, Nu(1), Nu(2), 0, 0, 0},
         [](fw::PropertyPage& p) {
             // The stored reluctivities Nu(1) and Nu(2) differ, which makes this block
             // anisotropic, so the zero counts as a value of its own and not as a copy of the
             // first.
             Type(p, IDC_MATERIAL_Y, "0");
             // Only the focus moves to the check box; it is not clicked. The field lets the focus
             // go without complaint, so the refusal has to come from OK, which must also bring the
             // focus back.
             p.GotoDlgCtrl(Item(p, IDC_ANISOTROPIC));
             Pump();
             EXPECT_TRUE(Item(p, IDC_ANISOTROPIC)->hasFocus()) << "let go";
         },
         IDC_MATERIAL_Y, fw::LoadString(IDS_MU_POSITIVE)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLabelItem& label = NewLabel(LabelBlock);
        PackBlockPropsHE(label, row.stored);
        const Bytes before = BytesOf(label);
        // OK is expected to fail, so the script ends with Cancel: the sheet is still open and Run
        // can only return once it closes. That is also why the result is 0.
        const int result = Run(label, ClassPlaneParallel, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            row.act(p);
            Ok(s);
            EXPECT_TRUE(s.isVisible()) << "refused";
            EXPECT_EQ(LastWarning(), row.warning);
            EXPECT_TRUE(Item(p, row.field)->hasFocus());
            Cancel(s);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(BytesOf(label), before);
    }
    // Zero conductivity is accepted.
    CLabelItem& label = NewLabel(LabelBlock);
    // The stored conductivity of 5 makes the source a voltage at first, so the current density
    // name checked below proves that typing 0 took effect. Zero is the limit of the allowed range:
    // -1 is refused above, 0 must pass.
    PackBlockPropsHE(label, {0, 0, Nu(1), Nu(1), 5, 0, 0});
    Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        Type(p, IDC_HE_SIGMA, "0");
        EXPECT_EQ(Text(p, IDC_HE_SOURCE_KIND), "Current &Density");
        Ok(s);
        EXPECT_FALSE(s.isVisible());
    });
    EXPECT_EQ(BlockOf(label).sigma, 0.0f);
}

// A label without properties opens with "None" as its material. That word switches the rest of the
// page off, and a number in its place switches it on again.
TEST_F(HarmonicSheetTest, NoneDisablesTheBlockAndWritesNothing)
{
    CLabelItem& label = NewLabel(LabelBlock);
    Run(label, ClassPlaneParallel, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        EXPECT_EQ(Text(p, IDC_MATERIAL_X), "None");
        for (int id : {IDC_RELATIVE, IDC_ANISOTROPIC, IDC_HE_SIGMA, IDC_POLAR, IDC_HE_SOURCE, IDC_HE_PHASE,
                       IDC_HE_TOTAL_CURRENT})
            EXPECT_FALSE(Enabled(p, id)) << id;
        Type(p, IDC_MATERIAL_X, "100");
        EXPECT_TRUE(Enabled(p, IDC_HE_SIGMA));
        // Going back to "None" after 100 must undo the typing completely, so that OK leaves the
        // stream empty and the document unmodified.
        Type(p, IDC_MATERIAL_X, "None");
        EXPECT_FALSE(Enabled(p, IDC_HE_SIGMA));
        Ok(s);
    });
    EXPECT_EQ(label.GetStreamSize(), 0u);
    EXPECT_FALSE(m_doc->IsModified());
}

// Every control of the block page takes the mouse where it is drawn: a
// click there reaches that control (nothing drawn around it lies over it),
// moves the focus into it and chooses a button -- on a new label once it has
// a material, and on a conductor of the example problems.
TEST_F(HarmonicSheetTest, EveryBlockControlTakesAClick)
{
    // Shared by both runs below. It needs a page whose block has a material, since the controls
    // are disabled otherwise, and it ends with Cancel so that the clicks never reach the label.
    const Script clickEach = [](fw::PropertySheet& s, fw::PropertyPage& p) {
        const int fields[] = {IDC_MATERIAL_X, IDC_MATERIAL_Y, IDC_HE_SIGMA, IDC_HE_SOURCE, IDC_HE_PHASE};
        // The order makes the clicks count: Absolute comes before Relative, Polar before Cartesian
        // and total current before the other source kind, so the second click of each pair really
        // has to move the choice back.
        const int buttons[] = {IDC_ABSOLUTE,   IDC_RELATIVE,       IDC_POLAR, IDC_CARTESIAN,
                               IDC_HE_TOTAL_CURRENT, IDC_HE_SOURCE_KIND, IDC_ANISOTROPIC};
        for (int id : fields) {
            QWidget* control = Item(p, id);
            // ClickInWindow returns the widget that got the click, so a frame or caption lying
            // over the control shows up as a different pointer.
            EXPECT_EQ(dialogtest::ClickInWindow(control), control) << id;
            EXPECT_TRUE(control->hasFocus()) << id;
        }
        for (int id : buttons) {
            QWidget* control = Item(p, id);
            // Read before the click, because the check box is judged by its change of state. The
            // option buttons must end up chosen whatever they were before.
            const bool was = Checked(p, id);
            EXPECT_EQ(dialogtest::ClickInWindow(control), control) << id;
            EXPECT_TRUE(control->hasFocus()) << id;
            if (id == IDC_ANISOTROPIC)
                EXPECT_NE(Checked(p, id), was) << "a check box toggles";
            else
                EXPECT_TRUE(Checked(p, id)) << id;
        }
        Cancel(s);
    };

    CLabelItem& fresh = NewLabel(LabelBlock);
    Run(fresh, ClassPlaneParallel, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
        // A new label opens as "None" with its controls disabled, so it is given a permeability
        // before the clicks start.
        Type(p, IDC_MATERIAL_X, "1");
        clickEach(s, p);
    });

    const std::string folder = m_dir / "acwire";
    vmexamples::Make("acwire", folder, 1.0);
    // The example's document takes the place of the fixture's. `fresh` belonged to the former one
    // and must not be used from here on.
    m_doc = CreateDataDoc(ProblemHarmonic);
    m_doc->SetAutoDelete(false);
    ASSERT_TRUE(m_doc->OnOpenDocument(folder + "/acwire.dhe"));
    CLabelItem* copper = m_doc->GetLabelList(LabelBlock).FindLabel("Copper");
    ASSERT_NE(copper, nullptr);
    // The second run is meant to cover a conductor, where the source option is named as a voltage
    // and not as a current density. A zero conductivity here would only repeat the first run's
    // layout.
    ASSERT_GT(BlockOf(*copper).sigma, 0.0f);
    Run(*copper, ClassPlaneParallel, 0, clickEach);
}

// --- captions and the look ---------------------------------------------------------

TEST_F(HarmonicSheetTest, CaptionsFollowTheModelClass)
{
    struct Row {
        int kind, modelClass;
        bool polar;
        std::vector<std::pair<int, std::string>> captions;
    };
    // An axisymmetric model uses z and r in place of x and y, and its potential is given as r
    // times A, hence Wb instead of Wb/m. The last row shows that polar axes rename the
    // permeabilities of a block as well.
    const std::vector<Row> rows = {
        {LabelEdge, ClassAxisymmetric, false,
         {{IDC_CAPTION_MS_A0, "r&A{-o} ="}, {IDC_CAPTION_MS_AX, "·zr +"}, {IDC_CAPTION_MS_BY, "·r{+2}/2"},
          {IDC_CAPTION_MS_UNIT, "(Wb)"}}},
        {LabelEdge, ClassPlaneParallel, false, {{IDC_CAPTION_MS_AX, "·x  +"}, {IDC_CAPTION_MS_BY, "·y"}}},
        {LabelVertex, ClassAxisymmetric, false, {{IDC_CAPTION_MS_A0, "r&A{-o} ="}, {IDC_CAPTION_MS_UNIT, "(Wb)"}}},
        {LabelVertex, ClassPlaneParallel, false, {{IDC_CAPTION_MS_UNIT, "(Wb/m)"}}},
        {LabelBlock, ClassAxisymmetric, false,
         {{IDC_HE_CAPTION_MU_X, "{gm}{-&z} ="}, {IDC_HE_CAPTION_MU_Y, "{gm}{-&r} ="}}},
        {LabelBlock, ClassPlaneParallel, true,
         {{IDC_HE_CAPTION_MU_X, "{gm}{-&r} ="}, {IDC_HE_CAPTION_MU_Y, "{gm}{-{gq}} ="}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.kind << "/" << row.modelClass);
        CLabelItem& label = NewLabel(row.kind);
        // Without a material the block would open as "None" and its Polar button would be
        // disabled, so the last row's click would do nothing.
        if (row.kind == LabelBlock)
            PackBlockPropsHE(label, {0, 0, Nu(1), Nu(1), 0, 0, 0});
        Run(label, row.modelClass, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            if (row.polar)
                Click(Item(p, IDC_POLAR));
            for (const auto& [id, text] : row.captions)
                EXPECT_EQ(Text(p, id), text) << id;
            Cancel(s);
        });
    }
}

// Opens six sheets, three label kinds in two model classes, and checks the title, the default
// button and that the visible controls fit on the page.
TEST_F(HarmonicSheetTest, TheLabelTreeOperationsOpenEverySheet)
{
    // Null when the variable is not set; the checks then run without saving pictures.
    const char* dir = std::getenv("VELLUMET_GRAB_DIR");
    for (int kind : {LabelVertex, LabelEdge, LabelBlock}) {
        for (int modelClass : {ClassPlaneParallel, ClassAxisymmetric}) {
            SCOPED_TRACE(testing::Message() << kind << "/" << modelClass);
            CLabelItem& label = NewLabel(kind);
            if (kind == LabelVertex)
                PackVertexPropsHE(label, {CVertexPropsHE::Current, 0, 0, 10, 90});
            else if (kind == LabelEdge)
                PackEdgePropsHE(label, {CEdgePropsHE::Potential, 0.01f, 1, 2, 45, 0, 0});
            else
                PackBlockPropsHE(label, {0, 0, Nu(1000), Nu(1000), 5.8e7f, 0, 30});
            Run(label, modelClass, UnitMillimetres, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
                EXPECT_NE(s.GetTitle().find(" - coil"), std::string::npos);
                EXPECT_TRUE(qobject_cast<QPushButton*>(s.GetDlgItem(fw::IdOk))->isDefault());
                // Hidden controls are skipped, as they take up no visible room. geometry() is
                // relative to the parent widget, so comparing it with the page's own rectangle
                // holds for controls placed directly on the page.
                for (const fw::ControlHost::ControlInfo& c : p.Controls())
                    if (!c.widget->isHidden()) {
                        EXPECT_TRUE(p.rect().contains(c.widget->geometry())) << c.id;
                    }
                // The numeric kind and class go into the file name, so the six pictures do not
                // overwrite one another.
                if (dir)
                    s.grab().toImage().save(QString::fromStdString(std::string(dir) + "/harmonic-sheet-" +
                                                                   std::to_string(kind) + "-" +
                                                                   std::to_string(modelClass) + ".png"));
                Cancel(s);
            });
        }
    }
}

TEST_F(HarmonicSheetTest, EveryStressAndTimeHarmonicLabelOpensItsSheetFromTheLabelTree)
{
    fw::Application app;
    struct Row {
        int type, kind;
        std::vector<int> pages;  // template ids in tab order
    };
    // Only the stress block has several pages, and their order here is the tab order the sheet
    // must show. The other labels have a single page each.
    const std::vector<Row> rows = {
        {ProblemStress, LabelBlock, {IDD_BLOCK_SA_ELASTICITY, IDD_BLOCK_SA_LOADS, IDD_BLOCK_SA_ALLOWABLE}},
        {ProblemStress, LabelEdge, {IDD_EDGE_SA}},
        {ProblemStress, LabelVertex, {IDD_VERTEX_SA}},
        {ProblemHarmonic, LabelBlock, {IDD_BLOCK_HE}},
        {ProblemHarmonic, LabelEdge, {IDD_EDGE_HE}},
        {ProblemHarmonic, LabelVertex, {IDD_VERTEX_HE}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.type << "/" << row.kind);
        Doc(row.type);
        m_doc->SetPathName(m_dir / ("tree" + std::to_string(row.type) + ".dat"), false);
        Label(row.kind, "part");
        CDataTreeView view;
        m_doc->AddView(&view);
        view.resize(320, 480);
        view.show();
        // Called by hand, as no frame window does it for this bare view, and before the label's
        // item is looked up in the tree.
        view.OnInitialUpdate();
        QTreeWidgetItem* item = view.FindLabelItem("part", row.kind, 0);
        ASSERT_NE(item, nullptr);
        view.setCurrentItem(item);
        bool shown = false;
        // Queued before the command is sent, because the command blocks in the sheet's modal loop.
        // The timer fires inside that loop, finds the sheet as the active modal widget and closes
        // it.
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<fw::PropertySheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            dialogtest::Activate(*sheet);
            // An ASSERT inside the lambda leaves only the lambda, so this flag is what tells the
            // test body that a sheet was really found.
            shown = true;
            EXPECT_NE(sheet->GetTitle().find(" - part"), std::string::npos);
            ASSERT_EQ(sheet->GetPageCount(), static_cast<int>(row.pages.size()));
            for (std::size_t i = 0; i < row.pages.size(); ++i)
                EXPECT_EQ(sheet->GetPage(static_cast<int>(i))->GetTemplateId(), row.pages[i]);
            Cancel(*sheet);
        });
        // Returns only after the lambda has cancelled the sheet, so `shown` is settled by the next
        // line.
        view.ExecuteCommand(ID_ITEM_PROPERTIES);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(m_doc->IsModified());
        // The view is a local of this pass through the loop. It has to be taken off the document
        // before it is destroyed, or the document would keep a dangling pointer to it.
        m_doc->RemoveView(&view);
    }
}

}  // namespace
