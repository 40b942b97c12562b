/*
 * Registers document templates per results family and opens results through them.
 * AddResultsFamilies stores a registering function and an opener for each family; running the
 * first fills the family's template slots, and the second later finds its template by the
 * postprocessing slot. Registration therefore has to come before opening, or the opener finds no
 * template and returns null. The family object is shared by both paths and supplies the slot
 * numbers as well as the ShowDoc's family.
 */
#include "postproc/core/ResultsTemplates.h"

#include <memory>

#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "postproc/core/ShowDoc.h"
#include "resources/StringIds.h"
#include "shell/ProblemDoc.h"
#include "shell/TemplateSlots.h"

namespace {

void RegisterTemplates(const CResultsFamily& family)
{
    fw::Application* app = fw::GetApp();
    if (!app)
        return;
    struct Row {
        int resourceId;
        const char* frameKind;
        const char* viewKind;
        int slot;
    };
    const Row rows[] = {
        {IDR_RESULTS_FIELD_TEMPLATE, "FieldFrame", "FieldView", family.PostprocessingSlot()},
        {IDR_RESULTS_PLOT_TEMPLATE, "CXYPlotFrame", "XYPlotView", family.PlotSlot()},
        {IDR_RESULTS_TABLE_TEMPLATE, "CTableFrame", "TableView", family.TableSlot()},
    };
    const CResultsFamily* f = &family;
    for (const Row& row : rows) {
        // The factory can run after this function has returned, so it copies the pointer; the
        // family must outlive the templates.
        auto factory = [f] { return std::unique_ptr<fw::Document>(std::make_unique<ShowDoc>(*f)); };
        fw::DocTemplate* tmpl = app->AddDocTemplate(
            std::make_unique<fw::DocTemplate>(row.resourceId, "ShowDoc", row.frameKind, row.viewKind, factory));
        app->SetTemplateAt(row.slot, tmpl);
    }
}

ShowDoc* OpenResults(const CResultsFamily& family, CProblemDoc& problem)
{
    fw::DocTemplate* tmpl = TemplateInSlot(family.PostprocessingSlot());
    // A problem without a path has no file name to open results by.
    if (!tmpl || problem.GetPathName().empty())
        return nullptr;
    // The cast turns both a failed opening and a document of another class into null.
    return dynamic_cast<ShowDoc*>(tmpl->OpenDocumentFile(problem.GetPathName(), true, false));
}

}  // namespace

void RegisterScalarResultTemplates() { RegisterTemplates(ScalarResultsFamily()); }
void RegisterStressResultTemplates() { RegisterTemplates(StressResultsFamily()); }
void RegisterHarmonicResultTemplates() { RegisterTemplates(HarmonicResultsFamily()); }

ShowDoc* OpenScalarResults(CProblemDoc& problem) { return OpenResults(ScalarResultsFamily(), problem); }
ShowDoc* OpenStressResults(CProblemDoc& problem) { return OpenResults(StressResultsFamily(), problem); }
ShowDoc* OpenHarmonicResults(CProblemDoc& problem) { return OpenResults(HarmonicResultsFamily(), problem); }

void AddResultsFamilies()
{
    CResultsFamilies& families = ResultsFamilies();
    struct Entry {
        const CResultsFamily* family;
        void (*registerTemplates)();
        ShowDoc* (*open)(CProblemDoc&);
    };
    const Entry entries[] = {
        {&ScalarResultsFamily(), RegisterScalarResultTemplates, OpenScalarResults},
        {&StressResultsFamily(), RegisterStressResultTemplates, OpenStressResults},
        {&HarmonicResultsFamily(), RegisterHarmonicResultTemplates, OpenHarmonicResults},
    };
    for (const Entry& e : entries) {
        bool present = false;
        // The name test makes a second call harmless: families already present are skipped.
        for (int i = 0; i < families.Size(); ++i)
            present = present || families.Get(i)->name == e.family->GetName();
        if (present)
            continue;
        // Copied because the lambda outlives the local entries array.
        auto open = e.open;
        families.Add({e.family->GetName(), e.family->ProblemTypes(), e.registerTemplates,
                      [open](CProblemDoc& problem) -> fw::Document* { return open(problem); }});
    }
}
