// Heat generated in linked problems and imported into heat transfer: the
// element shares against quadrature, a resistor heated by its own current
// (total power and the temperature profile in closed form), the losses of a
// round wire with a given total current against the Bessel solution, both
// sources at once, and the refusals (damaged, short or missing linked files,
// a missing label, a stopped stage).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>

#include "FinalBody.h"
#include "TestModel.h"
#include "app/tools/ExampleModels.h"
#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"
#include "solvers/HarmonicDerivatives.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/ScalarImport.h"
#include "solvers/ScalarSolver.h"

using namespace solvertest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// --- the element shares ---

struct Vec {
    double x, y;
};

// The integral of f over the triangle (p0, p1, p2) by a collapsed
// Gauss-Legendre rule (exact for the polynomials of degree 6 used here).
double Integrate(const std::array<Vec, 3>& p, const std::function<double(double, double)>& f)
{
    static const double xg[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526};
    static const double wg[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538};
    const double area2 = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double u = (xg[i] + 1) / 2, v = (xg[j] + 1) / 2;
            const double w = wg[i] * wg[j] / 4 * (1 - u);
            const double x = p[0].x + u * (p[1].x - p[0].x) + (1 - u) * v * (p[2].x - p[0].x);
            const double y = p[0].y + u * (p[1].y - p[0].y) + (1 - u) * v * (p[2].y - p[0].y);
            sum += w * f(x, y);
        }
    return sum * std::abs(area2);
}

// Barycentric coordinate m of (x, y).
double Shape(const std::array<Vec, 3>& p, int m, double x, double y)
{
    const Vec& a = p[static_cast<std::size_t>((m + 1) % 3)];
    const Vec& b = p[static_cast<std::size_t>((m + 2) % 3)];
    const Vec& c = p[static_cast<std::size_t>(m)];
    auto cross = [](Vec o, Vec s, double px, double py) { return (s.x - o.x) * (py - o.y) - (s.y - o.y) * (px - o.x); };
    return cross(a, b, x, y) / cross(a, b, c.x, c.y);
}

TEST(ScalarImport, EdgeSharesAreTheExactIntegralsForLinearFields)
{
    struct Case {
        std::array<Vec, 3> p;     // counter-clockwise
        Vec g0, gx, gy;           // field g0 + gx x + gy y
        double sx, sy;
        bool axisymmetric;
    };
    const Case cases[] = {
        {{{{0, 0}, {1, 0}, {0, 1}}}, {1, 0}, {0, 0}, {0, 0}, 1, 1, false},          // uniform
        {{{{0, 0}, {2, 0.5}, {0.3, 1.7}}}, {1, -2}, {0.5, 0.2}, {-1, 0.7}, 3, 0.5, false},
        {{{{0.1, 0.2}, {0.4, 0.25}, {0.2, 0.6}}}, {0, 0}, {3, 1}, {0, -2}, 2, 2, false},
        {{{{0, 0}, {1, 0}, {0.5, 1}}}, {1, 1}, {0, 0}, {0, 0}, 1, 4, true},          // one corner on the axis
        {{{{0, 1}, {1, 1.5}, {0.2, 2.5}}}, {1, -2}, {0.5, 0.2}, {-1, 0.7}, 3, 0.5, true},
        {{{{0.5, 0}, {1.5, 0}, {1, 2}}}, {0, 1}, {2, 0}, {0, 1}, 1, 1, true},        // an edge on the axis
    };
    for (const Case& c : cases) {
        auto field = [&](double x, double y) { return Vec{c.g0.x + c.gx.x * x + c.gy.x * y, c.g0.y + c.gx.y * x + c.gy.y * y}; };
        auto density = [&](Vec g) { return c.sx * g.x * g.x + c.sy * g.y * g.y; };
        std::array<double, 3> heat{};
        for (int e = 0; e < 3; ++e) {
            const int ia = e, ib = (e + 1) % 3, ih = (e + 2) % 3;
            const Vec& a = c.p[static_cast<std::size_t>(ia)];
            const Vec& b = c.p[static_cast<std::size_t>(ib)];
            const Vec& h = c.p[static_cast<std::size_t>(ih)];
            const double cross = (a.x - h.x) * (b.y - h.y) - (a.y - h.y) * (b.x - h.x);
            const Vec ga = field(a.x, a.y), gb = field(b.x, b.y);
            std::array<double, 3> gain{};
            EdgeHeatShares(cross, c.axisymmetric, {a.y, b.y, h.y}, density(ga), density(gb),
                           density({ga.x + gb.x, ga.y + gb.y}), gain);
            heat[static_cast<std::size_t>(ia)] += gain[0];
            heat[static_cast<std::size_t>(ib)] += gain[1];
            heat[static_cast<std::size_t>(ih)] += gain[2];
        }
        for (int m = 0; m < 3; ++m) {
            const double exact = Integrate(c.p, [&](double x, double y) {
                return density(field(x, y)) * Shape(c.p, m, x, y) * (c.axisymmetric ? y : 1.0);
            });
            EXPECT_NEAR(heat[static_cast<std::size_t>(m)], exact, 1e-12 * (1 + std::abs(exact)))
                << "corner " << m << " of case " << (&c - cases);
        }
        if (&c == cases) {  // uniform field, plane: a third of the triangle's power each
            for (double q : heat)
                EXPECT_NEAR(q, 0.5 / 3, 1e-15);
        }
    }
}

