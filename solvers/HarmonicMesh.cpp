// The time-harmonic solver's labels and checks: the label table read again
// beside the scalar stage's loader, the harmonic tags of every used label,
// the active sets, the prescribed values and the check that something
// anchors the solution.
#include <cmath>

#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "model/ModelFile.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/PrintableText.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/HarmonicSolver.h"

void CHarmonicSolver::LoadMesh(fw::ArchiveReader& model)
{
    // The mesh loader consumes the given reader, so the label records are read through a second
    // reader opened on the model path.
    m_mesh->LoadMesh(model);
    // The label table once more, for the names and usage of the labels.
    fw::ArchiveReader again = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
    CModelFileRecords records;
    records.Read(again);
    m_labels = MeshLabelsOf(records);
    // The centres of the arcs, for the exact normals of the derivative stage.
    m_arcCentre.assign(records.edges.size(), CPointD{});
    // The centres are matched to mesh edges by index, so both lists must keep the same edge order;
    // the double bound guards against lists of different length.
    for (std::size_t e = 0; e < records.edges.size() && e < m_mesh->Edges().size(); ++e)
        m_arcCentre[e] = {records.edges[e].cx, records.edges[e].cy};
    MarkLabelUsage(m_labels, m_mesh->Vertices(), m_mesh->Edges(), m_mesh->Blocks());
}

// Adds the flags of the tags it finds to p and overwrites the values, so of repeated tags the last
// one read counts. Curve entries are skipped, and a tag whose floats cannot be read leaves p as it
// was.
void ReadHarmonicBlockProperty(const CLabelItem& item, CHarmonicBlockProperty& p)
{
    float v[2];
    for (PackedListIterator it(item); it; it.Next()) {
        if (it.IsCurve())
            continue;
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (it.ReadFloats(v, 2)) {
                p.flags |= CHarmonicBlockProperty::Material;
                if (it.Tag() == kTagMaterialPolar)
                    p.flags |= CHarmonicBlockProperty::Polar;
                p.nu1 = v[0];
                p.nu2 = v[1];
            }
            break;
        case kTagSource:
            if (it.ReadFloats(v, 2)) {
                p.flags |= CHarmonicBlockProperty::Source;
                p.source = PhaseToComplex(v[0], v[1]);
            }
            break;
        case kTagConductivity:
            if (it.ReadFloats(v, 1))
                p.sigma = v[0];
            break;
        case kTagTotalCurrent:
            if (it.ReadFloats(v, 2)) {
                // A total current also sets Source, so code that tests Source alone covers both
                // kinds of drive, as the axis check in CheckLabelling does.
                p.flags |= CHarmonicBlockProperty::Source | CHarmonicBlockProperty::TotalCurrent;
                p.source = PhaseToComplex(v[0], v[1]);
            }
            break;
        default:
            break;
        }
    }
}

void CHarmonicSolver::ResolveLabels()
{
    auto readBlock = [](const CLabelItem& item, const CMeshLabel& label, CHarmonicBlockProperty& p) {
        p.name = label.name;
        ReadHarmonicBlockProperty(item, p);
    };
    auto readEdge = [](const CLabelItem& item, const CMeshLabel&, CHarmonicEdgeProperty& p) {
        float v[4];
        for (PackedListIterator it(item); it; it.Next()) {
            if (it.IsCurve())
                continue;
            switch (it.Tag()) {
            case kTagEdgeValue:
                if (it.ReadFloats(v, 4)) {
                    p.flags |= CHarmonicEdgeProperty::Prescribed;
                    p.a0 = v[0];
                    p.a = v[1];
                    p.b = v[2];
                    p.phase = v[3];
                }
                break;
            case kTagEdgeSource:
                if (it.ReadFloats(v, 2)) {
                    p.flags |= CHarmonicEdgeProperty::TangentialField;
                    p.ht = v[0];
                    p.htPhase = v[1];
                }
                break;
            // This tag carries no numbers; its presence is the condition.
            case kTagEdgeEqual:
                p.flags |= CHarmonicEdgeProperty::ZeroFlux;
                break;
            default:
                break;
            }
        }
    };
    auto readVertex = [](const CLabelItem& item, const CMeshLabel&, CHarmonicVertexProperty& p) {
        float v[2];
        for (PackedListIterator it(item); it; it.Next()) {
            if (it.IsCurve())
                continue;
            if (it.Tag() == kTagVertexValue && it.ReadFloats(v, 2)) {
                p.flags |= CHarmonicVertexProperty::Prescribed;
                p.a0 = v[0];
                p.phase = v[1];
            } else if (it.Tag() == kTagVertexSource && it.ReadFloats(v, 2)) {
                p.flags |= CHarmonicVertexProperty::PointCurrent;
                p.current = v[0];
                p.currentPhase = v[1];
            }
        }
    };
    ResolveMeshLabels(Settings(), m_labels, m_blockProperties, m_edgeProperties, m_vertexProperties, readBlock,
                      readEdge, readVertex);
    for (CHarmonicBlockProperty& p : m_blockProperties) {
        // A total current needs the eddy treatment just when the block conducts and the frequency
        // is not zero. The flag is cleared otherwise, so a bit already in the record cannot
        // survive a change of these conditions.
        const bool eddy = (p.flags & CHarmonicBlockProperty::TotalCurrent) && p.sigma != 0.0f && m_omega != 0.0f;
        if (eddy)
            p.flags |= CHarmonicBlockProperty::EddyConductor;
        else
            p.flags &= static_cast<std::uint16_t>(~CHarmonicBlockProperty::EddyConductor);
    }
}

