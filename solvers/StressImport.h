// CStressImport: the first stage of a stress problem with links.  It turns
// the results of linked problems into nodal loads of the stress problem and
// writes them as the first part of the problem's results file, which the
// stress solver reads back and adds to its load vector
// (CStressSolver::ReadImportedValues):
//
//   source                  link            linked type       read per node
//   temperature             20 temperature  heat transfer     temperature
//   electrostatic forces    10 forces       electrostatics    field record(s)
//   magnetostatic forces    10 forces       magnetostatics    field record(s)
//   time-harmonic forces    10 forces       time-harmonic     value, flux records
//
// Every linked problem shares the stress problem's model file, so every
// linked results file lists its nodes in the model's order, restricted to
// the linked problem's own active sets.  The stage rebuilds those sets from
// the linked problem's labels and reads the model file and up to four
// results files in step, front to back, once each; no mapping between
// meshes is needed.  The formulas are those of StressLoads.h.
//
// Written: "ER" " 310", the 38-byte header, then (fx, fy) as two float32 per
// active node of the stress problem (vertices, edge inner nodes, block
// interior nodes; a node no kernel touched writes (0, 0)).
//
// A contour that runs along both sides of a slit or a bridge holds two work
// copies of a node; the loads of both copies are added.  The stage belongs to
// its solving thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/SplineCurve.h"
#include "model/ModelAxis.h"
#include "platform/core/Archive.h"
#include "solvers/LinkedSources.h"
#include "solvers/SolverRecords.h"
#include "solvers/StageFrame.h"
#include "solvers/StressLoads.h"

class CLabelItem;

// What the stage takes of a block label, from the stress problem's own data
// and from each source problem's.
struct CImportBlockRecord {
    enum : std::uint16_t {
        Elastic = 1,
        TemperatureSource = 4,   // the heat problem has a material for the label
        ElectricMaterial = 8,
        MagneticMaterial = 16,
        HarmonicMaterial = 32,
        Thermal = 64,
        MagneticCurve = 128,
        ElasticPolar = 0x100,
        ElectricPolar = 0x200,
        MagneticPolar = 0x400,
        HarmonicPolar = 0x800,
        TotalCurrent = 0x1000,
    };
    std::uint16_t flags = 0;
    float conductivity = 0;
    CComplex source;                            // the source amplitude (tag 20) or total current (tag 60)
    CComplex conductor;                         // the conductor entry of the time-harmonic results
    float elastic[7] = {};
    float thermal[5] = {};                      // alpha x, y, z, delta T, reference temperature
    float electric[2] = {};
    float magnetic[2] = {};
    CSplineCurve magneticCurve;
    float harmonic[2] = {};
};

// The decoders of a source problem's block label: they mark and fill the
// record from the label's property items.
void DecodeThermalSourceLabel(CImportBlockRecord& record, const CLabelItem& label);
void DecodeElectricSourceLabel(CImportBlockRecord& record, const CLabelItem& label);
void DecodeMagneticSourceLabel(CImportBlockRecord& record, const CLabelItem& label);
void DecodeHarmonicSourceLabel(CImportBlockRecord& record, const CLabelItem& label);

class CStressImport : public CSolverStage {
public:
    // The sources, in reading order.
    enum Source : int { Temperature = 0, Electric = 1, Magnetic = 2, Harmonic = 3 };
    static constexpr int kSources = 4;

    // Flags of the stage's items: bit 1 active in the stress problem; per
    // source K the K-active bit (4 << K) and the K-interface bit (0x100 << K).
    enum : std::uint16_t { Active = 1, Labelled = 0x1000 };
    static constexpr std::uint16_t ActiveIn(int source) { return static_cast<std::uint16_t>(4 << source); }
    static constexpr std::uint16_t InterfaceIn(int source) { return static_cast<std::uint16_t>(0x100 << source); }

    struct Vertex;
    struct Edge;
    struct Block;
    // A side of an edge (two per edge): the ring of sides round its origin
    // runs through `next`.  It keeps the field records of its origin in the
    // run of sectors it belongs to (the block on its left).
    struct Side {
        std::uint8_t side = 0;
        Side* next = nullptr;
        Vertex* end = nullptr;
        Block* block = nullptr;
        Edge* edge = nullptr;
        float gradient[2][2] = {};  // [EStaticSource]
        float flux[4] = {};
    };
    struct Vertex {
        float x = 0, y = 0;
        float fx = 0, fy = 0;
        Side* side = nullptr;       // a side leaving it (the model's)
        std::uint16_t flags = 0;
        float potential[2] = {};
        float temperature = 0;
    };
    struct Edge {
        std::uint16_t flags = 0;
        std::int32_t innerCount = 0;
        std::int32_t label = -1;
        // Start vertex, inner nodes, end vertex (active edges, while the
        // loads are computed; the inner nodes' loads stay until written).
        std::vector<CImportNode> nodes;
        Side side[2];

        Vertex* StartVertex() const { return side[1].end; }
        Vertex* EndVertex() const { return side[0].end; }
    };
    struct Block {
        std::uint16_t flags = 0;
        std::int32_t interiorCount = 0;
        std::int32_t meshEdgeCount = 0;
        std::int32_t boundaryCount = 0;
        std::int32_t label = -1;
        bool point = false;
        Side* boundaryStart = nullptr;
        const CImportBlockRecord* record = nullptr;
        std::size_t firstLoad = 0;  // its interior nodes' place in the interior loads
    };

