// CControlGroup: a run of sibling controls in a dialog that are enabled,
// shown, hidden or searched together - the fields that belong to a check
// box or radio button, or a group box with its contents.
//
// The group is the run of controls after m_pFirst in window order, up to and
// including m_pLast, cut short at the first control whose dialog code is 0
// or has a bit of m_nStopMask (a mask of DlgcButton ends the group at the
// next button).  m_pFirst itself never belongs to the group; with m_pFirst
// equal to m_pLast the group is empty.  Built on the stack where it is used:
//
//   CControlGroup(GetDlgItem(1001), 0, GetDlgItem(1013)).EnableAndShow(stress);
#pragma once

class QWidget;

namespace fw {
class ControlHost;
}

class CControlGroup {
public:
    CControlGroup(QWidget* pFirst, unsigned nStopMask, QWidget* pLast = nullptr);
    // The same by control ids of `dialog` (lastId 0: none).
    CControlGroup(fw::ControlHost& dialog, int firstId, unsigned nStopMask, int lastId = 0);

    // Enables (non-zero) or disables (0) every control of the group.
    void Enable(int bEnable) const;
    // Enables and shows every control of the group (true), or disables and
    // hides them (false).
    void EnableAndShow(bool bShow) const;
    // The first control whose dialog code has a bit of `mask`; null when none.
    QWidget* FindByDlgCode(unsigned mask) const;
    // 1 when a control of the group has the id, else 0.
    int ContainsId(int id) const;

    QWidget* m_pFirst;
    unsigned m_nStopMask;
    QWidget* m_pLast;

private:
    // Calls `act` on each member in order until it answers true.
    template <class Act> void Walk(Act act) const;
};
