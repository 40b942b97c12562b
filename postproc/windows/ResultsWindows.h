// The windows of the results documents, as far as they exist: the frame
// kinds of the three results templates ("FieldFrame", "CXYPlotFrame",
// "CTableFrame") as plain MDI child frames.  Their views ("FieldView",
// "XYPlotView", "TableView") are the platform's placeholder views until the
// picture, plot and table windows register their own kinds.
#pragma once

// Adds the postprocessor families (AddResultsFamilies) and registers the
// frame kinds; a kind already registered is left alone.  The frames find the
// main window when they are created, so this may run before it exists.
void RegisterResultsWindows();
