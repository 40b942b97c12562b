/*
 * Computes heat loads for this problem from the results of a linked current-flow problem, a linked
 * time-harmonic problem or both, which share its mesh but have their own active regions. Run loads
 * the mesh, then each source decodes its labels, marks its active sets and reads its vertex
 * records. ComputeSources goes on through edges and blocks, integrating the losses triangle by
 * triangle into nodal sums, and WriteResults stores them as float32 values. The model file and the
 * source results are read strictly forward, so vertices, edges and blocks must be visited in file
 * order, and records not needed here must still be skipped by their exact length.
 */
#include "solvers/ScalarImport.h"

#include <cmath>

#include "data/LabelKind.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "foundation/NumericHelpers.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "resources/ids/StringsModel.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemDoc.h"
#include "solvers/ActiveSectors.h"
#include "solvers/ModelReading.h"
#include "solvers/ResultsFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOneOverTwoPi = 0.15915494309189535;

// Bytes of the final bodies, per node: current flow a float32 value and a
// float32 pair per field vector; time-harmonic a float32 pair and four
// float32 per flux-density record.
constexpr std::uint64_t kFlowValue = 4, kFlowVector = 8;
constexpr std::uint64_t kHarmonicValue = 8, kHarmonicRecord = 16;

// Twice the signed area of triangle a, b, h, positive when the nodes run counter-clockwise. With a
// = (1, 0), b = (0, 1) and h = (0, 0) it gives 1 for an area of 0.5. Coordinates are widened
// before the subtraction so that small triangles far from the origin lose no further digits.
double CrossOf(const CSolverNode& a, const CSolverNode& b, const CSolverNode& h)
{
    const double e1x = static_cast<double>(a.x) - h.x, e1y = static_cast<double>(a.y) - h.y;
    const double e2x = static_cast<double>(b.x) - h.x, e2y = static_cast<double>(b.y) - h.y;
    return e1x * e2y - e1y * e2x;
}

}  // namespace

// Adds one triangle edge's part of the integral of heat density times each node's linear shape
// function. pa and pb are the densities at the edge's ends, and pab is the density of the summed,
// not averaged, end fields. The result is exact for a field linear over the triangle, but only
// once its three edges have been added.
void EdgeHeatShares(double cross, bool axisymmetric, const std::array<double, 3>& r, double pa, double pb, double pab,
                    std::array<double, 3>& gain)
{
    // Check with a uniform density p: pa = pb = p and pab = 4p, so the ends get 8p and the third
    // node 4p, times cross / 120. Over three edges a node collects 8 + 8 + 4 = 20, which is cross
    // * p / 6, a third of the area times p.
    if (!axisymmetric) {
        gain[0] += cross * (pa + 2 * pab - pb) / 120;
        gain[1] += cross * (pb + 2 * pab - pa) / 120;
        gain[2] += cross * pab / 120;
        return;
    }
    // The same integral weighted by the radius, which varies linearly over the triangle. If the
    // three radii are equal, these lines reduce to the planar ones times r. No factor of 2 pi is
    // applied.
    const double ri = r[0], rj = r[1], rk = r[2];
    gain[0] += cross * ((3 * ri + 2 * rj + rk) * pab + 3 * ri * pa - (2 * ri + rk) * pb) / 360;
    gain[1] += cross * ((3 * rj + 2 * ri + rk) * pab + 3 * rj * pb - (2 * rj + rk) * pa) / 360;
    gain[2] += cross * (ri + rj + rk) * pab / 360;
}

// A source problem's active sets over the common mesh.
struct CScalarImport::SourceSets {
    std::vector<std::uint8_t> block;      // active there
    std::vector<std::uint8_t> edge;       // active there
    std::vector<std::uint8_t> interface;  // a material interface there
    std::vector<CHalfSide*> vertexStart;  // the first side of a vertex's ring there; null: not active
    std::vector<std::uint32_t> sectors;   // records of an active vertex there
};

// One active block while its heat is computed: per record (boundary records,
// then interior nodes) the current-flow field vector this block sees, the
// time-harmonic potential and the heat; and where each boundary record goes.
struct CScalarImport::BlockWork {
    std::vector<CPointF> g;
    std::vector<std::complex<float>> a;
    std::vector<double> heat;
    // Either vertex is set, or edge and k are, with k the inner node's index along the edge; the
    // unused members stay -1. ComputeSources tests vertex >= 0 to tell the two cases apart.
    struct Home {
        std::int32_t vertex = -1;
        std::int32_t edge = -1;
        std::int32_t k = -1;
    };
    std::vector<Home> home;
    // Maps a mesh node to its slot in g, a and heat. With 8 boundary records, interior node 3 is
    // slot 11. The node must belong to this block, since the index is a plain pointer difference.
    std::size_t IndexOf(const CSolverBlock& block, const CSolverNode* node) const
    {
        if (CScalarSolver::IsInteriorOf(block, node))
            return static_cast<std::size_t>(block.boundaryCount) + static_cast<std::size_t>(node - block.interior);
        // The cast to the boundary element type must come before the subtraction, so that the
        // pointer difference counts whole boundary records.
        return static_cast<std::size_t>(static_cast<const CEdgeNode*>(node) - block.boundary.get());
    }
};

