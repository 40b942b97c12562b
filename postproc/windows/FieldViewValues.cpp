// The field picture's local-values commands: Local Values (34003) opens the
// values window in the frame's left bar and makes the left button pick
// points; Close (34004) closes it; 34007 (from Pick Elements) ends picking
// and keeps the window, so a later Local Values resumes picking into it.
#include <QPointer>

#include "foundation/NumericHelpers.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/ValuesWnd.h"
#include "resources/CommandIds.h"

void FieldView::RegisterValuesCommands()
{
    OnCommandRange(ID_POST_LOCAL_VALUES, ID_POST_VALUES_CLOSE, [this](int id) { OnLocalValues(id); });
    OnCommand(ID_POST_VALUES_END, [this] { OnLocalValues(ID_POST_VALUES_END); });
    fw::CommandTarget::OnUpdate(ID_POST_LOCAL_VALUES, [this](fw::CommandUi& ui) {
        ui.Enable(GetDocument() != nullptr);
        ui.SetCheck(m_bPointMode ? 1 : 0);
    });
}

void FieldView::OnLocalValues(int id)
{
    // Close, or Local Values again while picking: the window goes and the
    // picking ends.  Close also closes a window whose picking has ended.
    if (id == ID_POST_VALUES_CLOSE || (id == ID_POST_LOCAL_VALUES && m_bPointMode)) {
        if (m_pValuesWnd) {
            CValuesWnd* values = m_pValuesWnd;
            m_pValuesWnd = nullptr;
            values->DetachView();
            if (auto* docked = qobject_cast<CDockingFrameChild*>(values->parentWidget()))
                docked->CloseFrame();
            else
                values->deleteLater();
            if (FieldFrame* frame = Frame())
                frame->OnUpdateFrameTitle();
        }
        m_bPointMode = 0;
        UpdateCursor();
        return;
    }
    if (id != ID_POST_LOCAL_VALUES) {
        m_bPointMode = 0;  // Pick Elements: the window stays
        UpdateCursor();
        return;
    }
    if (m_bContourMode) {
        // Picking contour elements ends first (its own command); without it
        // the mode is simply left.
        SendCommand(ID_POST_CONTOUR_PICK);
        if (m_bContourMode)
            m_bContourMode = m_bSavedContourMode = 0;
    }
    m_bPointMode = 1;
    FieldFrame* frame = Frame();
    if (!m_pValuesWnd && frame && GetDocument()) {
        auto* values = new CValuesWnd(this);
        if (!OpenDockingChild(*frame, IDR_VALUES_FRAME, 0, values, false)) {
            delete values;
        } else {
            m_pValuesWnd = values;
            auto* docked = qobject_cast<CDockingFrameChild*>(values->parentWidget());
            if (docked)
                docked->onClosing = [self = QPointer<FieldView>(this), values] {
                    // The frame's own close ends the picking with the window.
                    if (self && self->m_pValuesWnd == values) {
                        self->m_pValuesWnd = nullptr;
                        values->DetachView();
                        self->m_bPointMode = 0;
                        self->UpdateCursor();
                    }
                };
            values->OnInitialUpdate();
            if (docked)
                docked->Activate();
            frame->OnUpdateFrameTitle();
        }
    }
    UpdateCursor();
}

void FieldView::PickValuesPoint(double x, double y)
{
    if (m_pValuesWnd)
        m_pValuesWnd->FillValues(x, y);
}

void FieldView::OnValuesButtonDown(const QPoint& client)
{
    const fw::Point p = LogicalFromClient(client.x(), client.y());
    const CPointF w = ClientToWorld(p.x, p.y);
    const double x = m_Grid.originX + RoundToStep(w.x - m_Grid.originX, m_Grid.stepX);
    const double y = m_Grid.originY + RoundToStep(w.y - m_Grid.originY, m_Grid.stepY);
    PickValuesPoint(x, y);
}

void FieldView::RefreshValuesWnd()
{
    if (m_pValuesWnd)
        m_pValuesWnd->RefreshValues();
}
