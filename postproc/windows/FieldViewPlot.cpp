// The X-Y plot command of the field picture window.
#include "platform/core/DocTemplate.h"
#include "platform/core/Frame.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/CommandIds.h"
#include "shell/TemplateSlots.h"

void FieldView::RegisterPlotCommands()
{
    OnCommand(ID_POST_XY_PLOT, [this] { OnXYPlot(); });
    // Enabled by the contour (FieldViewContour.cpp).
}

// The plot is looked up in the document's view list on each request, so no pointer to it has to be
// kept valid. A plot that another field window owns, or one already closing, does not count, and
// OnXYPlot then makes a new one.
XYPlotView* FieldView::FindXYPlot() const
{
    const ShowDoc* doc = GetDocument();
    if (!doc)
        return nullptr;
    for (fw::View* view : doc->GetViews())
        if (auto* plot = dynamic_cast<XYPlotView*>(view); plot && plot->Owner() == this && !plot->IsClosing())
            return plot;
    return nullptr;
}

void FieldView::OnXYPlot()
{
    ShowDoc* doc = GetDocument();
    if (!doc)
        return;
    if (XYPlotView* plot = FindXYPlot()) {
        if (fw::Frame* frame = plot->GetParentFrame())
            frame->ActivateFrame();
        return;
    }
    // Without a template in the family's plot slot, or when no frame can be made, the command does
    // nothing.
    fw::DocTemplate* tmpl = TemplateInSlot(doc->Family().PlotSlot());
    if (!tmpl)
        return;
    if (fw::Frame* frame = tmpl->CreateNewFrame(doc, Frame()))
        frame->InitialUpdateFrame(doc, true);
}