// --- linked problems on disk ---

std::string FolderOf(const TempDir& dir) { return std::filesystem::path(dir.File("x")).parent_path().string(); }

// The stages of a problem read from disk, with the solve's start time.
// Hand-made test models skip the model document's whole check.
bool g_handMadeModel = false;

CStageInput InputOf(const std::string& pbm, std::uint32_t start)
{
    CStageInput input;
    EXPECT_TRUE(ReadStageInput(pbm, input));
    input.solve.m_tStart = start;
    input.checkModelFile = !g_handMadeModel;
    return input;
}

void SolveScalarProblem(const std::string& pbm)
{
    fw::ScriptedProgress progress;
    CStageInput input = InputOf(pbm, 5);
    CScalarSolver solver(input, progress);
    ASSERT_EQ(solver.Run(), 0) << pbm;
    CScalarDerivatives derivatives(input, progress);
    ASSERT_EQ(derivatives.Run(), 0) << pbm;
}

void SolveHarmonicProblem(const std::string& pbm)
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    struct Report {
        fw::ScriptedUi& ui;
        ~Report()
        {
            for (const auto& shown : ui.Messages())
                ADD_FAILURE() << shown.text;
        }
    } report{ui};
    CStageInput input = InputOf(pbm, 5);
    CHarmonicSolver solver(input, progress);
    ASSERT_EQ(solver.Run(), 0) << pbm;
    CHarmonicDerivatives derivatives(input, progress);
    ASSERT_EQ(derivatives.Run(), 0) << pbm;
}

struct Imported {
    int status = -1;
    std::vector<float> heat;
    std::vector<CPointF> at;
    std::vector<std::string> messages;
};

Imported Import(const std::string& pbm, const std::function<void(CStageInput&, fw::ScriptedProgress&, fw::ScriptedUi&)>& adjust = {})
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    CStageInput input = InputOf(pbm, 9);
    if (adjust)
        adjust(input, progress, ui);
    CScalarImport stage(input, progress);
    Imported out;
    out.status = stage.Run();
    out.heat = stage.Heats();
    out.at = stage.Positions();
    for (const auto& shown : ui.Messages())
        out.messages.push_back(shown.text);
    return out;
}

double Sum(const std::vector<float>& v)
{
    double s = 0;
    for (float q : v)
        s += q;
    return s;
}

// The resistor example: the flow solved, the heat problem linked to it.
struct Resistor {
    Resistor()
    {
        folder = FolderOf(dir);
        vmexamples::Make("jouleflow", folder, 1.0);
        vmexamples::Make("jouleheat", folder, 1.0);
        SolveScalarProblem(dir.File("jouleflow.pbm"));
    }
    TempDir dir;
    std::string folder;
};

