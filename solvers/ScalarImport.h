// CScalarImport: the stage that runs first in the solving pass of a scalar
// problem with links.  A heat-transfer problem may take as its volume source
// the heat generated in linked problems of the same model: the Joule heat of
// a current-flow problem and the losses of a time-harmonic problem.  The
// stage walks the final results bodies of those problems node by node in
// step with the common mesh, integrates the generated heat over every
// triangle against the shape functions of its nodes, and writes one float32
// per node of this problem (signature, header, then the active nodes in the
// results order, ResultsFile.h).  The solver stage that follows reopens the
// file and takes the values as initial right-hand sides
// (CScalarSolver::OptionImportsHeat).
//
// Heat of a triangle (A, B, H) of a mesh edge (A, B), cross twice its area:
// with the power density p a quadratic form of a node value (the field
// vector of current flow, the current density of time-harmonic problems)
// and p_a, p_b, p_ab its value at A, at B and at the sum of both, the nodes
// gain (EdgeHeatShares)
//   plane:        A: cross (p_a + 2 p_ab - p_b)/120, B likewise, H: cross p_ab/120
//   axisymmetric: the same integrals weighted by r (no factor 2 pi).
// Summed over the three edges of a triangle these are the exact integrals of
// p times each shape function when the value varies linearly over it.
//
// Densities: current flow sx Ex^2 + sy Ey^2 along the material axes (polar
// axes turned at the triangle's corner sum); time-harmonic |J|^2/(2 sigma),
// J = Js - j omega sigma A, with Js the source density (sigma S at phase phi,
// over 2 pi r in axisymmetric problems) or the conductor entry of a
// conductor with a given total current (over r in axisymmetric problems).
//
// The linked problems come as LinkedSources.h describes; a results file
// whose length does not fit its problem's active sets is refused before any
// of it is read.  Failures are reported and remove the results file
// (StageFrame.h); Cancel and the solving flag are polled after every block.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Geometry.h"
#include "solvers/LinkedSources.h"
#include "solvers/ScalarSolver.h"

class CLabelItem;

// The shares of the mesh edge (a, b) of triangle (a, b, h): what a, b and h
// gain (added into `gain` in that order).  `cross` is twice the triangle's
// area, r the nodes' radii (used only when `axisymmetric`), pa, pb and pab the
// densities at a, at b and of the sum of the two values.
void EdgeHeatShares(double cross, bool axisymmetric, const std::array<double, 3>& r, double pa, double pb, double pab,
                    std::array<double, 3>& gain);

class CScalarImport : public CSolverStage {
public:
    // Source flags.
    enum : int { SourceCurrentFlow = 1, SourceHarmonic = 8 };

    // A block label of the model as the stage sees it in this problem and
    // in each source.
    struct LabelRecord {
        enum : std::uint8_t {
            ActiveHere = 1,
            ActiveCurrentFlow = 2,
            PolarCurrentFlow = 4,
            ActiveHarmonic = 8,
            PolarHarmonic = 0x10,
            Conductor = 0x20,  // a conductor with a given total current there
        };
        std::uint8_t flags = 0;
        float sigma = 0;                        // time-harmonic conductivity
        float s = 0, phi = 0;                   // time-harmonic source amplitude and phase (degrees)
        std::complex<float> conductor{};        // a conductor's entry from its results file
        float sx = 0, sy = 0;                   // current-flow conductivities along the material axes
    };

    CScalarImport(CStageInput input, fw::Progress& progress);
    ~CScalarImport();

    // 0 when the imported heats were written, -1 when the stage failed or was
    // stopped (the results file is then removed).
    int Run();

    int SourceFlags() const { return m_sources; }
    // The label decoders: a linked label's items into the record.
    static void DecodeCurrentFlowLabel(LabelRecord& record, const CLabelItem& label);
    static void DecodeHarmonicLabel(LabelRecord& record, const CLabelItem& label);

    // After Run: the heat of every node of this problem in the body's order.
    const std::vector<float>& Heats() const { return m_heat; }
    // ... and where those nodes are.
    const std::vector<CPointF>& Positions() const { return m_position; }

private:
    struct SourceSets;
    struct BlockWork;

    void ResolveSourceLabels(CLinkedSource& source, bool harmonic);
    void MarkSource(SourceSets& sets, std::uint8_t activeBit);
    void ReadCurrentFlowSource();
    void ReadHarmonicSource();
    void ComputeSources(fw::ArchiveReader& model);
    void ReadEdgeRecords(std::size_t e);
    void ReadBlockRecords(CSolverBlock& block, BlockWork& work);
    void JouleHeat(const CSolverBlock& block, BlockWork& work) const;
    void HarmonicHeat(const CSolverBlock& block, BlockWork& work) const;
    void WriteResults();
    bool BlockActiveIn(const CSolverBlock* block, std::uint8_t bit) const;
    std::vector<CHalfSide*> RingFrom(CHalfSide* start) const;

    std::unique_ptr<CScalarSolver> m_mesh;   // the loader and the records of the common model
    std::vector<CMeshLabel> m_labels;        // the model's labels
    std::vector<std::int32_t> m_blockRecord; // mesh label -> its block-label record, -1 when blocks do not use it
    std::vector<LabelRecord> m_records;      // per label used by blocks, in label order
    std::vector<std::uint16_t> m_storedSide; // every vertex's side as the model file stores it
    int m_sources = 0;
    int m_currentFlowLink = -1, m_harmonicLink = -1;
    float m_frequency = 0;
    std::unique_ptr<CLinkedSource> m_currentFlow, m_harmonic;
    std::unique_ptr<SourceSets> m_cfSets, m_heSets;

    // Per node of the common mesh: the current-flow field vector of each side
    // (by side code, at the vertex where the side starts), of each edge inner
    // node (two: for the blocks on side 0 and side 1), the time-harmonic
    // potential of vertices and edge inner nodes, and the heats.
    std::vector<CPointF> m_sideField;
    std::vector<std::vector<std::array<CPointF, 2>>> m_edgeField;
    std::vector<std::complex<float>> m_vertexA;
    std::vector<std::vector<std::complex<float>>> m_edgeA;
    std::vector<double> m_vertexHeat;
    std::vector<std::vector<double>> m_edgeHeat;
    std::vector<std::vector<double>> m_blockHeat;    // interior nodes, active blocks only
    std::vector<std::vector<CPointF>> m_blockPosition;

    std::vector<float> m_heat;
    std::vector<CPointF> m_position;
};

// The stage entry: 0 to go on, -1 to stop.  Reports its own failures.
int ImportScalarSources(CProblemDoc& problem, fw::Progress& progress);
