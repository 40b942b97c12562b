// ShowDoc: opening, title, quantity texts and the display commands.
#include "postproc/core/ShowDoc.h"

#include <cmath>
#include <new>

#include "foundation/NumberFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/Frame.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/core/View.h"
#include "problem/ProblemTypes.h"
#include "resources/CommandIds.h"
#include "resources/StringIds.h"
#include "shell/ProblemDoc.h"

namespace {

std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

std::string TrimBoth(std::string s)
{
    // Tabs are dropped at the end only; at the front just spaces go. A string of blanks is already
    // empty after this call, and the loop below then stops at once.
    s = TrimRight(std::move(s));
    std::size_t first = 0;
    while (first < s.size() && s[first] == ' ')
        ++first;
    return s.substr(first);
}

}  // namespace

ShowDoc::ShowDoc(const CResultsFamily& family)
    : m_nQuantities(family.SlotCount()), m_family(family)
{
    // A minimum above its maximum marks a range with no values yet. The arrays are sized by the
    // family's slots, not by the smaller count a problem type may use.
    m_fMin.assign(static_cast<std::size_t>(family.SlotCount()), FLT_MAX);
    m_fMax.assign(static_cast<std::size_t>(family.SlotCount()), -FLT_MAX);
    RegisterCommands();
}

ShowDoc::~ShowDoc()
{
    // The problem may meanwhile point to another results document, and that link must be left
    // alone.
    if (CProblemDoc* problem = Problem(); problem && problem->m_pResultsDoc == this)
        problem->m_pResultsDoc = nullptr;
}

void ShowDoc::RegisterCommands()
{
    OnCommandRange(ID_VIEW_CARTESIAN, ID_VIEW_POLAR, [this](int id) { OnCoordinates(id); });
    OnUpdateRange(ID_VIEW_CARTESIAN, ID_VIEW_POLAR, [this](fw::CommandUi& ui) {
        const CProblemDoc* problem = Problem();
        const bool polar = problem && (problem->m_nFlags & FlagPolar) != 0;
        // The two comparisons agree for exactly one of the two items, so one is checked at a time.
        // Without a problem that is the Cartesian one.
        ui.SetCheck((ui.Id() == ID_VIEW_POLAR) == polar ? 1 : 0);
    });
    OnCommandRange(ID_VIEW_UNIT_FIRST, ID_VIEW_UNIT_LAST, [this](int id) { OnLengthUnits(id); });
    OnCommand(ID_FILE_EXPORT_FIELD, [this] { OnExportField(); });
    OnUpdateRange(ID_VIEW_UNIT_FIRST, ID_VIEW_UNIT_LAST, [this](fw::CommandUi& ui) {
        const CProblemDoc* problem = Problem();
        ui.SetCheck(problem && ui.Id() == ID_VIEW_UNIT_FIRST + problem->m_nUnit ? 1 : 0);
    });
}

bool ShowDoc::OnOpenDocument(const std::string& path)
{
    // 1. The problem: the open one with exactly this path.  Without it there
    //    is nothing to show (View Results always opens with its problem's path).
    m_pProblem = nullptr;
    for (CProblemDoc* problem : GetOpenProblems())
        if (problem->GetPathName() == path) {
            m_pProblem = problem;
            break;
        }
    // The type is checked before anything is read, because the calls that follow ask this family
    // about it.
    if (!m_pProblem || !m_family.Serves(m_pProblem->m_nType))
        return false;
    m_problemAlive = m_pProblem->LifeToken();

    // 2. The display settings of the problem.
    const CProblemDoc& p = *m_pProblem;
    TakeProblemSettings(p.m_nType, p.m_nClass, p.m_nUnit, p.m_nFlags, p.m_fFrequency);

    // 3. The readers.
    try {
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(p.m_szModelPath);
        // ReadAll sets m_bOpened as its last step, so a read that throws does not mark the
        // document as opened. The two kinds of failure caught below are reported to the user and
        // end in false; others pass on to the caller.
        ReadAll(model);
    } catch (const fw::Exception& e) {
        fw::ReportError(e);
        return false;
    } catch (const std::bad_alloc&) {
        fw::ReportError(fw::MemoryError());
        return false;
    }
    return true;
}

