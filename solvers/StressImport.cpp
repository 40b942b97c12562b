/*
 * Turns the fields of solved temperature, electrostatic, magnetostatic and harmonic problems into
 * nodal loads for a stress problem, and writes them to the results file. Run loads the mesh
 * topology, marks the blocks with elastic properties as active, spreads that mark to their edges
 * and vertices, and then walks the edge nodes and the block interiors in file order. The model
 * file and the source files are read forward in step, so what is stepped over in one must be
 * stepped over in the others. Loads gather in the vertices, the edge nodes and one interior array,
 * and are written in that order, which BodyNodePositions repeats for the coordinates.
 */
#include "solvers/StressImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "model/ModelFile.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/PrintableText.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemDoc.h"
#include "solvers/ActiveSectors.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ModelReading.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"

namespace {

// Exchanges the two sides' fields of an edge node, both static gradients and the harmonic flux.
// Potential and temperature have a single value per node and stay as they are.
void SwapSlots(CImportNode& node)
{
    for (auto& g : node.gradient)
        std::swap(g[0], g[1]);
    std::swap(node.flux[0], node.flux[1]);
}

}  // namespace

// A node in a source file is one value followed by one field record, or by two on an interface
// edge. ValueBytes and RecordBytes give the two sizes, so that skipping advances as far as
// ReadSourceNode does.
std::size_t CStressImport::ValueBytes(int source)
{
    return source == Harmonic ? kHarmonicValueBytes : kScalarValueBytes;
}

std::size_t CStressImport::RecordBytes(int source)
{
    return source == Harmonic ? kHarmonicRecordBytes : kScalarRecordBytes;
}

// Meaningful for Electric and Magnetic alone: whatever is not Electric comes out as the magnetic
// index.
EStaticSource CStressImport::StaticSourceOf(int source)
{
    return source == Electric ? kElectricField : kMagneticField;
}

// --- the stage ---

CStressImport::CStressImport(CStageInput input, fw::Progress& progress) : CSolverStage(std::move(input), progress)
{
    const CProblemSettings& settings = Settings();
    // The three force sources share the LinkForces kind and are told apart by the problem type;
    // temperature has a link kind of its own.
    m_sourceLink[Temperature] = LastLinkOf(settings, LinkTemperature, ProblemHeatTransfer);
    m_sourceLink[Electric] = LastLinkOf(settings, LinkForces, ProblemElectrostatics);
    m_sourceLink[Magnetic] = LastLinkOf(settings, LinkForces, ProblemMagnetostatics);
    m_sourceLink[Harmonic] = LastLinkOf(settings, LinkForces, ProblemHarmonic);
}

CStressImport::~CStressImport() = default;

int CStressImport::Run()
{
    ShowStatus(IDS_PREPARING_IMPORTED_DATA);
    SetProgress(0);
    if (!OpenResultsFile(CreateResults))
        return -1;
    // The order matters. ResolveLabels needs the block usage marks set by LoadMesh, SetActiveFlags
    // needs the records ResolveLabels builds, and ComputeLoads continues with the same model
    // reader from where LoadMesh stopped.
    return RunReportingFailures([&] {
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
        LoadMesh(model);
        ResolveLabels();
        SetActiveFlags();
        if (HasSource(Temperature))
            ReadTemperatureSource();
        if (HasSource(Electric))
            ReadElectricSource();
        if (HasSource(Magnetic))
            ReadMagneticSource();
        if (HasSource(Harmonic))
            ReadHarmonicSource();
        ComputeLoads(model);
        WriteResults();
    });
}

// --- model and labels ---

