// The solver's mesh model and its labels: reading the model file's
// geometry, resolving the labels against the data, and the checks that a
// problem must pass before it is built.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>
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
#include "solvers/ModelReading.h"
#include "solvers/ScalarSolver.h"

void CScalarSolver::CheckRadius(float y) const
{
    if (IsAxisymmetric() && !(y >= 0.0f))
        throw fw::IdError(IDS_NEGATIVE_RADIUS);
}

void CScalarSolver::LoadMeshCheckingBeside(fw::ArchiveReader& model)
{
    if (Input().checkModelFile)
        m_modelCheck.Start(model, CModelCheckBeside::Beside(Input()));
    ReadMeshRecords(model);
}

void CScalarSolver::LoadMesh(fw::ArchiveReader& model)
{
    // The whole file passes the check that the model document makes, so the
    // stage solves the model that the document shows or none at all.
    if (Input().checkModelFile)
        CheckModelFile(model);
    ReadMeshRecords(model);
}

void CScalarSolver::ReadMeshRecords(fw::ArchiveReader& model)
{
    // Signature, header, the fixed records and the label table; the reader
    // is left at the start of the mesh data.
    CModelFileRecords records;
    records.Read(model);
    m_nEdges = records.header.edges;
    m_nVertices = records.header.vertices;
    m_nBlocks = records.header.blocks;
    m_nLabels = records.header.labels;
    m_nTotalMeshNodes = records.header.meshNodes;

    // Every side reference names one of the edges' sides (the records are checked).
    auto sideOf = [&](std::uint16_t code) -> CHalfSide* {
        return code == kModelNoRef ? nullptr : &m_edges[code >> 1].side[code & 1];
    };
    const std::int32_t sideCodes = 2 * m_nEdges;

    m_edges = std::make_unique<CSolverEdge[]>(static_cast<std::size_t>(m_nEdges));
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        const CModelFileEdge& record = records.edges[static_cast<std::size_t>(i)];
        CSolverEdge& edge = m_edges[i];
        if (record.radius == 0.0f)
            edge.flags |= CSolverEdge::Straight;
        edge.innerCount = record.nodes;
        edge.label = record.label;
        for (int s = 0; s < 2; ++s) {
            edge.side[s].side = static_cast<std::uint8_t>(s);
            edge.side[s].edge = &edge;
            edge.side[s].next = sideOf(record.next[s]);
        }
    }

    // Vertices; each walks its ring of sides and tells every side's twin
    // where it ends.  A side may belong to one ring only, and a ring must close.
    m_vertices = std::make_unique<CSolverVertex[]>(static_cast<std::size_t>(m_nVertices));
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        const CModelFileVertex& record = records.vertices[static_cast<std::size_t>(i)];
        CSolverVertex& v = m_vertices[i];
        v.x = record.x;
        v.y = record.y;
        v.side = sideOf(record.side);
        v.label = record.label;
        CheckRadius(v.y);
        if (!v.side)
            continue;
        CHalfSide* s = v.side;
        std::int32_t steps = 0;
        do {
            CHalfSide* twin = Twin(s);
            if (twin->end || ++steps > sideCodes)
                ThrowDamagedModel(model);
            twin->end = &v;
            s = s->next;
        } while (s != v.side);
    }
    for (std::int32_t i = 0; i < m_nEdges; ++i)
        if (!m_edges[i].side[0].end || !m_edges[i].side[1].end)
            ThrowDamagedModel(model);

    // Blocks; each walks its boundary and claims its sides.
    m_blocks = std::make_unique<CSolverBlock[]>(static_cast<std::size_t>(m_nBlocks));
    std::int64_t interiorTotal = 0;
    for (std::int32_t i = 0; i < m_nBlocks; ++i) {
        const CModelFileBlock& record = records.blocks[static_cast<std::size_t>(i)];
        CSolverBlock& block = m_blocks[i];
        block.interiorCount = record.innerNodes;
        block.meshEdgeCount = record.meshEdges;
        block.label = record.label;
        block.pointBlock = (record.flags & MFB_POINT) != 0;
        block.boundaryStart = block.pointBlock ? nullptr : sideOf(record.start);
        interiorTotal += block.interiorCount;

        std::int32_t count = 0;
        if (CHalfSide* s = block.boundaryStart) {
            std::int32_t steps = 0;
            do {
                if (s->block || ++steps > sideCodes)
                    ThrowDamagedModel(model);
                s->block = &block;
                count += s->edge->innerCount + 1;
                s = Twin(s)->next;
            } while (s != block.boundaryStart);
        }
        block.boundaryCount = count;
        // A mesh must start from the block's boundary ring: one boundary
        // segment per boundary node, and a boundary to start from.
        if (block.meshEdgeCount > 0 &&
            (count == 0 || record.boundaryNodes != count || block.meshEdgeCount < count))
            ThrowDamagedModel(model);
    }

    // The mesh data must hold every edge node and every block's mesh before
    // anything is sized from these counts.
    std::uint64_t meshBytes = 10 * static_cast<std::uint64_t>(interiorTotal);
    for (std::int32_t i = 0; i < m_nEdges; ++i)
        meshBytes += 8 * static_cast<std::uint64_t>(m_edges[i].innerCount);
    for (std::int32_t i = 0; i < m_nBlocks; ++i)
        meshBytes += 4 * static_cast<std::uint64_t>(m_blocks[i].meshEdgeCount);
    NeedModelRecords(model, 1, meshBytes);
    m_nInteriorSize = static_cast<std::int32_t>(interiorTotal);
    // Zeroed by the allocator: a large area comes as fresh zero pages, which
    // the workers that read the blocks touch first, rather than this thread
    // writing every byte of it.
    static_assert(std::is_trivially_default_constructible_v<CSolverNode> && std::is_trivially_destructible_v<CSolverNode>);
    m_interior.reset(static_cast<CSolverNode*>(std::calloc(std::max<std::size_t>(1, static_cast<std::size_t>(m_nInteriorSize)), sizeof(CSolverNode))));
    if (!m_interior)
        throw std::bad_alloc();
    AdviseHugePages(m_interior.get(), static_cast<std::size_t>(m_nInteriorSize) * sizeof(CSolverNode));
    m_nInteriorUsed = 0;

    m_labels = MeshLabelsOf(records);
    // A label that an item uses is resolved for that use even when the
    // file's usage bits forget it (every item then finds its record).
    for (std::int32_t i = 0; i < m_nBlocks; ++i)
        if (m_blocks[i].label >= 0)
            m_labels[static_cast<std::size_t>(m_blocks[i].label)].usage |= CMeshLabel::Block;
    for (std::int32_t i = 0; i < m_nEdges; ++i)
        if (m_edges[i].label >= 0)
            m_labels[static_cast<std::size_t>(m_edges[i].label)].usage |= CMeshLabel::Edge;
    for (std::int32_t i = 0; i < m_nVertices; ++i)
        if (m_vertices[i].label >= 0)
            m_labels[static_cast<std::size_t>(m_vertices[i].label)].usage |= CMeshLabel::Vertex;
}

