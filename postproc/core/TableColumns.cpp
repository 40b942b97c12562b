/*
 * Decides which columns a table along the contour can show and builds their header text. Ids below
 * kTableFirstQuantity take their wording from string lists, higher ones ask the document for the
 * quantity of that number, and both kinds pass through the same helpers for name, symbol and unit.
 * A title joins the parts its option bits request, and FitMarkupText then shortens such a text to
 * a width, measuring it with the caller's function. Cutting goes backwards by whole UTF-8
 * characters and whole brace groups, so the markup stays well formed.
 */
#include "postproc/core/TableColumns.h"

#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "postproc/core/ResultsFamily.h"
#include "postproc/core/ShowDoc.h"
#include "resources/ids/ModelDialogsIds.h"
#include "resources/ids/StringsPostprocTable.h"

namespace {

// Trailing and leading blanks off.
std::string Trimmed(std::string s)
{
    const std::size_t first = s.find_first_not_of(' ');
    // A text of blanks alone ends here, so the search for the last character below always finds
    // one.
    if (first == std::string::npos)
        return {};
    const std::size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

std::string Expanded(const ShowDoc& doc, int stringId, int line)
{
    return ExpandCoordNames(LoadListItem(stringId, line), doc.ModelClass(), doc.IsPolar(), doc.LengthUnit());
}

std::string ColumnName(const ShowDoc& doc, int id)
{
    // The id itself is the index into the string list, so the list must keep the order of the
    // column ids.
    return id < kTableFirstQuantity ? LoadListItem(IDS_TABLE_COLUMN_NAMES, id)
                                    : doc.GetQuantityName(id - kTableFirstQuantity);
}

std::string ColumnSymbol(const ShowDoc& doc, int id)
{
    return id < kTableFirstQuantity ? Expanded(doc, IDS_TABLE_COLUMN_SYMBOLS, id)
                                    : doc.GetQuantitySymbol(id - kTableFirstQuantity);
}

std::string ColumnUnit(const ShowDoc& doc, int id)
{
    std::string unit;
    // In a polar document the second coordinate is an angle. This test has to come before the
    // general one, which would also match the id.
    if (id == kTableColumnY && doc.IsPolar())
        unit = fw::LoadString(IDS_DEGREES);
    else if (id < kTableFirstQuantity)
        unit = Expanded(doc, IDS_TABLE_COLUMN_UNITS, id);
    else
        unit = doc.GetQuantityUnit(id - kTableFirstQuantity);
    unit = Trimmed(std::move(unit));
    // An empty unit stays empty instead of becoming "()", and Join then adds no blank for it.
    return unit.empty() ? unit : "(" + unit + ")";
}

// Where the markup group that ends with the '}' at `close` opens (nested
// groups counted); 0 when it does not open.
std::size_t GroupStart(const std::string& s, std::size_t close)
{
    int depth = 0;
    // Runs from the closing brace down to index 0 inclusive. In "a{b{c}}" with close = 6 the depth
    // goes 1, 2, 1, 0 and the result is 1. A group that opens at index 0 gives the same result as
    // one that never opens, so callers treat both as the start of the text.
    for (std::size_t i = close + 1; i-- > 0;) {
        if (s[i] == '}')
            ++depth;
        else if (s[i] == '{' && --depth == 0)
            return i;
    }
    return 0;
}

// Where the character (a whole UTF-8 sequence, or a whole group) that ends
// at `last` starts.
std::size_t CharacterStart(const std::string& s, std::size_t last)
{
    if (s[last] == '}')
        return GroupStart(s, last);
    // Bytes of the form 10xxxxxx continue a UTF-8 character; stepping back over them reaches its
    // lead byte, so a cut never splits a character.
    while (last > 0 && (static_cast<unsigned char>(s[last]) & 0xC0) == 0x80)
        --last;
    return last;
}

void Join(std::string& title, const std::string& part)
{
    if (part.empty())
        return;
    if (!title.empty())
        title += ' ';
    title += part;
}

}  // namespace

std::vector<int> MakeTableColumnOrder(std::initializer_list<int> quantities)
{
    // L leads the display although its id is 2: the position in this list sets the order, the id
    // only names the column.
    std::vector<int> order{kTableColumnL, kTableColumnX, kTableColumnY, kTableColumnNx, kTableColumnNy};
    for (int q : quantities)
        order.push_back(kTableFirstQuantity + q);
    return order;
}

bool IsTableColumnAvailable(const ShowDoc& doc, int id, bool hasContour)
{
    if (id == kTableColumnX || id == kTableColumnY)
        return true;
    if (id < kTableFirstQuantity)
        return id >= 0 && hasContour;
    const int q = id - kTableFirstQuantity;
    const CResultsFamily& family = doc.Family();
    // Point quantities are offered up to the number in use for the document. Those from
    // TablePointQuantities on need a normal, and so a contour.
    return q < family.TableQuantitiesInUse(doc.QuantityCount()) || (q >= family.TablePointQuantities() && hasContour);
}

std::uint32_t DefaultTableColumns(const ShowDoc& doc, bool hasContour)
{
    std::uint32_t mask = 0;
    for (int id : doc.Family().TableColumnOrder())
        if (IsTableColumnAvailable(doc, id, hasContour))
            mask |= std::uint32_t(1) << id;
    return mask;
}

// The parts always come as name, symbol, unit, whichever bits are set, and an empty part leaves no
// double blank.
std::string TableColumnTitle(const ShowDoc& doc, int id, int options)
{
    std::string title;
    if (options & TableOptions::kTitleName)
        Join(title, ColumnName(doc, id));
    if (options & TableOptions::kTitleSymbol)
        Join(title, ColumnSymbol(doc, id));
    if (options & TableOptions::kTitleUnit)
        Join(title, ColumnUnit(doc, id));
    return title;
}

std::string TableColumnCaption(const ShowDoc& doc, int id)
{
    return ColumnName(doc, id) + " " + ColumnSymbol(doc, id);
}

std::string FitMarkupText(std::string_view text, int width, int margin,
                          const std::function<int(std::string_view)>& extent)
{
    if (text.empty() || extent(text) + margin <= width)
        return std::string(text);
    const int dots = extent("...");
    // Nothing is returned when the dots alone are too wide, so the loop below only has to make
    // room for text before them.
    if (dots + margin > width)
        return {};
    std::string rest(text);
    while (rest.size() > 1 && extent(rest) + dots + margin > width) {
        if (rest.back() == '}') {
            // The whole group goes, with the character (or group) before it.
            std::size_t start = GroupStart(rest, rest.size() - 1);
            // Takes the character before the group too, since a subscript belongs to it: "AN{-x}"
            // is cut to "A". In "N{-x}" the group's owner is the first character, so start becomes
            // 0 and only the dots remain.
            start = start > 0 ? CharacterStart(rest, start - 1) : 0;
            if (start == 0) {
                rest.clear();
                break;
            }
            rest.erase(start);
        } else {
            const std::size_t cut = CharacterStart(rest, rest.size() - 1);
            // One character is left, possibly of several bytes, which the size test of the loop
            // would not notice. It is kept; erasing at 0 would empty the text.
            if (cut == 0)
                break;
            rest.erase(cut);
        }
    }
    return rest + "...";
}
