// The stress import stage on problems written through the engine: a field
// or heat problem is solved by its own stages, the stress problem linked to
// it imports its loads, and the loads (and, where the chain goes on, the
// displacements of the stress solver) are compared with closed forms:
//   - a capacitor plate: eps V^2 w / (2 d^2) towards the gap (uniform field,
//     float precision);
//   - two parallel wires in a rim A = 0: mu0 I1 I2 / (2 pi d) and the force
//     of the images, within 1 % (mesh);
//   - a time-harmonic interface in a flux density normal to it:
//     (nu_b - nu_a) |B|^2 / 4 per unit area (linear field, float precision);
//   - a bar at a uniform temperature T with reference Tref: clamped,
//     u_y = (1 + nu) alpha (T - Tref) y (sigma_xx = -E alpha (T - Tref));
//     free, u = alpha (T - Tref) (x, y); the stress solver reproduces these
//     linear fields to its iteration tolerance.
// Then what must end the stage with no results file: a damaged, short, long
// or missing source results file, a label missing from a source problem,
// an unreadable linked problem, and Cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "StressRun.h"
#include "TestModel.h"
#include "app/tools/ExampleModels.h"
#include "data/PropertyStream.h"
#include "platform/core/Archive.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"
#include "solvers/HarmonicDerivatives.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/StressImport.h"
#include "solvers/StressSolver.h"

namespace {

using solvertest::TempDir;
using vmexamples::kEps0;
using vmexamples::kMu0;
using vmexamples::kPi;

std::string FolderOf(TempDir& dir) { return std::filesystem::path(dir.File("x")).parent_path().string(); }

CStageInput InputOf(const std::string& pbm)
{
    CStageInput input;
    EXPECT_TRUE(ReadStageInput(pbm, input));
    input.solve.m_tStart = 2;
    return input;
}

// Solves a field or heat problem from its files with its own stages.
void SolveSource(const std::string& pbm)
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    const CStageInput input = InputOf(pbm);
    if (input.solve.m_nType == ProblemHarmonic) {
        CHarmonicSolver solver(input, progress);
        ASSERT_EQ(solver.Run(), 0);
        CHarmonicDerivatives derivatives(input, progress);
        ASSERT_EQ(derivatives.Run(), 0);
    } else {
        CScalarSolver solver(input, progress);
        ASSERT_EQ(solver.Run(), 0);
        CScalarDerivatives derivatives(input, progress);
        ASSERT_EQ(derivatives.Run(), 0);
    }
    for (const auto& shown : ui.Messages())
        ADD_FAILURE() << shown.text;
}

struct ImportRun {
    int answer = -1;
    std::vector<CPointF> at;
    std::vector<CPointD> loads;
    std::vector<std::string> messages;
    bool resultsExist = false;
    // Displacements of the stress solver run after a successful import.
    int solved = -1;
    std::vector<CPointF> bodyAt;
    std::vector<CPointD> u;

    CPointD Total() const
    {
        CPointD sum;
        for (const CPointD& f : loads)
            sum = sum + f;
        return sum;
    }
};

// The import stage on `pbm`; with `solve` the stress solver after it.
ImportRun Import(const std::string& pbm, bool solve = false, int cancelAtPoll = 0)
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    if (cancelAtPoll)
        ui.PushAnswers({fw::AnswerYes});
    fw::ScriptedProgress progress;
    progress.CancelAtPoll(cancelAtPoll);
    ImportRun out;
    const CStageInput input = InputOf(pbm);
    const std::string results = ResultsPathOf(pbm);
    {
        CStressImport stage(input, progress);
        out.answer = stage.Run();
        if (out.answer == 0)
            out.at = stage.BodyNodePositions();
    }
    out.resultsExist = std::filesystem::exists(results);
    if (out.answer == 0 && out.resultsExist) {
        fw::ArchiveReader body = fw::ArchiveReader::FromFile(results);
        body.Skip(kResultsBodyStart);
        while (body.Remaining() >= 8) {
            const float x = body.F32(), y = body.F32();
            out.loads.push_back({x, y});
        }
        EXPECT_TRUE(body.AtEnd());
        EXPECT_EQ(out.loads.size(), out.at.size());
    }
    if (out.answer == 0 && solve) {
        CStressSolver stage(input, progress);
        out.solved = stage.Run();
        if (out.solved == 0) {
            out.bodyAt = stage.BodyNodePositions();
            fw::ArchiveReader body = fw::ArchiveReader::FromFile(results);
            body.Skip(kResultsBodyStart);
            for (std::size_t i = 0; i < out.bodyAt.size(); ++i) {
                const double x = body.F64(), y = body.F64();
                out.u.push_back({x, y});
            }
        }
    }
    for (const auto& shown : ui.Messages())
        out.messages.push_back(shown.text);
    return out;
}