TEST(ScalarImport, ResistorHeatedByItsOwnCurrent)
{
    Resistor r;
    const std::string heat = r.dir.File("jouleheat.pbm");
    const Imported in = Import(heat);
    ASSERT_EQ(in.status, 0);
    EXPECT_TRUE(in.messages.empty());
    using namespace vmexamples;
    // sigma w V^2 / L per unit depth.
    const double power = kJouleSigma * kJouleWidth * kJouleVoltage * kJouleVoltage / kJouleLength;
    EXPECT_NEAR(Sum(in.heat) / power, 1.0, 1e-5);
    for (float q : in.heat)
        EXPECT_GE(q, 0.0f);

    // The results file holds the signature, the header and one float per node.
    const std::vector<std::uint8_t> bytes = ReadAllBytes(ResultsPathOf(heat));
    ASSERT_EQ(bytes.size(), 44 + 4 * in.heat.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "ER 310");

    // The linked heat problem: both ends at T0, sides insulated.
    fw::ScriptedProgress progress;
    CStageInput input = InputOf(heat, 9);
    CScalarSolver solver(input, progress);
    ASSERT_EQ(solver.Run(), 0);
    const std::vector<CPointF> at = solver.BodyNodePositions();
    const std::vector<double> t = ReadSolutionBody(ResultsPathOf(heat));
    ASSERT_EQ(t.size(), at.size());
    const double rise = kJouleSigma * std::pow(kJouleVoltage / kJouleLength, 2) * kJouleLength * kJouleLength / (8 * kJouleK);
    double worst = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double x = at[i].x;
        const double exact = kJouleT0 + kJouleSigma * std::pow(kJouleVoltage / kJouleLength, 2) * x * (kJouleLength - x) / (2 * kJouleK);
        worst = std::max(worst, std::abs(t[i] - exact));
    }
    EXPECT_LT(worst / rise, 5e-3) << "largest error " << worst << " K of a rise of " << rise << " K";
}