void CStressImport::LoadMesh(fw::ArchiveReader& model)
{
    // Rebuilds the topology from the file's records and checks every reference on the way, so that
    // the later walks over rings and contours can follow pointers without testing them again.
    if (Input().checkModelFile)
        CheckModelFile(model);
    CModelFileRecords records;
    records.Read(model);
    m_nEdges = records.header.edges;
    m_nVertices = records.header.vertices;
    m_nBlocks = records.header.blocks;
    m_nLabels = records.header.labels;
    m_axis = CModelAxis(records.header, IsAxisymmetric());
    const std::int32_t sideCodes = 2 * m_nEdges;
    // A side code is twice the edge index plus the side number: code 7 is side 1 of edge 3. With 4
    // edges the valid codes are 0 to 7, and kModelNoRef gives a null pointer.
    auto sideOf = [&](std::uint16_t code) -> Side* {
        if (code == kModelNoRef)
            return nullptr;
        if (code >= sideCodes)
            ThrowDamagedModel(model);
        return &m_edges[code >> 1].side[code & 1];
    };

    // The whole array exists before the first call of sideOf, which hands out addresses inside it.
    // It must not be reallocated afterwards, since sides, vertices and blocks keep such pointers.
    m_edges = std::make_unique<Edge[]>(static_cast<std::size_t>(m_nEdges));
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        const CModelFileEdge& record = records.edges[static_cast<std::size_t>(i)];
        Edge& edge = m_edges[i];
        edge.innerCount = record.nodes;
        edge.label = record.label;
        if (record.label != -1)
            edge.flags |= Labelled;
        for (int s = 0; s < 2; ++s) {
            edge.side[s].side = static_cast<std::uint8_t>(s);
            edge.side[s].edge = &edge;
            edge.side[s].next = sideOf(record.next[s]);
        }
    }

    m_vertices = std::make_unique<Vertex[]>(static_cast<std::size_t>(m_nVertices));
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        const CModelFileVertex& record = records.vertices[static_cast<std::size_t>(i)];
        Vertex& v = m_vertices[i];
        v.x = record.x;
        // From here on y is the value given by m_axis.Radius, for vertices and inner nodes alike,
        // so all the coordinates the load routines see agree.
        v.y = m_axis.Radius(record.y);
        v.side = sideOf(record.side);
        // A vertex without a side touches no edge. It has no ring to walk and never becomes
        // active.
        if (!v.side)
            continue;
        Side* s = v.side;
        std::int32_t steps = 0;
        // The ring links the sides that leave this vertex, so the twin of each of them ends here.
        // A twin that already has an end means that the ring runs into itself or into another
        // vertex's ring, and the step limit bounds the walk on a damaged file.
        do {
            Side* twin = &s->edge->side[1 - s->side];
            if (!s->next || twin->end || ++steps > sideCodes)
                ThrowDamagedModel(model);
            twin->end = &v;
            s = s->next;
        } while (s != v.side);
    }
    // A side still without an end was in no vertex ring. StartVertex, EndVertex and the contour
    // walks rely on both ends being set.
    for (std::int32_t i = 0; i < m_nEdges; ++i)
        if (!m_edges[i].side[0].end || !m_edges[i].side[1].end)
            ThrowDamagedModel(model);

    m_blocks = std::make_unique<Block[]>(static_cast<std::size_t>(m_nBlocks));
    for (std::int32_t i = 0; i < m_nBlocks; ++i) {
        const CModelFileBlock& record = records.blocks[static_cast<std::size_t>(i)];
        Block& block = m_blocks[i];
        block.interiorCount = record.innerNodes;
        block.meshEdgeCount = record.meshEdges;
        block.label = record.label;
        block.point = (record.flags & MFB_POINT) != 0;
        // A point block gets no contour, so the loop below leaves its count at 0 and ComputeLoads
        // steps over it.
        block.boundaryStart = block.point ? nullptr : sideOf(record.start);
        std::int32_t count = 0;
        if (Side* s = block.boundaryStart) {
            std::int32_t steps = 0;
            do {
                // A side bounds one block at most. Meeting one that is already taken means
                // overlapping contours, or a contour that closes somewhere other than at its
                // start.
                if (s->block || ++steps > sideCodes)
                    ThrowDamagedModel(model);
                s->block = &block;
                // Each side contributes its origin vertex and its inner nodes, leaving the end
                // vertex to the next side. Three edges with 2 inner nodes each give 3 * (2 + 1) =
                // 9 boundary nodes.
                count += s->edge->innerCount + 1;
                // The next side of the contour is the one that follows the twin in the ring around
                // the end vertex.
                s = s->edge->side[1 - s->side].next;
                if (!s)
                    ThrowDamagedModel(model);
            } while (s != block.boundaryStart);
        }
        block.boundaryCount = count;
    }
    m_labels = MeshLabelsOf(records);
    // A negative label means that the block has none, which is accepted. The usage mark set here
    // decides which labels get a record in ResolveLabels.
    for (std::int32_t i = 0; i < m_nBlocks; ++i)
        if (m_blocks[i].label >= 0) {
            if (m_blocks[i].label >= static_cast<std::int32_t>(m_labels.size()))
                ThrowDamagedModel(model);
            m_labels[static_cast<std::size_t>(m_blocks[i].label)].usage |= CMeshLabel::Block;
        }
}

