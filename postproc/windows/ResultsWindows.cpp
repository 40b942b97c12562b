/*
 * Fills the platform's registries for the results documents and then registers the frame kinds by
 * name, each one only while FindFrameKind does not know it yet.
 */
#include "postproc/windows/ResultsWindows.h"

#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "platform/qt/QtChildFrame.h"
#include "platform/qt/QtMainWindow.h"
#include "postproc/core/ResultsTemplates.h"
#include "postproc/windows/ExportSheet.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/XYPlotView.h"
#include "postproc/windows/TableView.h"
#include "shell/ui/ChildFrame.h"

void RegisterResultsWindows()
{
    AddResultsFamilies();
    InstallExportWizard();
    if (!fw::FindFrameKind("FieldFrame"))
        RegisterFieldWindowKinds();
    if (!fw::FindFrameKind("CXYPlotFrame"))
        RegisterXYPlotWindowKinds();
    if (!fw::FindFrameKind("CTableFrame"))
        RegisterTableWindowKinds();
    // Must stay behind the registrations above: only a name still unknown here gets the plain
    // CChildFrame, whose creation yields null when there is no application or its main frame is no
    // QtMainWindow.
    for (const char* kind : {"CXYPlotFrame", "CTableFrame"}) {
        if (fw::FindFrameKind(kind))
            continue;
        fw::RegisterFrameKind(kind, [](fw::DocTemplate& t, fw::Document* d, fw::Frame*) -> fw::Frame* {
            fw::Application* app = fw::GetApp();
            auto* main = app ? dynamic_cast<fw::QtMainWindow*>(app->GetMainFrame()) : nullptr;
            return main ? fw::CreateFrameWithView<CChildFrame>(main, t, d) : nullptr;
        });
    }
}