// The base class is initialized before the member whatever the order written, so input is still
// intact when the base takes it and is moved from only afterwards.
CScalarImport::CScalarImport(CStageInput input, fw::Progress& progress)
    : CSolverStage(input, progress), m_mesh(std::make_unique<CScalarSolver>(std::move(input), progress))
{
    m_mesh->SetOptions(0);  // this stage writes the imported values; it reads none
    // A negative index means no such link. With neither link the run still goes through and writes
    // zero heat for the active nodes.
    m_currentFlowLink = LastLinkOf(Settings(), LinkHeat, ProblemCurrentFlow);
    m_harmonicLink = LastLinkOf(Settings(), LinkHeat, ProblemHarmonic);
    if (m_currentFlowLink >= 0)
        m_sources |= SourceCurrentFlow;
    if (m_harmonicLink >= 0)
        m_sources |= SourceHarmonic;
}

CScalarImport::~CScalarImport() = default;

int CScalarImport::Run()
{
    ShowStatus(IDS_PREPARING_IMPORTED_DATA);
    SetProgress(0);
    if (!OpenResultsFile(CreateResults))
        return -1;
    return RunReportingFailures([&] {
        const std::string& modelPath = Settings().m_szModelPath;
        {
            // The label records are read through a reader of their own, so that the mesh reader
            // below starts at the beginning of the file. That second reader then stays open and is
            // passed on to ComputeSources.
            fw::ArchiveReader labels = fw::ArchiveReader::FromFile(modelPath);
            CModelFileRecords records;
            records.Read(labels);
            m_labels = MeshLabelsOf(records);
        }
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(modelPath);
        CScalarSolver& mesh = *m_mesh;
        mesh.LoadMesh(model);
        std::span<CSolverEdge> edges = mesh.Edges();
        // Keeps each vertex's side as loaded, before the calls below work out this problem's
        // active sets. A source needs the side from the file, because its own first active side is
        // searched from there. The code is 2 * edge + side, so edge 5, side 1 is stored as 11.
        for (CSolverVertex& v : mesh.Vertices())
            m_storedSide.push_back(v.side ? static_cast<std::uint16_t>(2 * (v.side->edge - edges.data()) + v.side->side)
                                          : kModelNoRef);
        mesh.ResolveLabels();     // this problem's labels
        mesh.CheckBlockMeshes();  // this problem's active sets; an active block must be meshed
        // Maps a label index to its entry in m_records, with -1 for labels not used by blocks. If
        // labels 1 and 3 of four are block labels, the map is -1, 0, -1, 1.
        m_blockRecord.assign(m_labels.size(), -1);
        for (std::size_t i = 0; i < m_labels.size(); ++i)
            if (m_labels[i].usage & CMeshLabel::Block) {
                m_blockRecord[i] = static_cast<std::int32_t>(m_records.size());
                m_records.emplace_back();
            }
        for (const CSolverBlock& block : mesh.Blocks())
            if ((block.flags & CSolverBlock::Active) && block.label >= 0)
                m_records[static_cast<std::size_t>(m_blockRecord[static_cast<std::size_t>(block.label)])].flags |=
                    LabelRecord::ActiveHere;
        // Two entries per edge, one for each side, indexed by 2 * edge + side. Zero is the value
        // that remains where a source is absent or not active.
        m_sideField.assign(2 * edges.size(), CPointF{0, 0});
        m_vertexA.assign(mesh.Vertices().size(), {});
        // Each call leaves its results file just after the vertex records, which is where
        // ReadEdgeRecords picks it up. Both must therefore finish before ComputeSources.
        if (m_sources & SourceCurrentFlow)
            ReadCurrentFlowSource();
        if (m_sources & SourceHarmonic)
            ReadHarmonicSource();
        ComputeSources(model);
        WriteResults();
    });
}

// --- labels ---

void CScalarImport::DecodeCurrentFlowLabel(LabelRecord& record, const CLabelItem& label)
{
    float v[2];
    for (PackedListIterator it(label); it; it.Next()) {
        if (it.IsCurve())
            continue;
        if ((it.Tag() == kTagMaterial || it.Tag() == kTagMaterialPolar) && it.ReadFloats(v, 2)) {
            record.flags |= LabelRecord::ActiveCurrentFlow;
            // Cleared first, so that a plain material entry following a polar one also takes back
            // the polar flag.
            record.flags &= static_cast<std::uint8_t>(~LabelRecord::PolarCurrentFlow);
            if (it.Tag() == kTagMaterialPolar)
                record.flags |= LabelRecord::PolarCurrentFlow;
            record.sx = v[0];
            record.sy = v[1];
        }
    }
}