// Rebuilds the flags of blocks, edges and vertices from their labels, in that order: edges take
// their activity from the blocks beside them and vertices from the edges around them. An index of
// -1 means the object has no property. A label in use must have a valid property index, as it is
// used here without a check.
void CHarmonicSolver::CheckBlockMeshes()
{
    const bool axisymmetric = IsAxisymmetric();
    std::span<CSolverBlock> blocks = m_mesh->Blocks();
    std::span<CSolverEdge> edges = m_mesh->Edges();
    std::span<CSolverVertex> vertices = m_mesh->Vertices();
    m_blockProperty.assign(blocks.size(), -1);
    m_edgeProperty.assign(edges.size(), -1);
    m_vertexProperty.assign(vertices.size(), -1);

    for (std::size_t i = 0; i < blocks.size(); ++i) {
        CSolverBlock& block = blocks[i];
        block.flags = 0;
        // An unlabelled block keeps flags 0 and is therefore inactive, and an inactive block may
        // lack a mesh.
        if (block.label < 0)
            continue;
        const CMeshLabel& label = m_labels[static_cast<std::size_t>(block.label)];
        m_blockProperty[i] = label.blockProperty;
        // The record's flags have the block's bit values; material makes it active.
        block.flags = m_blockProperties[static_cast<std::size_t>(label.blockProperty)].flags & 0x73;
        if ((block.flags & CSolverBlock::Active) && block.meshEdgeCount == 0)
            Fail(IDS_BLOCK_HAS_NO_MESH, fw::PrintableText(label.name));
    }

    for (std::size_t i = 0; i < edges.size(); ++i) {
        CSolverEdge& edge = edges[i];
        // Straight is kept because it describes the geometry; the other bits are derived again
        // below.
        edge.flags &= CSolverEdge::Straight;
        // One active neighbour is enough, so the outer boundary of the active region counts as
        // active.
        if (IsActive(edge.side[0].block) || IsActive(edge.side[1].block))
            edge.flags |= CSolverEdge::Active;
        if (edge.label >= 0) {
            const int index = m_labels[static_cast<std::size_t>(edge.label)].edgeProperty;
            m_edgeProperty[i] = index;
            const std::uint16_t p = m_edgeProperties[static_cast<std::size_t>(index)].flags;
            if (p & CHarmonicEdgeProperty::Prescribed)
                edge.flags |= CSolverEdge::Prescribed;
            if (p & CHarmonicEdgeProperty::TangentialField)
                edge.flags |= EdgeTangentialField;
            if (p & CHarmonicEdgeProperty::ZeroFlux)
                edge.flags |= EdgeZeroFlux;
        }
        // The axis of an axisymmetric problem holds r A = 0.  (A vertex
        // within the model's tolerance of it was read with y = 0, ModelAxis.h.)
        if (axisymmetric && (edge.flags & CSolverEdge::Straight) && edge.StartVertex()->y == 0.0f &&
            edge.EndVertex()->y == 0.0f) {
            // The axis condition overrides a tangential field or zero flux given by the label.
            // Without a label the edge keeps property -1, for which EdgeValue returns zero, the
            // value wanted here.
            edge.flags &= static_cast<std::uint16_t>(~(EdgeTangentialField | EdgeZeroFlux));
            edge.flags |= CSolverEdge::Prescribed;
        }
    }

    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        v.vflags = 0;
        v.fixed = 0;
        // Walks the ring of half-sides around the vertex until one has an active edge, and makes
        // that the vertex's entry into the ring. The break leaves before the loop condition would
        // compare with the changed v.side. A vertex without half-sides stays inactive.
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
            const int index = m_labels[static_cast<std::size_t>(v.label)].vertexProperty;
            m_vertexProperty[i] = index;
            const int p = m_vertexProperties[static_cast<std::size_t>(index)].flags;
            if (p & CHarmonicVertexProperty::PointCurrent)
                v.vflags |= CSolverVertex::PointSource;
            if (p & CHarmonicVertexProperty::Prescribed)
                v.fixed = 1;
        }
        // A point current on the axis is dropped and the vertex is fixed, even where no axis edge
        // meets it.
        if (axisymmetric && v.y == 0.0f) {
            v.vflags &= static_cast<std::uint16_t>(~CSolverVertex::PointSource);
            v.fixed = 1;
        }
    }

    // This pass must follow the vertex loop, which resets fixed and vflags. Prescribed takes
    // precedence over zero flux on the same edge, and a prescribed edge fixes its ends just when
    // it is active.
    for (CSolverEdge& edge : edges) {
        if ((edge.flags & CSolverEdge::Active) && (edge.flags & CSolverEdge::Prescribed)) {
            edge.StartVertex()->fixed = 1;
            edge.EndVertex()->fixed = 1;
        } else if ((edge.flags & EdgeZeroFlux) && !(edge.flags & CSolverEdge::Prescribed)) {
            for (CSolverVertex* v : {edge.StartVertex(), edge.EndVertex()})
                v->vflags |= CSolverVertex::GroupMember | CSolverVertex::Representative;
        }
    }
}

