// The local-values tree apart from its widget: the items of each family's
// tree with their keys and images, the texts they show at a point, the
// coordinates typed into a coordinate item, and the layer each item
// switches in the field picture.
//
//   std::vector<CValuesItem> items = ValuesTreeItems(doc);
//   std::vector<std::string> texts = ValuesStartTexts(doc, items);
//   if (!ValuesTextsAt(doc, items, x, y, texts)) ...  // a miss: texts kept
//
// Labels are derived from the document at every fill, so a change of the
// coordinate system or the length unit renames the components and units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CResultsFamily;
class ShowDoc;

// Item keys.  Keys -5 and above are value items; 0 to 999 a quantity
// (harmonic: a value index); 1000 + value index a harmonic complex value,
// and 1000 the phase line under it (a caption item; the potential's complex
// value, value index 0, has key 1000 too).
namespace ValuesKey {
inline constexpr int kHeading = -6;
inline constexpr int kPhase = -5;  // harmonic: the momentary-values heading with the phase
inline constexpr int kAngle = -4;
inline constexpr int kRadius = -3;
inline constexpr int kX = -2;
inline constexpr int kY = -1;
inline constexpr int kComplex = 1000;
}  // namespace ValuesKey

// Images of the items (indices into the window's image list).
namespace ValuesImage {
inline constexpr int kProbe = 1, kFolder = 2, kScalar = 4, kVector = 6, kXComponent = 8, kYComponent = 9,
                     kRms = 10, kPeak = 11, kAverage = 12, kComplex = 13, kMomentary = 14, kStresses = 15,
                     kStrains = 16, kFailure = 17, kMagnitude = 18, kAngle = 19, kGradient = 21;
inline constexpr int kCount = 22;
}  // namespace ValuesImage

struct CValuesItem {
    enum class Text { Caption, NameAndSymbol, Symbol, Coordinate, Phase };
    Text text = Text::Caption;
    int id = 0;       // Caption: string id; NameAndSymbol, Symbol: quantity; Coordinate: axis (0, 1)
    int polar = 0;    // Coordinate: 1 for the polar pair
    int image = 0;
    int key = ValuesKey::kHeading;
    int parent = -1;  // index of the parent item; -1 for the root
};

// Builds a values tree item by item; each Add returns the new item's index,
// the parent of the items added under it.  The family adds its own items
// (CResultsFamily::AddValuesItems) after the root and the coordinates.
class CValuesTreeBuilder {
public:
    int Add(CValuesItem::Text text, int id, int image, int key, int parent, int polar = 0);
    // A heading with a caption string id (item 0, the root, by default).
    int Group(int caption, int image, int parent = 0);
    // A value item labelled "name symbol" or by its symbol alone; q is the quantity.
    int Named(int q, int image, int key, int parent) { return Add(CValuesItem::Text::NameAndSymbol, q, image, key, parent); }
    int Symbol(int q, int image, int key, int parent) { return Add(CValuesItem::Text::Symbol, q, image, key, parent); }

    std::vector<CValuesItem> items;
};

// The family's tree in insertion order (each item after its parent); item 0
// is the root.
std::vector<CValuesItem> ValuesTreeItems(const ShowDoc& doc);
// The label of an item: caption, "name symbol", symbol or coordinate name.
std::string ValuesItemLabel(const ShowDoc& doc, const CValuesItem& item);
// The texts before the first point: headings their captions (the root the
// prompt), value items their label and " =" followed by 19 blanks.
std::vector<std::string> ValuesStartTexts(const ShowDoc& doc, const std::vector<CValuesItem>& items);
// The texts at (x, y), model units: the root empty, value items
// "label = number unit".  False on a miss (no block with results there):
// the texts are left alone.
bool ValuesTextsAt(ShowDoc& doc, const std::vector<CValuesItem>& items, double x, double y,
                   std::vector<std::string>& texts);

// Value item: a key of -5 or above.
inline bool IsValueKey(int key) { return key >= ValuesKey::kPhase; }
// A quantity of the family (colour map, vector and tensor commands): one of
// its point slots, scalar 0-13, stress 0-20, harmonic 0-58.
bool IsQuantityKey(const CResultsFamily& family, int key);
// The vector kind a key's Vector Plot shows, the tensor kind of its Tensor
// Plot; -1 when it has none.
int ValuesVectorKind(const CResultsFamily& family, int key);
int ValuesTensorKind(const CResultsFamily& family, int key);
// The same for the family of an index (ResultsFamilyAt).
bool IsQuantityKey(int family, int key);
int ValuesVectorKind(int family, int key);
int ValuesTensorKind(int family, int key);

// Polar coordinates of a point, the angle in degrees; both 0 at the origin.
void PolarOfPoint(double x, double y, double& r, double& degrees);
// A typed pair of numbers: two numbers separated by blanks, or by one
// character that is not a blank (blanks allowed around it), nothing after
// the second; "1.5-2" is 1.5 and -2.  Numbers are read with '.' whatever the
// locale; not-a-number and infinities are refused, as is a digit or '.'
// used as the separator.
bool ParsePointText(std::string_view text, double& a, double& b);
// The point of a typed pair for a coordinate item: polar items (keys -3 and
// -4) read radius and angle in degrees (exact at multiples of 90), the
// Cartesian ones x and y.
void PointOfTypedPair(int key, double a, double b, double& x, double& y);
// What the editor of a coordinate item starts with: "r : angle" or "x : y".
std::string EditPointText(int key, double x, double y);
