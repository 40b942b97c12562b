// Float edits and groups of linked float edits.
#include "foundation/ui/FloatEdit.h"

#include <QEvent>
#include <QString>
#include <QWidget>

#include <algorithm>

#include "foundation/FloatParse.h"
#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsFoundation.h"

// Ties the text of edits to floats and lets a group mirror one edit in its siblings. A change
// notice reaches OnReflect, then OnChange, which parses only what is typed in the focused edit; a
// linked edit then has its group copy text, value and invalid flag to the others. Program writes
// go through SetProgramText, whose counter makes OnChange ignore them, so mirroring does not feed
// back.
std::string CFloatEdit::s_strNone;

// Falling back to m_fValue keeps the pointer non-null; UpdateText and OnChange dereference it
// without a test.
CFloatEdit::CFloatEdit(float* pValue, int nMode) : m_pValue(pValue ? pValue : &m_fValue), m_nMode(nMode) {}

CFloatEdit::~CFloatEdit() = default;

int CFloatEdit::GetError(std::string* pMessage) const
{
    if (m_bInvalid && pMessage)
        *pMessage = fw::LoadString(IDS_ENTER_NUMBER);
    return m_bInvalid;
}

void CFloatEdit::SetProgramText(const std::string& text)
{
    ++m_programWriting;
    fw::ControlHost::DefSetWindowText(GetWidget(), text);
    --m_programWriting;
}

void CFloatEdit::UpdateText()
{
    // Cleared even without a widget, since the flag describes text that is about to be replaced by
    // the value.
    m_bInvalid = 0;
    if (!IsAttached())
        return;
    const float value = *m_pValue;
    if (m_nMode != 0 && value == 0.0f)  // also -0
        SetProgramText(m_nMode == 1 ? s_strNone : std::string());
    else
        SetProgramText(FormatNumber(value, -8, 6));
}

void CFloatEdit::PreSubclassWindow()
{
    // Must precede UpdateText, which shows this string for a zero in mode 1.
    s_strNone = fw::LoadString(IDS_FLOAT_NONE);
    UpdateText();
}

bool CFloatEdit::OnEvent(QEvent* event)
{
    // Disabling blanks only the text. Enabling goes through UpdateText, so rejected text is
    // replaced by the last valid number and its error is cleared.
    if (event->type() == QEvent::EnabledChange) {
        // A disabled float field shows nothing; enabled, its value again.
        if (GetWidget()->isEnabled())
            UpdateText();
        else
            SetProgramText(std::string());
    }
    return false;
}

bool CFloatEdit::OnReflect(fw::Notify code)
{
    if (code == fw::Notify::EditChange)
        return OnChange() != 0;
    return false;
}

int CFloatEdit::OnChange()
{
    // Text the program wrote is never parsed: reading back the six digits
    // shown would round the bound value.
    if (IsProgramWriting() || !HasFocus())
        return 1;
    m_bInvalid = 0;
    const std::string text = fw::ControlHost::DefWindowText(GetWidget());
    const std::string_view trimmed = TrimBlanks(text);
    const QString q = QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    // In mode 1, " none " stores 0; in mode 0 the same text goes on to the number parser.
    if (m_nMode != 0 && (trimmed.empty() || q.compare(QString::fromStdString(s_strNone), Qt::CaseInsensitive) == 0)) {
        *m_pValue = 0.0f;
        return 0;
    }
    // Parsed into a local, so that a failed parse cannot disturb the bound value.
    float value = 0;
    if (ParseFloatText(trimmed, value))
        *m_pValue = value;
    else
        m_bInvalid = 1;
    return 0;
}

// ---------------------------------------------------------------------------
// CLinkedFloatEdit

bool CLinkedFloatEdit::OnReflect(fw::Notify code)
{
    // OnChange is not virtual: without this override the base would parse the text but never copy
    // it to the group.
    if (code == fw::Notify::EditChange)
        return OnChange() != 0;
    if (code == fw::Notify::EditSetFocus)
        return OnSetFocus() != 0;
    return false;
}

