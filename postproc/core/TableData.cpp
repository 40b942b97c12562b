/*
 * Keeps the rows tabulated along a contour and turns them into cell values and texts. Regenerate
 * empties the list and has FillRows fill it again, while InsertRow and RemoveRows edit it. Cells
 * and text rows get their numbers from Evaluate, which has ComputeRow work out a row's values by
 * column id. Evaluate remembers the last row by the address of its record, so code that frees rows
 * or changes what the values depend on has to call DropEvaluation.
 */
#include "postproc/core/TableData.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumberFormat.h"
#include "platform/core/AtomicFile.h"
#include "postproc/core/Contour.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/ResultsFamily.h"
#include "postproc/core/ShowDoc.h"
#include "foundation/MarkupText.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// The saved file's cells and titles are at least this wide.
constexpr int kFileCellWidth = 16;

}  // namespace

char TableSeparator(int format)
{
    return format == kTableFormatText ? '\t' : format == kTableFormatFile ? ' ' : ';';
}

CTableData::CTableData(ShowDoc& doc) : m_doc(doc) {}

const CContour& CTableData::Contour() const
{
    // Static, so the reference returned for a missing contour outlives the call and callers can
    // walk the parts without a null test.
    static const CContour none;
    return m_pContour ? *m_pContour : none;
}

bool CTableData::HasContour() const
{
    return Contour().m_nParts != 0 && Contour().FirstPart() != nullptr;
}

const std::vector<int>& CTableData::Columns() const
{
    return m_doc.Family().TableColumnOrder();
}

std::uint32_t CTableData::DefaultColumns() const
{
    return DefaultTableColumns(m_doc, HasContour());
}

void CTableData::ClearRows()
{
    m_items.clear();
    m_pool.Clear();
    // The pool can hand out the same addresses again after Clear, and a stale m_pEvaluated would
    // then match a new row and show old values.
    DropEvaluation();
}

int CTableData::Regenerate()
{
    ClearRows();
    return FillRows(m_doc, Contour(), CTableRowSettings{m_nOptions, m_nRows, m_dStep}, m_pool, m_items);
}

int CTableData::RemoveRows(std::vector<int> rows)
{
    // Without duplicates no row is freed twice, and erasing from the back below keeps the smaller
    // indices valid.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int first = 0;
    for (int r : rows)
        if (r >= 0 && r < RowCount()) {
            first = r;
            break;
        }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || *it >= RowCount())
            continue;
        m_pool.Free(m_items[static_cast<std::size_t>(*it)].row);
        m_items.erase(m_items.begin() + *it);
    }
    DropEvaluation();
    // Removing 8 and 9 of ten rows leaves first at 8 with eight rows left, so it becomes 7; with
    // no rows left it becomes -1.
    if (first >= RowCount() - 1)
        first = RowCount() - 1;
    return first;
}

CTableData::InsertResult CTableData::InsertRow(double d, double tolerance)
{
    m_dInsertDistance = d;
    CTableRow found;
    if (!FindContourPoint(m_doc, Contour(), d, found))
        return {};
    int before = RowCount();
    for (int i = 0; i < RowCount(); ++i) {
        const double l = RowDistance(*Item(i).row);
        if (std::fabs(l - d) < tolerance)
            return {InsertResult::Existing, i};
        if (l > d) {
            before = i;
            break;
        }
    }
    CTableRow* row = m_pool.Alloc();
    *row = found;
    m_items.insert(m_items.begin() + before, CTableItem{row, kRowInserted});
    DropEvaluation();
    return {InsertResult::Inserted, before};
}

void CTableData::SetValueKind(int kind)
{
    // The kind picks the slots ComputeRow reads, so values worked out under another kind no longer
    // hold.
    if (kind != m_nValueKind)
        DropEvaluation();
    m_nValueKind = kind;
}

