// The Integral Calculator's model: tables, offer test, value records and texts.
#include "postproc/core/IntegralValues.h"

#include "foundation/MarkupText.h"

#include <cfloat>
#include <cmath>

#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "postproc/core/ShowDoc.h"

namespace {

bool IsGeometric(int id) { return id >= 100 && id <= 103; }

// Drops the padding that FormatNumber may leave behind a number, so that exactly one blank stands
// between the number and its unit.
std::string TrimRightBlanks(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

IntegralTable PhysicalIntegralTable(const ShowDoc& doc)
{
    return doc.Family().PhysicalIntegrals(doc.ProblemType());
}

// List order, not id order: 100, 103, 101, 102. The vector is built on the first call and kept, so
// the returned reference stays valid.
const std::vector<int>& GeometricIntegralCodes()
{
    static const std::vector<int> codes = {IntegralCode(100, 0x0A01), IntegralCode(103, 0x0A12),
                                           IntegralCode(101, 0x0821), IntegralCode(102, 0x0812)};
    return codes;
}

// Geometric texts share one base for every family (id 101 gives 35351); a physical id counts from
// the base of the family's table for the current problem type.
int IntegralTextId(const ShowDoc& doc, int code)
{
    const int id = IntegralId(code);
    return IsGeometric(id) ? IDS_INTEGRAL_GEOMETRIC_BASE + id : PhysicalIntegralTable(doc).stringBase + id;
}

bool ContourEnclosesRegion(const CContour& contour)
{
    if (!(contour.m_nFlags & CContour::SomeClosed))
        return false;
    const CContourPart* first = contour.FirstPart();
    // With several closed or open parts the area sign is not looked at; a single part must have a
    // positive area, and a missing first part counts as no region.
    return contour.m_nParts > 1 || (first && first->m_dArea > 0.0);
}

bool IsNonlinearProblem(const ShowDoc& doc)
{
    // A block counts only if it has both the curve flag and a curve with data. The first such
    // block settles the answer, which is still the family's to refuse.
    for (const CBlockProps& p : doc.BlockProps())
        if ((p.flags & CBlockProps::ScCurve) && !p.curve.IsEmpty())
            return doc.Family().HasNonlinearIntegrals();
    return false;
}

// Each flag in the code word is a condition that can only rule the quantity out, so a code with
// none of these flags is offered for any contour.
bool IsIntegralOffered(int code, const ShowDoc& doc, const CContour& contour)
{
    const bool axi = doc.IsAxisymmetric() != 0;
    if ((code & kIntegralNeedsRegion) && !ContourEnclosesRegion(contour))
        return false;
    if ((code & kIntegralAxisymmetric) && !axi)
        return false;
    if ((code & kIntegralPlane) && axi)
        return false;
    if ((code & kIntegralNonlinear) && !IsNonlinearProblem(doc))
        return false;
    return true;
}

IntegralKind IntegralKindOf(const ShowDoc& doc, int code)
{
    if (IsGeometric(IntegralId(code)))
        return (code & kIntegralVectorValue) ? IntegralKind::Vector : IntegralKind::Real;
    return doc.Family().PhysicalIntegralKind(code);
}

namespace {

constexpr double kDegrees = 57.29577951308232;

void MagnitudeAndAngle(double x, double y, double& magnitude, double& angle)
{
    // Handled apart because atan2 tells signed zeros apart: atan2(0, -0.0) is pi, and a zero
    // vector would show an angle of 180 degrees.
    if (x == 0.0 && y == 0.0) {
        magnitude = angle = 0.0;
        return;
    }
    magnitude = std::hypot(x, y);
    angle = std::atan2(y, x) * kDegrees;
}

}  // namespace

// Turns the raw sums into the numbers to show. Each kind reads its own slots of the vector and
// fills only the q entries that RowsOf lists for it; the others stay 0.
IntegralValue MakeIntegralValue(const ShowDoc& doc, int code, const IntegralVector& vector)
{
    // Works on a copy, since Divide changes the vector and the caller's sums must stay as they
    // are.
    IntegralVector v = vector;
    if (code & kIntegralMean) {
        const double d = v[(code & kIntegralContour) ? v.LineMeasureSlot() : v.RegionMeasureSlot()];
        // A zero length or region measure divides by 1, so the mean shows the plain sum instead of
        // infinity or NaN.
        v.Divide(d != 0.0 ? d : 1.0);
    }
    IntegralValue r;
    double* q = r.q;
    switch (IntegralKindOf(doc, code)) {
    case IntegralKind::Real: q[0] = v[0]; break;
    case IntegralKind::Vector: MagnitudeAndAngle(v[0], v[1], q[0], q[1]); break;
    case IntegralKind::Complex: MagnitudeAndAngle(v[2], v[3], q[0], q[1]); break;
    case IntegralKind::AverageAndPeak:
        // Average and peak: v[4] = 10, v[5] = 6, v[6] = 8 give the average 5 and the peak 5 + 5 =
        // 10.
        q[1] = 0.5 * v[4];
        q[3] = 0.5 * v[4] + 0.5 * std::hypot(v[5], v[6]);
        break;
    case IntegralKind::AverageVector:
        MagnitudeAndAngle(v[7], v[8], q[0], q[1]);
        // Only the magnitude is halved, after the angle is taken; halving does not turn the
        // vector.
        q[0] *= 0.5;
        q[2] = 0.5 * std::sqrt(v[9] * v[9] + v[10] * v[10] + v[11] * v[11] + v[12] * v[12]);
        break;
    case IntegralKind::Polarization: {
        // (rx, ry) and (ix, iy) are the real and imaginary parts of a complex vector, whose tip
        // runs round an ellipse. Half of atan2(b, a) is the phase at which the tip is farthest
        // out, so (X, Y) is the major half axis and q[2] the signed ratio of minor to major. Real
        // (2, 0) with imaginary (0, 1) gives a = 3, b = 0, psi = 0, the axis (2, 0) and the ratio
        // -0.5.
        const double rx = v[13], ry = v[14], ix = v[15], iy = v[16];
        const double b = 2 * (rx * ix + iy * ry), a = ry * ry + rx * rx - (iy * iy + ix * ix);
        if (a != 0.0 || b != 0.0) {
            const double psi = std::atan2(b, a) / 2;
            const double X = rx * std::cos(psi) + ix * std::sin(psi), Y = iy * std::sin(psi) + ry * std::cos(psi);
            q[0] = X;
            q[1] = Y;
            // Both forms give the same ratio; the second is for an axis along y, where X is 0 but
            // Y is not.
            q[2] = X != 0.0 ? (ry * std::sin(psi) - iy * std::cos(psi)) / X : (ix * std::cos(psi) - rx * std::sin(psi)) / Y;
        } else {
            // a and b both 0 mean a circle, which has no major axis: the real part stands in for
            // it, and the ratio is 1 or -1 by the sense of rotation, or 0 for a zero vector.
            q[0] = rx;
            q[1] = ry;
            const double s = ix * ry - iy * rx;
            q[2] = s > 0.0 ? 1.0 : s < 0.0 ? -1.0 : 0.0;
        }
        break;
    }
    }
    return r;
}

IntegralValue ComputeIntegralValue(ShowDoc& doc, const CContour& contour, int code)
{
    IntegralVector v(doc);
    const IntegralStatus status = (code & kIntegralContour) ? IntegrateContour(doc, code, contour, v)
                                                            : IntegrateBlocks(doc, code, contour, v);
    IntegralValue r = MakeIntegralValue(doc, code, v);
    // Set after the record is built, because MakeIntegralValue returns a fresh one. An incomplete
    // sum is still converted and kept.
    r.incomplete = status == IntegralStatus::Incomplete;
    return r;
}

// The key is the id alone, so codes that differ only in their flags share one value. Incomplete
// values are kept too and not integrated again. References stay valid as the map grows.
const IntegralValue& IntegralCache::Get(int code)
{
    const int id = IntegralId(code);
    auto it = m_values.find(id);
    if (it == m_values.end()) {
        ++m_nComputations;
        it = m_values.emplace(id, ComputeIntegralValue(m_doc, m_contour, code)).first;
    }
    return it->second;
}

// --- texts ---------------------------------------------------------------------------

namespace {

struct Row {
    int title = 0;      // a title row: the string id
    int value = -1;     // a value row: q index
    int label = 0;      // its label string
    int width = 9, digits = 5;
    bool noUnit = false;
};

// Rows are filled by position: {title} alone is a title row, {0, q index, label} a value row, with
// width and digits added for angles and the ratio. The longest lists have five rows, which with
// the name line just fill the six lines allowed.
std::vector<Row> RowsOf(IntegralKind kind)
{
    switch (kind) {
    case IntegralKind::Complex:
        return {{35390}, {0, 0, 35382}, {0, 1, 35383, 7, 4}};
    case IntegralKind::Polarization:
        return {{35391}, {0, 0, 35384}, {0, 1, 35385}, {35392}, {0, 2, 35386, 7, 4, true}};
    case IntegralKind::AverageAndPeak:
        return {{35393}, {0, 1, 35387}, {35394}, {0, 3, 35388}};
    case IntegralKind::AverageVector:
        return {{35393}, {0, 0, 35387}, {0, 1, 35381, 7, 4}, {35395}, {0, 2, 35389}};
    case IntegralKind::Vector:
        return {{0, 0, 35380}, {0, 1, 35381, 7, 4}};
    case IntegralKind::Real:
    default: return {{0, 0, 35380}};
    }
}

}  // namespace

std::vector<IntegralLine> IntegralValueLines(const ShowDoc& doc, int code, const IntegralValue& value)
{
    const int id = IntegralId(code);
    const std::string text = fw::LoadString(IntegralTextId(doc, code));
    const std::string symbol = GetListItem(text, 0), unit = GetListItem(text, 2);
    std::vector<IntegralLine> lines;
    lines.push_back({GetListItem(text, 1), ""});
    if (value.incomplete) {
        lines[0].left += ' ';
        lines[0].left += fw::LoadString(IDS_INTEGRAL_INCOMPLETE);
    }
    // Scaled in a copy, so a cached record keeps its unscaled numbers. Length, area and volume
    // take the factor once, squared and cubed: with s = 1000, an area of 0.002 becomes 2000.
    double q[4] = {value.q[0], value.q[1], value.q[2], value.q[3]};
    const double s = doc.UnitsPerMetre();
    if (id == 100)
        q[0] *= s;
    else if (id == 101 || id == 103)
        q[0] *= s * s;
    else if (id == 102)
        q[0] *= s * s * s;
    for (const Row& row : RowsOf(IntegralKindOf(doc, code))) {
        if (lines.size() >= 6)
            break;
        if (row.title) {
            lines.push_back({fw::LoadString(row.title), ""});
            continue;
        }
        const std::string label = fw::LoadString(row.label);
        const std::string labelSymbol = GetListItem(label, 0), labelUnit = GetListItem(label, 2);
        IntegralLine line;
        // A label entry may bring its own symbol and unit; where one is empty, the quantity's own
        // is used.
        line.left = (labelSymbol.empty() ? symbol : labelSymbol) + GetListItem(label, 1);
        line.right = TrimRightBlanks(FormatNumber(q[row.value], -row.width, row.digits));
        if (!row.noUnit) {
            const std::string u = ExpandCoordNames(labelUnit.empty() ? unit : labelUnit, doc.ModelClass(), doc.IsPolar(),
                                                   doc.LengthUnit());
            if (!u.empty())
                line.right += " " + u;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string IntegralCopyText(const std::vector<IntegralLine>& lines)
{
    std::string out;
    for (const IntegralLine& l : lines) {
        // Wholly empty lines are dropped. Only lines with a value are indented by a tab, so names
        // and titles stand at the margin.
        if (l.left.empty() && l.right.empty())
            continue;
        if (!l.right.empty())
            out += '\t';
        out += StripMarkup(l.left);
        if (!l.right.empty()) {
            out += " = ";
            out += StripMarkup(l.right);
        }
        out += "\r\n";
    }
    return out;
}
