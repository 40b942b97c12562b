// Registers the label property sheets of the electrostatic, current-flow,
// heat-transfer and magnetostatic data documents with CDataDoc, so the label
// trees open them (CDataDoc::EditLabel): vertex, edge and block labels of
// all four; installs the curve editor dialog
// behind CMaterialCurve::Edit.  Once at start-up, on the
// interface thread.
#pragma once

void RegisterScalarLabelSheets();