void CScalarImport::DecodeHarmonicLabel(LabelRecord& record, const CLabelItem& label)
{
    float v[2];
    for (PackedListIterator it(label); it; it.Next()) {
        if (it.IsCurve())
            continue;
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (it.ReadFloats(v, 2)) {
                record.flags |= LabelRecord::ActiveHarmonic;
                if (it.Tag() == kTagMaterialPolar)
                    record.flags |= LabelRecord::PolarHarmonic;
            }
            break;
        case kTagSource:
            if (it.ReadFloats(v, 2)) {
                record.s = v[0];
                record.phi = v[1];
            }
            break;
        case kTagConductivity:
            if (it.ReadFloats(v, 1))
                record.sigma = v[0];
            break;
        // Only the presence of the entry matters here; the two numbers are dropped. The flag makes
        // ReadHarmonicSource read a complex value for this label from the results, and
        // HarmonicHeat uses that value in place of s and phi.
        case kTagTotalCurrent:
            if (it.ReadFloats(v, 2))
                record.flags |= LabelRecord::Conductor;
            break;
        default:
            break;
        }
    }
}

void CScalarImport::ResolveSourceLabels(CLinkedSource& source, bool harmonic)
{
    // The link check has compared the link's type with the linked file; a
    // file changed since then does not fit.
    if (source.Type() != (harmonic ? ProblemHarmonic : ProblemCurrentFlow))
        source.FailDamaged();
    // The callback's n indexes m_records directly, so it has to number the block labels in the
    // order in which Run created the records.
    source.DecodeLabels(m_labels, CMeshLabel::Block, LabelBlock, [&](std::size_t n, const CLabelItem& item) {
        if (harmonic)
            DecodeHarmonicLabel(m_records[n], item);
        else
            DecodeCurrentFlowLabel(m_records[n], item);
    });
    source.ReleaseLabels();
}

// --- the sources' active sets ---

bool CScalarImport::BlockActiveIn(const CSolverBlock* block, std::uint8_t bit) const
{
    if (!block || block->label < 0)
        return false;
    const std::int32_t record = m_blockRecord[static_cast<std::size_t>(block->label)];
    return record >= 0 && (m_records[static_cast<std::size_t>(record)].flags & bit) != 0;
}

// Collects the sides around a vertex by following next until it returns to start; a null start
// gives an empty ring. The order matters, as the callers match sectors to file records by it.
std::vector<CHalfSide*> CScalarImport::RingFrom(CHalfSide* start) const
{
    std::vector<CHalfSide*> ring;
    if (!start)
        return ring;
    // A closed ring can hold each half side at most once, thus no more than twice the edge count.
    // Going past that means the links never return to start, and the loop would not end.
    const std::size_t cap = 2 * m_mesh->Edges().size() + 2;
    CHalfSide* s = start;
    do {
        if (ring.size() > cap)
            throw fw::IdError(IDS_INTERNAL_ERROR);  // the load checked that every ring closes
        ring.push_back(s);
        s = s->next;
    } while (s != start);
    return ring;
}

// Derives a source's active sets from the label flags, so that source's labels must be decoded
// first. Blocks come before edges and edges before vertices, since each step uses the one before:
// an edge is active if a block on either side is, and a vertex if an edge in its ring is.
void CScalarImport::MarkSource(SourceSets& sets, std::uint8_t bit)
{
    CScalarSolver& mesh = *m_mesh;
    std::span<CSolverBlock> blocks = mesh.Blocks();
    std::span<CSolverEdge> edges = mesh.Edges();
    std::span<CSolverVertex> vertices = mesh.Vertices();
    sets.block.assign(blocks.size(), 0);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        sets.block[i] = BlockActiveIn(&blocks[i], bit) ? 1 : 0;
    sets.edge.assign(edges.size(), 0);
    sets.interface.assign(edges.size(), 0);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const CSolverBlock* b0 = edges[i].side[0].block;
        const CSolverBlock* b1 = edges[i].side[1].block;
        const bool a0 = BlockActiveIn(b0, bit), a1 = BlockActiveIn(b1, bit);
        sets.edge[i] = (a0 || a1) ? 1 : 0;
        // The labels are compared only after a0 && a1 has held, which also guarantees that neither
        // block pointer is null.
        sets.interface[i] =
            IsInterfaceEdge(a0 || a1, a0, a1, edges[i].label >= 0, a0 && a1 && b0->label != b1->label) ? 1 : 0;
    }
    sets.vertexStart.assign(vertices.size(), nullptr);
    sets.sectors.assign(vertices.size(), 0);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const std::uint16_t stored = m_storedSide[i];
        if (stored == kModelNoRef)
            continue;
        // The first side, in ring order from the stored one, of an edge active there.
        CHalfSide* first = &edges[stored >> 1].side[stored & 1];
        // The side found here fixes where the ring starts, and so the order in which the vertex's
        // sector records are matched to its sides.
        for (CHalfSide* s : RingFrom(first))
            if (sets.edge[static_cast<std::size_t>(s->edge - edges.data())]) {
                sets.vertexStart[i] = s;
                break;
            }
        if (!sets.vertexStart[i])
            continue;
        std::vector<CRingSide> ring;
        for (CHalfSide* s : RingFrom(sets.vertexStart[i])) {
            const std::size_t e = static_cast<std::size_t>(s->edge - edges.data());
            ring.push_back({sets.interface[e] ? kEdgeInterface : std::uint8_t{0}, BlockActiveIn(s->block, bit)});
        }
        // Without several sectors a vertex has a single field record, however many sides meet
        // there. Otherwise it has one per sector end.
        sets.sectors[i] = (ClassifyVertex(ring) & kSeveralSectors)
                              ? static_cast<std::uint32_t>(SectorEnds(ring, kEdgeInterface).size())
                              : 1;
    }
}

