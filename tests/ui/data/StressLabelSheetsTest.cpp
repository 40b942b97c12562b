// The stress-analysis vertex and edge label sheets, run as the label trees
// run them and driven as the user drives them: values typed in model units
// go through the page, OK, the label's property stream, a saved data file
// and back in metres; untouched values keep their stored bits; the direction
// boxes grey what a direction does not use, and the force along a fixed
// direction is stored as 0.
//
// With VELLUMET_GRAB_DIR set, both sheets are saved there as pictures, in
// both model classes (stress-sheet-<kind>-<class>.png).
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/LabelSheetRules.h"
#include "data/PropertyTags.h"
#include "data/StressProps.h"
#include "data/ui/LabelSheets.h"
#include "data/ui/StressLabelSheets.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/Ui.h"
#include "problem/ProblemTypes.h"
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
using namespace labelsheettest;

// Initialises the record before unpacking, so a field the unpacking leaves alone reads as the init
// value and not as leftover data.
CVertexPropsSA VertexOf(const CLabelItem& label)
{
    CVertexPropsSA v;
    InitVertexPropsSA(v);
    UnpackVertexPropsSA(label, v);
    return v;
}

// The edge counterpart of VertexOf, with the same order: initialise first, then unpack over it.
CEdgePropsSA EdgeOf(const CLabelItem& label)
{
    CEdgePropsSA e;
    InitEdgePropsSA(e);
    UnpackEdgePropsSA(label, e);
    return e;
}

class StressLabelSheetTest : public Fixture {
protected:
    // A new label of a new stress-analysis data document.
    CLabelItem& Label(int kind, const char* name = "support")
    {
        // Each call starts another document, so the modified flag a test reads belongs to its
        // latest label. A reference from an earlier call belongs to the earlier document, which is
        // why the tests finish with one label before asking for the next.
        Doc(ProblemStress);
        return Fixture::Label(kind, name);
    }
};

// --- round trips ----------------------------------------------------------------

struct RoundTrip {
    const char* name;
    int kind, modelClass, unit;
    // Packs the starting record straight into the label, bypassing the sheet. The document is
    // expected to stay unmodified by this, so a set flag later on comes from the sheet.
    std::function<void(CLabelItem&)> store;
    // Pairs of control id and expected text, compared before act types anything.
    std::vector<std::pair<int, std::string>> shown;  // texts when the sheet opens
    Script act;
    std::function<void(const CLabelItem&)> check;  // the label read back from the file
};