// Gives each label used by a block a dense index and a property record. If labels 0 and 2 of three
// are used, they get records 0 and 1, and label 1 gets none.
void CStressImport::ResolveLabels()
{
    std::size_t count = 0;
    for (CMeshLabel& label : m_labels)
        if (label.usage & CMeshLabel::Block)
            label.blockProperty = static_cast<int>(count++);
    // Sized once for all labels, because SetActiveFlags stores pointers to the elements and a
    // later resize would leave them dangling.
    m_records.assign(count, CImportBlockRecord{});
    for (const CMeshLabel& label : m_labels) {
        if (!(label.usage & CMeshLabel::Block))
            continue;
        const CLabelItem& item = FindMeshLabel(Settings(), label, LabelBlock);
        CImportBlockRecord& record = m_records[static_cast<std::size_t>(label.blockProperty)];
        // As the stress solver reads the label.
        CStressBlockProps p;
        ReadStressBlockProps(item, p);
        if (p.flags & CStressBlockProps::Elastic) {
            record.flags |= CImportBlockRecord::Elastic;
            std::copy(std::begin(p.elastic), std::end(p.elastic), record.elastic);
            if (p.flags & CStressBlockProps::Polar)
                record.flags |= CImportBlockRecord::ElasticPolar;
        }
        if (p.flags & CStressBlockProps::Thermal) {
            record.flags |= CImportBlockRecord::Thermal;
            std::copy(std::begin(p.thermal), std::end(p.thermal), record.thermal);
        }
    }
}

// Here Active means taking part in the stress problem, which is separate from the ActiveIn(source)
// flags. It passes from blocks to edges to vertices, and each loop depends on the one before.
void CStressImport::SetActiveFlags()
{
    for (std::int32_t i = 0; i < m_nBlocks; ++i) {
        Block& block = m_blocks[i];
        if (block.label < 0)
            continue;
        const CMeshLabel& label = m_labels[static_cast<std::size_t>(block.label)];
        block.record = &m_records[static_cast<std::size_t>(label.blockProperty)];
        if (block.record->flags & CImportBlockRecord::Elastic) {
            block.flags |= Active;
            // An elastic block without mesh edges has nothing to carry loads, so the stage stops
            // and names the label.
            if (block.meshEdgeCount == 0)
                Fail(IDS_BLOCK_HAS_NO_MESH, fw::PrintableText(label.name));
        }
    }
    auto active = [](const Block* b) { return b && (b->flags & Active); };
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        Edge& edge = m_edges[i];
        // One elastic neighbour is enough, so an edge on the rim of the body is active even with
        // nothing or a non-elastic block on its other side.
        if (active(edge.side[0].block) || active(edge.side[1].block))
            edge.flags |= Active;
    }
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        Vertex& v = m_vertices[i];
        if (Side* s = v.side) {
            // One active edge in the ring makes the vertex active, so the walk stops at the first.
            do {
                if (s->edge->flags & Active) {
                    v.flags |= Active;
                    break;
                }
                s = s->next;
            } while (s != v.side);
        }
    }
}

// --- the loads ---

CFieldMaterial CStressImport::Material(const Block& block, int source) const
{
    // Collects the constants of one source from the block's record. A block without a label has no
    // record and gets the default material, and only a magnetic material can carry a curve.
    CFieldMaterial m;
    const CImportBlockRecord* r = block.record;
    if (!r)
        return m;
    switch (source) {
    case Electric:
        m = {r->electric[0], r->electric[1], (r->flags & CImportBlockRecord::ElectricPolar) != 0, nullptr};
        break;
    case Magnetic:
        m = {r->magnetic[0], r->magnetic[1], (r->flags & CImportBlockRecord::MagneticPolar) != 0,
             (r->flags & CImportBlockRecord::MagneticCurve) ? &r->magneticCurve : nullptr};
        break;
    case Harmonic:
        m = {r->harmonic[0], r->harmonic[1], (r->flags & CImportBlockRecord::HarmonicPolar) != 0, nullptr};
        break;
    default:
        break;
    }
    return m;
}