namespace {

// The body length of a source's active sets: `value` bytes and `record`
// bytes per field record of every active node.
std::uint64_t BodyBytes(const CScalarSolver& mesh, const std::vector<std::uint32_t>& sectors,
                        const std::vector<std::uint8_t>& edgeActive, const std::vector<std::uint8_t>& interface,
                        const std::vector<std::uint8_t>& blockActive, std::uint64_t value, std::uint64_t record)
{
    std::uint64_t bytes = 0;
    // A count of 0 marks a vertex that is not active in the source and has no bytes in the file.
    for (std::uint32_t k : sectors)
        if (k)
            bytes += value + k * record;
    std::span<const CSolverEdge> edges = const_cast<CScalarSolver&>(mesh).Edges();
    for (std::size_t e = 0; e < edges.size(); ++e)
        if (edgeActive[e])
            bytes += static_cast<std::uint64_t>(edges[e].innerCount) * (value + (interface[e] ? 2 : 1) * record);
    std::span<const CSolverBlock> blocks = const_cast<CScalarSolver&>(mesh).Blocks();
    for (std::size_t b = 0; b < blocks.size(); ++b)
        if (blockActive[b])
            bytes += static_cast<std::uint64_t>(blocks[b].interiorCount) * (value + record);
    return bytes;
}

CPointF ReadVector(fw::ArchiveReader& file)
{
    const float x = file.F32();
    const float y = file.F32();
    return {x, y};
}

}  // namespace

// Reads the vertex part of the current-flow results and spreads each field vector over the sides
// of its sector. Labels come first because they define the active sets, and the body length is
// checked against those sets before the first record is read.
void CScalarImport::ReadCurrentFlowSource()
{
    m_currentFlow = std::make_unique<CLinkedSource>(Settings(), m_currentFlowLink);
    CLinkedSource& source = *m_currentFlow;
    ResolveSourceLabels(source, false);
    fw::ArchiveReader& file = source.OpenResults();
    m_cfSets = std::make_unique<SourceSets>();
    SourceSets& sets = *m_cfSets;
    MarkSource(sets, LabelRecord::ActiveCurrentFlow);
    source.CheckBodyLength(
        BodyBytes(*m_mesh, sets.sectors, sets.edge, sets.interface, sets.block, kFlowValue, kFlowVector));

    std::span<CSolverEdge> edges = m_mesh->Edges();
    auto code = [&](const CHalfSide* s) { return 2 * static_cast<std::size_t>(s->edge - edges.data()) + s->side; };
    for (std::size_t i = 0; i < sets.vertexStart.size(); ++i) {
        if (!sets.vertexStart[i])
            continue;
        const std::vector<CHalfSide*> ring = RingFrom(sets.vertexStart[i]);
        // The node's potential is not needed for the heat, only the field vectors that follow it.
        file.Skip(kFlowValue);
        if (sets.sectors[i] == 1) {
            const CPointF g = ReadVector(file);
            for (CHalfSide* s : ring)
                m_sideField[code(s)] = g;
            continue;
        }
        // Sector m holds the sides after the end of sector m - 1 up to its own end.
        std::vector<CRingSide> sides;
        // Built just as in MarkSource, so the number of ends equals the sector count used for the
        // length check, and the loop below reads exactly that many vectors.
        for (CHalfSide* s : ring)
            sides.push_back({sets.interface[static_cast<std::size_t>(s->edge - edges.data())] ? kEdgeInterface
                                                                                              : std::uint8_t{0},
                             BlockActiveIn(s->block, LabelRecord::ActiveCurrentFlow)});
        const std::vector<std::size_t> ends = SectorEnds(sides, kEdgeInterface);
        // Starts just after the last end, because a sector may wrap past the start of the ring.
        // With five sides and ends 0 and 3, it starts at 4: the first vector goes to sides 4 and
        // 0, the second to sides 1, 2 and 3.
        std::size_t at = (ends.back() + 1) % ring.size();
        for (std::size_t end : ends) {
            const CPointF g = ReadVector(file);
            for (;; at = (at + 1) % ring.size()) {
                m_sideField[code(ring[at])] = g;
                if (at == end)
                    break;
            }
            at = (end + 1) % ring.size();
        }
    }
}

