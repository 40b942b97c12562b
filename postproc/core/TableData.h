// CTableData: what the table window of values along the contour shows,
// without the window.  It holds the table's settings (visible columns,
// options, rows number, step, insert distance), its rows, and evaluates a
// row's cells on demand; it builds the texts that leave the table: the
// clipboard text (cells separated by tabs), the "Csv" text (by ";") and the
// saved file (cells 16 wide, separated by a blank).
//
// The contour is that of the table's field window (SetContour; none until
// it is given, and none again once the window goes); the rows hold pointers
// into it, so the owner generates the rows again (Regenerate) whenever the
// contour changes or is taken away.  The list asks for one cell at a time: the
// evaluation of the last row asked for serves the following cells of that
// row until the rows change or (harmonic family) the value kind changes.
//
// Texts: lines joined by CR LF, no line break after the last line; the
// caller adds a terminating NUL where a format wants one.
//
// Qt-free; interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "postproc/core/TableColumns.h"
#include "postproc/core/TableRows.h"

class CContour;
class ShowDoc;

// The layouts of the table's texts, by format code: 1 the plain text, 1000
// the saved file, any other the "Csv" text.
inline constexpr int kTableFormatText = 1;
inline constexpr int kTableFormatFile = 1000;
inline constexpr int kTableFormatCsv = 2;

class CTableData {
public:
    using Values = std::array<double, kTableMaxColumnIds>;

    explicit CTableData(ShowDoc& doc);
    CTableData(const CTableData&) = delete;
    CTableData& operator=(const CTableData&) = delete;

    ShowDoc& Doc() const { return m_doc; }
    // The contour the rows follow (null: none, an empty contour is seen).
    void SetContour(const CContour* contour) { m_pContour = contour; }
    const CContour& Contour() const;
    // The contour holds at least one part.
    bool HasContour() const;
    // The family's column ids in display order.
    const std::vector<int>& Columns() const;
    bool IsVisible(int id) const { return id >= 0 && id < 32 && (m_dwColumns >> id) & 1u; }
    // The mask of the columns the document offers now.
    std::uint32_t DefaultColumns() const;
    // The title of a column with the current options (markup kept).
    std::string Title(int id) const { return TableColumnTitle(m_doc, id, m_nOptions); }

    // --- rows ---
    void ClearRows();
    // Frees every row and generates the rows of the contour again.
    int Regenerate();
    int RowCount() const { return static_cast<int>(m_items.size()); }
    const CTableItem& Item(int i) const { return m_items[static_cast<std::size_t>(i)]; }
    // Removes the rows (any order); returns the row to select afterwards
    // (the first removed place, or the new last row), -1 when none is left.
    int RemoveRows(std::vector<int> rows);

    struct InsertResult {
        enum What { NotFound, Existing, Inserted } what = NotFound;
        int index = -1;   // the row to select
    };
    // Looks for the contour point at distance d: a listed row within
    // `tolerance` of it is chosen instead; else a row of kind 4 goes before
    // the first row further along (after the last when none is).
    InsertResult InsertRow(double d, double tolerance);

    // --- cells ---
    // Harmonic family: the value kind (0 momentary, 1 RMS, 2 peak).
    void SetValueKind(int kind);
    int ValueKind() const { return m_nValueKind; }
    // The values of a row by column id (x, y polar when the document shows
    // polar coordinates; angles in degrees).
    const Values& Evaluate(int index);
    // A cell: FormatNumber width -13, digits -6; empty for a hidden column
    // and while there is no contour.
    std::string CellText(int index, int id);
    void DropEvaluation() { m_pEvaluated = nullptr; }

    // --- texts ---
    // The title line of the visible columns in a format's layout (markup removed).
    std::string TitleLine(int format) const;
    // The selected rows (indices in list order) in a clipboard format's
    // layout, preceded by the title line when every row is selected.
    std::string ClipboardText(const std::vector<int>& selected, int format);
    // The saved file: the title line, then every row.
    std::string FileText();
    // Writes the file atomically; throws fw::FileError (the old file kept).
    void SaveTable(const std::string& path);

    // Settings (the names of the window's members).
    std::uint32_t m_dwColumns = 0;
    int m_nOptions = TableOptions::kDefault;
    int m_nRows = 21;
    double m_dStep = 1.0;
    double m_dInsertDistance = 0.0;
    int m_nHeaderColumn = 0;

private:
    void ComputeRow(const CTableRow& row, Values& values) const;
    std::string RowLine(int index, char separator, int width);
    // The cells of the visible columns in display order, joined by the separator.
    std::string VisibleCells(char separator, const std::function<std::string(int id)>& cell) const;

    ShowDoc& m_doc;
    const CContour* m_pContour = nullptr;
    CTableRowPool m_pool;
    std::vector<CTableItem> m_items;
    int m_nValueKind = 0;
    const CTableRow* m_pEvaluated = nullptr;
    Values m_values{};
};

// The separator of a format code.
char TableSeparator(int format);