void CTableData::ComputeRow(const CTableRow& row, Values& values) const
{
    // Columns that get no value below read 0, for example the normal of a row without a segment.
    values.fill(0.0);
    const CResultNode& sample = row.sample;
    double x = sample.x, y = sample.y;
    // The point (3, 4) becomes radius 5 and angle 53.13 degrees; the origin keeps 0, 0. The
    // distance, normal and field calls below still take the Cartesian sample.
    if (m_doc.IsPolar() && (x != 0.0 || y != 0.0)) {
        const double r = std::hypot(x, y);
        y = std::atan2(y, x) * kDegreesPerRadian;
        x = r;
    }
    values[kTableColumnX] = x;
    values[kTableColumnY] = y;
    double nx = 0.0, ny = 0.0;
    if (row.segment && row.part) {
        values[kTableColumnL] = row.part->GetDistance(row.segment, sample.x, sample.y);
        const CPointF n = row.segment->GetNormalAt(sample.x, sample.y);
        nx = n.x;
        ny = n.y;
        values[kTableColumnNx] = nx;
        values[kTableColumnNy] = ny;
    }
    if (!row.block)
        return;
    const CEvaluation ev = m_doc.EvaluationIn(row.block);
    const CResultsFamily& family = m_doc.Family();
    const int points = family.TablePointQuantities();
    const int last = family.TableLastQuantity();
    const CQuantityRecord record = m_doc.GetQuantities(ev, sample);
    // The second bound keeps the index inside the value array. Quantities below `points` are
    // copied from the record; the later ones are asked for with the normal, so without a segment
    // they stay 0.
    for (int q = 0; q <= last && kTableFirstQuantity + q < kTableMaxColumnIds; ++q) {
        const int slot = family.ValueSlot(q, m_nValueKind);
        double& v = values[static_cast<std::size_t>(kTableFirstQuantity + q)];
        if (q < points)
            v = record[static_cast<std::size_t>(slot)];
        else if (row.segment)
            v = m_doc.GetQuantity(ev, slot, sample, nx, ny);
    }
}

// The caller gets the shared array, whose content changes once another row is evaluated. The index
// must be valid, as Item doesn't check it.
const CTableData::Values& CTableData::Evaluate(int index)
{
    const CTableRow* row = Item(index).row;
    if (row != m_pEvaluated) {
        ComputeRow(*row, m_values);
        m_pEvaluated = row;
    }
    return m_values;
}

std::string CTableData::CellText(int index, int id)
{
    if (!HasContour() || !IsVisible(id) || index < 0 || index >= RowCount())
        return {};
    return FormatNumber(Evaluate(index)[static_cast<std::size_t>(id)], -13, -6);
}

std::string CTableData::VisibleCells(char separator, const std::function<std::string(int id)>& cell) const
{
    std::string line;
    // A flag and not a test for an empty line, since an empty first cell still needs a separator
    // after it.
    bool first = true;
    for (int id : Columns()) {
        if (!IsVisible(id))
            continue;
        if (!first)
            line += separator;
        first = false;
        line += cell(id);
    }
    return line;
}

std::string CTableData::TitleLine(int format) const
{
    const bool file = format == kTableFormatFile;
    return VisibleCells(TableSeparator(format), [&](int id) {
        // The saved file takes its titles with the default options whatever m_nOptions holds, and
        // pads them to the cell width.
        const std::string title = StripMarkup(TableColumnTitle(m_doc, id, file ? TableOptions::kDefault : m_nOptions));
        return file ? RightAligned(title, kFileCellWidth) : title;
    });
}

std::string CTableData::RowLine(int index, char separator, int width)
{
    const Values& values = Evaluate(index);
    return VisibleCells(separator, [&](int id) {
        return FormatNumber(values[static_cast<std::size_t>(id)], width, -6);
    });
}

std::string CTableData::ClipboardText(const std::vector<int>& selected, int format)
{
    std::string text;
    // Only the count is compared. An empty selection in an empty table also matches, so the text
    // is then the title line alone.
    if (static_cast<int>(selected.size()) == RowCount())
        text = TitleLine(format);
    for (int index : selected) {
        if (index < 0 || index >= RowCount())
            continue;
        if (!text.empty())
            text += "\r\n";
        text += RowLine(index, TableSeparator(format), -13);
    }
    return text;
}

std::string CTableData::FileText()
{
    std::string text = TitleLine(kTableFormatFile);
    for (int i = 0; i < RowCount(); ++i) {
        text += "\r\n";
        text += RowLine(i, ' ', kFileCellWidth);
    }
    return text;
}

void CTableData::SaveTable(const std::string& path)
{
    const std::string text = FileText();
    fw::WriteFileAtomically(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}
