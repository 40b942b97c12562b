/*
 * Implements the progress wrapper's few out-of-line calls, each handed on to the fw::Progress it
 * refers to.
 */
#include "shell/SolveProgress.h"

#include "platform/core/Ui.h"
#include "resources/ids/StringsShell.h"

int CSolveProgressDlg::SetProgress(int value, fw::Progress::Bar bar)
{
    // Keeps the low 16 bits, so a negative answer such as -1 comes back as 65535.
    return m_progress.SetProgress(value, bar) & 0xFFFF;
}

bool CSolveProgressDlg::CancelConfirmed()
{
    // PumpMessages uses up the press, so one press opens at most one question.
    if (!PumpMessages())
        return false;
    return fw::ShowMessageId(IDS_ABORT_SOLVING, fw::MbYesNo | fw::MbIconWarning) == fw::AnswerYes;
}

void CSolveProgressDlg::ShowText(int controlId, const std::string& text)
{
    switch (controlId) {
    case IDC_STATUS_TEXT: m_progress.SetStatus(text); break;
    case IDC_UPPER_TEXT: m_progress.SetText(fw::Progress::UpperLine, text); break;
    case IDC_LOWER_TEXT: m_progress.SetText(fw::Progress::LowerLine, text); break;
    default: break;  // the time belongs to the clock; unknown controls show nothing
    }
}
