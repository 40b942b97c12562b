// The field export: the field sampled on a rectangular grid of points in
// model coordinates, written as a text (.txt) or binary (.dat) grid file.
//
// The export wizard (postproc/windows/ExportSheet.h) edits the family's
// CExportSettings; WriteExportFile then writes the file from a CExportSource,
// which names the columns and evaluates the offered quantities at a point.
// ShowDoc::OnExportField ties the two to a results document.
//
// The grid: nx = trunc((right - left) / step x) + 1 nodes along x and ny
// likewise along y, node (i, j) at (left + i step x, bottom + j step y).
// Nodes are visited by their integer indices, so the dimensions header and
// the nodes written always agree.  Steps must be above 0 and the grid may
// hold at most kMaxExportNodes nodes.
//
// Text file: an optional dimensions line "nx<sep>ny<sep>nq" (nq = 2 + the
// quantities written), an optional title line, then one line per node with
// x, y and the quantities in ascending order, each written with the number
// format "%#-<width>.<digits><letter>" (no "-" when aligned by spaces);
// lines are joined by CR LF, with no line break after the last.  Binary
// file: an optional header of three 32-bit little-endian integers nx, ny,
// nq, then per node x, y and the values as 32-bit floats or 64-bit doubles,
// little-endian, with nothing between them.
//
// Engine code: no Qt.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Geometry.h"

class CResultsFamily;

// Option bits of CExportSettings::m_nOptions.
inline constexpr int kExportColumnByColumn = 0x01;  // clear: row by row
inline constexpr int kExportSkipOutside = 0x02;     // clear: zeros where there is no field
inline constexpr int kExportBinary = 0x04;          // clear: text
inline constexpr int kExportTitleSymbol = 0x08;
inline constexpr int kExportTitleName = 0x10;
inline constexpr int kExportTitleUnit = 0x20;
inline constexpr int kExportTitleJoined = 0x40;     // parts joined by "_" (clear: " ")
inline constexpr int kExportDimensions = 0x80;      // nx, ny, nq before the table
inline constexpr int kExportDefaultOptions = 0xe8;

// Separators of a text file (list index) and precisions of a binary one.
enum ExportSeparator { kSeparatorTab = 0, kSeparatorComma = 1, kSeparatorSpaces = 2 };
enum ExportPrecision { kPrecisionFloat = 0, kPrecisionDouble = 1 };

// The number format's choices: the only widths, digits and letters a text
// file is written with.
inline constexpr int kExportMinWidth = 10, kExportMaxWidth = 25;
inline constexpr int kExportMinDigits = 3, kExportMaxDigits = 8;
inline constexpr char kExportLetters[] = {'e', 'g', 'f'};

// The largest grid exported (a finer one would take hours and gigabytes).
inline constexpr long long kMaxExportNodes = 100000000;

// One record per family for the program run; set up on the first export of
// the family (m_nMask 0 means not yet set up), changed only by Finish.
struct CExportSettings {
    double m_dOriginX = 0.0;  // the first node: the area's left and bottom
    double m_dOriginY = 0.0;
    double m_dStepX = 0.0;
    double m_dStepY = 0.0;
    std::array<float, 4> m_fArea{};  // left, bottom, right, top
    int m_nMask = 0;                 // bit q: quantity q is exported
    int m_nOptions = kExportDefaultOptions;
    int m_nListIndex = 0;            // ExportSeparator or ExportPrecision
    int m_nWidth = 16;
    int m_nDigits = 6;
    char m_cFormat = 'g';            // 'e', 'g' or 'f'
    std::string m_strPath;
};

// The settings record of a family (one per family, kept while the program runs).
CExportSettings& ExportSettingsOf(const CResultsFamily& family);

// The first set-up: the area is the extent, the origin its left and bottom,
// the steps 0.05 of its width and height, every quantity the family offers
// (CResultsFamily::ExportQuantityCount), the default options and format,
// and the document's path with ".txt".
void SetUpExportSettings(CExportSettings& settings, const CRect2f& extent, const CResultsFamily& family,
                         int problemType, const std::string& documentPath);
