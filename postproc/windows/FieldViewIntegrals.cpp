// The field window's Integral Values command.
#include <QApplication>

#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/IntegralDlg.h"
#include "resources/ids/CommandsPostproc.h"

void FieldView::RegisterIntegralCommands()
{
    OnCommand(ID_POST_INTEGRAL_VALUES, [this] { OnIntegralValues(); });
    // Enabled by the contour (FieldViewContour.cpp).
}

void FieldView::OnIntegralValues()
{
    ShowDoc* doc = GetDocument();
    if (!doc || m_Contour.m_nParts == 0)
        return;
    CIntegralDlg dlg(*doc, m_Contour, this);
    dlg.DoModal();
}