// Each row packs a record, checks what the page shows in the model unit, edits it, presses OK and
// then checks the label found in the saved and reread document. Typed values that need scaling are
// compared with EXPECT_FLOAT_EQ, untouched ones with exact equality.
TEST_F(StressLabelSheetTest, TypedValuesGoThroughTheFileAndBackInMetres)
{
    const std::vector<RoundTrip> rows = {
        {"fixed vertex in mm", LabelVertex, ClassPlaneParallel, UnitMillimetres,
         [](CLabelItem& l) {
             CVertexPropsSA v;
             v.fixedX = 1;
             // 0.002 m opens as "2" in millimetres, and the 0.004 m offset below as "4". Typing
             // "3" must come back as 0.003 m.
             v.dx = 0.002f;
             v.ky = 5e6f;
             v.d0y = 0.004f;
             PackVertexPropsSA(l, v);
         },
         {{IDC_SAV_DISP_X, "2"}, {IDC_SAV_UNIT_RIGID, "(mm)"}, {IDC_SAV_UNIT_ELASTIC, "(mm)"}, {IDC_SAV_OFFSET_Y, "4"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             EXPECT_TRUE(Checked(p, IDC_SA_DIR_X));
             EXPECT_FALSE(Checked(p, IDC_SA_DIR_Y));
             Type(p, IDC_SAV_DISP_X, "3");
             Ok(s);
         },
         [](const CLabelItem& l) {
             const CVertexPropsSA v = VertexOf(l);
             EXPECT_EQ(v.fixedX, 1);
             // The typed 3 mm is scaled to metres, so the last bits may differ from the literal.
             // The fields after it were not typed and must match exactly.
             EXPECT_FLOAT_EQ(v.dx, 0.003f);
             EXPECT_EQ(v.ky, 5e6f);
             EXPECT_EQ(v.d0y, 0.004f) << "not typed: the stored float";
         }},
        {"free vertex: only stiffness x changed", LabelVertex, ClassPlaneParallel, UnitMetres,
         [](CLabelItem& l) {
             CVertexPropsSA v;
             v.fixedY = 1;
             v.dy = -0.5f;
             v.kx = 100;
             PackVertexPropsSA(l, v);
         },
         {{IDC_SAV_STIFF_X, "100"}, {IDC_SAV_DISP_Y, "-0.5"}, {IDC_SAV_UNIT_RIGID, "(m)"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             // In metres nothing needs scaling, so the typed numbers can be compared exactly with
             // their float literals. All three fields belong to x, which is free here; y is fixed
             // and its displacement must survive.
             Type(p, IDC_SAV_STIFF_X, "250");
             Type(p, IDC_SAV_OFFSET_X, "0.01");
             Type(p, IDC_SAV_FORCE_X, "-7");
             Ok(s);
         },
         [](const CLabelItem& l) {
             const CVertexPropsSA v = VertexOf(l);
             EXPECT_EQ(v.fixedY, 1);
             EXPECT_EQ(v.dy, -0.5f);
             EXPECT_EQ(v.kx, 250.0f);
             EXPECT_EQ(v.d0x, 0.01f);
             EXPECT_EQ(v.fx, -7.0f);
         }},
        {"edge pressure in mm", LabelEdge, ClassPlaneParallel, UnitMillimetres,
         [](CLabelItem& l) {
             CEdgePropsSA e;
             // The three terms scale differently: the first is a plain pressure and is shown as
             // stored, while the other two are per unit length. 1000 per metre is shown as 1 per
             // millimetre, and -3000 as -3.
             e.pressure[0] = 100;
             e.pressure[1] = 1000;
             e.pressure[2] = -3000;
             PackEdgePropsSA(l, e);
         },
         {{IDC_SAE_P0, "100"}, {IDC_SAE_P1, "1"}, {IDC_SAE_P2, "-3"}, {IDC_SAE_UNIT, "(mm)"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             Type(p, IDC_SAE_P1, "2");
             Ok(s);
         },
         [](const CLabelItem& l) {
             const CEdgePropsSA e = EdgeOf(l);
             EXPECT_EQ(e.pressure[0], 100.0f);
             // The typed 2 per millimetre becomes 2000 per metre; the neighbouring coefficients
             // keep their stored floats.
             EXPECT_FLOAT_EQ(e.pressure[1], 2000.0f);
             EXPECT_EQ(e.pressure[2], -3000.0f) << "not typed: the stored float";
         }},
        {"edge displacement line in cm, polar", LabelEdge, ClassAxisymmetric, UnitCentimetres,
         [](CLabelItem& l) {
             CEdgePropsSA e;
             e.fixedY = 1;
             // Only the constant term of the line is a length, so 0.01 m is shown as "1" cm. The
             // coefficient below has no dimension and stays 0.5 in any unit.
             e.dispY[0] = 0.01f;
             e.dispY[1] = 0.5f;
             PackEdgePropsSA(l, e);
         },
         {{IDC_SAE_DY_A, "1"}, {IDC_SAE_DY_B, "0.5"}, {IDC_SAE_UNIT, "(cm)"}},
         [](fw::PropertySheet& s, fw::PropertyPage& p) {
             Click(Item(p, IDC_POLAR));
             // The x direction has to be prescribed before typing, because its line fields are
             // greyed while x is free.
             Click(Item(p, IDC_SA_DIR_X));
             Type(p, IDC_SAE_DX_A, "2");
             Type(p, IDC_SAE_DX_C, "0.25");
             Ok(s);
         },
         [](const CLabelItem& l) {
             const CEdgePropsSA e = EdgeOf(l);
             // The polar choice on the page is stored as axes 1, together with the x direction
             // that was clicked and the y direction that was already set.
             EXPECT_EQ(e.axes, 1);
             EXPECT_EQ(e.fixedX, 1);
             EXPECT_EQ(e.fixedY, 1);
             // 2 cm typed gives 0.02 m, whereas the 0.25 below is stored unscaled.
             EXPECT_FLOAT_EQ(e.dispX[0], 0.02f);
             EXPECT_EQ(e.dispX[2], 0.25f) << "dimensionless";
             EXPECT_EQ(e.dispY[0], 0.01f);
             EXPECT_EQ(e.dispY[1], 0.5f);
         }},
    };
    for (const RoundTrip& row : rows) {
        SCOPED_TRACE(row.name);
        CLabelItem& label = Label(row.kind);
        row.store(label);
        // The lambda runs while the sheet is open. Run answers 1 when the sheet closes by OK and 0
        // when it is cancelled.
        const int result = Run(label, row.modelClass, row.unit, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            for (const auto& [id, text] : row.shown)
                EXPECT_EQ(Text(p, id), text) << id;
            row.act(s, p);
        });
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(m_doc->IsModified());
        // Keeps the reread document alive for as long as back points into it.
        std::unique_ptr<CDataDoc> read = SavedAndRead();
        const CLabelItem* back = read->GetLabelList(row.kind).FindLabel("support");
        // Stops the whole test, later rows included, since the check would otherwise dereference a
        // null label.
        ASSERT_NE(back, nullptr);
        row.check(*back);
    }
}

// Guards against converting a shown text back when nobody typed in the field. The units are chosen
// so that many stored floats have no short exact text, and both the stream bytes and the modified
// flag are compared.
TEST_F(StressLabelSheetTest, OkWithoutTypingKeepsEveryStoredBitAndTheDocumentUnmodified)
{
    struct Row {
        const char* name;
        int kind, modelClass, unit;
        std::function<void(CLabelItem&)> store;
    };
    const std::vector<Row> rows = {
        {"vertex in feet", LabelVertex, ClassPlaneParallel, UnitFeet,
         [](CLabelItem& l) {
             CVertexPropsSA v;
             v.axes = 1;
             v.fixedX = 1;
             // 0.1 m is about 0.328084 ft, so a value rebuilt from the displayed digits could
             // differ from the stored float in its last bits.
             v.dx = 0.1f;
             v.kx = 3;
             v.ky = 7;
             v.d0y = 0.3f;
             v.fy = 2.9f;
             PackVertexPropsSA(l, v);
         }},
        {"edge in inches", LabelEdge, ClassAxisymmetric, UnitInches,
         [](CLabelItem& l) {
             CEdgePropsSA e;
             e.fixedX = 1;
             // 0.7 m is about 27.5591 in, another value that a short text cannot carry exactly.
             // The pressure slopes below scale the other way, 0.3 per metre being 0.00762 per
             // inch.
             e.dispX[0] = 0.7f;
             e.dispX[1] = 0.1f;
             e.pressure[1] = 0.3f;
             e.pressure[2] = 1e-3f;
             e.force[1] = 2.9f;
             PackEdgePropsSA(l, e);
         }},
        {"edge in microns, both prescribed", LabelEdge, ClassPlaneParallel, UnitMicrons,
         [](CLabelItem& l) {
             CEdgePropsSA e;
             e.fixedX = e.fixedY = 1;
             // Very small lengths: 1e-7 m is 0.1 micron and 3e-7 m is 0.3 micron. With both
             // directions prescribed, both displacement lines are in use.
             e.dispX[0] = 1e-7f;
             e.dispY[0] = 3e-7f;
             PackEdgePropsSA(l, e);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLabelItem& label = Label(row.kind);
        row.store(label);
        // A copy taken before the sheet runs, because OK may write to the label's own stream.
        const Bytes before(label.Stream().begin(), label.Stream().end());
        EXPECT_EQ(Run(label, row.modelClass, row.unit, [](fw::PropertySheet& s, fw::PropertyPage&) { Ok(s); }), 1);
        EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
        // OK alone must not mark the document: the flag depends on a real change, not on which
        // button closed the sheet.
        EXPECT_FALSE(m_doc->IsModified());
    }
}

// Makes a real edit, a direction and a displacement, before cancelling, so there is something that
// could wrongly be stored.
TEST_F(StressLabelSheetTest, CancelAfterTypingAnswersZeroAndChangesNothing)
{
    for (int kind : {LabelVertex, LabelEdge}) {
        SCOPED_TRACE(kind);
        CLabelItem& label = Label(kind);
        const int field = kind == LabelVertex ? IDC_SAV_DISP_X : IDC_SAE_DX_A;
        const int result = Run(label, 0, UnitMillimetres, [field](fw::PropertySheet& s, fw::PropertyPage& p) {
            // Fixing x enables the displacement field that is typed into next.
            Click(Item(p, IDC_SA_DIR_X));
            Type(p, field, "5");
            Cancel(s);
        });
        EXPECT_EQ(result, 0);
        // The label was never packed, so its stream starts empty. Cancel must leave it that way
        // and not store even a default record.
        EXPECT_EQ(label.GetStreamSize(), 0u);
        EXPECT_FALSE(m_doc->IsModified());
    }
}

// --- the direction boxes --------------------------------------------------------------

struct Directions {
    int kind;
    bool fixX, fixY;
    // An id that is checked but absent from this set is expected to be greyed.
    std::set<int> enabled;  // of the fields and unit captions below
};

// Walks the four combinations of free and fixed directions for both label kinds. Each combination
// is reached once by clicking and once by reopening the stored label, since the page has to set
// the enabled state on both paths.
TEST_F(StressLabelSheetTest, DirectionBoxesEnableWhatEachDirectionUses)
{
    // Besides the edit fields this covers captions, units and frames, which several fields may
    // share and which must not grey while one of them is still in use.
    const std::vector<int> vertexIds = {IDC_SAV_DISP_X,     IDC_SAV_DISP_Y,   IDC_SAV_FORCE_X,     IDC_SAV_FORCE_Y,
                                        IDC_SAV_STIFF_X,    IDC_SAV_STIFF_Y,  IDC_SAV_OFFSET_X,    IDC_SAV_OFFSET_Y,
                                        IDC_SAV_UNIT_RIGID, IDC_SAV_FORCE_UNIT, IDC_SAV_SUPPORT_FRAME, IDC_SAV_UNIT_ELASTIC,
                                        IDC_SAV_CAPTION_KX, IDC_SAV_CAPTION_FY};
    const std::vector<int> edgeIds = {IDC_SAE_DX_A, IDC_SAE_DX_C,   IDC_SAE_DY_A,    IDC_SAE_DY_C,
                                      IDC_SAE_P0,   IDC_SAE_P2,     IDC_SAE_FORCE_X, IDC_SAE_FORCE_Y,
                                      IDC_SAE_PRESSURE_FRAME, IDC_SAE_FORCE_UNIT, IDC_SAE_CAPTION_DX_C};
    // With both directions free, everything in vertexIds is enabled except the two displacements
    // and their unit.
    const std::set<int> vertexFree = {IDC_SAV_FORCE_X,    IDC_SAV_FORCE_Y,      IDC_SAV_STIFF_X,       IDC_SAV_STIFF_Y,
                                      IDC_SAV_OFFSET_X,   IDC_SAV_OFFSET_Y,     IDC_SAV_FORCE_UNIT,    IDC_SAV_SUPPORT_FRAME,
                                      IDC_SAV_UNIT_ELASTIC, IDC_SAV_CAPTION_KX, IDC_SAV_CAPTION_FY};
    // A fixed vertex direction swaps its force, stiffness and offset for a displacement; the
    // shared support controls grey only when both directions are fixed. On an edge the pressure
    // likewise stays available until both directions are prescribed, while each force follows its
    // own direction.
    const std::vector<Directions> rows = {
        {LabelVertex, false, false, vertexFree},
        {LabelVertex, true, false,
         {IDC_SAV_DISP_X, IDC_SAV_UNIT_RIGID, IDC_SAV_FORCE_Y, IDC_SAV_STIFF_Y, IDC_SAV_OFFSET_Y, IDC_SAV_FORCE_UNIT,
          IDC_SAV_SUPPORT_FRAME, IDC_SAV_UNIT_ELASTIC, IDC_SAV_CAPTION_FY}},
        {LabelVertex, false, true,
         {IDC_SAV_DISP_Y, IDC_SAV_UNIT_RIGID, IDC_SAV_FORCE_X, IDC_SAV_STIFF_X, IDC_SAV_OFFSET_X, IDC_SAV_FORCE_UNIT,
          IDC_SAV_SUPPORT_FRAME, IDC_SAV_UNIT_ELASTIC, IDC_SAV_CAPTION_KX}},
        {LabelVertex, true, true, {IDC_SAV_DISP_X, IDC_SAV_DISP_Y, IDC_SAV_UNIT_RIGID}},
        {LabelEdge, false, false,
         {IDC_SAE_P0, IDC_SAE_P2, IDC_SAE_FORCE_X, IDC_SAE_FORCE_Y, IDC_SAE_PRESSURE_FRAME, IDC_SAE_FORCE_UNIT}},
        {LabelEdge, true, false,
         {IDC_SAE_DX_A, IDC_SAE_DX_C, IDC_SAE_CAPTION_DX_C, IDC_SAE_P0, IDC_SAE_P2, IDC_SAE_FORCE_Y,
          IDC_SAE_PRESSURE_FRAME, IDC_SAE_FORCE_UNIT}},
        {LabelEdge, false, true,
         {IDC_SAE_DY_A, IDC_SAE_DY_C, IDC_SAE_P0, IDC_SAE_P2, IDC_SAE_FORCE_X, IDC_SAE_PRESSURE_FRAME,
          IDC_SAE_FORCE_UNIT}},
        {LabelEdge, true, true, {IDC_SAE_DX_A, IDC_SAE_DX_C, IDC_SAE_CAPTION_DX_C, IDC_SAE_DY_A, IDC_SAE_DY_C}},
    };
    for (const Directions& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.kind == LabelEdge ? "edge" : "vertex") << " x " << row.fixX << " y "
                                        << row.fixY);
        const std::vector<int>& ids = row.kind == LabelEdge ? edgeIds : vertexIds;
        // Clicked from all free, and opened from a stored record: the same.
        CLabelItem& label = Label(row.kind);
        // The first run starts from a new label with both directions free and closes with OK,
        // which stores the directions the second run depends on.
        Run(label, 0, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            if (row.fixX)
                Click(Item(p, IDC_SA_DIR_X));
            if (row.fixY)
                Click(Item(p, IDC_SA_DIR_Y));
            for (int id : ids)
                EXPECT_EQ(Enabled(p, id), row.enabled.count(id) != 0) << "clicked, " << id;
            Ok(s);
        });
        // Nothing is clicked this time: the boxes and the enabled fields must come from the stored
        // record alone.
        Run(label, 0, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            EXPECT_EQ(Checked(p, IDC_SA_DIR_X), row.fixX);
            EXPECT_EQ(Checked(p, IDC_SA_DIR_Y), row.fixY);
            for (int id : ids)
                EXPECT_EQ(Enabled(p, id), row.enabled.count(id) != 0) << "opened, " << id;
            Cancel(s);
        });
    }
}