// Reads one node from the source file's current position and must consume exactly what
// SkipEdgeNodes and SkipBlock count for a node. Slot 0 takes the field on side 0 and slot 1 that
// on side 1.
void CStressImport::ReadSourceNode(int source, CImportNode& node, bool interfaceNode, bool edgeNode)
{
    fw::ArchiveReader& in = SourceFile(source);
    switch (source) {
    case Temperature:
        node.temperature = in.F32();
        // Only the temperature itself is needed, but the field records behind it must be passed to
        // reach the next node.
        in.Skip(kScalarRecordBytes * (interfaceNode ? 2 : 1));
        return;
    case Electric:
    case Magnetic: {
        auto& g = node.gradient[StaticSourceOf(source)];
        // The static forces use the gradient alone, so the potential in front of it is passed
        // over.
        in.Skip(kScalarValueBytes);
        g[0][0] = in.F32();
        g[0][1] = in.F32();
        if (interfaceNode) {
            g[1][0] = in.F32();
            g[1][1] = in.F32();
        } else if (edgeNode) {
            // Away from an interface the file holds one record for both sides. Copying it into
            // slot 1 lets the edge routines, and SwapSlots in ReadBlock, treat every edge node
            // alike.
            g[1][0] = g[0][0];
            g[1][1] = g[0][1];
        }
        return;
    }
    default: {
        const float re = in.F32(), im = in.F32();
        if (IsAxisymmetric()) {
            // In the axisymmetric case the stored number is divided by the radius: 0.6 at y = 0.2
            // becomes 3. On the axis the quotient is undefined and 0 is used.
            node.potential[0] = node.y != 0.0f ? re / node.y : 0.0f;
            node.potential[1] = node.y != 0.0f ? im / node.y : 0.0f;
        } else {
            node.potential[0] = re;
            node.potential[1] = im;
        }
        for (float& c : node.flux[0])
            c = in.F32();
        if (interfaceNode) {
            for (float& c : node.flux[1])
                c = in.F32();
        } else if (edgeNode) {
            std::memcpy(node.flux[1], node.flux[0], sizeof node.flux[0]);
        }
        return;
    }
    }
}

void CStressImport::ReadEdgeNodes(Edge& edge, fw::ArchiveReader& model)
{
    const std::size_t n = static_cast<std::size_t>(edge.innerCount);
    // The inner nodes take places 1 to n. Places 0 and n + 1 are for the end vertices, which
    // ComputeLoads fills in, so an edge with no inner nodes still has two entries.
    edge.nodes.assign(n + 2, CImportNode{});
    for (std::size_t k = 1; k <= n; ++k) {
        CImportNode& node = edge.nodes[k];
        node.x = model.F32();
        node.y = m_axis.Radius(model.F32());
        // A source file has data for this edge only if the edge is active in that source; reading
        // it regardless would shift every later node of that file.
        for (int source = 0; source < kSources; ++source)
            if (HasSource(source) && (edge.flags & ActiveIn(source)))
                ReadSourceNode(source, node, (edge.flags & InterfaceIn(source)) != 0, true);
    }
}

// The counterpart of ReadEdgeNodes for edges outside the body. With 3 inner nodes on an interface
// it passes 3 values and 6 records in that source, otherwise 3 values and 3 records.
void CStressImport::SkipEdgeNodes(const Edge& edge, fw::ArchiveReader& model)
{
    const std::size_t n = static_cast<std::size_t>(edge.innerCount);
    model.Skip(n * kModelEdgeNodeBytes);
    for (int source = 0; source < kSources; ++source)
        if (HasSource(source) && (edge.flags & ActiveIn(source))) {
            const std::size_t records = (edge.flags & InterfaceIn(source)) ? 2 : 1;
            SourceFile(source).Skip(n * (ValueBytes(source) + records * RecordBytes(source)));
        }
}

void CStressImport::ComputeEdgeForcesES(Edge& edge)
{
    for (int side = 0; side < 2; ++side) {
        const Block* outside = edge.side[side].block;
        // Only a neighbour that has the field but is not elastic counts here. The field inside
        // elastic blocks is handled by ComputeBlockForcesES, so with elastic blocks on both sides
        // the edge adds nothing.
        if (IsActiveIn(outside, Electric) && !(outside->flags & Active))
            EdgeForcesStatic(edge.nodes, kElectricField, side, Material(*outside, Electric), IsAxisymmetric());
    }
}

void CStressImport::ComputeEdgeForcesMS(Edge& edge)
{
    for (int side = 0; side < 2; ++side) {
        const Block* outside = edge.side[side].block;
        // The same selection as for the electric field: the side must have a magnetic field and
        // lie outside the body.
        if (IsActiveIn(outside, Magnetic) && !(outside->flags & Active))
            EdgeForcesStatic(edge.nodes, kMagneticField, side, Material(*outside, Magnetic), IsAxisymmetric());
    }
}

void CStressImport::ComputeEdgeForcesHE(Edge& edge)
{
    // Unlike the static cases, this one takes the materials of both sides in a single call. Both
    // block pointers are dereferenced, so an interface edge must have a block on each side.
    if (!(edge.flags & InterfaceIn(Harmonic)))
        return;
    EdgeForcesHarmonic(edge.nodes, Material(*edge.side[0].block, Harmonic), Material(*edge.side[1].block, Harmonic),
                       IsAxisymmetric());
}