// Reads the conductor values and the vertex potentials of the time-harmonic results. The field
// vectors are skipped, as HarmonicHeat works from the potential alone.
void CScalarImport::ReadHarmonicSource()
{
    m_harmonic = std::make_unique<CLinkedSource>(Settings(), m_harmonicLink);
    CLinkedSource& source = *m_harmonic;
    ResolveSourceLabels(source, true);
    m_frequency = source.Frequency();
    fw::ArchiveReader& file = source.OpenResults();
    m_heSets = std::make_unique<SourceSets>();
    SourceSets& sets = *m_heSets;
    MarkSource(sets, LabelRecord::ActiveHarmonic);
    std::uint64_t conductors = 0;
    for (const LabelRecord& r : m_records)
        conductors += (r.flags & LabelRecord::Conductor) ? 1 : 0;
    source.CheckBodyLength(8 * conductors + BodyBytes(*m_mesh, sets.sectors, sets.edge, sets.interface, sets.block,
                                                      kHarmonicValue, kHarmonicRecord));
    // The conductor values stand ahead of the node records, 8 bytes for each flagged label in
    // record order, so this loop must run before the vertices are read.
    for (LabelRecord& r : m_records)
        if (r.flags & LabelRecord::Conductor) {
            const float re = file.F32();
            const float im = file.F32();
            r.conductor = {re, im};
        }
    std::span<CSolverVertex> vertices = m_mesh->Vertices();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (!sets.vertexStart[i])
            continue;
        const float re = file.F32();
        const float im = file.F32();
        // In axisymmetric problems y is the radius and the stored value is divided by it: 6 at
        // radius 2 becomes 3. On the axis, where that would divide by zero, the potential is set
        // to zero.
        m_vertexA[i] = IsAxisymmetric() ? (vertices[i].y == 0.0f ? std::complex<float>{}
                                                                  : std::complex<float>{re / vertices[i].y, im / vertices[i].y})
                                        : std::complex<float>{re, im};
        file.Skip(sets.sectors[i] * kHarmonicRecord);
    }
}

// --- the mesh, edge by edge and block by block ---

void CScalarImport::ReadEdgeRecords(std::size_t e)
{
    CSolverEdge& edge = m_mesh->Edges()[e];
    const bool here = (edge.flags & CSolverEdge::Active) != 0;
    const std::size_t n = static_cast<std::size_t>(edge.innerCount);
    if (here) {
        m_edgeField[e].assign(n, {CPointF{0, 0}, CPointF{0, 0}});
        m_edgeA[e].assign(n, {});
        m_edgeHeat[e].assign(n, 0.0);
    }
    if (m_cfSets && m_cfSets->edge[e]) {
        fw::ArchiveReader& file = m_currentFlow->Results();
        const bool twice = m_cfSets->interface[e] != 0;
        // The source has records for this edge although this problem does not use it. They must be
        // passed over, or the following edges would be read from the wrong place.
        if (!here) {
            file.Skip(n * (kFlowValue + (twice ? 2 : 1) * kFlowVector));
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                file.Skip(kFlowValue);
                const CPointF g0 = ReadVector(file);
                // On an interface edge the file holds side 0's vector, then side 1's. Elsewhere
                // the field is the same from both sides, and the single vector serves for both.
                m_edgeField[e][k] = {g0, twice ? ReadVector(file) : g0};
            }
        }
    }
    if (m_heSets && m_heSets->edge[e]) {
        fw::ArchiveReader& file = m_harmonic->Results();
        const std::uint64_t records = m_heSets->interface[e] ? 2 : 1;
        if (!here) {
            file.Skip(n * (kHarmonicValue + records * kHarmonicRecord));
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                const float re = file.F32();
                const float im = file.F32();
                const float r = edge.nodes[k].y;
                m_edgeA[e][k] = IsAxisymmetric() ? (r == 0.0f ? std::complex<float>{} : std::complex<float>{re / r, im / r})
                                                 : std::complex<float>{re, im};
                file.Skip(records * kHarmonicRecord);
            }
        }
    }
}