int CLinkedFloatEdit::OnChange()
{
    if (IsProgramWriting() || !HasFocus())
        return 1;
    // Parsing comes first, because the copy takes the value and invalid flag it leaves.
    CFloatEdit::OnChange();
    if (m_pGroup)
        m_pGroup->CopyTextToOthers(*this);
    return 0;
}

int CLinkedFloatEdit::OnSetFocus()
{
    if (m_pGroup)
        m_pGroup->m_nFocused = m_pGroup->IndexOf(*this);
    return 0;
}

// ---------------------------------------------------------------------------
// CFloatEditGroup

CFloatEditGroup::CFloatEditGroup(int nFirstId, int nLastId, float* pValues, int nMode)
    : m_nFirstId(nFirstId), m_nLastId(nLastId), m_nCount(std::max(0, nLastId - nFirstId + 1))
{
    if (pValues) {
        m_bOwnValues = 0;
        m_pValues = pValues;
        m_bLinked = 1;
        // Values 2, 2, 3 start unlinked; a run of one edit or none stays linked.
        for (int i = 1; i < m_nCount; ++i)
            if (!(m_pValues[i] == m_pValues[0]))
                m_bLinked = 0;
    } else {
        // Zeroed rather than left undefined until the owner fills them.
        m_ownValues = std::make_unique<float[]>(static_cast<std::size_t>(m_nCount));
        m_pValues = m_ownValues.get();
        m_bOwnValues = 1;
        m_bLinked = 1;
    }
    m_pEdits = std::make_unique<CLinkedFloatEdit[]>(static_cast<std::size_t>(m_nCount));
    for (int i = 0; i < m_nCount; ++i) {
        // Each edit was built bound to its own m_fValue and is now pointed into the shared array.
        // The back pointer to this group is why the group must not be copied.
        m_pEdits[i].m_pValue = &m_pValues[i];
        m_pEdits[i].m_nMode = nMode;
        m_pEdits[i].m_pGroup = this;
    }
}

CFloatEditGroup::~CFloatEditGroup()
{
    // The edits point into m_ownValues, so they go first; the implicit member order would free the
    // floats before them.
    m_pEdits.reset();
    m_ownValues.reset();
}

int CFloatEditGroup::IndexOf(const CLinkedFloatEdit& edit) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (&m_pEdits[i] == &edit)
            return i;
    // An edit from outside the group gives 0 too, the same as the first edit.
    return 0;
}

void CFloatEditGroup::SubclassAll(fw::ControlHost& parent)
{
    for (int i = 0; i < m_nCount; ++i)
        m_pEdits[i].SubclassDlgItem(m_nFirstId + i, parent);
}

void CFloatEditGroup::UpdateTexts()
{
    for (int i = 0; i < m_nCount; ++i)
        m_pEdits[i].UpdateText();
}

void CFloatEditGroup::SetLinked(int bLinked)
{
    m_bLinked = bLinked;
    if (m_bLinked && m_nCount > 0)
        CopyTextToOthers(m_pEdits[0]);
}

void CFloatEditGroup::CopyTextToOthers(CLinkedFloatEdit& source)
{
    if (!m_bLinked)
        return;
    const std::string text = fw::ControlHost::DefWindowText(source.GetWidget());
    // This is the last valid number: with 2 held and "1x" typed, the others show "1x", hold 2 and
    // are flagged invalid.
    const float value = *source.m_pValue;
    for (int i = 0; i < m_nCount; ++i) {
        CLinkedFloatEdit& edit = m_pEdits[i];
        if (&edit == &source)
            continue;
        // Only the text needs a widget; unattached edits still take the value and flag.
        if (edit.IsAttached() && fw::ControlHost::DefWindowText(edit.GetWidget()) != text)
            edit.SetProgramText(text);
        *edit.m_pValue = value;
        edit.m_bInvalid = source.m_bInvalid;
    }
}