void ShowDoc::TakeProblemSettings(int type, int modelClass, int unit, int flags, float frequency)
{
    m_nProblemType = type;
    m_nModelClass = modelClass;
    // A unit out of range falls back to metres, so the conversion factors below have a valid unit
    // to work from.
    m_nUnit = IsValidLengthUnit(unit) ? unit : UnitMetres;
    m_bPolar = (flags & FlagPolar) ? 1 : 0;
    m_dUnitsPerMetre = ::UnitsPerMetre(m_nUnit);
    m_nFamilyCode = m_family.ProblemCode(type);
    m_bAxisymmetricMS = m_family.IsAxisymmetricMS(type, modelClass) ? 1 : 0;
    m_bAxisymmetric = modelClass == ClassAxisymmetric ? 1 : 0;
    m_bPlaneStrain = (flags & FlagPlaneStrain) ? 1 : 0;
    m_dFrequency = static_cast<double>(frequency);
    // The phase starts at 0 degrees, kept as its cosine and sine.
    m_dPhaseCos = 1.0;
    m_dPhaseSin = 0.0;
    // This replaces the slot count set in the constructor with the count for this problem type;
    // the range arrays keep their full size.
    m_nQuantities = m_family.QuantityCount(type);
}

void ShowDoc::OpenFromBytes(int problemType, int modelClass, std::vector<std::uint8_t> model,
                            std::vector<std::uint8_t> results, BlockLabelLookup findBlockLabel,
                            std::optional<std::vector<std::uint8_t>> heatResults)
{
    // No problem document stands behind these bytes, so the settings are fixed: metres, Cartesian
    // axes, no plane strain and 50 Hz. Errors while reading reach the caller, unlike in
    // OnOpenDocument.
    TakeProblemSettings(problemType, modelClass, UnitMetres, 0, 50.0f);
    // A caller without a lookup gets one that finds no label, so the function can be called
    // without a test.
    m_findBlockLabel = findBlockLabel ? std::move(findBlockLabel)
                                      : [](std::string_view, bool) -> const CLabelItem* { return nullptr; };
    m_resultsBytes = std::move(results);
    m_heatBytes = std::move(heatResults);
    fw::ArchiveReader reader(std::move(model), "model");
    ReadAll(reader);
}

void ShowDoc::ReadAll(fw::ArchiveReader& model)
{
    // The order matters: the same reader goes on from the mesh to the results, and the labels must
    // be resolved before their flags are set.
    LoadMesh(model);
    ResolveLabels();
    if (m_family.LinkedResultsType() >= 0)
        ResolveTemperatureLink();
    SetLabelFlags();
    ClearInactiveLabels();
    // The labels are finished with at this point, so their memory is given up before the results
    // are loaded. Steps added further down cannot use m_pLabels.
    m_pLabels.clear();
    m_pLabels.shrink_to_fit();
    LoadResults(model);
    MergeEdges();

    // 4. The geometric tolerance from the farther corner of the extent (none
    //    while no block has results: the extent is empty).
    const CRect2f& r = GetExtent();
    m_dTolerance = r.IsEmpty() ? 0.0 : CoincidenceTolerance(r.x0, r.y0, r.x1, r.y1);
    m_bOpened = true;
}

void ShowDoc::SetPathName(const std::string& path, bool)
{
    // The caller's second argument is ignored and the base class gets false. The title is the
    // template's window title, a space and the file name, or the file name alone when there is no
    // such title.
    fw::Document::SetPathName(path, false);
    std::string title;
    if (fw::DocTemplate* tmpl = GetDocTemplate())
        title = tmpl->GetDocString(fw::DocTemplate::WindowTitle);
    if (!title.empty())
        title += ' ';
    SetTitle(title + fw::FileNameOf(path));
}

// --- field quantities: the family's ------------------------------------------

CQuantityRecord ShowDoc::GetQuantities(const CEvaluation& ev, const CResultNode& node) const
{
    return m_family.GetQuantities(*this, ev, node);
}

double ShowDoc::GetQuantity(const CEvaluation& ev, int i, const CResultNode& node, double nx, double ny) const
{
    // The limit is the contour slot count, not the number of point quantities, because the normal
    // and tangential parts lie beyond those.
    if (i < 0 || i >= m_family.ContourSlotCount())
        return 0.0;
    return m_family.GetQuantity(*this, ev, i, node, nx, ny);
}

bool ShowDoc::IsQuantityUndefined(const CEvaluation& ev, int i) const
{
    return m_family.IsQuantityUndefined(*this, ev, i);
}

