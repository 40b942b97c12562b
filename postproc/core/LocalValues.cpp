// The field at a point of the results (the block and element that hold it
// and the node floats interpolated there), and the texts of the values tree
// at a point.
//
// A search without a hint tries the blocks with results in document order
// (their boundary rings, cheap against their rectangles first) and scans the
// elements of the block that holds the point.  A hint, the record of a point
// found before, starts a walk from that point's element: each step crosses
// the element side that has the point outside, so a neighbouring point costs
// a few steps instead of a scan.  The walk gives up (and the search runs)
// when it would leave the block, when the point lies on the block's
// boundary (where document order decides between two blocks) or after as
// many steps as the block has mesh edges (a walk that circles).  A point
// that no element holds is tried last against the blocks' boundaries, by
// the model's coincidence tolerance.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include "foundation/FloatParse.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "platform/core/StringTable.h"
#include "postproc/core/LocalValues.h"
#include "postproc/core/Picking.h"
#include "postproc/core/ShowDoc.h"
#include "resources/ids/ValuesIds.h"

namespace {

bool HasResults(const CResultBlock* b) { return b && (b->flags & CResultBlock::Active); }

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Whether the half faces out of the block: the second half of one of its
// boundary mesh edges, which come first in its mesh-edge list.
bool FacesOut(const CResultBlock& block, const CResultMeshSide* h)
{
    if (!(h->flags & 1))
        return false;
    const std::size_t boundary =
        std::min<std::size_t>(block.meshEdges.size(), static_cast<std::size_t>(std::max<int>(block.boundaryCount, 0)));
    if (boundary == 0)
        return false;
    const std::less<const void*> less;
    const void* first = &block.meshEdges[0].half[0];
    const void* last = &block.meshEdges[boundary - 1].half[1];
    return !less(h, first) && !less(last, h);
}

// The element of the block holding (x, y), walking from `start`; null when
// the walk leaves the block or circles.  `onBoundary`: the point lies on (or
// within rounding of) a side of the block or a node of its boundary, which
// are the boundary buffer's nodes [`first`, `last`).  The side the walk came
// in by is never crossed back: when only that side has the point outside,
// the point lies on it within rounding.
CResultMeshSide* WalkToPoint(const CResultBlock& block, CResultMeshSide* start, double x, double y,
                             const void* first, const void* last, bool& onBoundary)
{
    const std::less<const void*> less;
    auto onBufferNode = [&](const void* node) { return !less(node, first) && less(node, last); };
    onBoundary = false;
    CResultMeshSide* h = start;
    const CResultMeshSide* entry = nullptr;
    for (std::size_t steps = 0; steps <= block.meshEdges.size() + 2; ++steps) {
        CResultMeshSide* sides[3] = {h, nullptr, nullptr};
        sides[1] = NextInElement(sides[0]);
        sides[2] = NextInElement(sides[1]);
        CResultMeshSide* exit = nullptr;
        double worst = 0.0;
        bool near[3] = {false, false, false};
        for (int k = 0; k < 3; ++k) {
            const CResultMeshSide* s = sides[k];
            const CResultNode* a = Twin(s)->end;
            const CResultNode* b = s->end;
            if (!a || !b)
                return nullptr;
            const double dx = static_cast<double>(b->x) - a->x, dy = static_cast<double>(b->y) - a->y;
            const double c = Cross(dx, dy, x - a->x, y - a->y);
            near[k] = std::fabs(c) <= 1e-9 * (dx * dx + dy * dy);
            if (c < worst && s != entry) {
                worst = c;
                exit = sides[k];
            }
        }
        if (!exit) {
            // Side k runs into corner sides[k]->end, which side k + 1 leaves.
            for (int k = 0; k < 3; ++k)
                if (near[k] && (FacesOut(block, Twin(sides[k])) ||
                                (near[(k + 1) % 3] && onBufferNode(sides[k]->end))))
                    onBoundary = true;
            return h;
        }
        CResultMeshSide* across = Twin(exit);
        if (FacesOut(block, across))
            return nullptr;
        entry = across;
        h = across;
    }
    return nullptr;
}

}  // namespace

