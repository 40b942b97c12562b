// Data exchange between controls and members.
#include "platform/qt/DialogData.h"

#include <QWidget>

#include <charconv>

#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/qt/Control.h"
#include "resources/ids/StringsFoundation.h"

namespace fw {

// Moves values between a host's controls and the caller's variables, one call per field, in the
// direction m_bSaveAndValidate gives. The value helpers first call PrepareCtrl, which looks the
// control up and remembers it, and leave both sides alone when the id has no control. A value that
// cannot be stored goes to Fail, which throws: fields listed earlier already hold their new
// values, later ones are not reached.
QWidget* DataExchange::PrepareCtrl(int id)
{
    m_prepared = m_host.GetDlgItem(id);
    return m_prepared;
}

void DataExchange::Fail(const std::string& message)
{
    if (!message.empty())
        ShowMessage(message, MbOk | MbIconWarning);
    // Focus goes to the control of the latest PrepareCtrl call, so a field has to prepare its own
    // control before it refuses a value.
    m_host.GotoDlgCtrl(m_prepared);
    throw DataExchangeFailure{};
}

namespace {

// Counts characters, not bytes, as the user sees them.
int CharacterCount(const std::string& s)
{
    int n = 0;
    // UTF-8 continuation bytes (10xxxxxx) are skipped: "é" is the bytes C3 A9 and counts as 1.
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// A whole number with blanks around it allowed (the platform sits below the
// foundation's number readers, so it reads its integers itself).
bool ReadInt(const std::string& text, int& value)
{
    std::size_t b = 0, e = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    // from_chars takes a minus but no plus, so "+5" is read as "5"; "+" and "+-5" keep the plus
    // and are refused.
    if (b < e && text[b] == '+' && e - b > 1 && text[b + 1] != '-')
        ++b;
    const char* first = text.data() + b;
    const char* last = text.data() + e;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The number must fill the whole text: "12a", an empty field and a value beyond int all fail.
    return first != last && ec == std::errc() && ptr == last;
}

}  // namespace

void DdxText(DataExchange& dx, int id, std::string& value, int maxChars)
{
    if (!dx.PrepareCtrl(id))
        return;
    if (!dx.m_bSaveAndValidate) {
        dx.Host().SetDlgItemText(id, value);
        return;
    }
    std::string text = dx.Host().GetDlgItemText(id);
    if (maxChars > 0 && CharacterCount(text) > maxChars)
        dx.Fail(FormatId(IDS_TEXT_TOO_LONG, {std::to_string(maxChars)}));
    value = std::move(text);
}

void DdxText(DataExchange& dx, int id, int& value)
{
    if (!dx.PrepareCtrl(id))
        return;
    if (!dx.m_bSaveAndValidate) {
        dx.Host().SetDlgItemText(id, std::to_string(value));
        return;
    }
    // Parsed apart, so a refused text leaves the member unchanged.
    int parsed = 0;
    if (!ReadInt(dx.Host().GetDlgItemText(id), parsed))
        dx.Fail(LoadString(IDS_ENTER_INTEGER));
    value = parsed;
}

void DdxCheck(DataExchange& dx, int id, int& value)
{
    if (!dx.PrepareCtrl(id))
        return;
    if (dx.m_bSaveAndValidate)
        value = dx.Host().IsDlgButtonChecked(id);
    else
        dx.Host().CheckDlgButton(id, value);
}

void DdxRadio(DataExchange& dx, int firstId, int& value)
{
    ControlHost& host = dx.Host();
    if (!dx.PrepareCtrl(firstId))
        return;
    const auto& controls = host.Controls();
    std::size_t start = 0;
    while (start < controls.size() && controls[start].id != firstId)
        ++start;
    // Stays -1 when no button of the group is checked.
    if (dx.m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (std::size_t i = start; i < controls.size(); ++i) {
        // The first button usually carries StyleGroup itself, so only later controls can end the
        // group.
        if (i > start && (controls[i].style & StyleGroup))
            break;
        // Other controls between the buttons use up no index.
        if (controls[i].kind != ControlKind::RadioButton)
            continue;
        if (dx.m_bSaveAndValidate) {
            if (host.IsDlgButtonChecked(controls[i].id))
                value = index;
        } else {
            host.CheckDlgButton(controls[i].id, index == value ? 1 : 0);
        }
        ++index;
    }
}

void DdxComboIndex(DataExchange& dx, int id, int& index)
{
    if (!dx.PrepareCtrl(id))
        return;
    if (dx.m_bSaveAndValidate)
        index = dx.Host().GetCurSel(id);
    else
        dx.Host().SetCurSel(id, index);
}

void DdxListIndex(DataExchange& dx, int id, int& index) { DdxComboIndex(dx, id, index); }

void DdxComboText(DataExchange& dx, int id, std::string& value)
{
    if (!dx.PrepareCtrl(id))
        return;
    if (dx.m_bSaveAndValidate)
        value = dx.Host().GetDlgItemText(id);
    else
        dx.Host().SetDlgItemText(id, value);
}

void DdxControl(DataExchange& dx, int id, Control& control)
{
    // Works the same in both directions; later exchanges find the control attached and do nothing.
    if (!control.IsAttached())
        control.SubclassDlgItem(id, dx.Host());
}

}  // namespace fw