TEST(ScalarImport, RefusesWhatItCannotReadAndLeavesNoResults)
{
    struct Case {
        const char* what;
        std::function<void(Resistor&)> damage;
        std::vector<std::string> named;  // what the message names; empty: no message
        std::function<void(CStageInput&, fw::ScriptedProgress&, fw::ScriptedUi&)> adjust;
    };
    auto cut = [](const std::string& path, std::size_t keep) {
        std::vector<std::uint8_t> bytes = ReadAllBytes(path);
        bytes.resize(std::min(keep, bytes.size()));
        WriteBytes(path, bytes);
    };
    const Case cases[] = {
        {"short body", [&](Resistor& r) { const std::string p = r.dir.File("jouleflow.res"); cut(p, ReadAllBytes(p).size() - 4); },
         {"jouleflow.pbm"}, {}},
        {"longer body", [&](Resistor& r) {
             const std::string p = r.dir.File("jouleflow.res");
             std::vector<std::uint8_t> bytes = ReadAllBytes(p);
             bytes.resize(bytes.size() + 12);
             WriteBytes(p, bytes);
         }, {"jouleflow.pbm"}, {}},
        {"short header", [&](Resistor& r) { cut(r.dir.File("jouleflow.res"), 20); }, {"jouleflow.res"}, {}},
        {"wrong signature", [&](Resistor& r) {
             const std::string p = r.dir.File("jouleflow.res");
             std::vector<std::uint8_t> bytes = ReadAllBytes(p);
             bytes[0] = 'X';
             WriteBytes(p, bytes);
         }, {"jouleflow.res"}, {}},
        {"missing results", [&](Resistor& r) { std::filesystem::remove(r.dir.File("jouleflow.res")); }, {"jouleflow.res"}, {}},
        {"missing linked problem", [&](Resistor& r) { std::filesystem::remove(r.dir.File("jouleflow.pbm")); },
         {"jouleflow.pbm"}, {}},
        {"missing linked label", [&](Resistor& r) {
             CDataDoc data(ProblemCurrentFlow);
             data.SetAutoDelete(false);
             vmexamples::Edge(data, "Plus", CEdgeProps::Value, 1);
             ASSERT_TRUE(data.OnSaveDocument(r.dir.File("jouleflow.dcf")));
         }, {"Bar", "jouleflow.pbm"}, {}},
        {"stopped", {}, {}, [](CStageInput& input, fw::ScriptedProgress&, fw::ScriptedUi&) {
             static std::atomic<int> stopped{0};
             input.solving = &stopped;
         }},
        {"cancelled", {}, {}, [](CStageInput&, fw::ScriptedProgress& progress, fw::ScriptedUi& ui) {
             progress.CancelAtPoll(1);
             ui.PushAnswers({fw::AnswerYes});
         }},
    };
    for (const Case& c : cases) {
        Resistor r;
        if (c.damage)
            c.damage(r);
        const std::string heat = r.dir.File("jouleheat.pbm");
        const Imported in = Import(heat, [&](CStageInput& input, fw::ScriptedProgress& progress, fw::ScriptedUi& ui) {
            if (c.adjust)
                c.adjust(input, progress, ui);
        });
        EXPECT_EQ(in.status, -1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(ResultsPathOf(heat))) << c.what;
        std::vector<std::string> shown;
        for (const std::string& m : in.messages)
            if (m.find("abort") == std::string::npos && m.find("Abort") == std::string::npos)
                shown.push_back(m);
        if (c.named.empty()) {
            EXPECT_TRUE(shown.empty()) << c.what << ": " << (shown.empty() ? "" : shown[0]);
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << c.what;
        for (const std::string& name : c.named)
            EXPECT_NE(shown[0].find(name), std::string::npos) << c.what << ": " << shown[0];
    }
}

// Writes the data file and the problem file `name` in `dir` on `model`,
// with links of code 30 to the problems `linked` (names in `dir`, types).
void SaveTestProblem(const TempDir& dir, const std::string& name, int type, int modelClass, const std::string& model,
                     TestData& data, const std::vector<std::pair<std::string, int>>& linked, float frequency = 0)
{
    const std::string dataPath = dir.File(name + vmexamples::Ext(type));
    data.data.SetAutoDelete(false);
    ASSERT_TRUE(data.data.OnSaveDocument(dataPath));
    CProblemSettings s;
    s.m_nType = type;
    s.m_nClass = modelClass;
    s.m_fFrequency = frequency;
    s.m_szModelPath = model;
    s.m_szDataPath = dataPath;
    for (const auto& [problem, linkedType] : linked) {
        CProblemLink& link = s.m_Links[static_cast<std::size_t>(s.m_nLinks++)];
        link.m_nCode = LinkHeat;
        link.m_szPath = dir.File(problem + ".pbm");
        link.m_nLinkedType = linkedType;
    }
    WriteBytes(dir.File(name + ".pbm"), WriteProblemFile(s, dir.File(name + ".pbm")));
}

// Two squares side by side in series, [0, 1] and [1, 2] (x), conductivities
// 2 and 5, 7 V across: E = 5 V/m in the left and 2 V/m in the right, the
// field jumping at the common edge.  A heat problem in which one square has
// no material gets the heat of the other only, sigma E^2 per unit area.
TEST(ScalarImport, OnlyTheBlocksActiveHereAreHeated)
{
    g_handMadeModel = true;
    TempDir dir;
    TestModel m = WithEdgeLabels(TwoSquares(4), {{5, "Left"}, {2, "Right"}});
    m.labels[0].name = "L0";
    m.labels[1].name = "L1";
    const std::string model = dir.File("sq.mod");
    WriteBytes(model, m.Write());
    auto save = [&](const std::string& name, int type, TestData& data, int linkedType, const std::string& linked) {
        SaveTestProblem(dir, name, type, ClassPlaneParallel, model, data,
                        linked.empty() ? std::vector<std::pair<std::string, int>>{}
                                       : std::vector<std::pair<std::string, int>>{{linked, linkedType}});
    };
    TestData flow(ProblemCurrentFlow);
    flow.Add(LabelBlock, "L0", {{kTagMaterial, {2, 2}}});
    flow.Add(LabelBlock, "L1", {{kTagMaterial, {5, 5}}});
    flow.Add(LabelEdge, "Left", {{kTagEdgeValue, {7, 0, 0}}});
    flow.Add(LabelEdge, "Right", {{kTagEdgeValue, {0, 0, 0}}});
    save("flow", ProblemCurrentFlow, flow, 0, "");
    SolveScalarProblem(dir.File("flow.pbm"));

    struct Case {
        const char* heated;
        double power;   // sigma E^2 times the square's area
        float x0, x1;   // where the heat problem's nodes lie
    };
    for (const Case& c : {Case{"L0", 2 * 25.0, 0, 1}, Case{"L1", 5 * 4.0, 1, 2}}) {
        TestData heat(ProblemHeatTransfer);
        for (const char* name : {"L0", "L1"})
            if (std::string(name) == c.heated)
                heat.Add(LabelBlock, name, {{kTagMaterial, {1, 1}}});
            else
                heat.Add(LabelBlock, name, {});
        heat.Add(LabelEdge, "Left", {{kTagEdgeValue, {0, 0, 0}}});
        heat.Add(LabelEdge, "Right", {{kTagEdgeValue, {0, 0, 0}}});
        save("heat", ProblemHeatTransfer, heat, ProblemCurrentFlow, "flow");
        const Imported in = Import(dir.File("heat.pbm"));
        ASSERT_EQ(in.status, 0) << c.heated;
        EXPECT_NEAR(Sum(in.heat) / c.power, 1.0, 1e-5) << c.heated;
        // Uniform field: every node's share is sigma E^2 times its patch area / 3.
        for (std::size_t i = 0; i < in.at.size(); ++i) {
            EXPECT_GE(in.at[i].x, c.x0);
            EXPECT_LE(in.at[i].x, c.x1);
        }
    }
    g_handMadeModel = false;
}

// A block that has a material here but no mesh is refused as the solver
// refuses it (3018 with its label), before any linked file is read.
TEST(ScalarImport, AnActiveBlockWithoutMeshIsRefused)
{
    g_handMadeModel = true;
    TempDir dir;
    TestModel m = WithEdgeLabels(TwoSquares(4), {{5, "Left"}, {6, "Middle"}});
    m.labels[0].name = "L0";
    m.labels[1].name = "L1";
    m.blocks[1].meshed = false;
    m.blocks[1].interior.clear();
    m.blocks[1].triangles.clear();
    const std::string model = dir.File("sq.mod");
    WriteBytes(model, m.Write());
    TestData flow(ProblemCurrentFlow);
    flow.Add(LabelBlock, "L0", {{kTagMaterial, {2, 2}}});
    flow.Add(LabelBlock, "L1", {});
    flow.Add(LabelEdge, "Left", {{kTagEdgeValue, {1, 0, 0}}});
    flow.Add(LabelEdge, "Middle", {{kTagEdgeValue, {0, 0, 0}}});
    SaveTestProblem(dir, "flow", ProblemCurrentFlow, ClassPlaneParallel, model, flow, {});
    SolveScalarProblem(dir.File("flow.pbm"));
    TestData heat(ProblemHeatTransfer);
    heat.Add(LabelBlock, "L0", {{kTagMaterial, {1, 1}}});
    heat.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}});
    heat.Add(LabelEdge, "Left", {{kTagEdgeValue, {0, 0, 0}}});
    heat.Add(LabelEdge, "Middle", {{kTagEdgeValue, {0, 0, 0}}});
    SaveTestProblem(dir, "heat", ProblemHeatTransfer, ClassPlaneParallel, model, heat, {{"flow", ProblemCurrentFlow}});
    std::filesystem::remove(dir.File("flow.res"));  // never reached
    const Imported in = Import(dir.File("heat.pbm"));
    EXPECT_EQ(in.status, -1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("heat.res")));
    ASSERT_EQ(in.messages.size(), 1u);
    EXPECT_EQ(in.messages[0], fw::FormatIdPrintf(IDS_BLOCK_HAS_NO_MESH, "L1"));
    g_handMadeModel = false;
}