// --- texts ------------------------------------------------------------------

std::string ShowDoc::QuantityText(int base, int i) const
{
    const int fluxLine = m_family.FluxFunctionLine(m_nProblemType, m_nModelClass);
    const int line = (i == 0 && fluxLine >= 0) ? fluxLine : i;
    // Each problem type has its own string, found by adding the type to the base, so these
    // resource ids must follow the order of the types.
    return GetListItem(fw::LoadString(base + m_nProblemType), line);
}

std::string ShowDoc::GetQuantityName(int i) const { return QuantityText(IDS_QUANTITY_NAMES, i); }

std::string ShowDoc::GetQuantitySymbol(int i) const
{
    return TrimRight(ExpandCoordNames(QuantityText(IDS_QUANTITY_SYMBOLS, i), m_nModelClass, m_bPolar, 0));
}

std::string ShowDoc::GetQuantityUnit(int i) const
{
    return TrimRight(ExpandCoordNames(QuantityText(IDS_QUANTITY_UNITS, i), m_nModelClass, m_bPolar, m_nUnit));
}

std::string ShowDoc::GetValueKindText(int q, int k) const
{
    std::string text = GetListItem(fw::LoadString(IDS_VALUE_KINDS + q), k);
    if (k == 0) {
        double degrees = 0.0;
        // The angle stays 0 when both parts are zero, as that pair has no direction. A cosine of 0
        // and a sine of 1 give 90 degrees.
        if (m_dPhaseCos != 0.0 || m_dPhaseSin != 0.0)
            degrees = std::atan2(m_dPhaseSin, m_dPhaseCos) * 57.29577951308232;
        const std::size_t at = text.find("%s");
        // The number may come padded to its width, and the blanks would otherwise show inside the
        // text.
        if (at != std::string::npos)
            text.replace(at, 2, TrimBoth(FormatNumber(degrees, -8, 4)));
    }
    return TrimRight(std::move(text));
}

// --- commands ---------------------------------------------------------------

void ShowDoc::OnCoordinates(int id)
{
    if (id != ID_VIEW_CARTESIAN && id != ID_VIEW_POLAR)
        return;
    // This relies on the polar id being the Cartesian one plus 1. Choosing the axes already in use
    // ends here, so the problem is not marked as modified for nothing.
    if (id == ID_VIEW_CARTESIAN + m_bPolar)
        return;
    fw::WaitCursor wait;
    CProblemDoc* problem = Problem();
    if (problem) {
        if (id == ID_VIEW_POLAR)
            problem->m_nFlags |= FlagPolar;
        else
            problem->m_nFlags &= ~FlagPolar;
    }
    // The new axes must be set before the ranges are refreshed, since the component values are
    // worked out from this flag.
    m_bPolar = id - ID_VIEW_CARTESIAN;
    // Vector and tensor components depend on the axes.
    RefreshRanges();
    if (problem)
        problem->SetModifiedFlag(1);
    NotifyFieldViews(nullptr, kHintCoordinates, nullptr);
}

void ShowDoc::SetPhase(double phaseCos, double phaseSin)
{
    if (phaseCos == m_dPhaseCos && phaseSin == m_dPhaseSin)
        return;
    // The phase is stored even when nothing is refreshed, so later evaluations and the phase text
    // use it.
    m_dPhaseCos = phaseCos;
    m_dPhaseSin = phaseSin;
    // Only the harmonic family's values depend on the phase; a document
    // still being opened (or built by hand) has no ranges to refresh yet.
    if (m_bOpened && m_family.HasValueKinds()) {
        fw::WaitCursor wait;
        RefreshRanges();
        NotifyFieldViews(nullptr, kHintPhase, nullptr);
    }
}