void ReadBlockProperty(const CLabelItem& item, int problemType, const std::string& name, CBlockProperty& p)
{
    float v[2];
    const bool curves = problemType == ProblemMagnetostatics || problemType == ProblemHeatTransfer;
    // A curve of the solution (code bits 15 and 14) is read for the types
    // whose materials may be curves; every stage of the problem reads the
    // same records.  Bit 15 without a curve payload is read as the plain
    // values.
    for (PackedListIterator it(item); it; it.Next()) {
        const bool curve = curves && it.IsCurve() && it.DependsOnSolution();
        if (it.IsCurve() && !curve)
            continue;
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (curve) {
                p.materialCurve.Load(it.PayloadBytes(), name);
                p.flags |= CBlockProperty::Material | CBlockProperty::MaterialCurve;
                p.k1 = p.k2 = 0;
            } else if (it.ReadFloats(v, 2)) {
                p.flags |= CBlockProperty::Material;
                p.flags &= static_cast<std::uint8_t>(~CBlockProperty::MaterialCurve);
                p.k1 = v[0];
                p.k2 = v[1];
            } else {
                break;
            }
            if (it.Tag() == kTagMaterialPolar)
                p.flags |= CBlockProperty::Polar;
            break;
        case kTagSource:
            if (curve && problemType == ProblemHeatTransfer) {
                p.sourceCurve.Load(it.PayloadBytes(), name);
                p.flags |= CBlockProperty::Source | CBlockProperty::SourceCurve;
                p.source = 0;
            } else if (!curve && it.ReadFloats(v, 1)) {
                p.flags |= CBlockProperty::Source;
                p.flags &= static_cast<std::uint8_t>(~CBlockProperty::SourceCurve);
                p.source = v[0];
            }
            break;
        case kTagCoercive:
            if (it.ReadFloats(v, 2)) {
                p.flags |= CBlockProperty::Coercive;
                p.c1 = v[0];
                p.c2 = v[1];
            }
            break;
        default:
            break;
        }
    }
}

