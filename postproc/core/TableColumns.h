// The columns of the table of values along the contour: the column sets of
// the three families, which columns a document offers, and their titles.
//
// A column is known by its id c: 0 x, 1 y, 2 the distance L along the
// contour, 3 and 4 the normal's Nx and Ny, 5 + q quantity q of the family.
// The visible mask has bit c set for every shown column.  The display order
// is fixed per family: L, x, y, Nx, Ny, then the family's quantities in the
// order of its tables (quantities that make no sense along a table are left
// out: the scalar flux function, the stress normal and tangential
// displacement, the harmonic contour components past the Lorentz force).
//
// Qt-free; the header control draws the titles with CMarkupText.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class ShowDoc;

// Option bits of the table (CTableData::m_nOptions).
namespace TableOptions {
inline constexpr int kTitleName = 0x01;      // titles show the verbal description
inline constexpr int kTitleSymbol = 0x02;    // ... the quantity notation
inline constexpr int kTitleUnit = 0x04;      // ... the measurement unit
inline constexpr int kWidthByHeader = 0x08;  // automatic widths follow the header
inline constexpr int kRowsByStep = 0x10;     // rows by tabulating step
inline constexpr int kRowsInSegments = 0x20; // rows number in each segment (ignored with kRowsByStep)
inline constexpr int kRowsWithEnds = 0x40;   // step mode: segment ends always listed
inline constexpr int kTitleBits = kTitleName | kTitleSymbol | kTitleUnit;
inline constexpr int kDefault = kTitleSymbol | kTitleUnit;
}  // namespace TableOptions

inline constexpr int kTableColumnX = 0;
inline constexpr int kTableColumnY = 1;
inline constexpr int kTableColumnL = 2;
inline constexpr int kTableColumnNx = 3;
inline constexpr int kTableColumnNy = 4;
inline constexpr int kTableFirstQuantity = 5;
// Room for every column id of every family (ids up to 5 + 28).
inline constexpr int kTableMaxColumnIds = 34;

// A family's column ids in display order (CResultsFamily::TableColumnOrder):
// length, position and normal, then the given quantities.
std::vector<int> MakeTableColumnOrder(std::initializer_list<int> quantities);

// Whether the document offers column `id`; `hasContour`: the contour holds a part.
bool IsTableColumnAvailable(const ShowDoc& doc, int id, bool hasContour);
// The mask of the available columns of the family's order.
std::uint32_t DefaultTableColumns(const ShowDoc& doc, bool hasContour);

// The title of column `id` with the parts that the option bits 0x01, 0x02
// and 0x04 ask for, joined by blanks; markup kept ("N{-x}").
std::string TableColumnTitle(const ShowDoc& doc, int id, int options);
// The description and the notation of a column joined by a blank (the
// Table Columns dialog's list; markup kept).
std::string TableColumnCaption(const ShowDoc& doc, int id);

// The title fitted into `width` pixels with `margin` pixels to spare:
// unchanged when it fits, else cut at the end and ended with "...".  A
// markup group is cut whole together with the character before it, the
// first character only as a last resort with everything else; empty when
// not even "..." fits.  `extent` gives the width of a markup text.
std::string FitMarkupText(std::string_view text, int width, int margin,
                          const std::function<int(std::string_view)>& extent);