// A force that no longer applies must not stay hidden in the record. The vertex half covers a
// force typed in the same session, the edge half one that was already stored.
TEST_F(StressLabelSheetTest, TheForceAlongAFixedDirectionIsStoredAsZero)
{
    // A force typed while the direction was free, then the direction fixed.
    CLabelItem& vertex = Label(LabelVertex);
    Run(vertex, 0, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        // The forces are typed before the click, because fixing x greys the x force and it could
        // not be entered afterwards.
        Type(p, IDC_SAV_FORCE_X, "12");
        Type(p, IDC_SAV_FORCE_Y, "-4");
        Click(Item(p, IDC_SA_DIR_X));
        EXPECT_FALSE(Enabled(p, IDC_SAV_FORCE_X));
        Ok(s);
    });
    CVertexPropsSA v = VertexOf(vertex);
    EXPECT_EQ(v.fixedX, 1);
    // The 12 typed for x is dropped, while the -4 for the free y direction is kept.
    EXPECT_EQ(v.fx, 0.0f);
    EXPECT_EQ(v.fy, -4.0f);

    CLabelItem& edge = Label(LabelEdge);
    CEdgePropsSA stored;
    stored.force[0] = 3;
    // This 5 is shown on opening and never edited, yet fixing y must still clear it. The 3 along
    // x, which stays free, is kept.
    stored.force[1] = 5;
    PackEdgePropsSA(edge, stored);
    Run(edge, 0, 0, [](fw::PropertySheet& s, fw::PropertyPage& p) {
        EXPECT_EQ(Text(p, IDC_SAE_FORCE_Y), "5");
        Click(Item(p, IDC_SA_DIR_Y));
        Ok(s);
    });
    const CEdgePropsSA e = EdgeOf(edge);
    EXPECT_EQ(e.fixedY, 1);
    EXPECT_EQ(e.force[0], 3.0f);
    EXPECT_EQ(e.force[1], 0.0f);
    // This is the edge's document, because asking for the edge label replaced the vertex's one.
    EXPECT_TRUE(m_doc->IsModified());
}

