// The documents of a problem and the labels it uses.
#include "shell/ProblemDocuments.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "data/DataDoc.h"
#include "data/DataSnapshot.h"
#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "foundation/ItemPool.h"
#include "model/ModelDoc.h"
#include "platform/core/Application.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemFiles.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"

namespace {

// The interface thread, or a program without an application (tools, tests of
// single documents), where nothing else runs either.
bool OnInterfaceThread()
{
    const fw::Application* app = fw::GetApp();
    return !app || app->IsInterfaceThread();
}

bool Contains(const CLabelNames* names, std::string_view name)
{
    return names && std::find(names->begin(), names->end(), name) != names->end();
}

// Appends `name` to the list of `kind` when that kind is wanted and not filtered out.
void Offer(const CLabelNameTargets& out, const CLabelNameFilters& exclude, int kind, std::string_view name)
{
    CLabelNames* target = out[static_cast<std::size_t>(kind)];
    if (target && !Contains(exclude[static_cast<std::size_t>(kind)], name))
        target->emplace_back(name);
}

// The labels the open model uses, by kind; the model brings its usage bits
// up to date first.
void CollectOpenModelLabels(CModelDoc& model, const CLabelNameTargets& out, const CLabelNameFilters& exclude)
{
    model.UpdateLabelUsage();
    CItemPoolCursor cursor;
    for (void* p = cursor.First(model.m_labels); p; p = cursor.Next()) {
        const auto* label = static_cast<const CModelLabel*>(p);
        const std::string_view name(label->szName, strnlen(label->szName, sizeof label->szName));
        if (label->nUsage & LU_BLOCK)
            Offer(out, exclude, LabelBlock, name);
        if (label->nUsage & LU_EDGE)
            Offer(out, exclude, LabelEdge, name);
        if (label->nUsage & LU_VERTEX)
            Offer(out, exclude, LabelVertex, name);
    }
}

const CLabelItem* FindInDocument(const CDataDoc* doc, int kind, std::string_view name)
{
    return doc ? doc->GetLabelList(kind).FindLabel(name) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Data documents

fw::Document* OpenDataDoc(int problemType, const std::string& path)
{
    if (path.empty() || !HasDataDocuments(problemType))
        return nullptr;
    fw::DocTemplate* tmpl = DataTemplateOf(problemType);
    if (tmpl && OnInterfaceThread()) {
        if (fw::Document* open = tmpl->FindDocument(path))
            return open;
        // Hidden, and quiet: a missing file becomes a new empty document
        // under that path instead of a question.
        fw::QuietScope quiet;
        return tmpl->OpenDocumentFile(path, false, false);
    }

    // A solving thread (or a program without templates): a private document
    // read from the file, that nobody else finds, deleted by the last Unlock.
    // A solving thread never takes a document of the interface, which the
    // user may change or close (and whose lock count is the interface's)
    // while the solve runs.
    if (!fw::FileExists(path))
        return nullptr;
    std::unique_ptr<CDataDoc> doc = CreateDataDoc(problemType);
    if (!doc)
        return nullptr;
    doc->SetPathName(path, false);
    if (!doc->OnOpenDocument(path))
        return nullptr;
    return doc.release();
}

CDataDoc* CProblemDoc::GetDataDoc(int index) const
{
    fw::Document* doc = index == 1 ? m_pDataDoc : index == 2 ? m_pLibraryDoc : nullptr;
    return dynamic_cast<CDataDoc*>(doc);
}

// ---------------------------------------------------------------------------
// Linked problems

CProblemDoc* FindOpenProblemDocument(const std::string& path)
{
    // Only the interface thread uses the problems the user has open; a
    // solving thread reads its own copy from the file, which nobody can
    // close under it.
    if (fw::DocTemplate* tmpl = ProblemTemplate(); tmpl && !path.empty() && OnInterfaceThread())
        return dynamic_cast<CProblemDoc*>(tmpl->FindDocument(path));
    return nullptr;
}

CProblemDoc* OpenProblemDocument(const std::string& path)
{
    if (path.empty())
        return nullptr;
    if (CProblemDoc* open = FindOpenProblemDocument(path))
        return open;
    if (!fw::FileExists(path))
        return nullptr;
    auto problem = std::make_unique<CProblemDoc>();
    problem->SetPathName(path, false);
    if (!problem->OnOpenDocument(path))
        return nullptr;
    return problem.release();
}

CProblemDoc* CProblemDoc::OpenLinkedProblem(int index) const
{
    // A running solve follows the links it started with.
    const CProblemSettings& settings = m_pSolveInput && !OnInterfaceThread()
                                           ? static_cast<const CProblemSettings&>(*m_pSolveInput)
                                           : *this;
    if (index < 0 || index >= settings.m_nLinks || index >= kMaxLinks)
        return nullptr;
    return OpenProblemDocument(settings.m_Links[static_cast<std::size_t>(index)].m_szPath);
}

void CProblemDoc::ReleaseLinkedProblem(CProblemDoc* problem)
{
    if (!problem)
        return;
    // One that the problem template holds is the user's (with or without a
    // window yet); only a problem built for the caller is deleted.
    if (fw::DocTemplate* tmpl = ProblemTemplate())
        if (tmpl->Contains(problem))
            return;
    if (problem->GetDocTemplate() || problem->HasViews())
        return;
    delete problem;
}

void CProblemDoc::UpdateAllViewsWithData(fw::View* sender, long hint, const void* object)
{
    UpdateAllViews(sender, hint, object);
    if (m_szDataPath.empty())
        return;
    if (fw::DocTemplate* tmpl = DataTemplateOf(m_nType))
        if (fw::Document* doc = tmpl->FindDocument(m_szDataPath))
            doc->UpdateAllViews(sender, hint, object);
}

// ---------------------------------------------------------------------------
// Labels

void CollectModelFileLabels(const std::string& modelPath, const CLabelNameTargets& out,
                            const CLabelNameFilters& exclude)
{
    if (modelPath.empty())
        return;
    std::vector<CModelFileLabel> labels;
    try {
        labels = ReadModelFileLabels(modelPath);
    } catch (const fw::Exception&) {
        return;  // a missing or damaged model: no labels, no message
    }
    for (const CModelFileLabel& label : labels) {
        if (label.usage & MFL_BLOCK)
            Offer(out, exclude, LabelBlock, label.name);
        if (label.usage & MFL_EDGE)
            Offer(out, exclude, LabelEdge, label.name);
        if (label.usage & MFL_VERTEX)
            Offer(out, exclude, LabelVertex, label.name);
    }
}

void CollectModelLabels(const CProblemDoc& problem, const CLabelNameTargets& out, const CLabelNameFilters& exclude)
{
    if (problem.m_szModelPath.empty())
        return;
    if (OnInterfaceThread()) {
        fw::Document* open = problem.m_pModelDoc ? problem.m_pModelDoc : FindModelDocument(problem.m_szModelPath);
        if (auto* model = dynamic_cast<CModelDoc*>(open)) {
            CollectOpenModelLabels(*model, out, exclude);
            return;
        }
    }
    CollectModelFileLabels(problem.m_szModelPath, out, exclude);
}

void CollectLabelNames(const CProblemDoc& problem, int index, const CLabelNameTargets& out)
{
    const CDataDoc* doc = problem.GetDataDoc(index);
    if (!doc)
        return;
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        if (CLabelNames* target = out[static_cast<std::size_t>(kind)])
            for (const CLabelItem* label : doc->GetLabelList(kind))
                target->emplace_back(label->Name());
}

namespace {

// An old-style convection item (tag 120) radiates when its third value, the
// radiation coefficient, is not 0, though its code lacks the bit that marks
// solution-dependent items.
bool RadiatesByOldItem(const CLabelItem& label)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[3];
        if (it.Tag() == kTagConvectionOld && !it.IsCurve() && it.ReadFloats(v, 3) && v[2] != 0.0f)
            return true;
    }
    return false;
}

}  // namespace

