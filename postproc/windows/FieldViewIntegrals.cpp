// The field window's Integral Values command.
#include <QApplication>

#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/IntegralDlg.h"
#include "resources/ids/CommandsPostproc.h"

void FieldView::RegisterIntegralCommands()
{
    OnCommand(ID_POST_INTEGRAL_VALUES, [this] { OnIntegralValues(); });
    // Integrals need a contour of at least one part.
    fw::CommandTarget::OnUpdate(ID_POST_INTEGRAL_VALUES, [this](fw::CommandUi& ui) {
        const ShowDoc* doc = GetDocument();
        ui.Enable(doc && doc->Contour().m_nParts > 0);
    });
}

void FieldView::OnIntegralValues()
{
    ShowDoc* doc = GetDocument();
    if (!doc || doc->Contour().m_nParts == 0)
        return;
    CIntegralDlg dlg(*doc, this);
    dlg.DoModal();
}