std::string PbmIn(const std::string& folder, const std::string& name)
{
    return (std::filesystem::path(folder) / (name + ".pbm")).string();
}

// --- the capacitor plate ---

TEST(StressImport, CapacitorPlateIsPulledTowardsTheGapByHalfEpsVSquaredOverDSquared)
{
    TempDir dir;
    const std::string folder = FolderOf(dir);
    const vmexamples::PlateGeometry g;
    vmexamples::CapacitorPlate(folder, 1.0, g);
    SolveSource(PbmIn(folder, "platefield"));
    const ImportRun run = Import(PbmIn(folder, "platepull"), true);
    ASSERT_EQ(run.answer, 0) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_TRUE(run.messages.empty());
    // The uniform field in the gap is reproduced exactly; what is left is the
    // float storage of the field and of the loads.
    const double expected = kEps0 * g.volts * g.volts * g.w / (2 * g.d * g.d);
    const CPointD total = run.Total();
    EXPECT_NEAR(total.y, -expected, 1e-5 * expected);
    EXPECT_NEAR(total.x, 0.0, 1e-5 * expected);
    // Only the face on the gap is loaded (the plate has no field inside).
    for (std::size_t i = 0; i < run.at.size(); ++i)
        if (std::abs(run.at[i].y - g.d) > 1e-7) {
            EXPECT_EQ(run.loads[i].x, 0.0) << i;
            EXPECT_EQ(run.loads[i].y, 0.0) << i;
        }
    // The stress solver takes the loads: the plate sags towards the gap.
    ASSERT_EQ(run.solved, 0);
    double lowest = 0;
    for (std::size_t i = 0; i < run.bodyAt.size(); ++i)
        lowest = std::min(lowest, run.u[i].y);
    EXPECT_LT(lowest, 0.0);
}

// --- two parallel wires ---

struct WireCase {
    const char* name;
    double i1, i2;
};

class StressImportWires : public testing::TestWithParam<WireCase> {};

constexpr double kWireRadius = 0.002, kWireDistance = 0.02, kWireRim = 0.1;

// The wires' model and problems at a mesh spacing h on the wires; answers
// the stress problem file.
std::string WireProblems(const std::string& folder, const WireCase& tc, double h)
{
    const double a = kWireRadius, d = kWireDistance, r = kWireRim;
    vmexamples::ModelBuilder m;
    m.Circle(0, 0, r);
    m.Circle(-d / 2, 0, a);
    m.Circle(d / 2, 0, a);
    m.Spacing(0.004);
    m.SpacingOnCircle(-d / 2, 0, a, h);
    m.SpacingOnCircle(d / 2, 0, a, 4 * h);
    const int air = m.Label("Air"), one = m.Label("One"), two = m.Label("Two"), far = m.Label("Far");
    m.LabelBlock(0, 0.5 * r, air);
    m.LabelBlock(-d / 2, 0, one);
    m.LabelBlock(d / 2, 0, two);
    m.LabelCircle(0, 0, r, far);
    m.MeshAndSave((std::filesystem::path(folder) / "wires.mod").string(), ClassPlaneParallel);

    CDataDoc field(ProblemMagnetostatics);
    CBlockPropsMS vacuum;
    vacuum.nux = vacuum.nuy = static_cast<float>(1 / kMu0);
    PackBlockPropsMS(vmexamples::NewLabel(field, LabelBlock, "Air"), vacuum);
    CBlockPropsMS w1 = vacuum, w2 = vacuum;
    w1.J = static_cast<float>(tc.i1 / (kPi * a * a));
    w2.J = static_cast<float>(tc.i2 / (kPi * a * a));
    PackBlockPropsMS(vmexamples::NewLabel(field, LabelBlock, "One"), w1);
    PackBlockPropsMS(vmexamples::NewLabel(field, LabelBlock, "Two"), w2);
    vmexamples::Edge(field, "Far", CEdgeProps::Value, 0);
    vmexamples::SaveProblemOn(folder, "wiresfield", "wires", ProblemMagnetostatics, ClassPlaneParallel, field);

    CDataDoc stress(ProblemStress);
    vmexamples::EmptyLabel(stress, LabelBlock, "Air");
    PackBlockPropsSA(vmexamples::NewLabel(stress, LabelBlock, "One"), vmexamples::Steel());
    vmexamples::EmptyLabel(stress, LabelBlock, "Two");
    vmexamples::EmptyLabel(stress, LabelEdge, "Far");
    vmexamples::SaveProblemOn(folder, "wirespull", "wires", ProblemStress, ClassPlaneParallel, stress, 0,
                              {{LinkForces, "wiresfield", ProblemMagnetostatics}});
    SolveSource(PbmIn(folder, "wiresfield"));
    return PbmIn(folder, "wirespull");
}