// Calls visit for the corners met along each half: a is where h starts, b where it ends, and c the
// end of the half that follows the twin in the ring around b. In a triangle c is the third corner,
// so the triangle comes up three times, once from each of its halves. It works on the arrays of
// the last ReadBlock.
template <class Visit> void CStressImport::ForEachVisit(Visit&& visit)
{
    const std::size_t halves = m_nextHalf.size();
    // The first mesh edges are the boundary segments, one per boundary node. With 4 boundary
    // nodes, halves 0 to 7 belong to the contour and only 0, 2, 4 and 6 are visited.
    const std::size_t boundaryHalves = 2 * m_slots.size();
    for (std::size_t h = 0; h < halves; ++h) {
        if (h < boundaryHalves && (h & 1))
            continue;  // the outside of a boundary segment
        const std::size_t twin = h ^ 1;
        const std::size_t after = m_nextHalf[twin];
        visit(m_blockNodes[static_cast<std::size_t>(m_halfOrigin[h])],
              m_blockNodes[static_cast<std::size_t>(m_halfOrigin[twin])],
              m_blockNodes[static_cast<std::size_t>(m_halfOrigin[after ^ 1])]);
    }
}

void CStressImport::ComputeBlockForcesES(const Block& block)
{
    // The material is the same throughout the block, so it is looked up once rather than at every
    // visit.
    const CFieldMaterial m = Material(block, Electric);
    const bool axisymmetric = IsAxisymmetric();
    ForEachVisit([&](CImportNode& a, CImportNode& b, CImportNode& c) {
        VisitStaticForces(a, b, c, kElectricField, m, axisymmetric);
    });
}

void CStressImport::ComputeBlockForcesMS(const Block& block)
{
    const CFieldMaterial m = Material(block, Magnetic);
    const bool axisymmetric = IsAxisymmetric();
    ForEachVisit([&](CImportNode& a, CImportNode& b, CImportNode& c) {
        VisitStaticForces(a, b, c, kMagneticField, m, axisymmetric);
    });
}

void CStressImport::ComputeBlockForcesHE(const Block& block)
{
    // The record is dereferenced without a test: ComputeLoads comes here only for active blocks,
    // and SetActiveFlags marks a block active only after giving it a record.
    const CImportBlockRecord& r = *block.record;
    const bool axisymmetric = IsAxisymmetric();
    const CCurrentDrive drive =
        CurrentDriveOf(m_fFrequency, r.conductivity, r.source, (r.flags & CImportBlockRecord::TotalCurrent) != 0,
                       r.conductor, axisymmetric);
    ForEachVisit([&](CImportNode& a, CImportNode& b, CImportNode& c) {
        VisitHarmonicForces(a, b, c, drive, axisymmetric);
    });
}

void CStressImport::ComputeThermalLoads(const Block& block)
{
    const CImportBlockRecord& r = *block.record;
    // 2 stands for axisymmetric, 1 for plane strain and 0 for the remaining case. Axial symmetry
    // is tested first, so the plane strain flag has no effect there.
    const int kind = IsAxisymmetric() ? 2 : ((Settings().m_nFlags & FlagPlaneStrain) ? 1 : 0);
    const CThermalStress t =
        ThermalStressOf(r.elastic, r.thermal, kind, (r.flags & CImportBlockRecord::ElasticPolar) != 0);
    const bool axisymmetric = IsAxisymmetric();
    ForEachVisit([&](CImportNode& a, CImportNode& b, CImportNode& c) { VisitThermalLoads(a, b, c, t, axisymmetric); });
}