// The same by the family's index (ResultsFamilyAt).
void SetUpExportSettings(CExportSettings& settings, const CRect2f& extent, int family, int problemType,
                         const std::string& documentPath);

// `path` with its extension (from the last "." of the file name on, or
// nothing) replaced by `extension` (".txt").
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// The folder and file name joined as one path ("name" alone for an empty folder).
std::string JoinExportPath(const std::string& folder, const std::string& name);

// The grid of an area and two steps.
struct CExportGrid {
    enum Status { Ok, BadStep, TooLarge };
    Status status = BadStep;
    long long nx = 0, ny = 0;
    long long Nodes() const { return nx * ny; }
};
// nx and ny (the area taken in order; a division that misses a whole number
// by rounding alone counts as whole).  BadStep: a step not above 0 or not
// finite; TooLarge: more than kMaxExportNodes nodes (nx, ny still given
// when they are finite).
CExportGrid ExportGridSize(const std::array<float, 4>& area, double stepX, double stepY);
// The area with left <= right and bottom <= top.
void OrderExportArea(std::array<float, 4>& area);
// Whether a node of the grid lies in the extent rectangle.  Orders the area
// first (the caller keeps the ordered values); an invalid grid has no node.
bool ExportRegionHasNodes(std::array<float, 4>& area, double stepX, double stepY, const CRect2f& extent);

// The number format of a text file, validated: false (nothing written) for
// a width, digits or letter outside the choices.
bool IsValidExportFormat(int width, int digits, char letter);
// One number as the format writes it ("%#-16.6g" for the defaults; right
// aligned when `leftAligned` is false).  The format must be valid.
std::string FormatExportNumber(double value, int width, int digits, char letter, bool leftAligned);

// A column's title parts, markup already removed.
struct CExportTitle {
    std::string name, symbol, unit;
};
// The title of a column under the option bits: name, symbol and "(unit)",
// each when chosen and not empty, joined by "_" or " ".
std::string ComposeExportTitle(const CExportTitle& title, int options);

// What the file is written from.
struct CExportSource {
    CRect2f extent;                       // nodes outside have no field
    CExportTitle x, y;                    // the coordinate columns
    std::vector<CExportTitle> quantities; // one per offered quantity
    // Writes the value of every offered quantity at the point into
    // values[0..quantities.size()); values[0] == FLT_MAX: no field there.
    // Nodes come line by line (a row, or a column); `lineStart` marks the
    // first node of each line, so a search may start from the neighbour.
    std::function<void(double x, double y, bool lineStart, float* values)> evaluate;
};

// Writes the grid file of the settings (area, steps, mask, options, format,
// path) atomically: the file appears whole or not at all, and an old file
// of that name is kept when anything fails.  Throws fw::FileError when the
// file cannot be written, fw::IdError for a grid or format the settings
// cannot give (a step not above 0, too many nodes, an invalid format).
void WriteExportFile(const CExportSettings& settings, const CExportSource& source);

class ShowDoc;
// The lines of the quantities list of a results document: each offered
// quantity's name and symbol, markup removed.
std::vector<std::string> ExportQuantityTexts(const ShowDoc& doc);
// The source of a results document: its extent, the column titles (the
// coordinates are the model's Cartesian ones) and the offered quantities at
// a point, each located from its neighbour's element; the harmonic family
// gives the values of `valueKind` (0 momentary, 1 RMS, 2 peak).
CExportSource MakeExportSource(ShowDoc& doc, int valueKind);

// Whether the file can be written, found without changing anything that
// exists: `existed` is set when a file (or anything else) has that name;
// otherwise the file is created exclusively and removed again, so only a
// file this probe made is ever deleted.  Answers 0 or the system's error
// (errno) of the creation.
int ProbeExportFile(const std::string& path, bool& existed);