void CScalarSolver::ResolveLabels()
{
    std::size_t blocks = 0, edges = 0, vertices = 0;
    for (const CMeshLabel& label : m_labels) {
        blocks += (label.usage & CMeshLabel::Block) ? 1 : 0;
        edges += (label.usage & CMeshLabel::Edge) ? 1 : 0;
        vertices += (label.usage & CMeshLabel::Vertex) ? 1 : 0;
    }
    m_blockProperties.assign(blocks, CBlockProperty{});
    m_edgeProperties.assign(edges, CEdgeProperty{});
    m_vertexProperties.assign(vertices, CVertexProperty{});
    blocks = edges = vertices = 0;

    auto find = [&](const CMeshLabel& label, int kind, int unresolvedId) -> const CLabelItem& {
        const CLabelItem* item = FindLabelIn(Settings().m_pData.get(), Settings().m_pLibrary.get(), kind, label.name);
        if (!item)
            throw fw::TextError(fw::LoadString(unresolvedId) + fw::PrintableText(label.name));
        return *item;
    };
    float v[3];
    for (CMeshLabel& label : m_labels) {
        if (label.usage & CMeshLabel::Block) {
            const CLabelItem& item = find(label, LabelBlock, IDS_UNRESOLVED_BLOCK_LABEL);
            label.blockProperty = static_cast<int>(blocks);
            CBlockProperty& p = m_blockProperties[blocks++];
            ReadBlockProperty(item, ProblemType(), label.name, p);
        }
        if (label.usage & CMeshLabel::Edge) {
            const CLabelItem& item = find(label, LabelEdge, IDS_UNRESOLVED_EDGE_LABEL);
            label.edgeProperty = static_cast<int>(edges);
            CEdgeProperty& p = m_edgeProperties[edges++];
            for (PackedListIterator it(item); it; it.Next()) {
                if (it.IsCurve())
                    continue;
                switch (it.Tag()) {
                case kTagEdgeValue:
                    if (it.ReadFloats(v, 3)) {
                        p.flags |= CEdgeProperty::Prescribed;
                        p.u0 = v[0];
                        p.a = v[1];
                        p.b = v[2];
                    }
                    break;
                case kTagEdgeSource:
                    if (it.ReadFloats(v, 1)) {
                        p.flags |= CEdgeProperty::SurfaceSource;
                        p.surfaceSource = v[0];
                    }
                    break;
                case kTagConvectionOld:
                    // One ambient temperature for convection and radiation;
                    // the third value (when present) is the radiation coefficient.
                    if (it.ReadFloats(v, 3)) {
                        p.flags |= CEdgeProperty::Convection;
                        p.ambient = p.radiationAmbient = v[0];
                        p.alpha = v[1];
                        p.beta = v[2];
                    } else if (it.ReadFloats(v, 2)) {
                        p.flags |= CEdgeProperty::Convection;
                        p.ambient = p.radiationAmbient = v[0];
                        p.alpha = v[1];
                    }
                    break;
                case kTagConvection:
                    if (it.ReadFloats(v, 2)) {
                        p.flags |= CEdgeProperty::Convection;
                        p.ambient = v[0];
                        p.alpha = v[1];
                    }
                    break;
                case kTagRadiation:
                    if (ProblemType() == ProblemHeatTransfer && it.ReadFloats(v, 2)) {
                        p.flags |= CEdgeProperty::Convection;
                        p.radiationAmbient = v[0];
                        p.beta = v[1];
                    }
                    break;
                case kTagEdgeEqual:
                    p.flags |= CEdgeProperty::EqualPotential;
                    break;
                default:
                    break;
                }
            }
        }
        if (label.usage & CMeshLabel::Vertex) {
            const CLabelItem& item = find(label, LabelVertex, IDS_UNRESOLVED_VERTEX_LABEL);
            label.vertexProperty = static_cast<int>(vertices);
            CVertexProperty& p = m_vertexProperties[vertices++];
            for (PackedListIterator it(item); it; it.Next()) {
                if (it.IsCurve())
                    continue;
                if (it.Tag() == kTagVertexValue && it.ReadFloats(v, 1)) {
                    p.flags |= CVertexProperty::Prescribed;
                    p.value = v[0];
                } else if (it.Tag() == kTagVertexSource && it.ReadFloats(v, 1)) {
                    p.flags |= CVertexProperty::PointSource;
                    p.pointSource = v[0];
                }
            }
        }
    }
}

