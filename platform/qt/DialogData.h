// Data exchange between a dialog's controls and its members: a host's
// DoDataExchange lists its fields once, and UpdateData runs the list in
// either direction.
//
//   void CMyDlg::DoDataExchange(fw::DataExchange& dx)
//   {
//       fw::DdxCheck(dx, 1028, m_bAnisotropic);
//       fw::DdxRadio(dx, 1001, m_nClass);          // 1001, 1002: 0 or 1
//       fw::DdxText(dx, 1107, m_strName, 256);
//       fw::DdxControl(dx, 1004, m_editFrequency); // takes the control over once
//   }
//
// Storing (saveAndValidate) a value that a field refuses (not an integer, a
// text too long) tells the user, puts the focus into the field with its text
// selected, and stops the exchange: UpdateData answers false.
#pragma once

#include <string>

#include "platform/qt/ControlHost.h"

namespace fw {

class Control;

// Thrown by DataExchange::Fail; UpdateData catches it.
struct DataExchangeFailure {};

class DataExchange {
public:
    DataExchange(ControlHost& host, bool saveAndValidate) : m_host(host), m_bSaveAndValidate(saveAndValidate) {}

    ControlHost& Host() const { return m_host; }
    bool IsSaving() const { return m_bSaveAndValidate; }
    // The control of `id` (the one Fail puts the focus into); null when none.
    QWidget* PrepareCtrl(int id);
    // Shows `message` (none when empty) as a warning, puts the focus into the
    // prepared control and stops the exchange.
    [[noreturn]] void Fail(const std::string& message = {});

private:
    ControlHost& m_host;
    QWidget* m_prepared = nullptr;

public:
    const bool m_bSaveAndValidate;
};

// A text field; with `maxChars` > 0 a longer text is refused when storing.
void DdxText(DataExchange& dx, int id, std::string& value, int maxChars = 0);
// An integer field.
void DdxText(DataExchange& dx, int id, int& value);
// A check box: 0, 1 or 2 (indeterminate).
void DdxCheck(DataExchange& dx, int id, int& value);
// A radio group from the button `firstId` to the next control that starts a
// group: the index of the checked button (-1 none).
void DdxRadio(DataExchange& dx, int firstId, int& value);
// The chosen line of a combo or list box (-1 none).
void DdxComboIndex(DataExchange& dx, int id, int& index);
void DdxListIndex(DataExchange& dx, int id, int& index);
// The text of a combo box (its edit, or the chosen line).
void DdxComboText(DataExchange& dx, int id, std::string& value);
// Takes the control `id` over with `control` the first time.
void DdxControl(DataExchange& dx, int id, Control& control);

}  // namespace fw