// Expects the flags set by CheckBlockMeshes. It strips conditions that lie outside the active
// region, then rejects combinations that cannot be solved.
void CHarmonicSolver::CheckLabelling()
{
    std::span<CSolverBlock> blocks = m_mesh->Blocks();
    std::span<CSolverEdge> edges = m_mesh->Edges();
    std::span<CSolverVertex> vertices = m_mesh->Vertices();
    if (std::none_of(blocks.begin(), blocks.end(), [&](const CSolverBlock& b) { return IsActive(&b); }))
        throw fw::IdError(IDS_NO_LABELLED_BLOCK);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        CSolverEdge& edge = edges[i];
        if (edge.flags & CSolverEdge::Active)
            continue;
        // Without Prescribed and with property -1, an inactive edge no longer contributes to the
        // mean in PrescribedVertexValues.
        edge.flags &= static_cast<std::uint16_t>(~(CSolverEdge::Prescribed | EdgeTangentialField));
        m_edgeProperty[i] = -1;
    }
    const bool axisymmetric = IsAxisymmetric();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        if (!(v.vflags & CSolverVertex::Active)) {
            // Clearing fixed here also keeps an inactive vertex from passing as an anchor in
            // CheckBoundaryConditions.
            v.fixed = 0;
            v.vflags &= static_cast<std::uint16_t>(~CSolverVertex::PointSource);
            m_vertexProperty[i] = -1;
        }
        // A vertex cannot both hold a given value and float with a zero-flux group. This happens,
        // for example, where a prescribed edge and a zero-flux edge share an end.
        if (v.fixed && (v.vflags & CSolverVertex::GroupMember))
            throw fw::IdError(IDS_CONTACT_MS);
        // A conductor driven by a voltage or a total current must not touch
        // the axis, where its source density would grow without bound.
        if (axisymmetric && v.y == 0.0f && v.side) {
            CHalfSide* s = v.side;
            std::int32_t steps = 0;
            do {
                // Each edge has two half-sides, so a sound ring closes within twice the edge
                // count; a longer walk means broken links and would otherwise never end.
                if (++steps > 2 * static_cast<std::int32_t>(edges.size()))
                    throw fw::IdError(IDS_INTERNAL_ERROR);
                if (const CSolverBlock* b = s->block) {
                    const int index = m_blockProperty[static_cast<std::size_t>(b - blocks.data())];
                    if (index >= 0) {
                        const CHarmonicBlockProperty& p = m_blockProperties[static_cast<std::size_t>(index)];
                        if ((p.flags & CHarmonicBlockProperty::Source) && p.sigma != 0.0f)
                            Fail(IDS_CURRENT_AT_AXIS);
                    }
                }
                s = s->next;
            } while (s != v.side);
        }
    }
}