// Loads one active block into the shared work arrays: the boundary nodes first, in contour order,
// then the interior nodes. The edges must have been read before, because the boundary records are
// copied from their nodes.
void CStressImport::ReadBlock(Block& block, fw::ArchiveReader& model)
{
    const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
    const std::size_t meshEdges = static_cast<std::size_t>(block.meshEdgeCount);
    const std::size_t interior = static_cast<std::size_t>(block.interiorCount);
    const std::size_t halves = 2 * meshEdges;
    // Boundary node i owns mesh edge i, so there must be at least as many mesh edges as boundary
    // nodes; otherwise the half numbers 2 * i would run past the arrays.
    if (meshEdges < boundary)
        ThrowDamagedModel(model);

    NeedModelRecords(model, meshEdges, kModelMeshEdgeBytes);
    m_nextHalf.resize(halves);
    for (std::size_t h = 0; h < halves; ++h) {
        // Each entry names the next half leaving the same node. It is checked against the range
        // here because claim and ForEachVisit use it as an index untested.
        m_nextHalf[h] = model.U16();
        if (m_nextHalf[h] >= halves)
            ThrowDamagedModel(model);
    }

    // The boundary work records, in ring order from the block's start side;
    // along side 1 of an edge the two slots of its inner nodes are swapped so
    // that slot 0 holds this block's fields.
    m_blockNodes.assign(boundary + interior, CImportNode{});
    m_slots.assign(boundary, WorkSlot{});
    std::size_t at = 0;
    Side* s = block.boundaryStart;
    do {
        Edge& edge = *s->edge;
        // A side stores only its end, so its origin is the end of its twin.
        Vertex& origin = *edge.side[1 - s->side].end;
        // The boundary count comes from the same walk in LoadMesh. A mismatch is therefore an
        // error in the program, not in the file, and is reported as such.
        if (at >= boundary)
            throw fw::IdError(IDS_INTERNAL_ERROR);
        CImportNode& record = m_blockNodes[at];
        record.x = origin.x;
        record.y = origin.y;
        std::memcpy(record.potential, origin.potential, sizeof record.potential);
        record.temperature = origin.temperature;
        for (int f = 0; f < 2; ++f) {
            // A vertex has a different field in each block that meets there, so the field comes
            // from the side, while potential and temperature come from the vertex.
            record.gradient[f][0][0] = s->gradient[f][0];
            record.gradient[f][0][1] = s->gradient[f][1];
        }
        std::memcpy(record.flux[0], s->flux, sizeof s->flux);
        m_slots[at++].vertex = &origin;
        const std::int32_t n = edge.innerCount;
        for (std::int32_t j = 0; j < n; ++j) {
            // Side 1 runs against the edge's own direction, so its nodes are taken backwards: with
            // n = 3, side 0 gives 1, 2, 3 and side 1 gives 3, 2, 1.
            const std::int32_t k = s->side == 0 ? j + 1 : n - j;
            if (at >= boundary)
                throw fw::IdError(IDS_INTERNAL_ERROR);
            CImportNode& copy = m_blockNodes[at];
            copy = edge.nodes[static_cast<std::size_t>(k)];
            // The edge node may already hold loads from the edge forces or from a neighbouring
            // block. The copy starts at zero, because it is added back later and those loads would
            // otherwise count twice.
            copy.fx = copy.fy = 0;
            if (s->side == 1)
                SwapSlots(copy);
            m_slots[at].edgeNode = &edge.nodes[static_cast<std::size_t>(k)];
            m_slots[at++].swapped = s->side == 1;
        }
        s = edge.side[1 - s->side].next;
    } while (s != block.boundaryStart);
    if (at != boundary)
        throw fw::IdError(IDS_INTERNAL_ERROR);

    NeedModelRecords(model, interior, kModelInnerNodeBytes);
    std::vector<std::uint16_t> ringOf(interior);
    for (std::size_t i = 0; i < interior; ++i) {
        CImportNode& node = m_blockNodes[boundary + i];
        node.x = model.F32();
        node.y = m_axis.Radius(model.F32());
        ringOf[i] = model.U16();
        if (ringOf[i] >= halves)
            ThrowDamagedModel(model);
        for (int source = 0; source < kSources; ++source)
            if (HasSource(source) && (block.flags & ActiveIn(source)))
                ReadSourceNode(source, node, false, false);
    }

    // Every half leaves exactly one node: boundary record i's ring starts at
    // half 0 of mesh edge i, an interior node's at the half the file names.
    m_halfOrigin.assign(halves, -1);
    // Follows one node's ring and writes the node into each half it leaves by. A half that is
    // already taken shows that two rings share it or that a ring fails to close on its first half.
    auto claim = [&](std::size_t node, std::size_t first) {
        std::size_t h = first;
        std::size_t steps = 0;
        do {
            if (m_halfOrigin[h] != -1 || ++steps > halves)
                ThrowDamagedModel(model);
            m_halfOrigin[h] = static_cast<std::int32_t>(node);
            h = m_nextHalf[h];
        } while (h != first);
    };
    for (std::size_t i = 0; i < boundary; ++i)
        claim(i, 2 * i);
    for (std::size_t i = 0; i < interior; ++i)
        claim(boundary + i, ringOf[i]);
    // An unclaimed half would later be used as index -1, and two halves with the same origin would
    // be a mesh edge from a node to itself.
    for (std::size_t h = 0; h < halves; ++h)
        if (m_halfOrigin[h] == -1 || m_halfOrigin[h] == m_halfOrigin[h ^ 1])
            ThrowDamagedModel(model);
    // The outer half of boundary segment i must leave the next boundary node, and the last one
    // closes on the first: with 4 nodes, half 7 leaves node 0.
    for (std::size_t i = 0; i < boundary; ++i)
        if (m_halfOrigin[2 * i + 1] != static_cast<std::int32_t>((i + 1) % boundary))
            ThrowDamagedModel(model);
}

