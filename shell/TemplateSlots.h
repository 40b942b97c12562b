// Where the program keeps its document templates in the application's
// indexed template table (fw::Application::SetTemplateAt), so the engine can
// find documents by kind without knowing the application class:
//
//   slot 0 + problem type      the property data template of that type
//                              (slot 3, heat dynamics, stays empty)
//   slot 7, 8, 9               "Postprocessing" of the scalar, stress and
//                              time-harmonic postprocessor family
//   slot 10, 11, 12            their "XY-Plot" templates
//   slot 13, 14, 15            their "Table" templates
//   slot 16                    the problem template
//   slot 17                    the model template
//
// The application fills the slots at start-up; every lookup answers null
// while a slot is empty (no application, batch tools, engine tests).
#pragma once

#include "platform/core/Application.h"
#include "problem/ProblemTypes.h"

namespace fw {
class DocTemplate;
}

inline constexpr int kDataTemplateSlot = 0;
inline constexpr int kPostprocessingTemplateSlot = 7;
inline constexpr int kPlotTemplateSlot = 10;
inline constexpr int kTableTemplateSlot = 13;
inline constexpr int kProblemTemplateSlot = 16;
inline constexpr int kModelTemplateSlot = 17;

inline fw::DocTemplate* TemplateInSlot(int slot)
{
    fw::Application* app = fw::GetApp();
    return app ? app->GetTemplateAt(slot) : nullptr;
}

// The data template of a problem type; null for heat dynamics and values outside 0..6.
inline fw::DocTemplate* DataTemplateOf(int problemType)
{
    return HasDataDocuments(problemType) ? TemplateInSlot(kDataTemplateSlot + problemType) : nullptr;
}

inline fw::DocTemplate* ProblemTemplate() { return TemplateInSlot(kProblemTemplateSlot); }
inline fw::DocTemplate* ModelTemplate() { return TemplateInSlot(kModelTemplateSlot); }
