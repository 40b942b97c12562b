// The dialogs of the table window: Table Rows (how the rows are generated
// along the contour), Insert Row (one point at a distance along the
// contour) and Table Columns (which columns are shown, what their titles
// hold, how their widths are set).  They show and collect the choice; the
// table applies it.
#pragma once

#include <cstdint>

#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/ValidatingDialog.h"

class TableView;

class CTableRowsDlg : public CValidatingDialog {
public:
    explicit CTableRowsDlg(TableView& view, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    // Refused while a field is invalid, and when the choice gives more rows than a table holds.
    void OnOK() override;

    // The choice: the row option bits, the rows number, the step.
    int Options() const;
    int Rows() const;
    double Step() const { return m_fStep; }

    float m_fStep = 1.0f;
    float m_fRows = 21.0f;
    CFloatEdit m_editStep{&m_fStep, 0};
    CFloatEdit m_editRows{&m_fRows, 0};
    int m_nRadio = 0;        // 0 whole contour, 1 each segment
    int m_bWithEnds = 0;
    int m_bStepMode = 0;     // 1 step, 0 rows number

private:
    void OnStepChange();
    void OnRowsChange();
    // The other field from the one the mode follows.
    void StepFromRows();
    void RowsFromStep();
    double TotalLength() const;
    double FirstSegmentLength() const;

    TableView& m_view;
};

class CInsertRowDlg : public CValidatingDialog {
public:
    explicit CInsertRowDlg(TableView& view, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    double Distance() const { return m_fDistance; }

    float m_fDistance = 0.0f;
    CFloatEdit m_editDistance{&m_fDistance, 0};

private:
    void OnDistanceChange();

    TableView& m_view;
};

class CTableColumnsDlg : public CValidatingDialog {
public:
    explicit CTableColumnsDlg(TableView& view, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnOK() override;

    std::uint32_t Mask() const { return m_dwColumns; }
    // Option bits 0x01 .. 0x08 from the checks and the radio group.
    int Options() const;

    int m_bName = 0;
    int m_bSymbol = 0;
    int m_bUnit = 0;
    int m_nWidthByHeader = 0;
    std::uint32_t m_dwColumns = 0;

private:
    void CheckAll(bool check);

    TableView& m_view;
};

// The text of a contour length in the dialogs' information lines: five
// significant digits, trailing zeros and blanks dropped.
std::string ContourLengthText(double length);