// Gathers the fields and potentials that one active block sees. The boundary values come from the
// arrays filled earlier, the interior ones from the source files. The block's boundary and mesh
// must already be loaded, and blocks must come in file order.
void CScalarImport::ReadBlockRecords(CSolverBlock& block, BlockWork& work)
{
    std::span<CSolverEdge> edges = m_mesh->Edges();
    std::span<CSolverVertex> vertices = m_mesh->Vertices();
    const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
    const std::size_t interior = static_cast<std::size_t>(block.interiorCount);
    work.g.assign(boundary + interior, CPointF{0, 0});
    work.a.assign(boundary + interior, {});
    work.heat.assign(boundary + interior, 0.0);
    work.home.assign(boundary, {});

    // The boundary in the order of the block's records (as the loader gathers
    // it): a side's start vertex, then its edge's inner nodes in the side's
    // direction, each node seen from this block's side of the edge.
    std::size_t j = 0;
    auto put = [&](const CInterfaceNode* node, BlockWork::Home home, CPointF g, std::complex<float> a) {
        // Confirms that the walk meets the nodes in the same order as the block's boundary slots.
        // A mismatch would give a node another node's field and send its heat to the wrong place.
        if (j >= boundary || block.boundarySlots[j].source != node)
            throw fw::IdError(IDS_INTERNAL_ERROR);
        work.home[j] = home;
        work.g[j] = g;
        work.a[j] = a;
        ++j;
    };
    if (CHalfSide* start = block.boundaryStart) {
        CHalfSide* s = start;
        do {
            if (j > boundary)
                throw fw::IdError(IDS_INTERNAL_ERROR);
            const std::size_t e = static_cast<std::size_t>(s->edge - edges.data());
            CSolverVertex* origin = Origin(s);
            const std::size_t v = static_cast<std::size_t>(origin - vertices.data());
            put(origin, {static_cast<std::int32_t>(v), -1, -1}, m_sideField[2 * e + s->side], m_vertexA[v]);
            const std::int32_t n = s->edge->innerCount;
            for (std::int32_t q = 0; q < n; ++q) {
                // Side 1 runs against the edge's stored direction: with three inner nodes, q = 0,
                // 1, 2 gives k = 2, 1, 0.
                const std::int32_t k = s->side == 0 ? q : n - 1 - q;
                const std::size_t kk = static_cast<std::size_t>(k);
                put(&s->edge->nodes[k], {-1, static_cast<std::int32_t>(e), k}, m_edgeField[e][kk][s->side],
                    m_edgeA[e][kk]);
            }
            // The twin starts at the far end of s, so its next side continues along the boundary
            // from there.
            s = Twin(s)->next;
        } while (s != start);
    }
    if (j != boundary)
        throw fw::IdError(IDS_INTERNAL_ERROR);

    const std::size_t b = static_cast<std::size_t>(&block - m_mesh->Blocks().data());
    if (m_cfSets && m_cfSets->block[b]) {
        fw::ArchiveReader& file = m_currentFlow->Results();
        for (std::size_t k = 0; k < interior; ++k) {
            file.Skip(kFlowValue);
            work.g[boundary + k] = ReadVector(file);
        }
    }
    if (m_heSets && m_heSets->block[b]) {
        fw::ArchiveReader& file = m_harmonic->Results();
        for (std::size_t k = 0; k < interior; ++k) {
            const float re = file.F32();
            const float im = file.F32();
            const float r = block.interior[k].y;
            work.a[boundary + k] = IsAxisymmetric() ? (r == 0.0f ? std::complex<float>{}
                                                                 : std::complex<float>{re / r, im / r})
                                                    : std::complex<float>{re, im};
            file.Skip(kHarmonicRecord);
        }
    }
}

namespace {

// Visits every triangle of a block once per edge of it, as the element
// equations do: fn(a, b, h) for the mesh edge (a, b) with third node h, the
// triangle counter-clockwise.
template <class Fn> void ForEachTriangleEdge(const CSolverBlock& block, Fn&& fn)
{
    const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
    for (std::size_t index = 0; index < block.entries.size(); ++index) {
        const CCouplingEntry& entry = *block.entries[index];
        const CSolverNode& a = *entry.half[1].other;
        const CSolverNode& b = *entry.half[0].other;
        fn(a, b, *entry.half[1].next->other);
        // The ends are swapped for the triangle on the other side, which keeps it
        // counter-clockwise and its cross product positive.
        if (index >= boundary)
            fn(b, a, *entry.half[0].next->other);
    }
}

}  // namespace

