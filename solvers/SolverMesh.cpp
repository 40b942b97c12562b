// The scalar solver's labels: resolving them against the data, and the
// checks that a problem must pass before it is built (the model file's
// geometry is read by the shared mesh stage, MeshStage.h).
#include <cmath>
#include <cstring>

#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "model/ModelFile.h"
#include "model/ModelFileFormat.h"
#include "platform/core/PrintableText.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ScalarSolver.h"

// Records are applied in list order onto what p already holds, so of two records with the same tag
// the later one decides. A record whose values cannot be read changes nothing.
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
        // A curve that is not a curve of the solution, or that belongs to a problem type without
        // material curves, is passed over whole, so its payload is not taken for plain values.
        if (it.IsCurve() && !curve)
            continue;
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (curve) {
                p.materialCurve.Load(it.PayloadBytes(), name);
                p.flags |= CBlockProperty::Material | CBlockProperty::MaterialCurve;
                // The curve now stands for both values; zeroing them leaves nothing behind from a
                // plain record read earlier.
                p.k1 = p.k2 = 0;
            } else if (it.ReadFloats(v, 2)) {
                p.flags |= CBlockProperty::Material;
                // A plain record after a curve takes over: materialCurve may still hold the loaded
                // curve, but HasMaterialCurve goes by this flag alone.
                p.flags &= static_cast<std::uint8_t>(~CBlockProperty::MaterialCurve);
                p.k1 = v[0];
                p.k2 = v[1];
            } else {
                // Leaves the switch, not just the if, so a polar record with unreadable values
                // does not set Polar either.
                break;
            }
            if (it.Tag() == kTagMaterialPolar)
                p.flags |= CBlockProperty::Polar;
            break;
        case kTagSource:
            // Only heat transfer has source curves. In magnetostatics a curve record of this tag
            // meets neither branch and leaves the source as it was.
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

// The edge property of a label of a scalar problem.
static void ReadEdgeProperty(const CLabelItem& item, int problemType, CEdgeProperty& p)
{
    float v[3];
    // Conditions of different tags add up in one property, so an edge can carry, for example, a
    // surface source and convection together. Curve records are skipped.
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
                // With only two values beta keeps what it had, which is 0 unless an earlier record
                // set it.
                p.flags |= CEdgeProperty::Convection;
                p.ambient = p.radiationAmbient = v[0];
                p.alpha = v[1];
            }
            break;
        case kTagConvection:
            // Sets the convection pair only. The radiation pair has its own ambient temperature
            // and its own tag, so the two records can come in either order without disturbing each
            // other.
            if (it.ReadFloats(v, 2)) {
                p.flags |= CEdgeProperty::Convection;
                p.ambient = v[0];
                p.alpha = v[1];
            }
            break;
        case kTagRadiation:
            // Radiation alone also raises the Convection flag, with alpha left at 0; code that
            // tests the flag must therefore look at both coefficients. In the other problem types
            // the record is ignored.
            if (problemType == ProblemHeatTransfer && it.ReadFloats(v, 2)) {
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

// The vertex property of a label of a scalar problem.
static void ReadVertexProperty(const CLabelItem& item, CVertexProperty& p)
{
    float v[1];
    for (PackedListIterator it(item); it; it.Next()) {
        if (it.IsCurve())
            continue;
        // The value and the source are independent flags, so one vertex property can hold both.
        if (it.Tag() == kTagVertexValue && it.ReadFloats(v, 1)) {
            p.flags |= CVertexProperty::Prescribed;
            p.value = v[0];
        } else if (it.Tag() == kTagVertexSource && it.ReadFloats(v, 1)) {
            p.flags |= CVertexProperty::PointSource;
            p.pointSource = v[0];
        }
    }
}

void CScalarSolver::ResolveLabels()
{
    // The shared mesh stage supplies the items; each callback only turns one item into the
    // property record of its kind. The block reader also gets the label's name, for messages about
    // its curves.
    ResolveMeshLabels(
        [&](const CLabelItem& item, const CMeshLabel& label, CBlockProperty& p) {
            ReadBlockProperty(item, ProblemType(), label.name, p);
        },
        [&](const CLabelItem& item, const CMeshLabel&, CEdgeProperty& p) { ReadEdgeProperty(item, ProblemType(), p); },
        [](const CLabelItem& item, const CMeshLabel&, CVertexProperty& p) { ReadVertexProperty(item, p); });
}

// The order of the loops matters. Label properties set the flags first, the axis rule then
// overrides them, and only the last loop carries prescribed edges over to their end vertices, so
// that it sees the axis edges too.
void CScalarSolver::CheckBlockMeshes()
{
    TakeLabelProperties(0xFFFF, &CSolverVertex::vflags, CSolverVertex::Active);
    const bool axisymmetricMS = IsAxisymmetric() && ProblemType() == ProblemMagnetostatics;

    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CSolverEdge& edge = m_edges[i];
        if (edge.property) {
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
        // (A vertex within the model's tolerance of it was read with y = 0,
        // ModelAxis.h.)
        if (axisymmetricMS && (edge.flags & CSolverEdge::Straight) && edge.StartVertex()->y == 0.0f &&
            edge.EndVertex()->y == 0.0f) {
            edge.flags &= static_cast<std::uint16_t>(
                ~(CSolverEdge::SurfaceSource | CSolverEdge::Convection | CSolverEdge::EqualPotential));
            edge.flags |= CSolverEdge::Prescribed;
        }
    }

    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CSolverVertex& v = m_vertices[i];
        if (v.property) {
            if (v.property->flags & CVertexProperty::PointSource)
                v.vflags |= CSolverVertex::PointSource;
            if (v.property->flags & CVertexProperty::Prescribed)
                v.fixed = 1;
        }
        // Tested per vertex, not through the edges, so that a vertex touching the axis without an
        // edge along it is fixed as well.
        if (axisymmetricMS && v.y == 0.0f) {
            v.vflags &= static_cast<std::uint16_t>(~CSolverVertex::PointSource);
            v.fixed = 1;
        }
    }

    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CSolverEdge& edge = m_edges[i];
        // An inactive prescribed edge fixes nothing and takes neither branch. Where an edge is
        // both prescribed and equal-potential, the prescribed value wins and no group is made.
        if ((edge.flags & CSolverEdge::Active) && (edge.flags & CSolverEdge::Prescribed)) {
            edge.StartVertex()->fixed = 1;
            edge.EndVertex()->fixed = 1;
        } else if ((edge.flags & CSolverEdge::EqualPotential) && !(edge.flags & CSolverEdge::Prescribed)) {
            // Both ends start as representatives of themselves; RepresentativeOf answers with the
            // vertex itself as long as that flag is set.
            for (CSolverVertex* v : {edge.StartVertex(), edge.EndVertex()})
                v->vflags |= CSolverVertex::GroupMember | CSolverVertex::Representative;
        }
    }
}

