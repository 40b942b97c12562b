// The model document's display commands: the coordinate form of the
// read-out, the length unit of the whole model, the enabling of the Edit
// commands that act on the selection, and the selection of a label in the
// problem trees.
#include <cmath>

#include "foundation/ItemPool.h"
#include "model/BoundaryRing.h"
#include "model/ModelDoc.h"
#include "problem/OpenProblems.h"
#include "problem/ProblemTypes.h"
#include "resources/CommandIds.h"
#include "resources/ids/CommandsModel.h"

namespace {

// By default the selection reaches the problems' label trees.
void SelectInProblemTrees(fw::Document* problem, const char* name, int kind)
{
    SelectLabelInTreeViews(problem, kind, name);
}

// One selector serves all model documents. SetLabelSelector replaces it through this reference.
CModelDoc::LabelSelector& Selector()
{
    static CModelDoc::LabelSelector selector = &SelectInProblemTrees;
    return selector;
}

// Multiplies in double and rounds once, on the way back to float.
float Scaled(float value, double f) { return static_cast<float>(value * f); }

}  // namespace

void CModelDoc::BindDisplayCommands()
{
    OnCommandRange(ID_VIEW_CARTESIAN, ID_VIEW_POLAR, [this](int id) { OnCoordinates(id); });
    // The check relies on the range holding just these two ids: the polar one is checked when
    // m_bPolar is true, the other when it is false.
    OnUpdateRange(ID_VIEW_CARTESIAN, ID_VIEW_POLAR,
                  [this](fw::CommandUi& ui) { ui.SetCheck(m_bPolar == (ui.Id() == ID_VIEW_POLAR) ? 1 : 0); });
    OnCommandRange(ID_VIEW_UNIT_FIRST, ID_VIEW_UNIT_LAST, [this](int id) { OnLengthUnits(id); });
    // The offset in the range is the unit's number itself, so the ids must follow the order of the
    // units. OnLengthUnits makes the same subtraction.
    OnUpdateRange(ID_VIEW_UNIT_FIRST, ID_VIEW_UNIT_LAST,
                  [this](fw::CommandUi& ui) { ui.SetCheck(ui.Id() - ID_VIEW_UNIT_FIRST == m_nUnit ? 1 : 0); });
    OnUpdate(ID_MODEL_SELECT_ALL, [this](fw::CommandUi& ui) { ui.Enable(m_nVertices > 0); });
    for (int id : {ID_EDIT_CLEAR, ID_MODEL_UNSELECT_ALL, ID_MODEL_DUPLICATE_SELECTION, ID_MODEL_MOVE_SELECTION})
        OnUpdate(id, [this](fw::CommandUi& ui) { ui.Enable(m_nSelVertices + m_nSelEdges + m_nSelBlocks > 0); });
}

void CModelDoc::OnCoordinates(int id)
{
    // Only the read-out changes: nothing is redrawn.
    m_bPolar = id == ID_VIEW_POLAR;
}

// Keeps the model's real size and rewrites each stored length in the new unit: vertices, spacings,
// arcs, inner mesh nodes, tolerance and extent. An unknown unit, or the one in use, changes
// nothing.
void CModelDoc::OnLengthUnits(int id)
{
    const int n = id - ID_VIEW_UNIT_FIRST;
    const int o = m_nUnit;
    if (n == o || !IsValidLengthUnit(n) || !IsValidLengthUnit(o))
        return;
    CollectBlockBoundaryNodes(nullptr);
    // From a unit of 1 m to one of 0.01 m the factor is 1 / 0.01 = 100, and a vertex at x = 0.05
    // moves to 5.
    const double f = MetresPerUnit(o) / MetresPerUnit(n);

    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        auto* v = static_cast<CModelVertex*>(p);
        v->x = Scaled(v->x, f);
        v->y = Scaled(v->y, f);
        v->fSpacing = Scaled(v->fSpacing, f);
    }
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        auto* e = static_cast<CModelEdge*>(p);
        e->fRadius = Scaled(e->fRadius, f);
        e->cx = Scaled(e->cx, f);
        e->cy = Scaled(e->cy, f);
    }
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        auto* b = static_cast<CModelBlock*>(p);
        if (b->nInnerNodes == 0 || !b->pMeshNodes)
            continue;
        CItemPoolCursor nodes;
        for (void* q = nodes.First(*b->pMeshNodes); q; q = nodes.Next()) {
            auto* node = static_cast<CMeshNode*>(q);
            node->x = Scaled(node->x, f);
            node->y = Scaled(node->y, f);
        }
    }

    m_dTolerance *= f;
    m_dUnitsPerMetre = 1.0 / MetresPerUnit(n);
    const CRect2f r = GetExtent();
    SetExtent(Scaled(r.x0, f), Scaled(r.y0, f), Scaled(r.x1, f), Scaled(r.y1, f));
    // The views get the factor while m_nUnit still names the old unit. They receive the address of
    // a local variable, which is good only during this call.
    UpdateAllViews(nullptr, kHintUnitsScaled, &f);
    m_nUnit = n;
}

void CModelDoc::SetLabelSelector(LabelSelector selector) { Selector() = selector; }

void CModelDoc::SelectLabelInProblemTrees(int label, int kind)
{
    // A label taken off arrives as -1 and ends here, as does a selector that was set to null.
    if (label < 0 || label >= m_nLabels || !Selector())
        return;
    const auto* record = static_cast<const CModelLabel*>(m_labels.GetAt(label));
    if (!record)
        return;
    IOpenProblems* problems = OpenProblems();
    if (!problems)
        return;
    for (fw::Document* problem : problems->ProblemsOfModel(this))
        Selector()(problem, record->szName, kind);
}