// Calls the comparison functions directly, without a sheet. A difference in a value the current
// directions leave unused must not count as a change.
TEST_F(StressLabelSheetTest, ChangeRulesLookOnlyAtWhatTheDirectionsUse)
{
    CVertexPropsSA v;
    // The base record for the vertex rows: x fixed and y free, so one record exercises both sets
    // of rules.
    v.fixedX = 1;
    struct VertexRow {
        const char* name;
        std::function<void(CVertexPropsSA&)> edit;
        int changed;
    };
    // For the fixed x only the displacement counts; for the free y the stiffness, offset and force
    // count and the displacement does not. The axes and the direction flags count regardless.
    const std::vector<VertexRow> vertexRows = {
        {"nothing", [](CVertexPropsSA&) {}, 0},
        {"axes", [](CVertexPropsSA& p) { p.axes = 1; }, 1},
        {"fixed y", [](CVertexPropsSA& p) { p.fixedY = 1; }, 1},
        {"displacement x of fixed x", [](CVertexPropsSA& p) { p.dx = 1; }, 1},
        {"force x of fixed x", [](CVertexPropsSA& p) { p.fx = 1; }, 0},
        {"stiffness x of fixed x", [](CVertexPropsSA& p) { p.kx = 1; }, 0},
        {"displacement y of free y", [](CVertexPropsSA& p) { p.dy = 1; }, 0},
        {"stiffness y of free y", [](CVertexPropsSA& p) { p.ky = 1; }, 1},
        {"offset y of free y", [](CVertexPropsSA& p) { p.d0y = 1; }, 1},
        {"force y of free y", [](CVertexPropsSA& p) { p.fy = 1; }, 1},
    };
    for (const VertexRow& row : vertexRows) {
        CVertexPropsSA edited = v;
        row.edit(edited);
        EXPECT_EQ(VertexPropsSAChanged(edited, v), row.changed) << row.name;
    }

    struct EdgeRow {
        const char* name;
        int fixedX, fixedY;
        std::function<void(CEdgePropsSA&)> edit;
        int changed;
    };
    // Pressure counts while at least one direction is free, so the same edit gives 0 with both
    // prescribed and 1 with only x prescribed. A force counts along a free direction, a
    // displacement line along a prescribed one.
    const std::vector<EdgeRow> edgeRows = {
        {"pressure, both prescribed", 1, 1, [](CEdgePropsSA& p) { p.pressure[2] = 1; }, 0},
        {"pressure, x prescribed", 1, 0, [](CEdgePropsSA& p) { p.pressure[2] = 1; }, 1},
        {"force x, x prescribed", 1, 0, [](CEdgePropsSA& p) { p.force[0] = 1; }, 0},
        {"force y, x prescribed", 1, 0, [](CEdgePropsSA& p) { p.force[1] = 1; }, 1},
        {"line x, x prescribed", 1, 0, [](CEdgePropsSA& p) { p.dispX[2] = 1; }, 1},
        {"line y, x prescribed", 1, 0, [](CEdgePropsSA& p) { p.dispY[0] = 1; }, 0},
        {"line y, both prescribed", 1, 1, [](CEdgePropsSA& p) { p.dispY[1] = 1; }, 1},
        {"axes, both free", 0, 0, [](CEdgePropsSA& p) { p.axes = 1; }, 1},
    };
    for (const EdgeRow& row : edgeRows) {
        CEdgePropsSA old;
        old.fixedX = row.fixedX;
        old.fixedY = row.fixedY;
        // Copied after the direction flags are set, so the two records differ only by the row's
        // edit.
        CEdgePropsSA edited = old;
        row.edit(edited);
        EXPECT_EQ(EdgePropsSAChanged(edited, old), row.changed) << row.name;
    }
    // The arrays differ only in the last element, by about 0.0001, so the comparison has to reach
    // the third value and must not round such a step away.
    const float a[3] = {1, 2, 3}, b[3] = {1, 2, 3.0001f};
    EXPECT_FALSE(FloatTripleDiffers(a, a));
    EXPECT_TRUE(FloatTripleDiffers(a, b));
}