    CStressImport(CStageInput input, fw::Progress& progress);
    ~CStressImport();

    // 0 when the loads were written, -1 when the stage failed or was stopped
    // (reported; the results file is then removed).
    int Run();

    void LoadMesh(fw::ArchiveReader& model);
    void ResolveLabels();
    void SetActiveFlags();
    void ReadTemperatureSource();
    void ReadElectricSource();
    void ReadMagneticSource();
    void ReadHarmonicSource();
    void ComputeLoads(fw::ArchiveReader& model);
    void WriteResults();

    // The kernels on an edge's node array and on a block's triangles.
    void ComputeEdgeForcesES(Edge& edge);
    void ComputeEdgeForcesMS(Edge& edge);
    void ComputeEdgeForcesHE(Edge& edge);
    void ComputeBlockForcesES(const Block& block);
    void ComputeBlockForcesMS(const Block& block);
    void ComputeBlockForcesHE(const Block& block);
    void ComputeThermalLoads(const Block& block);

    bool HasSource(int source) const { return m_sourceLink[source] >= 0; }
    int SourceLink(int source) const { return m_sourceLink[source]; }
    std::span<Vertex> Vertices() { return {m_vertices.get(), static_cast<std::size_t>(m_nVertices)}; }
    std::span<Edge> Edges() { return {m_edges.get(), static_cast<std::size_t>(m_nEdges)}; }
    std::span<Block> Blocks() { return {m_blocks.get(), static_cast<std::size_t>(m_nBlocks)}; }
    std::span<const CImportBlockRecord> Records() const { return m_records; }
    // The positions of the nodes whose loads were written, in the body's
    // order (after a successful Run).
    std::vector<CPointF> BodyNodePositions() const;

private:
    // Bytes of one node in a source's final body: the value, then the field
    // records (two floats for the scalar types, four for time-harmonic).
    static constexpr std::size_t kScalarValueBytes = 4;
    static constexpr std::size_t kScalarRecordBytes = 8;
    static constexpr std::size_t kHarmonicValueBytes = 8;
    static constexpr std::size_t kHarmonicRecordBytes = 16;
    // Those of source K, and the static field a source gives.
    static std::size_t ValueBytes(int source);
    static std::size_t RecordBytes(int source);
    static EStaticSource StaticSourceOf(int source);
    using Decoder = void (*)(CImportBlockRecord&, const CLabelItem&);
    // Opens source K's results file (positioned after its header) and fills
    // the block records from the linked problem's labels.
    void OpenSourceResults(int source, Decoder decoder);
    // The steps every source reader shares after the opening.
    void ReadSourceVertices(int source);
    // The body length source K's active sets give (refused otherwise).
    std::uint64_t SourceBodyBytes(int source);
    fw::ArchiveReader& SourceFile(int source) { return m_linked[source]->Results(); }
    void SetSourceFlags(int source);
    // The number of field records of a source-active vertex, and the runs
    // of sides each record belongs to.
    std::vector<std::vector<Side*>> SourceRuns(Vertex& v, int source);
    bool IsActiveIn(const Block* block, int source) const;
    // The field material of a block in a source (null record: none).
    CFieldMaterial Material(const Block& block, int source) const;
    void ReadEdgeNodes(Edge& edge, fw::ArchiveReader& model);
    void SkipEdgeNodes(const Edge& edge, fw::ArchiveReader& model);
    void ReadBlock(Block& block, fw::ArchiveReader& model);
    void SkipBlock(const Block& block, fw::ArchiveReader& model);
    // Reads one node's values from source K's file: an edge inner node
    // (`edgeNode`) fills both slots, the second read only on a K interface
    // and copied otherwise; a block node fills slot 0.
    void ReadSourceNode(int source, CImportNode& node, bool interfaceNode, bool edgeNode);
    // Runs `visit` on every triangle visit of the block's mesh.
    template <class Visit> void ForEachVisit(Visit&& visit);

    std::int32_t m_nVertices = 0;
    std::int32_t m_nEdges = 0;
    std::int32_t m_nBlocks = 0;
    std::int32_t m_nLabels = 0;
    CModelAxis m_axis;  // the axis of an axisymmetric model: nodes on it are read with y = 0
    std::unique_ptr<Vertex[]> m_vertices;
    std::unique_ptr<Edge[]> m_edges;
    std::unique_ptr<Block[]> m_blocks;
    std::vector<CMeshLabel> m_labels;
    std::vector<CImportBlockRecord> m_records;
    std::vector<std::string> m_modelLabelNames;

    int m_sourceLink[kSources] = {-1, -1, -1, -1};
    float m_fFrequency = 0;
    std::unique_ptr<CLinkedSource> m_linked[kSources];

    // The block being computed: its boundary work records, then its
    // interior nodes; its mesh as half codes (2 per mesh edge).
    std::vector<CImportNode> m_blockNodes;
    std::vector<std::uint16_t> m_nextHalf;
    std::vector<std::int32_t> m_halfOrigin;
    // Where each work record came from, to add its load back.
    struct WorkSlot {
        Vertex* vertex = nullptr;
        CImportNode* edgeNode = nullptr;
        bool swapped = false;  // the edge was walked along side 1
    };
    std::vector<WorkSlot> m_slots;
    std::vector<float> m_interiorLoads;  // fx, fy of the active blocks' interior nodes
    std::vector<CPointF> m_interiorAt;   // their positions
};

int ImportStressLoads(CProblemDoc& problem, fw::Progress& progress);
void RegisterStressImportStage();