bool LabelsMakeNonlinear(int problemType, const CLabelNames& usedBlocks, const CLabelNames& usedEdges,
                         const CLabelLookup& lookup)
{
    if (problemType != ProblemMagnetostatics && problemType != ProblemHeatTransfer)
        return false;
    auto anyDepends = [&](int kind, const CLabelNames& names) {
        for (const std::string& name : names)
            if (const CLabelItem* label = lookup(kind, name))
                if (HasSolutionDependentItem(*label))
                    return true;
        return false;
    };
    if (anyDepends(LabelBlock, usedBlocks))
        return true;
    if (problemType != ProblemHeatTransfer)
        return false;
    if (anyDepends(LabelEdge, usedEdges))
        return true;
    for (const std::string& name : usedEdges)
        if (const CLabelItem* label = lookup(LabelEdge, name))
            if (RadiatesByOldItem(*label))
                return true;
    return false;
}

bool CProblemDoc::IsNonlinearByLabels() const
{
    if (m_nType != ProblemMagnetostatics && m_nType != ProblemHeatTransfer)
        return false;
    CLabelNames blocks, edges;
    CollectModelLabels(*this, {&blocks, &edges, nullptr});
    const CDataDoc* data = GetDataDoc(1);
    const CDataDoc* library = GetDataDoc(2);
    return LabelsMakeNonlinear(m_nType, blocks, edges, [&](int kind, std::string_view name) {
        const CLabelItem* label = FindInDocument(data, kind, name);
        return label ? label : FindInDocument(library, kind, name);
    });
}