void CScalarSolver::CheckBlockMeshes()
{
    const bool axisymmetricMS = IsAxisymmetric() && ProblemType() == ProblemMagnetostatics;

    for (std::int32_t i = 0; i < m_nBlocks; ++i) {
        CSolverBlock& block = m_blocks[i];
        if (block.label < 0)
            continue;
        const CMeshLabel& label = m_labels[static_cast<std::size_t>(block.label)];
        block.property = &m_blockProperties[static_cast<std::size_t>(label.blockProperty)];
        // The record's flags have the block's bit values; material makes it active.
        block.flags = block.property->flags;
        if ((block.flags & CSolverBlock::Active) && block.meshEdgeCount == 0)
            Fail(IDS_BLOCK_HAS_NO_MESH, fw::PrintableText(label.name));
    }

    auto isActive = [](const CSolverBlock* b) { return b && (b->flags & CSolverBlock::Active); };
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CSolverEdge& edge = m_edges[i];
        if (isActive(edge.side[0].block) || isActive(edge.side[1].block))
            edge.flags |= CSolverEdge::Active;
        if (edge.label >= 0) {
            const CMeshLabel& label = m_labels[static_cast<std::size_t>(edge.label)];
            edge.property = &m_edgeProperties[static_cast<std::size_t>(label.edgeProperty)];
            const std::uint8_t p = edge.property->flags;
            if (p & CEdgeProperty::Prescribed)
                edge.flags |= CSolverEdge::Prescribed;
            if (p & CEdgeProperty::SurfaceSource)
                edge.flags |= CSolverEdge::SurfaceSource;
            if (p & CEdgeProperty::Convection)
                edge.flags |= CSolverEdge::Convection;
            if (p & CEdgeProperty::EqualPotential)
                edge.flags |= CSolverEdge::EqualPotential;
        }
        // The axis of an axisymmetric magnetostatic problem holds r A = 0.
        if (axisymmetricMS && (edge.flags & CSolverEdge::Straight) && edge.StartVertex()->y == 0.0f &&
            edge.EndVertex()->y == 0.0f) {
            edge.flags &= static_cast<std::uint16_t>(
                ~(CSolverEdge::SurfaceSource | CSolverEdge::Convection | CSolverEdge::EqualPotential));
            edge.flags |= CSolverEdge::Prescribed;
        }
    }

    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CSolverVertex& v = m_vertices[i];
        // The first side, in ring order from the stored one, of an active edge.
        if (CHalfSide* s = v.side) {
            do {
                if (s->edge->flags & CSolverEdge::Active) {
                    v.vflags |= CSolverVertex::Active;
                    v.side = s;
                    break;
                }
                s = s->next;
            } while (s != v.side);
        }
        if (v.label >= 0) {
            const CMeshLabel& label = m_labels[static_cast<std::size_t>(v.label)];
            v.property = &m_vertexProperties[static_cast<std::size_t>(label.vertexProperty)];
            if (v.property->flags & CVertexProperty::PointSource)
                v.vflags |= CSolverVertex::PointSource;
            if (v.property->flags & CVertexProperty::Prescribed)
                v.fixed = 1;
        }
        if (axisymmetricMS && v.y == 0.0f) {
            v.vflags &= static_cast<std::uint16_t>(~CSolverVertex::PointSource);
            v.fixed = 1;
        }
    }

    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CSolverEdge& edge = m_edges[i];
        if ((edge.flags & CSolverEdge::Active) && (edge.flags & CSolverEdge::Prescribed)) {
            edge.StartVertex()->fixed = 1;
            edge.EndVertex()->fixed = 1;
        } else if ((edge.flags & CSolverEdge::EqualPotential) && !(edge.flags & CSolverEdge::Prescribed)) {
            for (CSolverVertex* v : {edge.StartVertex(), edge.EndVertex()})
                v->vflags |= CSolverVertex::GroupMember | CSolverVertex::Representative;
        }
    }
}