// --- block material rules ------------------------------------------------------------

TEST(StressBlockRules, ElasticConstantsCoupleWhileIsotropic)
{
    // With G = E / (2(1 + nu)), nu = 0.25 gives 2e11 / 2.5 = 8e10. The other way round nu = E /
    // (2G) - 1, so G = 1e11 gives 0 and G = 6e10 gives about 0.667, which is out of range.
    const double e = 2e11;
    EXPECT_DOUBLE_EQ(ShearModulusOf(e, 0.25), 8e10);
    EXPECT_DOUBLE_EQ(PoissonRatioOf(e, 1e11), 0.0) << "G = E/2";
    EXPECT_FALSE(IsValidPoissonRatio(PoissonRatioOf(e, 6e10))) << "G below E/3";
    EXPECT_TRUE(IsValidPoissonRatio(PoissonRatioOf(e, e / 2.6)));
    // Dividing by 2.6 is not exact in binary, so 0.3 is expected only within a small tolerance.
    EXPECT_NEAR(PoissonRatioOf(e, e / 2.6), 0.3, 1e-12);
    struct Row {
        double nu;
        bool valid;
    };
    // The accepted range includes 0 and excludes 0.5.
    for (const Row& row : {Row{0, true}, Row{0.4999, true}, Row{0.5, false}, Row{-0.01, false}})
        EXPECT_EQ(IsValidPoissonRatio(row.nu), row.valid) << row.nu;
}

