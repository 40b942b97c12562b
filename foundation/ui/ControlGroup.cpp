// Runs of sibling controls.
#include "foundation/ui/ControlGroup.h"

#include <QWidget>

#include "platform/qt/ControlHost.h"

// Each operation is a small action handed to one walk, which steps from the first control through
// the host's control order. Nothing is cached between calls: host and dialog codes are read
// afresh, so a group follows the dialog's current state.
CControlGroup::CControlGroup(QWidget* pFirst, unsigned nStopMask, QWidget* pLast)
    : m_pFirst(pFirst), m_nStopMask(nStopMask), m_pLast(pLast)
{
}

CControlGroup::CControlGroup(fw::ControlHost& dialog, int firstId, unsigned nStopMask, int lastId)
    : m_pFirst(dialog.GetDlgItem(firstId)), m_nStopMask(nStopMask),
      m_pLast(lastId != 0 ? dialog.GetDlgItem(lastId) : nullptr)
{
}

template <class Act> void CControlGroup::Walk(Act act) const
{
    const fw::ControlHost* host = fw::ControlHost::Of(m_pFirst);
    if (!host)
        return;
    // One step per control of the dialog at most.
    const std::size_t limit = host->Controls().size();
    QWidget* current = m_pFirst;
    for (std::size_t step = 0; step < limit; ++step) {
        // Tested before stepping, so the last control is acted on before the walk ends: from A to
        // C, B and C are visited.
        if (current == m_pLast)
            return;
        QWidget* next = host->NextControl(current);
        if (!next)
            return;
        const unsigned code = host->GetDialogCode(next);
        // The stopping control itself is not acted on.
        if (code == 0 || (code & m_nStopMask))
            return;
        if (act(next))
            return;
        current = next;
    }
}

void CControlGroup::Enable(int bEnable) const
{
    Walk([bEnable](QWidget* w) {
        // Answering false keeps the walk going to the group's end.
        w->setEnabled(bEnable != 0);
        return false;
    });
}

void CControlGroup::EnableAndShow(bool bShow) const
{
    Walk([bShow](QWidget* w) {
        w->setEnabled(bShow);
        w->setVisible(bShow);
        return false;
    });
}

QWidget* CControlGroup::FindByDlgCode(unsigned mask) const
{
    QWidget* found = nullptr;
    // The host may be null here; Walk then returns before calling the action, so the action never
    // dereferences it.
    const fw::ControlHost* host = fw::ControlHost::Of(m_pFirst);
    Walk([&](QWidget* w) {
        if (host->GetDialogCode(w) & mask) {
            found = w;
            return true;
        }
        return false;
    });
    return found;
}

int CControlGroup::ContainsId(int id) const
{
    int found = 0;
    const fw::ControlHost* host = fw::ControlHost::Of(m_pFirst);
    Walk([&](QWidget* w) {
        if (host->GetDlgCtrlID(w) == id) {
            found = 1;
            return true;
        }
        return false;
    });
    return found;
}
