// The rows of the table of values along the contour: points of the
// contour with the field sampled there, generated along the whole contour,
// in each segment or by a step (FillRows), or added one at a distance
// (FindContourPoint).
//
// A row keeps only the contour sample and its links (the part, the segment
// and the block that holds the point); values are evaluated when a cell is
// shown or copied.  Rows live in a pool owned by the table; every pointer
// into the contour goes stale when the contour changes, which is why the
// table generates its rows again on every contour notice.
//
// Qt-free; interface thread only (the walker loads block records into the
// document's shared buffer).
#pragma once

#include <vector>

#include "foundation/ItemPool.h"
#include "postproc/core/ResultRecords.h"

class CContour;
class CContourPart;
class CContourSegment;
class ShowDoc;

// The kind of a row, also the index of its image.
enum TableRowKind : int {
    kRowPoint = 0,       // an ordinary tabulated point
    kRowPartStart = 1,   // the first point of a contour part
    kRowPartEnd = 2,     // the end of the last segment of a part
    kRowSegmentEnd = 3,  // the end of a segment that has a successor
    kRowInserted = 4,    // added by Insert
};

// The most rows a table holds: the rows dialog refuses settings that give
// more, and the generation stops there.
inline constexpr int kMaxTableRows = 1000000;

struct CTableRow {
    CResultNode sample;                 // mark, x, y and the six floats of the family's record
    CContourPart* part = nullptr;
    CContourSegment* segment = nullptr;
    CResultBlock* block = nullptr;
};

// The rows' records; Free returns one, Clear all (the chunks are kept).
class CTableRowPool {
public:
    CTableRowPool() : m_pool(sizeof(CTableRow)) {}
    CTableRow* Alloc() { return new (m_pool.Alloc()) CTableRow{}; }
    void Free(CTableRow* row) { m_pool.Free(row); }
    void Clear() { m_pool.Reset(); }
    int Count() const { return m_pool.GetCount(); }

private:
    CItemPool m_pool;
};

// A row of the list: its record and its kind.
struct CTableItem {
    CTableRow* row = nullptr;
    int kind = kRowPoint;
};

struct CTableRowSettings {
    int options = 0;     // TableOptions::kRowsByStep, kRowsInSegments, kRowsWithEnds
    int rows = 21;       // rows number N (at least 2)
    double step = 1.0;   // tabulating step, model length units
};

// The sample between a and b at `pos`, a at distance da and b at db: within
// a hundredth of the interval from an end that end's record, else x, y and
// the six floats interpolated linearly (mark and links cleared).
CResultNode InterpolateSample(const CResultNode& a, const CResultNode& b, double pos, double da, double db);

// Appends the rows of the contour (parts of positive length, in order) to
// `out` with records from `pool`; returns the number made.  Positions in
// blocks without field give no row.  Stops at kMaxTableRows rows in all.
int FillRows(ShowDoc& doc, const CContour& contour, const CTableRowSettings& settings, CTableRowPool& pool,
             std::vector<CTableItem>& out);

// The point at distance d from the contour's start (the parts' lengths
// added up) with its sample and links; false when it lies where no field
// was calculated (or past the contour).
bool FindContourPoint(ShowDoc& doc, const CContour& contour, double d, CTableRow& out);

// The distance of the row's point from the start of its part; 0 for a row
// without a segment.
double RowDistance(const CTableRow& row);

// The row count the settings give over a contour of total length `total`
// whose first segment is `firstSegment` long: trunc(total / step) + 1 by
// step over the whole contour, trunc(first / step) by step in each segment.
double RowsFromStep(double total, double firstSegment, double step, bool eachSegment);
// The step the rows number gives: total / (N - 1), or first / N in each segment.
double StepFromRows(double total, double firstSegment, double rows, bool eachSegment);
// Whether the settings stay within kMaxTableRows over the contour (the
// length of every tabulation segment and of every part counted).
bool TableRowsFit(const CContour& contour, const CTableRowSettings& settings);
// The number of contour segments of all parts (a picked edge counts one
// per edge record).
int ContourSegmentCount(const CContour& contour);