// The coaxial resistor with polar material axes: the current is radial, so
// only the radial conductivity sr carries it and the heat per unit depth is
// 2 pi sr V^2/ln(b/a) whatever the tangential one; a kernel that did not turn
// the field into the material frame would weigh in both.
TEST(ScalarImport, PolarAxesTurnTheFieldFirst)
{
    struct Case {
        float sr, st;
    };
    for (const Case& c : {Case{1e4f, 1e3f}, Case{1e3f, 1e4f}}) {
        TempDir dir;
        const std::string folder = FolderOf(dir);
        vmexamples::Make("coaxflow", folder, 1.0);
        vmexamples::Make("coaxheat", folder, 1.0);
        CDataDoc flow(ProblemCurrentFlow);
        flow.SetAutoDelete(false);
        ASSERT_TRUE(flow.OnOpenDocument(dir.File("coaxflow.dcf")));
        CBlockPropsCF polar;
        polar.axes = 1;
        polar.sx = c.sr;
        polar.sy = c.st;
        flow.GetLabelList(LabelBlock).RemoveAll();
        PackBlockPropsCF(vmexamples::NewLabel(flow, LabelBlock, "Resistive"), polar);
        ASSERT_TRUE(flow.OnSaveDocument(dir.File("coaxflow.dcf")));
        SolveScalarProblem(dir.File("coaxflow.pbm"));
        const Imported in = Import(dir.File("coaxheat.pbm"));
        ASSERT_EQ(in.status, 0);
        using namespace vmexamples;
        const double exact = 2 * kPi * c.sr * kJouleVoltage * kJouleVoltage / std::log(kCoaxHeatB / kCoaxHeatA);
        EXPECT_NEAR(Sum(in.heat) / exact, 1.0, 0.01) << c.sr << " " << c.st;
    }
}