void CScalarSolver::CheckLabelling()
{
    bool anyActive = false;
    for (std::int32_t i = 0; i < m_nBlocks && !anyActive; ++i)
        anyActive = (m_blocks[i].flags & CSolverBlock::Active) != 0;
    if (!anyActive)
        throw fw::IdError(IDS_NO_LABELLED_BLOCK);

    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CSolverEdge& edge = m_edges[i];
        if (edge.flags & CSolverEdge::Active)
            continue;
        edge.flags &= static_cast<std::uint16_t>(
            ~(CSolverEdge::Prescribed | CSolverEdge::SurfaceSource | CSolverEdge::Convection));
        edge.property = nullptr;
    }
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CSolverVertex& v = m_vertices[i];
        if (!(v.vflags & CSolverVertex::Active)) {
            v.fixed = 0;
            v.vflags &= static_cast<std::uint16_t>(~CSolverVertex::PointSource);
            v.property = nullptr;
        }
    }
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        const CSolverVertex& v = m_vertices[i];
        if (v.fixed && (v.vflags & CSolverVertex::GroupMember)) {
            // Current flow holds a potential like electrostatics and shares its text.
            const int type = ProblemType();
            throw fw::IdError(type >= ProblemElectrostatics && type <= ProblemHeatTransfer ? IDS_CONTACT_FIRST + type
                                                                                         : IDS_CONTACT_ES);
        }
    }
}

void CScalarSolver::FreeMeshLabels()
{
    m_labels.clear();
    m_labels.shrink_to_fit();
}

double CScalarSolver::EdgeFormula(const CSolverEdge& edge, float x, float y) const
{
    const CEdgeProperty* p = edge.property;
    if (!p || !(p->flags & CEdgeProperty::Prescribed))
        return 0.0;  // the axis of an axisymmetric magnetostatic problem
    if (IsAxisymmetric() && ProblemType() == ProblemMagnetostatics)
        return p->u0 + static_cast<double>(y) * (static_cast<double>(p->a) * x + static_cast<double>(p->b) * y / 2);
    return p->u0 + static_cast<double>(p->a) * x + static_cast<double>(p->b) * y;
}

void CScalarSolver::PrescribedVertexValues()
{
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CSolverVertex& v = m_vertices[i];
        if (!v.fixed)
            continue;
        if (v.property && (v.property->flags & CVertexProperty::Prescribed)) {
            v.w = v.u = v.property->value;
            continue;
        }
        // The average of the prescribed edges that leave it.
        double sum = 0.0;
        int count = 0;
        if (CHalfSide* s = v.side) {
            do {
                if (s->edge->flags & CSolverEdge::Prescribed) {
                    sum += EdgeFormula(*s->edge, v.x, v.y);
                    ++count;
                }
                s = s->next;
            } while (s != v.side);
        }
        v.w = v.u = count > 0 ? sum / count : 0.0;
    }
}

void CScalarSolver::CheckBoundaryConditions()
{
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        const CSolverEdge& edge = m_edges[i];
        if ((edge.flags & CSolverEdge::Convection) && edge.property &&
            (edge.property->alpha > 0.0f || edge.property->beta > 0.0f))
            return;
    }
    for (std::int32_t i = 0; i < m_nVertices; ++i)
        if (m_vertices[i].fixed)
            return;
    throw fw::IdError(IDS_NOT_ENOUGH_CONDITIONS);
}

CSolverVertex* CScalarSolver::RepresentativeOf(CSolverVertex* v)
{
    const bool member = (v->vflags & CSolverVertex::GroupMember) && !(v->vflags & CSolverVertex::Representative);
    return member && v->representative ? v->representative : v;
}

std::vector<CMeshLabel> MeshLabelsOf(const CModelFileRecords& records)
{
    std::vector<CMeshLabel> labels(records.labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const CModelFileLabel& record = records.labels[i];
        CMeshLabel& label = labels[i];
        record.name.copy(label.name, kModelLabelNameBytes);
        if (record.usage & MFL_BLOCK)
            label.usage |= CMeshLabel::Block;
        if (record.usage & MFL_EDGE)
            label.usage |= CMeshLabel::Edge;
        if (record.usage & MFL_VERTEX)
            label.usage |= CMeshLabel::Vertex;
    }
    return labels;
}