// The prescribed value at a point of an edge, or zero if the edge has no prescribed property. In
// an axisymmetric problem y is the radius and the value is r A, hence the factor y. With a0 = 0, a
// = 2, b = 4 at x = 1, y = 3 it is 3 * (2 + 6) = 24, against 2 + 12 = 14 in a plane problem.
CPhasor CHarmonicSolver::EdgeValue(std::size_t edge, float x, float y) const
{
    const int index = m_edgeProperty[edge];
    if (index < 0)
        return {};
    const CHarmonicEdgeProperty& p = m_edgeProperties[static_cast<std::size_t>(index)];
    if (!(p.flags & CHarmonicEdgeProperty::Prescribed))
        return {};
    // Single precision, as the values are stored.
    const float v = IsAxisymmetric() ? p.a0 + y * (p.a * x + p.b * y / 2) : p.a0 + p.a * x + p.b * y;
    return PhaseToComplex(v, p.phase);
}

// Gives each fixed vertex its value; the others stay zero. It relies on the fixed flags and edge
// flags being final, so it belongs after CheckLabelling.
void CHarmonicSolver::PrescribedVertexValues()
{
    std::span<CSolverVertex> vertices = m_mesh->Vertices();
    std::span<CSolverEdge> edges = m_mesh->Edges();
    m_vertexValue.assign(vertices.size(), CPhasor{});
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        if (!v.fixed)
            continue;
        const int index = m_vertexProperty[i];
        // The vertex's own prescribed value wins over those of the edges that meet there.
        if (index >= 0 && (m_vertexProperties[static_cast<std::size_t>(index)].flags & CHarmonicVertexProperty::Prescribed)) {
            const CHarmonicVertexProperty& p = m_vertexProperties[static_cast<std::size_t>(index)];
            m_vertexValue[i] = PhaseToComplex(p.a0, p.phase);
            continue;
        }
        // Otherwise the value is the mean over the prescribed edges in the ring: 1 and 3 in equal
        // phase give 2. The sum is complex, so values of opposite phase cancel.
        CPhasor sum{};
        int count = 0;
        if (CHalfSide* s = v.side) {
            do {
                if (s->edge->flags & CSolverEdge::Prescribed) {
                    sum += EdgeValue(static_cast<std::size_t>(s->edge - edges.data()), v.x, v.y);
                    ++count;
                }
                s = s->next;
            } while (s != v.side);
        }
        // A vertex fixed by the axis rule alone may have no prescribed edge; it gets zero and the
        // division by zero is avoided.
        m_vertexValue[i] = count > 0 ? sum / static_cast<double>(count) : CPhasor{};
    }
}

// Without an anchor the potential is determined only up to a constant and the matrix is singular.
// At a non-zero frequency one active conducting block suffices, as its eddy-current term acts on
// the potential itself. Otherwise at least one fixed vertex is needed.
void CHarmonicSolver::CheckBoundaryConditions()
{
    if (m_omega != 0.0f)
        for (std::size_t i = 0; i < m_mesh->Blocks().size(); ++i) {
            const int index = m_blockProperty[i];
            if (IsActive(&m_mesh->Blocks()[i]) && index >= 0 &&
                m_blockProperties[static_cast<std::size_t>(index)].sigma != 0.0f)
                return;
        }
    for (const CSolverVertex& v : m_mesh->Vertices())
        if (v.fixed)
            return;
    throw fw::IdError(IDS_NOT_ENOUGH_CONDITIONS);
}