// --- time-harmonic losses ---

// Axisymmetric: two squares z in [0, 1] and [1, 2], r in [r0, r0 + 1].
// r0 = 1: both of conductivity 3 at frequency 0, the first driven by a
// source voltage S once round the axis: J = sigma S/(2 pi r), and the heat
// per radian sigma S^2 ln((r0 + 1)/r0)/(8 pi^2) in the first square, none in
// the second.  r0 = 0: the first square conducts and touches the axis, the
// second carries a source current density without conductivity at 50 Hz:
// the eddy currents heat the first square only; the axis nodes take the
// potential 0 and every heat stays finite.
TEST(ScalarImport, AxisymmetricLossesOfASourceVoltage)
{
    g_handMadeModel = true;
    for (float r0 : {1.0f, 0.0f}) {
        TempDir dir;
        TestModel m = WithEdgeLabels(TwoSquares(16, r0), {{2, "Right"}});
        m.modelClass = ClassAxisymmetric;
        m.labels[0].name = "L0";
        m.labels[1].name = "L1";
        const std::string model = dir.File("ax.mod");
        WriteBytes(model, m.Write());
        const float sigma = 3, s = 2;
        TestData he(ProblemHarmonic);
        if (r0 > 0) {
            he.Add(LabelBlock, "L0", {{kTagMaterial, {1, 1}}, {kTagConductivity, {sigma}}, {kTagSource, {s, 40}}});
            he.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}, {kTagConductivity, {sigma}}});
        } else {
            he.Add(LabelBlock, "L0", {{kTagMaterial, {1, 1}}, {kTagConductivity, {sigma}}});
            he.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}, {kTagSource, {1e3f, 0}}});
        }
        he.Add(LabelEdge, "Right", {{kTagEdgeValue, {0, 0, 0, 0}}});
        SaveTestProblem(dir, "he", ProblemHarmonic, ClassAxisymmetric, model, he, {}, r0 > 0 ? 0.0f : 50.0f);
        SolveHarmonicProblem(dir.File("he.pbm"));
        TestData ht(ProblemHeatTransfer);
        ht.Add(LabelBlock, "L0", {{kTagMaterial, {1, 1}}});
        ht.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}});
        ht.Add(LabelEdge, "Right", {{kTagEdgeValue, {0, 0, 0}}});
        SaveTestProblem(dir, "ht", ProblemHeatTransfer, ClassAxisymmetric, model, ht, {{"he", ProblemHarmonic}});
        const Imported in = Import(dir.File("ht.pbm"));
        ASSERT_EQ(in.status, 0) << r0;
        double first = 0;
        for (std::size_t i = 0; i < in.heat.size(); ++i) {
            ASSERT_TRUE(std::isfinite(in.heat[i])) << r0;
            EXPECT_GE(in.heat[i], 0.0f);
            if (in.at[i].x > 1.0f) {
                EXPECT_EQ(in.heat[i], 0.0f) << in.at[i].x << ", " << in.at[i].y;
            }
            first += in.heat[i];
        }
        if (r0 > 0) {
            const double exact = sigma * s * s * std::log((r0 + 1.0) / r0) / (8 * kPi * kPi);
            EXPECT_NEAR(first / exact, 1.0, 1e-3);
        } else {
            EXPECT_GT(first, 0.0);
        }
    }
    g_handMadeModel = false;
}