// Adds the current-flow loss, sx * gx^2 + sy * gy^2 in the material's axes, to the block's nodal
// heat. It adds rather than assigns, so a block active in both sources gets the sum of the two
// losses.
void CScalarImport::JouleHeat(const CSolverBlock& block, BlockWork& work) const
{
    const LabelRecord& record =
        m_records[static_cast<std::size_t>(m_blockRecord[static_cast<std::size_t>(block.label)])];
    const double sx = record.sx, sy = record.sy;
    // With equal sx and sy the density depends only on the field's length, so turning the vectors
    // would change nothing.
    const bool rotate = (record.flags & LabelRecord::PolarCurrentFlow) && record.sx != record.sy;
    const bool axisymmetric = IsAxisymmetric();
    auto density = [&](CPointF g) {
        return sx * static_cast<double>(g.x) * g.x + sy * static_cast<double>(g.y) * g.y;
    };
    ForEachTriangleEdge(block, [&](const CSolverNode& a, const CSolverNode& b, const CSolverNode& h) {
        const std::size_t ia = work.IndexOf(block, &a), ib = work.IndexOf(block, &b), ih = work.IndexOf(block, &h);
        CPointF ga = work.g[ia], gb = work.g[ib];
        if (rotate) {
            // The sum of the corners is three times the centroid, and so points in the same
            // direction from the origin. Both end fields are turned by this one direction, which
            // keeps the material axes constant within a triangle.
            const CPointF d{a.x + b.x + h.x, a.y + b.y + h.y};
            ga = RotateVector(ga, d, 1);
            gb = RotateVector(gb, d, 1);
        }
        // Left as a sum on purpose: EdgeHeatShares has the factor 4 between the density of the sum
        // and that of the mean in its weights.
        const CPointF sum{ga.x + gb.x, ga.y + gb.y};
        std::array<double, 3> gain{};
        EdgeHeatShares(CrossOf(a, b, h), axisymmetric, {a.y, b.y, h.y}, density(ga), density(gb), density(sum), gain);
        work.heat[ia] += gain[0];
        work.heat[ib] += gain[1];
        work.heat[ih] += gain[2];
    });
}

void CScalarImport::HarmonicHeat(const CSolverBlock& block, BlockWork& work) const
{
    const LabelRecord& record =
        m_records[static_cast<std::size_t>(m_blockRecord[static_cast<std::size_t>(block.label)])];
    const double sigma = record.sigma;
    // Without conductivity there is no loss, and density below would divide by zero.
    if (sigma == 0.0)
        return;
    const double omega = 2 * kPi * static_cast<double>(m_frequency);
    const bool axisymmetric = IsAxisymmetric();
    std::complex<double> js;
    if (record.flags & LabelRecord::Conductor) {
        js = {record.conductor.real(), record.conductor.imag()};
    } else {
        // The source term has magnitude sigma * s and a phase of phi degrees: sigma = 5, s = 2 and
        // phi = 90 give 10j.
        js = std::complex<double>(CosDeg(record.phi), SinDeg(record.phi)) * (sigma * record.s);
        if (axisymmetric)
            js *= kOneOverTwoPi;
    }
    // J = Js - j omega sigma A at a node (Js over r in axisymmetric problems,
    // none on the axis).
    auto current = [&](const CSolverNode& node, std::complex<float> a) {
        std::complex<double> source = js;
        if (axisymmetric)
            source = node.y == 0.0f ? std::complex<double>{} : js / static_cast<double>(node.y);
        return source - std::complex<double>(0, omega * sigma) * std::complex<double>(a.real(), a.imag());
    };
    // The mean over a period for a peak amplitude j, hence the 2: |j| = 4 with sigma = 2 gives 16
    // / 4 = 4.
    auto density = [&](std::complex<double> j) { return std::norm(j) / (2 * sigma); };
    ForEachTriangleEdge(block, [&](const CSolverNode& a, const CSolverNode& b, const CSolverNode& h) {
        const std::size_t ia = work.IndexOf(block, &a), ib = work.IndexOf(block, &b), ih = work.IndexOf(block, &h);
        const std::complex<double> ja = current(a, work.a[ia]), jb = current(b, work.a[ib]);
        std::array<double, 3> gain{};
        EdgeHeatShares(CrossOf(a, b, h), axisymmetric, {a.y, b.y, h.y}, density(ja), density(jb), density(ja + jb),
                       gain);
        work.heat[ia] += gain[0];
        work.heat[ib] += gain[1];
        work.heat[ih] += gain[2];
    });
}