// Every row starts from the same isotropic record and changes one thing, so a wrong answer points
// at the property that was edited.
TEST(StressBlockRules, AnisotropyIsDecidedFromTheWholeRecord)
{
    auto steel = [] {
        CBlockPropsSA b;
        for (int i : {kElasticEx, kElasticEy, kElasticEz})
            b.elastic[i] = 2e11f;
        for (int i : {kElasticNuXY, kElasticNuXZ, kElasticNuYZ})
            b.elastic[i] = 0.3f;
        // Must agree with the E and nu set above: 2e11 / (2 * 1.3) is about 7.69e10. Any other G
        // would make the base record anisotropic by itself.
        b.elastic[kElasticGXY] = static_cast<float>(2e11 / 2.6);
        for (int i : {kThermalAlphaX, kThermalAlphaY, kThermalAlphaZ})
            b.thermal[i] = 1.2e-5f;
        // The tension limits are equal in x and y, and the compression and shear limits keep their
        // defaults. The last rows each disturb one of these.
        b.allowable[kAllowTensionX] = b.allowable[kAllowTensionY] = 2.5e8f;
        return b;
    };
    struct Row {
        const char* name;
        std::function<void(CBlockPropsSA&)> edit;
        bool anisotropic;
    };
    // Two rows check the tolerance: 2.000001e11 is a different float from 2e11, but the relative
    // gap of 5e-7 counts as equal, as does a last-digit change in G. A zero Ey must not end the
    // comparison before Ez is looked at, and the temperature difference is ignored because it is a
    // load.
    const std::vector<Row> rows = {
        {"isotropic steel", [](CBlockPropsSA&) {}, false},
        {"no material", [](CBlockPropsSA& b) { b = CBlockPropsSA{}; }, false},
        {"Ey differs", [](CBlockPropsSA& b) { b.elastic[kElasticEy] = 1e11f; }, true},
        {"Ey differs in the sixth digit", [](CBlockPropsSA& b) { b.elastic[kElasticEy] = 2.000001e11f; }, false},
        {"Ez differs", [](CBlockPropsSA& b) { b.elastic[kElasticEz] = 1e11f; }, true},
        {"Ey zero but Ez differs", [](CBlockPropsSA& b) { b.elastic[kElasticEy] = 0; b.elastic[kElasticEz] = 1; }, true},
        {"nu yz differs", [](CBlockPropsSA& b) { b.elastic[kElasticNuYZ] = 0.25f; }, true},
        {"G not E/(2(1+nu))", [](CBlockPropsSA& b) { b.elastic[kElasticGXY] = 7e10f; }, true},
        {"G off in the seventh digit", [](CBlockPropsSA& b) { b.elastic[kElasticGXY] *= 1.0000001f; }, false},
        {"alpha z differs", [](CBlockPropsSA& b) { b.thermal[kThermalAlphaZ] = 1e-5f; }, true},
        {"delta T is not a material value", [](CBlockPropsSA& b) { b.thermal[kThermalDeltaT] = 50; }, false},
        {"tension y differs", [](CBlockPropsSA& b) { b.allowable[kAllowTensionY] = 1; }, true},
        {"compression y differs", [](CBlockPropsSA& b) { b.allowable[kAllowCompressionY] = 1; }, true},
        {"shear + set", [](CBlockPropsSA& b) { b.allowable[kAllowShearPositive] = 1e6f; }, true},
        {"shear - set", [](CBlockPropsSA& b) { b.allowable[kAllowShearNegative] = 2e6f; }, true},
    };
    for (const Row& row : rows) {
        CBlockPropsSA b = steel();
        row.edit(b);
        EXPECT_EQ(BlockPropsSAAnisotropic(b), row.anisotropic) << row.name;
    }
}