bool ShowDoc::LocatePoint(double x, double y, PointRecord& point, CResultBlock* block, const PointRecord* hint)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    auto fill = [&](CResultBlock& b, CResultMeshSide* element) {
        m_pCurBlock = &b;
        point.block = &b;
        point.element = element;
        point.node = InterpolateInTriangle(element, x, y);
        return true;
    };
    // The block's boundary nodes in the shared buffer, unless they are there
    // already (its first node then points into the block's own mesh edges).
    auto lay = [&](CResultBlock& b) {
        const bool laid = b.boundaryCount > 0 && !b.meshEdges.empty() && !m_pBoundaryNodes.empty() &&
                          m_pBoundaryNodes[0].incident == &b.meshEdges[0].half[0];
        if (!laid)
            LoadElementGeometry(b);
    };
    auto walk = [&](CResultBlock& b, CResultMeshSide* from, bool boundaryCounts) -> CResultMeshSide* {
        lay(b);
        bool onBoundary = false;
        const CResultEdgeNode* buffer = m_pBoundaryNodes.data();
        CResultMeshSide* e = WalkToPoint(b, from, x, y, buffer, buffer + m_pBoundaryNodes.size(), onBoundary);
        return e && (!onBoundary || boundaryCounts) ? e : nullptr;
    };

    if (hint && HasResults(hint->block) && hint->element && (!block || block == hint->block))
        if (CResultMeshSide* e = walk(*hint->block, hint->element, block != nullptr))
            return fill(*hint->block, e);

    auto search = [&](CResultBlock& b) -> bool {
        if (b.meshEdges.empty())
            return false;
        m_pCurBlock = &b;
        if (CResultMeshSide* e = walk(b, &b.meshEdges[0].half[0], true))
            return fill(b, e);
        if (CResultMeshSide* e = FindElementInBlock(*this, b, x, y))
            return fill(b, e);
        return false;
    };
    // In no element: a point within the model's coincidence tolerance of a
    // block's mesh boundary is in the element on the nearest boundary mesh
    // edge of the nearest such block (the first in document order on a
    // tie), with the values at the nearest point of that edge.  Typed and
    // grid points land exactly on edges that rounding leaves a hair off
    // their drawn line (an arc ending at cos 90 degrees), and a point that
    // lies on the model must not read as outside it.  The rings are
    // measured before any mesh is read, so a point farther out costs what
    // the block test costs.
    auto nearBoundary = [&](CResultBlock* only) -> bool {
        if (!(m_dTolerance > 0.0))
            return false;
        CResultBlock* nearest = nullptr;
        double best = std::numeric_limits<double>::infinity();
        for (int i = 0; i < m_nBlocks; ++i) {
            CResultBlock& b = *BlockAt(i);
            if ((only && &b != only) || !HasResults(&b) || b.meshEdges.empty())
                continue;
            const double d = BlockBoundaryDistance(b, x, y, m_nEdges, m_dTolerance);
            if (d <= m_dTolerance && d < best) {
                best = d;
                nearest = &b;
            }
        }
        if (!nearest)
            return false;
        lay(*nearest);
        const std::size_t boundary = std::min<std::size_t>(nearest->meshEdges.size(),
                                                           static_cast<std::size_t>(std::max<int>(nearest->boundaryCount, 0)));
        CResultMeshSide* element = nullptr;
        CPointD at;
        best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < boundary; ++i) {
            // The first half of a boundary mesh edge lies in the block.
            CResultMeshSide* h = &nearest->meshEdges[i].half[0];
            const CResultNode* a = Twin(h)->end;
            const CResultNode* b = h->end;
            if (!a || !b)
                continue;
            const CPointD p = NearestOnSegment(a->x, a->y, b->x, b->y, x, y);
            const double d = std::hypot(p.x - x, p.y - y);
            if (d < best) {
                best = d;
                element = h;
                at = p;
            }
        }
        if (!element)
            return false;
        m_pCurBlock = nearest;
        point.block = nearest;
        point.element = element;
        point.node = InterpolateInTriangle(element, at.x, at.y);
        return true;
    };

    if (block)
        return search(*block) || nearBoundary(block);
    for (int i = 0; i < m_nBlocks; ++i) {
        CResultBlock& b = *BlockAt(i);
        if (!HasResults(&b) || BlockContainsPoint(b, x, y, m_nEdges) < 0)
            continue;
        if (search(b))
            return true;
    }
    return nearBoundary(nullptr);
}

bool ShowDoc::GetValuesAt(CQuantityRecord& values, double x, double y, PointRecord* point, const PointRecord* hint)
{
    PointRecord found;
    if (!LocatePoint(x, y, found, nullptr, hint)) {
        values.fill(FLT_MAX);
        return false;
    }
    values = GetQuantities(EvaluationIn(found.block), found.node);
    if (point)
        *point = found;
    return true;
}

// --- the values tree --------------------------------------------------------------

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

std::string LengthUnitText(const ShowDoc& doc)
{
    return ExpandCoordNames("@m", doc.ModelClass(), doc.IsPolar(), doc.LengthUnit());
}

// "label = number unit".
std::string ValueText(const std::string& label, double value, const std::string& unit, int width = 9, int digits = 5)
{
    return label + " = " + FormatNumber(value, -width, digits) + " " + unit;
}

}  // namespace