void ShowDoc::OnLengthUnits(int id)
{
    const int unit = id - ID_VIEW_UNIT_FIRST;
    if (!IsValidLengthUnit(unit) || unit == m_nUnit)
        return;
    fw::WaitCursor wait;
    // The factor turns old lengths into new ones: from metres to a unit of 0.01 m it is 1 / 0.01 =
    // 100, and a length of 2 becomes 200. It needs the old m_nUnit, which is therefore replaced
    // only after the scaling.
    const double factor = MetresPerUnit(m_nUnit) / MetresPerUnit(unit);
    m_dUnitsPerMetre = ::UnitsPerMetre(unit);
    auto scale = [factor](float& v) {
        // Plus and minus FLT_MAX mark an empty range or extent. Scaling them would lose the mark
        // or overflow.
        if (v != FLT_MAX && v != -FLT_MAX)
            v = static_cast<float>(v * factor);
    };
    // For a family whose node values f[0] and f[1] are displacements, these are scaled with the
    // coordinates.
    const bool lengths = m_family.NodeFloatsAreLengths();
    auto scaleNode = [&](CResultNode& n) {
        scale(n.x);
        scale(n.y);
        if (lengths) {
            scale(n.f[0]);
            scale(n.f[1]);
        }
    };

    const CRect2f& r = GetExtent();
    // The extent is scaled in a copy and set once the geometry has been converted.
    CRect2f e = r;
    scale(e.x0);
    scale(e.y0);
    scale(e.x1);
    scale(e.y1);
    m_dTolerance *= factor;
    // Coordinates are held in vertices, edge nodes, inner nodes and boundary nodes, and each copy
    // has to be scaled exactly once, or the parts of the picture no longer fit together.
    for (CResultVertex& v : m_pVertices) {
        scale(v.x);
        scale(v.y);
        if (lengths) {
            scale(v.f[0]);
            scale(v.f[1]);
        }
    }
    for (int i = 0; i < m_nEdges; ++i) {
        CResultEdge& edge = *EdgeAt(i);
        if (!(edge.flags & CResultEdge::Active))
            continue;
        scale(edge.radius);
        scale(edge.cx);
        scale(edge.cy);
        // The loop takes in both end nodes, at -1 and at nodeCount: an edge with a nodeCount of 3
        // has five nodes to scale.
        if (edge.HasNodes())
            for (int k = -1; k <= edge.nodeCount; ++k)
                scaleNode(edge.Node(k));
    }
    // The displacement's magnitude and components (stress quantities 0, 12
    // and 13) are lengths too.
    auto scaleRanges = [&](std::vector<float>& mins, std::vector<float>& maxs) {
        if (!lengths)
            return;
        for (std::size_t q : {0u, 12u, 13u})
            if (q < mins.size()) {
                // The maxima are indexed by the same test, so both arrays must have the same
                // length.
                scale(mins[q]);
                scale(maxs[q]);
            }
    };
    for (int i = 0; i < m_nBlocks; ++i) {
        CResultBlock& block = *BlockAt(i);
        if (!(block.flags & CResultBlock::Active))
            continue;
        scale(block.rect.x0);
        scale(block.rect.y0);
        scale(block.rect.x1);
        scale(block.rect.y1);
        for (CResultNode& n : block.inner)
            scaleNode(n);
        scaleRanges(block.minima, block.maxima);
    }
    scaleRanges(m_fMin, m_fMax);
    for (CResultEdgeNode& n : m_pBoundaryNodes)
        scaleNode(n);
    SetExtent(e);

    m_nUnit = unit;
    if (CProblemDoc* problem = Problem()) {
        // The problem keeps the unit as well, because the menu check is read from there and
        // reopened results start with it.
        problem->m_nUnit = unit;
        problem->SetModifiedFlag(1);
    }
    // Each field view scales its own contour at this hint, before the
    // tables and plots that walk it are told.
    NotifyFieldViews(nullptr, kHintLengthUnit, &factor);
}

void ShowDoc::NotifyFieldViews(fw::View* sender, long hint, const void* data)
{
    // Which window a view lives in: its frame's template (137 field picture,
    // 138 X-Y plot, 139 table); a view without one counts as a field view.
    auto isFieldView = [](fw::View* view) {
        fw::Frame* frame = view->GetParentFrame();
        fw::DocTemplate* tmpl = frame ? frame->GetDocTemplate() : nullptr;
        return !tmpl || tmpl->GetResourceId() == IDR_RESULTS_FIELD_TEMPLATE;
    };
    // Both passes walk this one copy of the list, so a view added during an update is not told.
    // The data pointer may be to a caller's local, as with the length factor, so a view must use
    // it before returning.
    const std::vector<fw::View*> views = GetViews();
    for (fw::View* view : views)
        if (view != sender && isFieldView(view))
            view->OnUpdate(sender, hint, data);
    // Tables and plots come second because they read the contour that a field view may just have
    // changed. A null sender leaves no view out.
    for (fw::View* view : views)
        if (view != sender && !isFieldView(view))
            view->OnUpdate(sender, hint, data);
}
