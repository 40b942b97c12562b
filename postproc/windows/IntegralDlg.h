// The Integral Calculator: the integral quantities the problem and the
// field window's contour offer (geometric ones, then physical ones, under two
// headings), and the values calculated so far, one owner-drawn entry each,
// drawn as markup lines (the name, then titles and "symbol = value unit"
// lines).  A value is integrated when its entry is first drawn and kept for
// the life of the dialog; asking again scrolls to its entry.  "*" stretches
// the value list down to the quantity list's bottom; Copy puts the selected
// value on the clipboard as text.
//
//   CIntegralDlg dlg(doc, view.m_Contour, &view);
//   dlg.DoModal();
#pragma once

#include <QRect>

#include <string>
#include <vector>

#include "foundation/ui/ValidatingDialog.h"
#include "postproc/core/IntegralValues.h"

class QListWidget;
class ShowDoc;

class CIntegralDlg : public CValidatingDialog {
public:
    // The integrals along or inside `contour`, a field window's own.
    CIntegralDlg(ShowDoc& doc, const CContour& contour, QWidget* parent = nullptr);
    ~CIntegralDlg() override;

    bool OnInitDialog() override;
    // Calculate and a double click on a quantity: the value's entry (added
    // once), scrolled to the top.
    void OnCalculate();
    // "*": the value list enlarged or back to its normal size.
    void OnToggleSize();
    // Copy: the selected value as text on the clipboard (empty without one).
    void OnCopy();

    // The value of a quantity, integrated on the first request.
    const IntegralValue& GetIntegralValue(int code) { return m_cache.Get(code); }
    // The lines an entry shows, and Copy's text of the selected entry.
    std::vector<IntegralLine> ValueLines(int code);
    std::string CopyText();

    QListWidget* QuantityList() const;
    QListWidget* ValueList() const;
    bool IsExpanded() const { return m_bExpanded; }
    int Computations() const { return m_cache.Computations(); }
    const ShowDoc& Document() const { return m_doc; }

private:
    void UpdateButtons();

    ShowDoc& m_doc;
    const CContour& m_contour;
    IntegralCache m_cache;
    QRect m_normalRect;
    bool m_bExpanded = false;
};