TEST_P(StressImportWires, WireTakesMu0I1I2Over2PiD)
{
    const WireCase& tc = GetParam();
    // Wire one sits at x1 = -d/2: equal directions pull it towards +x.  The
    // rim A = 0 of radius R adds the images -I of both currents at x R^2/x^2
    // (force mu0 I1 Ik / (2 pi (xk - x1)) from each current Ik at xk), 0.02 %
    // here; they are in the closed form all the same.
    const double c = kWireDistance / 2, r2 = kWireRim * kWireRim;
    const double expected =
        kMu0 * tc.i1 / (2 * kPi) * (tc.i2 / (2 * c) - tc.i1 / (-r2 / c + c) - tc.i2 / (r2 / c + c));
    // The force rests on the field records of the air at the wire's surface,
    // whose fit there is one-sided: its error falls with the spacing h on
    // the wire (about 2.4 % at a/20, 0.8 % at a/40, under 0.5 % at a/80);
    // the rest of the mesh carries the images' field.
    TempDir dir;
    const ImportRun run = Import(WireProblems(FolderOf(dir), tc, kWireRadius / 80));
    ASSERT_EQ(run.answer, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const CPointD total = run.Total();
    EXPECT_NEAR(total.x, expected, 0.01 * std::abs(expected));
    EXPECT_NEAR(total.y, 0.0, 0.01 * std::abs(expected));
}

INSTANTIATE_TEST_SUITE_P(Currents, StressImportWires,
                         testing::Values(WireCase{"equal directions attract", 1000, 1000},
                                         WireCase{"opposite directions repel", 1000, -1000}),
                         [](const testing::TestParamInfo<WireCase>& info) { return std::to_string(info.index); });

// --- a time-harmonic interface ---

// Two blocks "A" ([0, l] x [0, h]) and "B" ([l, 2 l] x [0, h]) with the
// edges round them labelled "Rim": the model jump.mod in `folder`.
void MeshJumpModel(const std::string& folder, double l, double h)
{
    vmexamples::ModelBuilder m;
    m.Line(0, 0, l, 0);
    m.Line(l, 0, 2 * l, 0);
    m.Line(2 * l, 0, 2 * l, h);
    m.Line(2 * l, h, l, h);
    m.Line(l, h, 0, h);
    m.Line(0, h, 0, 0);
    m.Line(l, 0, l, h);
    m.Spacing(0.002);
    const int labelA = m.Label("A"), labelB = m.Label("B"), rim = m.Label("Rim");
    m.LabelBlock(0.5 * l, 0.5 * h, labelA);
    m.LabelBlock(1.5 * l, 0.5 * h, labelB);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{
             {0.5 * l, 0}, {1.5 * l, 0}, {2 * l, 0.5 * h}, {1.5 * l, h}, {0.5 * l, h}, {0, 0.5 * h}})
        m.LabelEdge(x, y, rim);
    m.MeshAndSave((std::filesystem::path(folder) / "jump.mod").string(), ClassPlaneParallel);
}

// The stress problem jumppull on jump.mod: steel in both blocks, linked to
// the time-harmonic problem jumpfield for its forces.
void SaveJumpPull(const std::string& folder)
{
    CDataDoc stress(ProblemStress);
    PackBlockPropsSA(vmexamples::NewLabel(stress, LabelBlock, "A"), vmexamples::Steel());
    PackBlockPropsSA(vmexamples::NewLabel(stress, LabelBlock, "B"), vmexamples::Steel());
    vmexamples::EmptyLabel(stress, LabelEdge, "Rim");
    vmexamples::SaveProblemOn(folder, "jumppull", "jump", ProblemStress, ClassPlaneParallel, stress, 0,
                              {{LinkForces, "jumpfield", ProblemHarmonic}});
}