// Walks the rest of the model file and of the source files in step, first the edges, then the
// blocks. Heat is summed in double precision, and boundary nodes collect it from each active block
// they touch.
void CScalarImport::ComputeSources(fw::ArchiveReader& model)
{
    CScalarSolver& mesh = *m_mesh;
    std::span<CSolverEdge> edges = mesh.Edges();
    std::span<CSolverBlock> blocks = mesh.Blocks();
    m_vertexHeat.assign(mesh.Vertices().size(), 0.0);
    m_edgeField.assign(edges.size(), {});
    m_edgeA.assign(edges.size(), {});
    m_edgeHeat.assign(edges.size(), {});
    m_blockHeat.assign(blocks.size(), {});
    m_blockPosition.assign(blocks.size(), {});

    mesh.ReadEdgeNodes(model);
    for (std::size_t e = 0; e < edges.size(); ++e)
        ReadEdgeRecords(e);

    const std::size_t n = blocks.size();
    BlockWork work;
    for (std::size_t i = 0; i < n; ++i) {
        CSolverBlock& block = blocks[i];
        const bool flow = m_cfSets && m_cfSets->block[i];
        const bool harmonic = m_heSets && m_heSets->block[i];
        if (block.flags & CSolverBlock::Active) {
            mesh.GatherBoundary(block);
            mesh.ReadBlockMesh(block, model);
            ReadBlockRecords(block, work);
            if (flow)
                JouleHeat(block, work);
            if (harmonic)
                HarmonicHeat(block, work);
            const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
            for (std::size_t j = 0; j < boundary; ++j) {
                const BlockWork::Home& home = work.home[j];
                // A boundary node can lie on several blocks, so its heat is added to the shared
                // vertex or edge sum. Interior nodes belong to this block alone, and their values
                // are simply copied below.
                if (home.vertex >= 0)
                    m_vertexHeat[static_cast<std::size_t>(home.vertex)] += work.heat[j];
                else
                    m_edgeHeat[static_cast<std::size_t>(home.edge)][static_cast<std::size_t>(home.k)] += work.heat[j];
            }
            m_blockHeat[i].assign(work.heat.begin() + static_cast<std::ptrdiff_t>(boundary), work.heat.end());
            for (std::int32_t k = 0; k < block.interiorCount; ++k)
                m_blockPosition[i].push_back({block.interior[k].x, block.interior[k].y});
            // The block's mesh is not needed again.
            block.entries.clear();
            block.entries.shrink_to_fit();
            block.couplings.FreeAll();
            block.boundary.reset();
            block.boundarySlots.clear();
            block.boundarySlots.shrink_to_fit();
        } else {
            // An inactive block is not loaded, but its mesh edges and inner nodes still take up
            // space in the model file. The length is checked before it is skipped.
            const std::uint64_t bytes = kModelMeshEdgeBytes * static_cast<std::uint64_t>(block.meshEdgeCount) +
                                        kModelInnerNodeBytes * static_cast<std::uint64_t>(block.interiorCount);
            NeedModelRecords(model, 1, bytes);
            model.Skip(bytes);
            const std::uint64_t count = static_cast<std::uint64_t>(block.interiorCount);
            // The source may be active in a block that this problem leaves out. With 10 interior
            // nodes that means 120 bytes to skip in the current-flow file and 240 in the
            // time-harmonic one.
            if (flow)
                m_currentFlow->Results().Skip(count * (kFlowValue + kFlowVector));
            if (harmonic)
                m_harmonic->Results().Skip(count * (kHarmonicValue + kHarmonicRecord));
        }
        CheckAbort();
        SetProgress(static_cast<int>(std::lround(100.0 * static_cast<double>(i + 1) / static_cast<double>(n))));
        ShowStatus(IDS_PREPARING_IMPORTED_PERCENT, static_cast<int>((100 * i + 100) / n), '%');
    }
}

// Flattens the heat into the order active vertices, inner nodes of active edges, interior nodes
// block by block. m_heat and m_position are filled in parallel and must keep matching indices.
// Inactive blocks contribute nothing, as their arrays stayed empty.
void CScalarImport::WriteResults()
{
    CScalarSolver& mesh = *m_mesh;
    m_heat.clear();
    m_position.clear();
    for (CSolverVertex& v : mesh.Vertices())
        if (v.vflags & CSolverVertex::Active) {
            m_heat.push_back(static_cast<float>(m_vertexHeat[static_cast<std::size_t>(&v - mesh.Vertices().data())]));
            m_position.push_back({v.x, v.y});
        }
    std::span<CSolverEdge> edges = mesh.Edges();
    for (std::size_t e = 0; e < edges.size(); ++e)
        if (edges[e].flags & CSolverEdge::Active)
            for (std::int32_t k = 0; k < edges[e].innerCount; ++k) {
                m_heat.push_back(static_cast<float>(m_edgeHeat[e][static_cast<std::size_t>(k)]));
                m_position.push_back({edges[e].nodes[k].x, edges[e].nodes[k].y});
            }
    for (std::size_t b = 0; b < m_blockHeat.size(); ++b) {
        for (double q : m_blockHeat[b])
            m_heat.push_back(static_cast<float>(q));
        m_position.insert(m_position.end(), m_blockPosition[b].begin(), m_blockPosition[b].end());
    }
    // The output is assembled in memory first and then written from the start of the file in one
    // piece. Only the heat goes out, one float32 per node; the positions stay in m_position.
    fw::ArchiveWriter out;
    WriteResultsHeader(out, Settings().m_tStart);
    for (float q : m_heat)
        out.F32(q);
    fw::BinaryFile& file = *ResultsFile();
    file.Seek(0);
    file.Write(out.Data().data(), out.Data().size());
    file.Flush();
}

int ImportScalarSources(CProblemDoc& problem, fw::Progress& progress)
{
    return RunStageOf<CScalarImport>(problem, progress);
}