// --- captions ---------------------------------------------------------------------

TEST_F(StressLabelSheetTest, CaptionsFollowTheAxesAndTheModelClass)
{
    struct Row {
        int kind, modelClass;
        bool polar;
        std::vector<std::pair<int, std::string>> captions;
    };
    // Without polar axes the first direction reads X in the plane class and Z in the axisymmetric
    // one. With polar axes the second direction reads {gq} in the plane class and {gj} in the
    // axisymmetric one, and the field captions change along with the boxes.
    const std::vector<Row> rows = {
        {LabelEdge, ClassAxisymmetric, true,
         {{IDC_SAE_CAPTION_DX_B, "·r·cos{gj} +"}, {IDC_SAE_CAPTION_DX_C, "·r·sin{gj}"},
          {IDC_SAE_CAPTION_P2, "·r·sin{gj}"}, {IDC_SA_DIR_Y, "{gj}"}, {IDC_SAE_CAPTION_FY, "f{-{gj}} ="}}},
        {LabelEdge, ClassPlaneParallel, false,
         {{IDC_SAE_CAPTION_DY_B, "·x +"}, {IDC_SAE_CAPTION_DY_C, "·y"}, {IDC_SA_DIR_X, "&X"}}},
        {LabelVertex, ClassAxisymmetric, false,
         {{IDC_SA_DIR_X, "&Z"}, {IDC_SAV_CAPTION_FX, "F{-z} ="}, {IDC_SAV_CAPTION_D0Y, "{gd}{-ro} ="}}},
        {LabelVertex, ClassPlaneParallel, true,
         {{IDC_SA_DIR_Y, "{gq}"}, {IDC_SAV_CAPTION_KY, "k{-{gq}} ="}, {IDC_SA_CAPTION_DX, "{gd}{-r} ="}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.kind << "/" << row.modelClass << "/" << row.polar);
        CLabelItem& label = Label(row.kind);
        Run(label, row.modelClass, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            // Polar chosen on the page relabels at once.
            if (row.polar)
                Click(Item(p, IDC_POLAR));
            for (const auto& [id, text] : row.captions)
                EXPECT_EQ(Text(p, id), text) << id;
            Cancel(s);
        });
    }
}

// --- invalid text -------------------------------------------------------------------