// Moves every reader past a block that takes no loads. The mesh edges exist in the model file
// alone; the source files hold one value and one record for each interior node.
void CStressImport::SkipBlock(const Block& block, fw::ArchiveReader& model)
{
    const std::size_t interior = static_cast<std::size_t>(block.interiorCount);
    const std::size_t bytes = kModelMeshEdgeBytes * static_cast<std::size_t>(block.meshEdgeCount) +
                              kModelInnerNodeBytes * interior;
    NeedModelRecords(model, 1, bytes);
    model.Skip(bytes);
    for (int source = 0; source < kSources; ++source)
        if (HasSource(source) && (block.flags & ActiveIn(source)))
            SourceFile(source).Skip(interior * (ValueBytes(source) + RecordBytes(source)));
}

// The edges come first as a whole, then the blocks, which is the order in the files and also what
// ReadBlock needs. Loads are summed in place, since vertices and edge nodes are shared between
// blocks.
void CStressImport::ComputeLoads(fw::ArchiveReader& model)
{
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        Edge& edge = m_edges[i];
        NeedModelRecords(model, static_cast<std::uint64_t>(edge.innerCount), kModelEdgeNodeBytes);
        if (!(edge.flags & Active)) {
            SkipEdgeNodes(edge, model);
            continue;
        }
        ReadEdgeNodes(edge, model);
        // The end vertices: slot 0 the field of the side-0 block, slot 1 that
        // of the side-1 block, from the runs of sides they belong to.
        const Side* s0 = &edge.side[0];
        const Side* s1 = &edge.side[1];
        Vertex& start = *edge.StartVertex();
        Vertex& end = *edge.EndVertex();
        CImportNode& first = edge.nodes.front();
        CImportNode& last = edge.nodes.back();
        auto fill = [](CImportNode& node, const Vertex& v, const Side* slot0, const Side* slot1) {
            node.x = v.x;
            node.y = v.y;
            const Side* slots[2] = {slot0, slot1};
            for (int k = 0; k < 2; ++k) {
                for (int f = 0; f < 2; ++f) {
                    node.gradient[f][k][0] = slots[k]->gradient[f][0];
                    node.gradient[f][k][1] = slots[k]->gradient[f][1];
                }
                std::memcpy(node.flux[k], slots[k]->flux, sizeof slots[k]->flux);
            }
        };
        // Each side carries its block's field at its origin. At the start vertex that is side 0
        // itself, and for the block of side 1 the side by which its contour goes on, which is the
        // one after side 0 in the ring. At the end vertex the roles are reversed.
        fill(first, start, s0, s0->next);
        fill(last, end, s1->next, s1);
        if (HasSource(Electric) && (edge.flags & ActiveIn(Electric)))
            ComputeEdgeForcesES(edge);
        if (HasSource(Magnetic) && (edge.flags & ActiveIn(Magnetic)))
            ComputeEdgeForcesMS(edge);
        if (HasSource(Harmonic) && (edge.flags & ActiveIn(Harmonic)))
            ComputeEdgeForcesHE(edge);
        // The end loads move to the vertices, where those of all the edges meeting there add up.
        // The inner nodes keep theirs in edge.nodes until the results are written.
        start.fx += first.fx;
        start.fy += first.fy;
        end.fx += last.fx;
        end.fy += last.fy;
        first.fx = first.fy = last.fx = last.fy = 0;
    }

    std::size_t interiorLoads = 0;
    for (std::int32_t i = 0; i < m_nBlocks; ++i)
        if (m_blocks[i].flags & Active) {
            // An offset in floats, two for each interior node. Active blocks with 3 and 5 interior
            // nodes start at 0 and 6, giving 16 loads and 8 positions, which is why positions use
            // firstLoad / 2.
            m_blocks[i].firstLoad = interiorLoads;
            interiorLoads += 2 * static_cast<std::size_t>(m_blocks[i].interiorCount);
        }
    m_interiorLoads.assign(interiorLoads, 0.0f);
    m_interiorAt.assign(interiorLoads / 2, CPointF{});

    for (std::int32_t i = 0; i < m_nBlocks; ++i) {
        Block& block = m_blocks[i];
        // An active block without a contour is passed over as well; its places in the interior
        // arrays keep their zeros.
        if (!(block.flags & Active) || !block.boundaryStart) {
            SkipBlock(block, model);
        } else {
            ReadBlock(block, model);
            const std::uint16_t flags = block.record->flags;
            // Thermal loads need both the expansion data of the label and a temperature field in
            // this block; either one alone adds nothing.
            if (HasSource(Temperature) && (flags & CImportBlockRecord::Thermal) &&
                (block.flags & ActiveIn(Temperature)))
                ComputeThermalLoads(block);
            if (HasSource(Electric) && (block.flags & ActiveIn(Electric)))
                ComputeBlockForcesES(block);
            if (HasSource(Magnetic) && (block.flags & ActiveIn(Magnetic)))
                ComputeBlockForcesMS(block);
            if (HasSource(Harmonic) && (block.flags & ActiveIn(Harmonic)))
                ComputeBlockForcesHE(block);
            // Added back, copy by copy: both copies of a node that the
            // contour passes twice (a slit, a bridge) keep their loads.
            for (std::size_t k = 0; k < m_slots.size(); ++k) {
                const CImportNode& record = m_blockNodes[k];
                // A slot with a vertex stands for a contour corner; otherwise it points to the
                // inner edge node it was copied from.
                if (Vertex* v = m_slots[k].vertex) {
                    v->fx += record.fx;
                    v->fy += record.fy;
                } else {
                    m_slots[k].edgeNode->fx += record.fx;
                    m_slots[k].edgeNode->fy += record.fy;
                }
            }
            for (std::size_t k = 0; k < static_cast<std::size_t>(block.interiorCount); ++k) {
                const CImportNode& node = m_blockNodes[m_slots.size() + k];
                m_interiorLoads[block.firstLoad + 2 * k] = node.fx;
                m_interiorLoads[block.firstLoad + 2 * k + 1] = node.fy;
                m_interiorAt[block.firstLoad / 2 + k] = {node.x, node.y};
            }
        }
        CheckAbort();
        // The bar rounds while the text truncates: after 2 of 3 blocks the bar stands at 67 and
        // the text says 66.
        SetProgress(static_cast<int>(std::lround(100.0 * (i + 1) / m_nBlocks)));
        ShowStatus(IDS_PREPARING_IMPORTED_PERCENT, (100 * i + 100) / m_nBlocks, '%');
    }
}

