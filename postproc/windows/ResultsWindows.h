// The windows of the results documents: the field picture window
// ("FieldFrame" with its "FieldView", FieldFrame.h and FieldView.h) and the
// frame kinds of the X-Y plot and table templates ("CXYPlotFrame",
// "CTableFrame") as plain MDI child frames, whose views are the platform's
// placeholder views until the plot and table windows register their own.
#pragma once

// Adds the postprocessor families (AddResultsFamilies) and registers the
// frame and view kinds; a kind already registered is left alone.  The
// frames find the main window when they are created, so this may run
// before it exists.
void RegisterResultsWindows();