// Bessel J0 and J1 of a complex argument by their power series.
std::complex<double> BesselJ(int order, std::complex<double> z)
{
    std::complex<double> term = order == 0 ? 1.0 : z / 2.0, sum = term;
    for (int k = 1; k < 60; ++k) {
        term *= -(z * z / 4.0) / (static_cast<double>(k) * (k + order));
        sum += term;
    }
    return sum;
}

// Rewrites the problem file at `pbm` with `frequency`.
void SetFrequency(const std::string& pbm, float frequency)
{
    fw::ArchiveReader ar = fw::ArchiveReader::FromFile(pbm);
    CProblemSettings s;
    ReadProblemFile(ar, pbm, s);
    s.m_fFrequency = frequency;
    WriteBytes(pbm, WriteProblemFile(s, pbm));
}

TEST(ScalarImport, RoundWireLossesFollowTheBesselSolution)
{
    TempDir dir;
    const std::string folder = FolderOf(dir);
    vmexamples::Make("acwire", folder, 0.5);
    const float frequency = 1000.0f;
    SetFrequency(dir.File("acwire.pbm"), frequency);
    SolveHarmonicProblem(dir.File("acwire.pbm"));

    // Copper and air both conduct heat; only the copper carries current.
    CDataDoc data(ProblemHeatTransfer);
    data.SetAutoDelete(false);
    for (const char* name : {"Copper", "Air"}) {
        CBlockPropsHT k;
        k.lx = k.ly = 10;
        PackBlockPropsHT(vmexamples::NewLabel(data, LabelBlock, name), k);
    }
    CEdgePropsHT far;
    far.mode = CEdgePropsHT::Temperature;
    far.T0 = 300;
    PackEdgePropsHT(vmexamples::NewLabel(data, LabelEdge, "Far"), far);
    vmexamples::SaveProblemOn(folder, "wireheat", "acwire", ProblemHeatTransfer, ClassPlaneParallel, data, 0,
                              {{LinkHeat, "acwire", ProblemHarmonic}});

    const Imported in = Import(dir.File("wireheat.pbm"));
    ASSERT_EQ(in.status, 0);
    EXPECT_TRUE(in.messages.empty());
    using namespace vmexamples;
    const double a = kAcWireRadius, current = kAcWireCurrent;
    const double omega = 2 * kPi * frequency;
    const double delta = std::sqrt(2 / (omega * kMu0 * kCopperSigma));
    const std::complex<double> ka = std::complex<double>(1, -1) / delta * a;
    const double ratio = (ka / 2.0 * BesselJ(0, ka) / BesselJ(1, ka)).real();
    const double rdc = 1 / (kCopperSigma * kPi * a * a);
    const double loss = current * current * rdc * ratio / 2;
    EXPECT_GT(ratio, 1.3);
    EXPECT_NEAR(Sum(in.heat) / loss, 1.0, 0.01);
    // Air (sigma = 0) gives no heat: nodes away from the copper get none.
    for (std::size_t i = 0; i < in.heat.size(); ++i)
        if (std::hypot(in.at[i].x, in.at[i].y) > 1.6 * a) {
            EXPECT_EQ(in.heat[i], 0.0f) << in.at[i].x << ", " << in.at[i].y;
        }
}