int CValuesTreeBuilder::Add(CValuesItem::Text text, int id, int image, int key, int parent, int polar)
{
    CValuesItem item;
    item.text = text;
    item.id = id;
    item.polar = polar;
    item.image = image;
    item.key = key;
    item.parent = parent;
    items.push_back(item);
    return static_cast<int>(items.size()) - 1;
}

int CValuesTreeBuilder::Group(int caption, int image, int parent)
{
    return Add(CValuesItem::Text::Caption, caption, image, ValuesKey::kHeading, parent);
}

std::vector<CValuesItem> ValuesTreeItems(const ShowDoc& doc)
{
    using namespace ValuesImage;
    using Text = CValuesItem::Text;
    CValuesTreeBuilder t;
    t.Add(Text::Caption, IDS_VALUES_ROOT, kProbe, ValuesKey::kHeading, -1);
    const int coordinates = t.Group(IDS_VALUES_COORDINATES, kFolder);
    t.Add(Text::Coordinate, 0, kXComponent, ValuesKey::kX, coordinates);
    t.Add(Text::Coordinate, 1, kYComponent, ValuesKey::kY, coordinates);
    t.Add(Text::Coordinate, 0, kVector, ValuesKey::kRadius, coordinates, 1);
    t.Add(Text::Coordinate, 1, kAngle, ValuesKey::kAngle, coordinates, 1);
    doc.Family().AddValuesItems(t, doc);
    return t.items;
}

std::string ValuesItemLabel(const ShowDoc& doc, const CValuesItem& item)
{
    switch (item.text) {
    case CValuesItem::Text::Caption:
    case CValuesItem::Text::Phase: return LoadListItem(item.id, 0);
    case CValuesItem::Text::NameAndSymbol: return doc.GetQuantityName(item.id) + " " + doc.GetQuantitySymbol(item.id);
    case CValuesItem::Text::Symbol: return doc.GetQuantitySymbol(item.id);
    case CValuesItem::Text::Coordinate:
        return ExpandCoordNames(item.id ? "@y" : "@x", doc.ModelClass(), item.polar, doc.LengthUnit());
    }
    return {};
}

std::vector<std::string> ValuesStartTexts(const ShowDoc& doc, const std::vector<CValuesItem>& items)
{
    std::vector<std::string> texts;
    texts.reserve(items.size());
    for (const CValuesItem& item : items)
        texts.push_back(ValuesItemLabel(doc, item) + (IsValueKey(item.key) ? " =" + std::string(19, ' ') : ""));
    return texts;
}

bool ValuesTextsAt(ShowDoc& doc, const std::vector<CValuesItem>& items, double x, double y,
                   std::vector<std::string>& texts)
{
    ShowDoc::PointRecord point;
    if (!doc.LocatePoint(x, y, point))
        return false;
    const CEvaluation ev = doc.EvaluationIn(point.block);
    const CQuantityRecord values = doc.GetQuantities(ev, point.node);
    texts.resize(items.size());
    double r = 0.0, degrees = 0.0;
    PolarOfPoint(x, y, r, degrees);
    // A key of a family with value kinds is a value index: its unit is its quantity's.
    const bool valueKinds = doc.Family().HasValueKinds();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CValuesItem& item = items[i];
        const std::string label = ValuesItemLabel(doc, item);
        const int key = item.key;
        if (i == 0) {
            texts[i] = LoadListItem(IDS_VALUES_ROOT, 2);
            continue;
        }
        if (!IsValueKey(key)) {
            texts[i] = label;
            continue;
        }
        switch (key) {
        case ValuesKey::kPhase: {
            double phase = 0.0;
            if (ev.phaseCos != 0.0 || ev.phaseSin != 0.0)
                phase = std::atan2(ev.phaseSin, ev.phaseCos) * kDegreesPerRadian;
            texts[i] = ValueText(label, phase, "\xC2\xB0");
            continue;
        }
        case ValuesKey::kAngle: texts[i] = ValueText(label, degrees, fw::LoadString(IDS_DEGREES)); continue;
        case ValuesKey::kRadius: texts[i] = ValueText(label, r, LengthUnitText(doc)); continue;
        case ValuesKey::kX: texts[i] = ValueText(label, x, LengthUnitText(doc)); continue;
        case ValuesKey::kY: texts[i] = ValueText(label, y, LengthUnitText(doc)); continue;
        default: break;
        }
        if (key >= ValuesKey::kComplex) {
            // The phase line under a complex value is written with it (the
            // potential's complex item has key 1000 as well: value index 0).
            if (item.text == CValuesItem::Text::Caption)
                continue;
            int q = 0, k = 0;
            SplitValueIndex(key - ValuesKey::kComplex, q, k);
            const CComplex z = doc.Family().ComplexValue(doc, ev, point.node, q);
            double magnitude = 0.0, phase = 0.0;
            if (z.re != 0.0 || z.im != 0.0) {
                magnitude = std::sqrt(z.re * z.re + z.im * z.im);
                phase = std::atan2(z.im, z.re) * kDegreesPerRadian;
            }
            texts[i] = ValueText(label, magnitude, doc.GetQuantityUnit(q));
            // The phase line is the item's first child.
            if (i + 1 < items.size() && items[i + 1].parent == static_cast<int>(i))
                texts[i + 1] = ValueText(ValuesItemLabel(doc, items[i + 1]), phase, "\xC2\xB0", 8, 4);
            continue;
        }
        int q = key;
        if (valueKinds) {
            int k = 0;
            SplitValueIndex(key, q, k);
        }
        const double value = key < kMaxQuantitySlots ? values[static_cast<std::size_t>(key)] : 0.0;
        texts[i] = ValueText(label, value, doc.GetQuantityUnit(q));
    }
    return true;
}

