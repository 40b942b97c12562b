// The Integral Calculator's model, without windows: the quantity tables (each
// family's, by problem type), which quantities a contour offers, the
// value record of a quantity (from its integral vector, by value kind), the
// text lines a value is shown as, and the text Copy puts on the clipboard.
//
// Quantity texts are string-table entries of three lines: symbol, name and
// unit (markup; "@m" in a unit is the problem's length unit).
//
// Interface thread only.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "postproc/core/IntegralQuantities.h"

class ShowDoc;
class CContour;

// String ids of the calculator.
inline constexpr int IDS_INTEGRAL_GEOMETRIC_BASE = 35250;   // + id (100 to 103)
inline constexpr int IDS_INTEGRAL_GEOMETRIC_HEAD = 35360;   // "\tGeometric Quantities"
inline constexpr int IDS_INTEGRAL_PHYSICAL_HEAD = 35361;    // "\tPhysical Quantities"
inline constexpr int IDS_INTEGRAL_LABELS = 35380;           // value labels 35380 .. 35389
inline constexpr int IDS_INTEGRAL_TITLES = 35390;           // row titles 35390 .. 35395
inline constexpr int IDS_INTEGRAL_INCOMPLETE = 35396;       // mark of an incomplete value

// Item data of a list heading (negative as a 16-bit id: not selectable).
inline constexpr int kIntegralHeading = 0xFFFF;

// The family's physical quantities for the problem type (code words, in
// list order) and the string id of quantity 0's text.
struct IntegralTable {
    std::vector<int> codes;
    int stringBase = 0;
};
IntegralTable PhysicalIntegralTable(const ShowDoc& doc);
// The four geometric quantities, in list order.
const std::vector<int>& GeometricIntegralCodes();
// The string id of a quantity's text.
int IntegralTextId(const ShowDoc& doc, int code);

// Whether the contour encloses a region: some part is closed, and the
// contour has more than one part or its first part runs counter-clockwise.
bool ContourEnclosesRegion(const CContour& contour);
// Whether any block's material is given by a curve (a nonlinear problem).
bool IsNonlinearProblem(const ShowDoc& doc);
// The offer test of a code word for the document and contour.
bool IsIntegralOffered(int code, const ShowDoc& doc, const CContour& contour);

// What the four numbers of a value mean.
enum class IntegralKind { Real, Vector, Complex, Polarization, AverageAndPeak, AverageVector };
IntegralKind IntegralKindOf(const ShowDoc& doc, int code);

struct IntegralValue {
    double q[4] = {};
    // The region walk met a crossing it could not place: the value is what
    // was accumulated and is shown marked as incomplete.
    bool incomplete = false;
};

// The value record of an integral vector (the mean already divided).
IntegralValue MakeIntegralValue(const ShowDoc& doc, int code, const IntegralVector& v);
// Integrates the quantity over a field window's contour and builds its record.
IntegralValue ComputeIntegralValue(ShowDoc& doc, const CContour& contour, int code);

// One value per quantity id for the life of a calculator; an id is
// integrated the first time it is asked for.
class IntegralCache {
public:
    IntegralCache(ShowDoc& doc, const CContour& contour) : m_doc(doc), m_contour(contour) {}
    const IntegralValue& Get(int code);
    bool Has(int code) const { return m_values.count(IntegralId(code)) != 0; }
    int Computations() const { return m_nComputations; }

private:
    ShowDoc& m_doc;
    const CContour& m_contour;
    std::map<int, IntegralValue> m_values;
    int m_nComputations = 0;
};

// One line of a shown value: a left part (name, title or symbol) and a
// right part (number and unit; empty for a name or title).
struct IntegralLine {
    std::string left, right;
    bool operator==(const IntegralLine&) const = default;
};
// The lines of a value (the name first; at most six, empty ones left out);
// geometric values in the problem's length unit.
std::vector<IntegralLine> IntegralValueLines(const ShowDoc& doc, int code, const IntegralValue& value);
// Copy's text: each line a tab, left, " = ", right (a line without right
// part alone), markup removed, CR LF after each.
std::string IntegralCopyText(const std::vector<IntegralLine>& lines);
