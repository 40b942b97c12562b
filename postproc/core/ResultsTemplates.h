// The postprocessor families as the application sees them: each family's
// three document templates on its ShowDoc ("Postprocessing" 137 with
// FieldFrame and FieldView, "XY-Plot" 138 with CXYPlotFrame and XYPlotView,
// "Table" 139 with CTableFrame and TableView), stored at slots 7 + f, 10 + f
// and 13 + f of the application's template table, and the openers that View
// Results calls through ResultsFamilies() (shell/ProblemDoc.h).
//
// The templates name their frame and view kinds; the windows register those
// kinds (postproc/windows).  Without them (batch runs, engine tests) a
// results document opens without a window.
//
//   AddResultsFamilies();                       // once, before start-up registers templates
//   ResultsFamilies().RegisterAllTemplates();   // the application's start-up
//   fw::Document* doc = ResultsFamilies().Open(problem.m_nType, problem);
#pragma once

class CProblemDoc;
class ShowDoc;
class CResultsFamily;

void RegisterScalarResultTemplates();
void RegisterStressResultTemplates();
void RegisterHarmonicResultTemplates();

// Open the results of `problem` through the family's "Postprocessing"
// template with the problem's path; null when the template is missing or the
// opening failed (it has reported why).
ShowDoc* OpenScalarResults(CProblemDoc& problem);
ShowDoc* OpenStressResults(CProblemDoc& problem);
ShowDoc* OpenHarmonicResults(CProblemDoc& problem);

// Adds the three families to ResultsFamilies(); a family already there (by
// name) is not added again.
void AddResultsFamilies();