// Writes the header, then an x and y load for each active vertex, each inner node of the active
// edges and each interior node. No counts are stored between the groups, so a reader must go
// through the mesh with the same selection and order.
void CStressImport::WriteResults()
{
    fw::ArchiveWriter out;
    WriteResultsHeader(out, Settings().m_tStart);
    for (std::int32_t i = 0; i < m_nVertices; ++i)
        if (m_vertices[i].flags & Active) {
            out.F32(m_vertices[i].fx);
            out.F32(m_vertices[i].fy);
        }
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        const Edge& edge = m_edges[i];
        if (!(edge.flags & Active))
            continue;
        // Leaves out the first and last entries, whose loads were moved to the vertices in
        // ComputeLoads.
        for (std::size_t k = 1; k + 1 < edge.nodes.size(); ++k) {
            out.F32(edge.nodes[k].fx);
            out.F32(edge.nodes[k].fy);
        }
    }
    for (float f : m_interiorLoads)
        out.F32(f);
    // All the data is assembled in memory and goes to the file that Run opened in a single write
    // from its beginning.
    fw::BinaryFile& file = *ResultsFile();
    file.Seek(0);
    file.Write(out.Data().data(), out.Data().size());
    file.Flush();
}

// Gives the node coordinates in the same order as the load pairs of WriteResults, so position i
// belongs to pair i. It needs a completed ComputeLoads, which fills both the edge nodes and the
// interior positions.
std::vector<CPointF> CStressImport::BodyNodePositions() const
{
    std::vector<CPointF> at;
    for (std::int32_t i = 0; i < m_nVertices; ++i)
        if (m_vertices[i].flags & Active)
            at.push_back({m_vertices[i].x, m_vertices[i].y});
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        const Edge& edge = m_edges[i];
        if (edge.flags & Active)
            for (std::size_t k = 1; k + 1 < edge.nodes.size(); ++k)
                at.push_back({edge.nodes[k].x, edge.nodes[k].y});
    }
    at.insert(at.end(), m_interiorAt.begin(), m_interiorAt.end());
    return at;
}

// Runs the stage on a problem document and passes on the result; its signature is the one
// SetSolverStage takes.
int ImportStressLoads(CProblemDoc& problem, fw::Progress& progress)
{
    return RunStageOf<CStressImport>(problem, progress);
}

// Ties the import to its stage number, so that it can be started through the stage table without
// naming CStressImport.
void RegisterStressImportStage()
{
    SetSolverStage(kStageImportStressLoads, ImportStressLoads);
}