TEST_F(StressLabelSheetTest, TextThatIsNotANumberIsReportedAndNotStored)
{
    struct Row {
        const char* name;
        int kind;
        int field;
        int escape;  // a direction box focused before OK, or 0
        bool dropped;  // the escape drops the invalid state and the field is greyed
        // Needed for the displacement rows, because those fields accept typing only while x is
        // fixed. Clicking the x box then frees x and greys the field, the reverse of the force
        // rows.
        bool fixedX = false;  // stored with the x direction fixed
    };
    const std::vector<Row> rows = {
        {"vertex force x", LabelVertex, IDC_SAV_FORCE_X, 0, false},
        {"vertex stiffness y, y box focused", LabelVertex, IDC_SAV_STIFF_Y, IDC_SA_DIR_Y, false},
        {"vertex offset x, y box focused", LabelVertex, IDC_SAV_OFFSET_X, IDC_SA_DIR_Y, false},
        {"edge pressure", LabelEdge, IDC_SAE_P1, IDC_SA_DIR_X, false},
        {"edge force y, y box then clicked", LabelEdge, IDC_SAE_FORCE_Y, IDC_SA_DIR_Y, true},
        {"vertex force x, x box then clicked", LabelVertex, IDC_SAV_FORCE_X, IDC_SA_DIR_X, true},
        {"fixed vertex displacement x, x box then clicked", LabelVertex, IDC_SAV_DISP_X, IDC_SA_DIR_X, true, true},
        {"fixed vertex displacement x, y box focused", LabelVertex, IDC_SAV_DISP_X, IDC_SA_DIR_Y, false, true},
        {"prescribed edge line x, x box then clicked", LabelEdge, IDC_SAE_DX_C, IDC_SA_DIR_X, true, true},
        {"prescribed edge line x, y box focused", LabelEdge, IDC_SAE_DX_B, IDC_SA_DIR_Y, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLabelItem& label = Label(row.kind);
        if (row.fixedX && row.kind == LabelVertex) {
            CVertexPropsSA v;
            v.fixedX = 1;
            PackVertexPropsSA(label, v);
        } else if (row.fixedX) {
            CEdgePropsSA e;
            e.fixedX = 1;
            PackEdgePropsSA(label, e);
        }
        const Bytes before(label.Stream().begin(), label.Stream().end());
        // Clears messages left by earlier rows, so the texts examined below belong to this one.
        fw::TestUi().Clear();
        const int result = Run(label, 0, 0, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
            // An exponent without digits: it begins like a number but is not a complete one.
            Type(p, row.field, "1e");
            if (row.escape) {
                // Moves the focus without clicking, so the direction itself is still unchanged at
                // this point.
                p.GotoDlgCtrl(Item(p, row.escape));
                Pump();
            }
            if (row.dropped) {
                // Checked before the click: a message on merely reaching the box would interrupt
                // the user on the way to the click that makes the text irrelevant.
                EXPECT_TRUE(fw::TestUi().Texts().empty()) << "its own direction box drops it";
                Click(Item(p, row.escape));
                EXPECT_FALSE(Enabled(p, row.field));
                // The bad text is still in the greyed field, but it no longer counts, so OK must
                // close the sheet.
                Ok(s);
                EXPECT_FALSE(s.isVisible());
                return;
            }
            Ok(s);
            EXPECT_TRUE(s.isVisible()) << "refused";
            ASSERT_FALSE(fw::TestUi().Texts().empty());
            // Looks at the last message and not at their number, since leaving the field may
            // already have reported the text once before OK.
            EXPECT_EQ(fw::TestUi().Texts().back(), "Please enter a number");
            // The refusal also has to bring the user back to the offending field, even when the
            // focus had moved to a direction box.
            EXPECT_TRUE(Item(p, row.field)->hasFocus());
            Cancel(s);
        });
        EXPECT_EQ(result, row.dropped ? 1 : 0);
        // In the dropped rows the click changed a direction and OK stored it, so only the refused
        // rows can expect the old bytes.
        if (!row.dropped) {
            EXPECT_EQ(Bytes(label.Stream().begin(), label.Stream().end()), before);
        }
    }
}

// --- look -------------------------------------------------------------------------

TEST_F(StressLabelSheetTest, SheetsFitTheirPagesInBothModelClasses)
{
    // Null when the variable is not set; the fit is then still checked but no picture is written.
    const char* dir = std::getenv("VELLUMET_GRAB_DIR");
    for (int kind : {LabelVertex, LabelEdge}) {
        for (int modelClass : {ClassPlaneParallel, ClassAxisymmetric}) {
            SCOPED_TRACE(testing::Message() << kind << "/" << modelClass);
            CLabelItem& label = Label(kind);
            if (kind == LabelVertex) {
                CVertexPropsSA v;
                // One direction is fixed and the other left free, so the page shows enabled and
                // greyed fields side by side.
                v.fixedX = 1;
                v.dx = 0.001f;
                v.ky = 1e6f;
                PackVertexPropsSA(label, v);
            } else {
                CEdgePropsSA e;
                e.fixedY = 1;
                e.dispY[0] = 0.001f;
                e.pressure[0] = 1e5f;
                PackEdgePropsSA(label, e);
            }
            Run(label, modelClass, UnitMillimetres, [&](fw::PropertySheet& s, fw::PropertyPage& p) {
                const QRect pageRect = p.rect();
                for (const fw::ControlHost::ControlInfo& c : p.Controls())
                    if (!c.widget->isHidden()) {
                        EXPECT_TRUE(pageRect.contains(c.widget->geometry())) << c.id;
                    }
                if (dir) {
                    // Kind and class go into the name as their integer values, which keeps the
                    // four pictures apart.
                    const std::string name = std::string(dir) + "/stress-sheet-" + std::to_string(kind) + "-" +
                                             std::to_string(modelClass) + ".png";
                    // Grabbed while the sheet is still open, before Cancel closes it.
                    s.grab().toImage().save(QString::fromStdString(name));
                }
                Cancel(s);
            });
        }
    }
}

}  // namespace