void CScalarSolver::CheckLabelling()
{
    CheckSomeBlockActive();
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CSolverEdge& edge = m_edges[i];
        if (edge.flags & CSolverEdge::Active)
            continue;
        // EqualPotential is not in the mask, so an inactive edge still ties its end vertices into
        // a group.
        edge.flags &= static_cast<std::uint16_t>(
            ~(CSolverEdge::Prescribed | CSolverEdge::SurfaceSource | CSolverEdge::Convection));
        edge.property = nullptr;
    }
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CSolverVertex& v = m_vertices[i];
        if (!(v.vflags & CSolverVertex::Active)) {
            // Must come before the contact check below: an inactive vertex that is both prescribed
            // and a group member then raises no message.
            v.fixed = 0;
            v.vflags &= static_cast<std::uint16_t>(~CSolverVertex::PointSource);
            v.property = nullptr;
        }
    }
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        const CSolverVertex& v = m_vertices[i];
        // A group takes one common potential found by the solution, which contradicts a value
        // prescribed at one of its members.
        if (v.fixed && (v.vflags & CSolverVertex::GroupMember)) {
            // Current flow holds a potential like electrostatics and shares its text.
            const int type = ProblemType();
            throw fw::IdError(type >= ProblemElectrostatics && type <= ProblemHeatTransfer ? IDS_CONTACT_FIRST + type
                                                                                         : IDS_CONTACT_ES);
        }
    }
}

double CScalarSolver::EdgeFormula(const CSolverEdge& edge, float x, float y) const
{
    const CEdgeProperty* p = edge.property;
    if (!p || !(p->flags & CEdgeProperty::Prescribed))
        return 0.0;  // the axis of an axisymmetric magnetostatic problem
    // The unknown here is r*A, so the linear terms are multiplied by the radius y and the b term
    // is halved. With u0 = 1, a = 2, b = 4 at x = 3, y = 0.5 this gives 1 + 0.5 * (6 + 1) = 4.5,
    // where the plane formula below gives 1 + 6 + 2 = 9.
    if (IsAxisymmetric() && ProblemType() == ProblemMagnetostatics)
        return p->u0 + static_cast<double>(y) * (static_cast<double>(p->a) * x + static_cast<double>(p->b) * y / 2);
    return p->u0 + static_cast<double>(p->a) * x + static_cast<double>(p->b) * y;
}

// Runs after CheckLabelling, which has taken the Prescribed flag off inactive edges, so those do
// not enter the averages. A value given to the vertex itself goes before its edges.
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
        // Two prescribed edges that give 10 and 20 at their common vertex leave it at 15.
        int count = 0;
        // The sides leaving a vertex form a closed ring, hence the do loop that ends on returning
        // to the first one; a vertex without sides skips it.
        if (CHalfSide* s = v.side) {
            do {
                if (s->edge->flags & CSolverEdge::Prescribed) {
                    sum += EdgeFormula(*s->edge, v.x, v.y);
                    ++count;
                }
                s = s->next;
            } while (s != v.side);
        }
        // No prescribed edge is left for a vertex fixed only by the axis rule, and it gets 0.
        v.w = v.u = count > 0 ? sum / count : 0.0;
    }
}

// Without a fixed value or an exchange with the surroundings the potential could be shifted by any
// constant. Prescribed edges need no test of their own, since CheckBlockMeshes has fixed the end
// vertices of the active ones.
void CScalarSolver::CheckBoundaryConditions()
{
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        const CSolverEdge& edge = m_edges[i];
        // The flag alone is not enough: with both coefficients 0 the edge exchanges nothing and
        // anchors nothing.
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
    // A member whose representative has not been set yet answers with itself, so the result is
    // null only for a null representative never being returned.
    return member && v->representative ? v->representative : v;
}

std::vector<CMeshLabel> MeshLabelsOf(const CModelFileRecords& records)
{
    std::vector<CMeshLabel> labels(records.labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const CModelFileLabel& record = records.labels[i];
        CMeshLabel& label = labels[i];
        // string::copy writes no terminator; the array is zeroed and one byte longer than the
        // name, which ends it.
        record.name.copy(label.name, kModelLabelNameBytes);
        // The usages are translated bit by bit because the two sets of flags are numbered
        // differently. A label used by both blocks and edges becomes 4 | 2 = 6.
        if (record.usage & MFL_BLOCK)
            label.usage |= CMeshLabel::Block;
        if (record.usage & MFL_EDGE)
            label.usage |= CMeshLabel::Edge;
        if (record.usage & MFL_VERTEX)
            label.usage |= CMeshLabel::Vertex;
    }
    return labels;
}
