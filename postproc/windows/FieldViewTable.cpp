// The field window's table of values along its contour.
#include <QTimer>

#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Frame.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/TableView.h"
#include "resources/CommandIds.h"

void FieldView::RegisterTableCommands()
{
    OnCommand(ID_POST_TABLE, [this] { OnTable(); });
    // Enabled by the contour (FieldViewContour.cpp).
}

TableView* FieldView::OnTable()
{
    ShowDoc* doc = GetDocument();
    if (!doc || m_Contour.m_nParts == 0)
        return nullptr;
    // This window's table, not one that follows another window's contour.
    for (fw::View* view : doc->GetViews())
        if (auto* table = dynamic_cast<TableView*>(view); table && table->GetFieldView() == this) {
            if (fw::Frame* frame = table->GetParentFrame())
                frame->ActivateFrame();
            return table;
        }
    fw::Application* app = fw::GetApp();
    fw::DocTemplate* tmpl = app ? app->GetTemplateAt(doc->Family().TableSlot()) : nullptr;
    fw::Frame* frame = tmpl ? tmpl->CreateNewFrame(doc, GetParentFrame()) : nullptr;
    if (!frame)
        return nullptr;
    frame->InitialUpdateFrame(doc, true);
    return dynamic_cast<TableView*>(frame->GetActiveView());
}
