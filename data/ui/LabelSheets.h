// Registers the label property sheets of every data document with CDataDoc
// (electrostatics, magnetostatics, heat transfer, current flow, stress
// analysis and time-harmonic magnetics), so the label trees open them
// (CDataDoc::EditLabel): vertex, edge and block labels of all six; installs
// the curve editor dialog
// behind CMaterialCurve::Edit.  Once at start-up, on the
// interface thread.
#pragma once

void RegisterScalarLabelSheets();