bool IsQuantityKey(const CResultsFamily& family, int key) { return key >= 0 && key < family.SlotCount(); }

int ValuesVectorKind(const CResultsFamily& family, int key)
{
    return IsQuantityKey(family, key) ? family.ValuesVectorKind(key) : -1;
}

int ValuesTensorKind(const CResultsFamily& family, int key)
{
    return IsQuantityKey(family, key) ? family.ValuesTensorKind(key) : -1;
}

bool IsQuantityKey(int family, int key) { return IsQuantityKey(ResultsFamilyAt(family), key); }
int ValuesVectorKind(int family, int key) { return ValuesVectorKind(ResultsFamilyAt(family), key); }
int ValuesTensorKind(int family, int key) { return ValuesTensorKind(ResultsFamilyAt(family), key); }

void PolarOfPoint(double x, double y, double& r, double& degrees)
{
    r = 0.0;
    degrees = 0.0;
    if (x != 0.0 || y != 0.0) {
        r = std::hypot(x, y);
        degrees = std::atan2(y, x) * kDegreesPerRadian;
    }
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(std::string_view s, std::size_t& i)
{
    while (i < s.size() && IsBlank(s[i]))
        ++i;
}

// The longest number at i (sign, digits with a point, exponent), as the C
// library's scanner takes it; false when there is none or it is out of range.
bool ReadNumber(std::string_view s, std::size_t& i, double& value)
{
    SkipBlanks(s, i);
    std::size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-'))
        ++j;
    int digits = 0;
    while (j < s.size() && IsDigit(s[j]))
        ++j, ++digits;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && IsDigit(s[j]))
            ++j, ++digits;
    }
    if (digits == 0)
        return false;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        if (k < s.size() && IsDigit(s[k])) {
            while (k < s.size() && IsDigit(s[k]))
                ++k;
            j = k;
        }
    }
    if (!ParseDoubleText(s.substr(i, j - i), value))
        return false;
    i = j;
    return true;
}

}  // namespace

bool ParsePointText(std::string_view text, double& a, double& b)
{
    const std::string_view t = TrimBlanks(text);
    std::size_t i = 0;
    double first = 0.0, second = 0.0;
    if (!ReadNumber(t, i, first))
        return false;
    // Two numbers apart by blanks (or by the second one's sign).
    std::size_t j = i;
    if (ReadNumber(t, j, second) && j == t.size()) {
        a = first;
        b = second;
        return true;
    }
    // One separating character, blanks around it.
    j = i;
    SkipBlanks(t, j);
    if (j >= t.size() || IsDigit(t[j]) || t[j] == '.')
        return false;
    ++j;
    while (j < t.size() && (static_cast<unsigned char>(t[j]) & 0xC0) == 0x80)
        ++j;  // the rest of a separator of several bytes
    if (!ReadNumber(t, j, second) || j != t.size())
        return false;
    a = first;
    b = second;
    return true;
}

void PointOfTypedPair(int key, double a, double b, double& x, double& y)
{
    if (key == ValuesKey::kRadius || key == ValuesKey::kAngle) {
        x = a * CosDeg(b);
        y = a * SinDeg(b);
    } else {
        x = a;
        y = b;
    }
}

std::string EditPointText(int key, double x, double y)
{
    if (key == ValuesKey::kRadius || key == ValuesKey::kAngle) {
        double r = 0.0, degrees = 0.0;
        PolarOfPoint(x, y, r, degrees);
        return FormatNumber(r, -9, 5) + " : " + FormatNumber(degrees, -8, 4);
    }
    return FormatNumber(x, -9, 5) + " : " + FormatNumber(y, -9, 5);
}