TEST(ScalarImport, BothSourcesAddUp)
{
    // The resistor's bar is also a time-harmonic conductor driven by a
    // source voltage; the heat problem links to both.
    Resistor r;
    CDataDoc he(ProblemHarmonic);
    he.SetAutoDelete(false);
    CBlockPropsHE bar;
    bar.nux = bar.nuy = static_cast<float>(1 / vmexamples::kMu0);
    bar.sigma = 1e6f;
    bar.source = 2.0f;
    bar.phase = 30;
    PackBlockPropsHE(vmexamples::NewLabel(he, LabelBlock, "Bar"), bar);
    CEdgePropsHE zero;
    zero.mode = CEdgePropsHE::Potential;
    PackEdgePropsHE(vmexamples::NewLabel(he, LabelEdge, "Plus"), zero);
    PackEdgePropsHE(vmexamples::NewLabel(he, LabelEdge, "Minus"), zero);
    ASSERT_TRUE(he.OnSaveDocument(r.dir.File("jouleac.dhe")));
    {
        CProblemSettings s;
        fw::ArchiveReader ar = fw::ArchiveReader::FromFile(r.dir.File("jouleflow.pbm"));
        ReadProblemFile(ar, r.dir.File("jouleflow.pbm"), s);
        s.m_nType = ProblemHarmonic;
        s.m_fFrequency = 5000;
        s.m_szDataPath = r.dir.File("jouleac.dhe");
        WriteBytes(r.dir.File("jouleac.pbm"), WriteProblemFile(s, r.dir.File("jouleac.pbm")));
    }
    SolveHarmonicProblem(r.dir.File("jouleac.pbm"));

    CDataDoc data(ProblemHeatTransfer);
    data.SetAutoDelete(false);
    ASSERT_TRUE(data.OnOpenDocument(r.dir.File("jouleheat.dht")));
    vmexamples::SaveProblemOn(r.folder, "acheat", "jouleflow", ProblemHeatTransfer, ClassPlaneParallel, data, 0,
                              {{LinkHeat, "jouleac", ProblemHarmonic}});
    vmexamples::SaveProblemOn(r.folder, "bothheat", "jouleflow", ProblemHeatTransfer, ClassPlaneParallel, data, 0,
                              {{LinkHeat, "jouleac", ProblemHarmonic}, {LinkHeat, "jouleflow", ProblemCurrentFlow}});

    const Imported dc = Import(r.dir.File("jouleheat.pbm"));
    const Imported ac = Import(r.dir.File("acheat.pbm"));
    const Imported both = Import(r.dir.File("bothheat.pbm"));
    ASSERT_EQ(dc.status, 0);
    ASSERT_EQ(ac.status, 0);
    ASSERT_EQ(both.status, 0);
    ASSERT_EQ(both.heat.size(), dc.heat.size());
    ASSERT_EQ(both.heat.size(), ac.heat.size());
    EXPECT_GT(Sum(ac.heat), 0.01 * Sum(dc.heat));
    for (std::size_t i = 0; i < both.heat.size(); ++i)
        EXPECT_NEAR(both.heat[i], dc.heat[i] + ac.heat[i], 1e-5 * (dc.heat[i] + ac.heat[i]) + 1e-30) << i;
}

}  // namespace