TEST(StressImport, HarmonicInterfaceTakesTheJumpOfNuBSquaredOverFour)
{
    const double l = 0.01, h = 0.02, bx = 0.8;
    const double nuA = 1 / kMu0, nuB = 1 / (40 * kMu0);
    TempDir dir;
    const std::string folder = FolderOf(dir);
    MeshJumpModel(folder, l, h);

    // A = bx y on the rim: the field is B = (bx, 0) in both blocks, normal
    // to the interface x = l, with no current anywhere.
    CDataDoc field(ProblemHarmonic);
    CBlockPropsHE a;
    a.nux = a.nuy = static_cast<float>(nuA);
    PackBlockPropsHE(vmexamples::NewLabel(field, LabelBlock, "A"), a);
    CBlockPropsHE b;
    b.nux = b.nuy = static_cast<float>(nuB);
    PackBlockPropsHE(vmexamples::NewLabel(field, LabelBlock, "B"), b);
    CEdgePropsHE potential;
    potential.mode = CEdgePropsHE::Potential;
    potential.b = static_cast<float>(bx);
    PackEdgePropsHE(vmexamples::NewLabel(field, LabelEdge, "Rim"), potential);
    vmexamples::SaveProblemOn(folder, "jumpfield", "jump", ProblemHarmonic, ClassPlaneParallel, field);

    SaveJumpPull(folder);

    SolveSource(PbmIn(folder, "jumpfield"));
    const ImportRun run = Import(PbmIn(folder, "jumppull"));
    ASSERT_EQ(run.answer, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const double expected = (nuB - nuA) * bx * bx / 4 * h;
    const CPointD total = run.Total();
    EXPECT_NEAR(total.x, expected, 1e-4 * std::abs(expected));
    EXPECT_NEAR(total.y, 0.0, 1e-4 * std::abs(expected));
    // Nothing off the interface: the rim edges are no interface and no
    // current flows.
    for (std::size_t i = 0; i < run.at.size(); ++i)
        if (std::abs(run.at[i].x - l) > 1e-7) {
            EXPECT_EQ(run.loads[i].x, 0.0) << i;
            EXPECT_EQ(run.loads[i].y, 0.0) << i;
        }
}

// The source's labels are read as the source's own stages read them: a
// curve item where the time-harmonic problem takes none (a total current or
// a material given as a curve) changes nothing, neither the conductor
// entries that precede the nodes in the source's results nor the material
// of its blocks, so the loads equal those of the clean label.
TEST(StressImport, SourceLabelsAreReadAsTheSourceStagesReadThem)
{
    const double l = 0.01, h = 0.02, bx = 0.8;
    struct Extra {
        const char* name;
        std::uint16_t code;
        std::vector<std::uint8_t> payload;
    };
    std::vector<std::uint8_t> curve(kCurveHeaderBytes + kCurvePointBytes, 0);
    StoreU16(curve.data(), 1);
    StoreF32(curve.data() + 2, 5.0f);  // the view range: read as plain values, a current of 5 A
    StoreF32(curve.data() + 6, 1e6f);
    const Extra extras[] = {
        {"clean", 0, {}},
        {"total current as a curve", static_cast<std::uint16_t>(kCodeCurveItem | kTagTotalCurrent), curve},
        {"material as a curve", static_cast<std::uint16_t>(kCodeCurveItem | kTagMaterial), curve},
    };
    std::vector<CPointD> reference;
    for (const Extra& extra : extras) {
        SCOPED_TRACE(extra.name);
        TempDir dir;
        const std::string folder = FolderOf(dir);
        MeshJumpModel(folder, l, h);

        CDataDoc field(ProblemHarmonic);
        CBlockPropsHE a;
        a.nux = a.nuy = static_cast<float>(1 / kMu0);
        CLabelItem& labelledA = vmexamples::NewLabel(field, LabelBlock, "A");
        PackBlockPropsHE(labelledA, a);
        if (!extra.payload.empty())
            labelledA.AppendPropertyItem(extra.payload.data(), extra.code, extra.payload.size());
        CBlockPropsHE b;
        b.nux = b.nuy = static_cast<float>(1 / (40 * kMu0));
        PackBlockPropsHE(vmexamples::NewLabel(field, LabelBlock, "B"), b);
        CEdgePropsHE potential;
        potential.mode = CEdgePropsHE::Potential;
        potential.b = static_cast<float>(bx);
        PackEdgePropsHE(vmexamples::NewLabel(field, LabelEdge, "Rim"), potential);
        vmexamples::SaveProblemOn(folder, "jumpfield", "jump", ProblemHarmonic, ClassPlaneParallel, field);

        SaveJumpPull(folder);

        SolveSource(PbmIn(folder, "jumpfield"));
        const ImportRun run = Import(PbmIn(folder, "jumppull"));
        ASSERT_EQ(run.answer, 0) << (run.messages.empty() ? "" : run.messages[0]);
        if (reference.empty()) {
            reference = run.loads;
            ASSERT_FALSE(reference.empty());
            continue;
        }
        ASSERT_EQ(run.loads.size(), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i) {
            EXPECT_EQ(run.loads[i].x, reference[i].x) << i;
            EXPECT_EQ(run.loads[i].y, reference[i].y) << i;
        }
    }
}

// --- thermal stress ---

struct BarSetup {
    double temperature = 400;
    double reference = 300;
    bool clamped = true;        // ux = 0 at both ends, else at the left end only
    float labelDeltaT = 0;      // the label's own delta T (unused with the link)
    bool heatKnowsTheBar = true;
    bool axisymmetric = false;  // the bar at radii 5 to 7 cm, free but for ux = 0 at its left end
};

constexpr double kBarL = 0.1, kBarH = 0.02, kAlpha = 1.2e-5;

// A bar [0, L] x [y0, y0 + H], uy = 0 along the bottom (plane problems),
// linked to a heat problem with T on its whole rim (uniform T).  Answers the
// stress problem file.
std::string BarProblems(const std::string& folder, const BarSetup& s, bool solveHeat = true)
{
    const int modelClass = s.axisymmetric ? ClassAxisymmetric : ClassPlaneParallel;
    const double y0 = s.axisymmetric ? 0.05 : 0.0;
    vmexamples::ModelBuilder m;
    m.Line(0, y0, kBarL, y0);
    m.Line(kBarL, y0, kBarL, y0 + kBarH);
    m.Line(kBarL, y0 + kBarH, 0, y0 + kBarH);
    m.Line(0, y0 + kBarH, 0, y0);
    m.Spacing(0.005);
    const int bar = m.Label("Bar"), left = m.Label("Left"), right = m.Label("Right");
    const int bottom = m.Label("Bottom"), top = m.Label("Top");
    m.LabelBlock(0.5 * kBarL, y0 + 0.5 * kBarH, bar);
    m.LabelEdge(0, y0 + 0.5 * kBarH, left);
    m.LabelEdge(kBarL, y0 + 0.5 * kBarH, right);
    m.LabelEdge(0.5 * kBarL, y0, bottom);
    m.LabelEdge(0.5 * kBarL, y0 + kBarH, top);
    m.MeshAndSave((std::filesystem::path(folder) / "bar.mod").string(), modelClass);

    CDataDoc heat(ProblemHeatTransfer);
    CBlockPropsHT k;
    k.lx = k.ly = 50;
    PackBlockPropsHT(vmexamples::NewLabel(heat, LabelBlock, "Bar"), k);
    CEdgePropsHT rim;
    rim.mode = CEdgePropsHT::Temperature;
    rim.T0 = static_cast<float>(s.temperature);
    for (const char* name : {"Left", "Right", "Bottom", "Top"})
        PackEdgePropsHT(vmexamples::NewLabel(heat, LabelEdge, name), rim);
    vmexamples::SaveProblemOn(folder, "barheat", "bar", ProblemHeatTransfer, modelClass, heat);
    if (solveHeat)
        SolveSource(PbmIn(folder, "barheat"));
    if (!s.heatKnowsTheBar) {
        // The heat problem's data loses the block label after its solve.
        CDataDoc other(ProblemHeatTransfer);
        vmexamples::NewLabel(other, LabelBlock, "Rod");
        for (const char* name : {"Left", "Right", "Bottom", "Top"})
            PackEdgePropsHT(vmexamples::NewLabel(other, LabelEdge, name), rim);
        EXPECT_TRUE(other.OnSaveDocument((std::filesystem::path(folder) / "barheat.dht").string()));
    }

    CDataDoc stress(ProblemStress);
    CBlockPropsSA steel = vmexamples::Steel();
    steel.thermal[0] = steel.thermal[1] = steel.thermal[2] = static_cast<float>(kAlpha);
    steel.thermal[3] = s.labelDeltaT;
    steel.thermal[4] = static_cast<float>(s.reference);
    PackBlockPropsSA(vmexamples::NewLabel(stress, LabelBlock, "Bar"), steel);
    CEdgePropsSA x;
    x.fixedX = 1;
    PackEdgePropsSA(vmexamples::NewLabel(stress, LabelEdge, "Left"), x);
    if (s.clamped)
        PackEdgePropsSA(vmexamples::NewLabel(stress, LabelEdge, "Right"), x);
    else
        vmexamples::EmptyLabel(stress, LabelEdge, "Right");
    CEdgePropsSA y;
    y.fixedY = 1;
    if (s.axisymmetric)
        vmexamples::EmptyLabel(stress, LabelEdge, "Bottom");
    else
        PackEdgePropsSA(vmexamples::NewLabel(stress, LabelEdge, "Bottom"), y);
    vmexamples::EmptyLabel(stress, LabelEdge, "Top");
    vmexamples::SaveProblemOn(folder, "barstress", "bar", ProblemStress, modelClass, stress, 0,
                              {{LinkTemperature, "barheat", ProblemHeatTransfer}});
    return PbmIn(folder, "barstress");
}

struct ThermalCase {
    const char* name;
    BarSetup setup;
};

class StressImportThermal : public testing::TestWithParam<ThermalCase> {};

TEST_P(StressImportThermal, BarTakesAlphaTimesTheExcessOverTheReference)
{
    const BarSetup& s = GetParam().setup;
    TempDir dir;
    const ImportRun run = Import(BarProblems(FolderOf(dir), s), true);
    ASSERT_EQ(run.answer, 0) << (run.messages.empty() ? "" : run.messages[0]);
    ASSERT_EQ(run.solved, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const double excess = s.temperature - s.reference;
    const double nu = vmexamples::kSteelNu;
    if (excess == 0) {
        for (const CPointD& f : run.loads) {
            EXPECT_EQ(f.x, 0.0);
            EXPECT_EQ(f.y, 0.0);
        }
    }
    // Plane stress.  Clamped in x: eps_xx = 0, sigma_yy = 0, so
    // eps_yy = (1 + nu) alpha dT (and sigma_xx = -E alpha dT); free:
    // eps = alpha dT in both directions and no stress.  Axisymmetric and
    // free: u = alpha dT (z, r), the hoop strain u_r / r = alpha dT too.
    const double exx = s.clamped ? 0.0 : kAlpha * excess;
    const double eyy = s.clamped ? (1 + nu) * kAlpha * excess : kAlpha * excess;
    const double scale = std::max(std::abs(eyy) * (kBarH + (s.axisymmetric ? 0.05 : 0.0)), 1e-12);
    for (std::size_t i = 0; i < run.bodyAt.size(); ++i) {
        EXPECT_NEAR(run.u[i].x, exx * run.bodyAt[i].x, 1e-5 * scale) << i;
        EXPECT_NEAR(run.u[i].y, eyy * run.bodyAt[i].y, 1e-5 * scale) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StressImportThermal,
    testing::Values(ThermalCase{"clamped, hot", {400, 300, true, 0, true}},
                    ThermalCase{"clamped, cold", {250, 300, true, 0, true}},
                    ThermalCase{"free", {400, 300, false, 0, true}},
                    ThermalCase{"at the reference temperature", {320, 320, true, 0, true}},
                    ThermalCase{"a label delta T changes nothing", {400, 300, true, 75, true}},
                    ThermalCase{"axisymmetric, free", {400, 300, false, 0, true, true}},
                    ThermalCase{"axisymmetric, at the reference temperature", {280, 280, false, 0, true, true}}),
    [](const testing::TestParamInfo<ThermalCase>& info) { return std::to_string(info.index); });

// --- failures ---

struct FailureCase {
    const char* name;
    std::function<void(const std::string& folder)> damage;
    int messageId;  // 0: no message (a stop)
    int cancelAtPoll;
};

class StressImportFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(StressImportFailures, EndsWithoutResultsAndWithItsMessage)
{
    const FailureCase& tc = GetParam();
    TempDir dir;
    const std::string folder = FolderOf(dir);
    BarSetup setup;
    if (std::string(tc.name) == "label missing in the source")
        setup.heatKnowsTheBar = false;
    const std::string pbm = BarProblems(folder, setup);
    if (tc.damage)
        tc.damage(folder);
    const ImportRun run = Import(pbm, false, tc.cancelAtPoll);
    EXPECT_EQ(run.answer, -1);
    EXPECT_FALSE(run.resultsExist);
    if (tc.messageId == 0) {
        EXPECT_TRUE(run.messages.size() == (tc.cancelAtPoll ? 1u : 0u));  // the Cancel question only
    } else {
        ASSERT_EQ(run.messages.size(), 1u);
        const std::string text = fw::LoadString(tc.messageId);
        const std::string head = text.substr(0, text.find('%'));
        EXPECT_NE(run.messages[0].find(head), std::string::npos) << run.messages[0];
        EXPECT_NE(run.messages[0].find("barheat"), std::string::npos) << run.messages[0];
    }
}

void ResizeHeatResults(const std::string& folder, long delta)
{
    const std::filesystem::path res = std::filesystem::path(folder) / "barheat.res";
    const auto size = static_cast<long>(std::filesystem::file_size(res));
    std::filesystem::resize_file(res, static_cast<std::uintmax_t>(size + delta));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StressImportFailures,
    testing::Values(
        FailureCase{"short source results", [](const std::string& f) { ResizeHeatResults(f, -4); },
                    IDS_LINKED_RESULTS_DAMAGED, 0},
        FailureCase{"long source results", [](const std::string& f) { ResizeHeatResults(f, 12); },
                    IDS_LINKED_RESULTS_DAMAGED, 0},
        FailureCase{"label missing in the source", {}, IDS_LINKED_LABEL_MISSING, 0},
        FailureCase{"unreadable linked problem",
                    [](const std::string& f) { std::filesystem::remove(std::filesystem::path(f) / "barheat.pbm"); },
                    IDS_LINKED_PROBLEM_UNREADABLE, 0},
        FailureCase{"Cancel", {}, 0, 1}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::to_string(info.index); });

TEST(StressImport, MissingOrForeignSourceResultsAreReportedWithTheFileName)
{
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        TempDir dir;
        const std::string folder = FolderOf(dir);
        const std::string pbm = BarProblems(folder, BarSetup{});
        const std::filesystem::path res = std::filesystem::path(folder) / "barheat.res";
        if (variant == 0) {
            std::filesystem::remove(res);
        } else {
            std::ofstream out(res, std::ios::binary | std::ios::trunc);
            out << "EM 300 and not a results file at all, but long enough for a header";
        }
        const ImportRun run = Import(pbm);
        EXPECT_EQ(run.answer, -1);
        EXPECT_FALSE(run.resultsExist);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_NE(run.messages[0].find("barheat"), std::string::npos) << run.messages[0];
    }
}

// --- a contour that passes nodes twice ---

TEST(StressImport, SlitNodesKeepTheLoadsOfBothCopies)
{
    // The 2 x 2 square with a slit from (1, 0) to (1, 1) at a uniform
    // temperature 100 K above the reference, isotropic, plane stress: the
    // load of node i is p times the integral of its shape function times
    // the outward normal round the boundary, p = E alpha dT / (1 - nu).  Along
    // the slit the two faces cancel, so its inner node (1, 0.5) and its tip
    // take nothing and (1, 0), on the bottom, takes (0, -p) - which holds
    // only when the loads of both copies of a node are added.
    TempDir dir;
    const solvertest::TestModel model = solvertest::SlitSquare();
    const std::string modelPath = dir.File("slit.mod");
    solvertest::WriteBytes(modelPath, model.Write());

    // The heat problem and its results, written by hand: every node at
    // 400 K with a zero field record (one block, no interface: one record
    // per node).
    solvertest::TestData heat(ProblemHeatTransfer);
    heat.Add(LabelBlock, "Body", {{PlainCode(kTagMaterial), {50, 50}}});
    ASSERT_TRUE(heat.data.OnSaveDocument(dir.File("heat.dht")));
    CProblemSettings heatSettings;
    heatSettings.m_nType = ProblemHeatTransfer;
    heatSettings.m_szModelPath = modelPath;
    heatSettings.m_szDataPath = dir.File("heat.dht");
    solvertest::WriteBytes(dir.File("heat.pbm"), WriteProblemFile(heatSettings, dir.File("heat.pbm")));
    fw::ArchiveWriter body;
    WriteResultsHeader(body, 1);
    for (int i = 0; i < model.NodeCount(); ++i) {
        body.F32(400);
        body.F32(0);
        body.F32(0);
    }
    solvertest::WriteBytes(dir.File("heat.res"), body.Data());

    const float e = 2e11f, nu = 0.25f, alpha = 1e-5f;
    solvertest::TestData stress(ProblemStress);
    stress.Add(LabelBlock, "Body",
               {{PlainCode(kTagElastic), solvertest::Isotropic(e, nu)},
                {PlainCode(kTagThermal), {alpha, alpha, alpha, 0, 300}}});
    CStageInput input;
    input.solve.m_nType = ProblemStress;
    input.solve.m_szModelPath = modelPath;
    input.solve.m_szPathName = dir.File("slit.pbm");
    input.solve.m_tStart = 2;
    input.solve.m_pData = stress.DataSnapshot();
    input.solve.m_nLinks = 1;
    input.solve.m_Links[0] = {LinkTemperature, dir.File("heat.pbm"), ProblemHeatTransfer, 0};
    input.checkModelFile = false;  // a hand-made model holds only what the stages read

    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    CStressImport stage(input, progress);
    ASSERT_EQ(stage.Run(), 0) << (ui.Messages().empty() ? "" : ui.Messages()[0].text);
    const std::vector<CPointF> at = stage.BodyNodePositions();
    fw::ArchiveReader loads = fw::ArchiveReader::FromFile(ResultsPathOf(input.solve.m_szPathName));
    loads.Skip(kResultsBodyStart);
    const double p = static_cast<double>(e) * alpha * 100 / (1 - nu);
    CPointD total;
    int checked = 0;
    for (const CPointF& node : at) {
        const double fx = loads.F32(), fy = loads.F32();
        total = total + CPointD{fx, fy};
        CPointD expected{-1, -1};  // not checked
        if (node.x == 1.0f && (node.y == 0.5f || node.y == 1.0f))
            expected = {0, 0};
        else if (node.x == 1.0f && node.y == 0.0f)
            expected = {0, -p};
        else
            continue;
        ++checked;
        EXPECT_NEAR(fx, expected.x, 1e-5 * p) << node.x << ", " << node.y;
        EXPECT_NEAR(fy, expected.y, 1e-5 * p) << node.x << ", " << node.y;
    }
    EXPECT_EQ(checked, 3);
    EXPECT_TRUE(loads.AtEnd());
    EXPECT_NEAR(total.x, 0.0, 1e-5 * p);
    EXPECT_NEAR(total.y, 0.0, 1e-5 * p);
}

TEST(StressImport, ActiveBlockWithoutMeshIsRefusedBeforeAnySourceIsRead)
{
    TempDir dir;
    solvertest::TestModel model;
    const int a = model.AddVertex(0, 0), b = model.AddVertex(1, 0), c = model.AddVertex(0, 1);
    model.AddEdge(a, b);
    model.AddEdge(b, c);
    model.AddEdge(c, a);
    model.AddBlock(solvertest::SideCode(0, 0), model.AddLabel("Body"));
    model.AddBlock(-1);
    solvertest::WriteBytes(dir.File("m.mod"), model.Write());
    solvertest::TestData stress(ProblemStress);
    stress.Add(LabelBlock, "Body", {{PlainCode(kTagElastic), solvertest::Isotropic(2e11f, 0.3f)}});
    CStageInput input;
    input.solve.m_nType = ProblemStress;
    input.solve.m_szModelPath = dir.File("m.mod");
    input.solve.m_szPathName = dir.File("m.pbm");
    input.solve.m_pData = stress.DataSnapshot();
    input.solve.m_nLinks = 1;
    input.solve.m_Links[0] = {LinkTemperature, dir.File("nowhere.pbm"), ProblemHeatTransfer, 0};
    input.checkModelFile = false;

    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    {
        CStressImport stage(input, progress);
        EXPECT_EQ(stage.Run(), -1);
    }
    EXPECT_FALSE(std::filesystem::exists(ResultsPathOf(input.solve.m_szPathName)));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, fw::FormatIdPrintf(IDS_BLOCK_HAS_NO_MESH, "Body"));
}

}  // namespace
