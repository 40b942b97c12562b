/*
 * Samples a results document at the nodes of a regular grid and writes the values as text columns
 * or little-endian binary. The settings hold area, steps, format and a bit mask of quantities; the
 * grid functions turn area and steps into node counts, and the same node formula serves the region
 * check and the writer. The writer knows the document only through a source record: titles, an
 * extent and a callback that fills one value per offered quantity. That callback remembers where
 * earlier nodes were found, so it is meant to be called line by line with the first node of each
 * line flagged. The menu command joins the parts: settings of the results family, the installed
 * wizard on a copy, then the write.
 */
#include "postproc/core/FieldExport.h"

#include <algorithm>
#include <map>
#include <memory>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/NumberFormat.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"
#include "platform/core/LittleEndian.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "foundation/MarkupText.h"
#include "postproc/core/ResultsFamily.h"
#include "postproc/core/ShowDoc.h"
#include "resources/ids/ExportIds.h"

// The map is keyed by the family's address and lives as long as the process, so documents of one
// family share one record. An existing entry is left as it is, and the returned reference stays
// valid when further families are added, because a std::map does not move its elements.
CExportSettings& ExportSettingsOf(const CResultsFamily& family)
{
    static std::map<const CResultsFamily*, CExportSettings> settings;
    return settings.try_emplace(&family).first->second;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of('/');
    // A dot counts only after the last slash: "/a.b/c" with ".txt" becomes "/a.b/c.txt", not
    // "/a.txt". The new extension must bring its own dot.
    const std::size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

std::string JoinExportPath(const std::string& folder, const std::string& name)
{
    // Without this case an empty folder would turn a relative name into one at the root, "/name".
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

namespace {

// The extension of line `line` of the filter string: its four characters
// from the first ".".
std::string TypeExtension(int line)
{
    const std::string filter = LoadListItem(IDS_EXPORT_EXTENSIONS, line);
    const std::size_t dot = filter.find('.');
    // Without a dot the result is empty, and ReplaceExtension then merely strips the old
    // extension.
    return dot == std::string::npos ? std::string() : filter.substr(dot, 4);
}

}  // namespace

void SetUpExportSettings(CExportSettings& s, const CRect2f& extent, const CResultsFamily& family, int problemType,
                         const std::string& documentPath)
{
    s.m_fArea = {extent.x0, extent.y0, extent.x1, extent.y1};
    s.m_dOriginX = extent.x0;
    s.m_dOriginY = extent.y0;
    // A twentieth of each side: an extent from 0 to 10 gives a step of 0.5. The cast makes the
    // subtraction run in double. An extent without width gives a step of 0, which fails the check
    // in ExportGridSize.
    s.m_dStepX = 0.05 * (static_cast<double>(extent.x1) - extent.x0);
    s.m_dStepY = 0.05 * (static_cast<double>(extent.y1) - extent.y0);
    // One bit per quantity: 5 quantities give 32 - 1 = 31, all selected. A count of 0 gives the
    // mask 0, which OnExportField takes as settings not yet filled in.
    s.m_nMask = static_cast<int>((1u << family.ExportQuantityCount(problemType)) - 1u);
    s.m_nOptions = kExportDefaultOptions;
    s.m_nListIndex = 0;
    s.m_nWidth = 16;
    s.m_nDigits = 6;
    s.m_cFormat = 'g';
    s.m_strPath = ReplaceExtension(documentPath, TypeExtension(0));
}

void SetUpExportSettings(CExportSettings& s, const CRect2f& extent, int family, int problemType,
                         const std::string& documentPath)
{
    SetUpExportSettings(s, extent, ResultsFamilyAt(family), problemType, documentPath);
}

// --- the grid -------------------------------------------------------------------

void OrderExportArea(std::array<float, 4>& area)
{
    // The area is kept as left, bottom, right, top, so index 0 pairs with 2 and 1 with 3. The two
    // axes are ordered independently.
    if (area[0] > area[2])
        std::swap(area[0], area[2]);
    if (area[1] > area[3])
        std::swap(area[1], area[3]);
}

namespace {

// The number of steps that fit into a length.  A quotient that misses a
// whole number by rounding alone (0.05 * 3 is a little above 0.15, and 3
// over it a little below 20) counts as that whole number, so the default
// steps always give 21 nodes a side.
double StepsIn(double length, double step)
{
    // The step must be positive, which ExportGridSize checks first. The allowance grows with the
    // quotient: near 20 it is 2e-8, so 19.9999999999 counts as 20 while 19.9 gives 19.
    const double q = length / step;
    const double whole = std::round(q);
    if (std::fabs(q - whole) <= 1e-9 * std::max(1.0, whole))
        return whole;
    return std::floor(q);
}

// Node i of a grid line: its coordinate from the integer index.
double NodeAt(double start, long long i, double step)
{
    // Multiplying the index instead of adding the step again and again keeps rounding from piling
    // up along a line, and gives a node the same coordinate in whatever order the grid is visited.
    return start + static_cast<double>(i) * step;
}

}  // namespace

CExportGrid ExportGridSize(const std::array<float, 4>& areaIn, double stepX, double stepY)
{
    CExportGrid grid;
    std::array<float, 4> area = areaIn;
    OrderExportArea(area);
    // Written as a negated comparison so that a NaN step is refused too; a plain "step <= 0" would
    // let it through.
    if (!(stepX > 0.0) || !(stepY > 0.0) || !std::isfinite(stepX) || !std::isfinite(stepY))
        return grid;
    const double sx = StepsIn(static_cast<double>(area[2]) - area[0], stepX);
    const double sy = StepsIn(static_cast<double>(area[3]) - area[1], stepY);
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return grid;
    const double limit = static_cast<double>(kMaxExportNodes);
    // Each side is tested as a double before it is converted, since converting a value beyond the
    // range of long long is undefined. The cap of 1e15 keeps the counts for the message
    // convertible.
    if (sx + 1.0 > limit || sy + 1.0 > limit) {
        grid.status = CExportGrid::TooLarge;
        grid.nx = static_cast<long long>(std::min(sx + 1.0, 1e15));
        grid.ny = static_cast<long long>(std::min(sy + 1.0, 1e15));
        return grid;
    }
    // Both ends of a line carry nodes, hence one more than the steps: a length of 10 by 0.5 is 20
    // steps and 21 nodes. A length of 0 still gives one node.
    grid.nx = static_cast<long long>(sx) + 1;
    grid.ny = static_cast<long long>(sy) + 1;
    grid.status = grid.Nodes() > kMaxExportNodes ? CExportGrid::TooLarge : CExportGrid::Ok;
    return grid;
}

namespace {

// The first index of a grid line (n nodes from `start` by `step`) whose node
// is at least `low`, or n when none is.
long long FirstNodeFrom(double start, double step, long long n, double low)
{
    // With start 0, step 0.5 and low 1.2 the quotient 2.4 rounds up to 3, the node at 1.5. The
    // guess is limited to 0..n while still a double, so a far-off `low` is never converted out of
    // range.
    double guess = std::ceil((low - start) / step);
    long long i = guess <= 0.0 ? 0 : guess >= static_cast<double>(n) ? n : static_cast<long long>(guess);
    // The guess is off by rounding at most: settle it on the nodes themselves.
    while (i > 0 && NodeAt(start, i - 1, step) >= low)
        --i;
    while (i < n && NodeAt(start, i, step) < low)
        ++i;
    return i;
}

}  // namespace

bool ExportRegionHasNodes(std::array<float, 4>& area, double stepX, double stepY, const CRect2f& extent)
{
    // Works on the caller's own array, so the area comes back ordered even when the answer is
    // false.
    OrderExportArea(area);
    if (extent.IsEmpty())
        return false;
    // Only a real gap rejects here; an area that just touches the extent's border goes on to the
    // node test.
    if (area[2] < extent.x0 || area[0] > extent.x1 || area[3] < extent.y0 || area[1] > extent.y1)
        return false;
    const CExportGrid grid = ExportGridSize(area, stepX, stepY);
    if (grid.status != CExportGrid::Ok)
        return false;
    // The first node on or past the extent's left (bottom) is the one that
    // can lie inside it; the lines are independent.
    const long long i = FirstNodeFrom(area[0], stepX, grid.nx, extent.x0);
    const long long j = FirstNodeFrom(area[1], stepY, grid.ny, extent.y0);
    // Overlap alone is not enough, as a narrow extent can lie between two grid lines: with nodes
    // at 0, 0.5 and 1 and an extent from 0.6 to 0.9, the first node from 0.6 on is 1, already past
    // the right side.
    return i < grid.nx && NodeAt(area[0], i, stepX) <= extent.x1 && j < grid.ny &&
           NodeAt(area[1], j, stepY) <= extent.y1;
}

// --- the text format --------------------------------------------------------------

bool IsValidExportFormat(int width, int digits, char letter)
{
    // The letter has to be checked here because FormatExportNumber treats everything other than
    // 'e' and 'f' as 'g'.
    return width >= kExportMinWidth && width <= kExportMaxWidth && digits >= kExportMinDigits &&
           digits <= kExportMaxDigits && std::find(std::begin(kExportLetters), std::end(kExportLetters), letter) !=
                                              std::end(kExportLetters);
}

// The '#' flag keeps the decimal point and, for 'g', the trailing zeros: 0.5 with 6 digits becomes
// "0.500000". The width is a minimum, so a longer number is written in full and pushes the rest of
// its line along.
std::string FormatExportNumber(double value, int width, int digits, char letter, bool leftAligned)
{
    // Only these literal formats are ever used; width and digits come in as
    // arguments, checked by the caller (IsValidExportFormat).
    char buffer[512];
    int n = 0;
    switch (letter) {
    case 'e':
        n = leftAligned ? std::snprintf(buffer, sizeof buffer, "%#-*.*e", width, digits, value)
                        : std::snprintf(buffer, sizeof buffer, "%#*.*e", width, digits, value);
        break;
    case 'f':
        n = leftAligned ? std::snprintf(buffer, sizeof buffer, "%#-*.*f", width, digits, value)
                        : std::snprintf(buffer, sizeof buffer, "%#*.*f", width, digits, value);
        break;
    default:
        n = leftAligned ? std::snprintf(buffer, sizeof buffer, "%#-*.*g", width, digits, value)
                        : std::snprintf(buffer, sizeof buffer, "%#*.*g", width, digits, value);
        break;
    }
    if (n < 0)
        return std::string();
    // snprintf returns the length without the terminating null, so a count equal to the buffer
    // size already means the text was cut.
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    // Only 'f' of a huge value gets here (a float has at most 39 digits
    // before the point): write it again into a string of its length.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    const int again = leftAligned ? std::snprintf(text.data(), text.size(), "%#-*.*f", width, digits, value)
                                  : std::snprintf(text.data(), text.size(), "%#*.*f", width, digits, value);
    // The extra character made room for the terminating null; resizing to the returned count drops
    // it. A failed second call leaves an empty string.
    text.resize(static_cast<std::size_t>(std::max(again, 0)));
    return text;
}

// The parts come in the fixed order name, symbol, unit. Name "Potential", symbol "U" and unit " V"
// with all parts and the joined option give "Potential_U_(V)"; an empty part adds no joint.
std::string ComposeExportTitle(const CExportTitle& t, int options)
{
    const char* joint = (options & kExportTitleJoined) ? "_" : " ";
    std::string title;
    auto add = [&](const std::string& part) {
        if (part.empty())
            return;
        if (!title.empty())
            title += joint;
        title += part;
    };
    if (options & kExportTitleName)
        add(t.name);
    if (options & kExportTitleSymbol)
        add(t.symbol);
    if (options & kExportTitleUnit) {
        std::string unit = t.unit;
        // A unit made of blanks only is erased whole, since the search then returns npos, and so
        // no empty "()" is written.
        unit.erase(0, unit.find_first_not_of(' '));
        if (!unit.empty())
            add("(" + unit + ")");
    }
    return title;
}

// --- writing -------------------------------------------------------------------------

namespace {

// The file's bytes, buffered into the atomic writer.
class ExportOutput {
public:
    // Only a reference is kept, so the writer must outlive this object.
    explicit ExportOutput(fw::AtomicFileWriter& file) : m_file(file) {}

    void Text(const std::string& text) { m_file.Write(text.data(), text.size()); }
    // A text line: CR LF before every line but the first.
    void BeginLine()
    {
        if (m_anyLine)
            m_file.Write("\r\n", 2);
        m_anyLine = true;
    }
    void Int32(std::int32_t v)
    {
        std::uint8_t b[4];
        fw::StoreLeU32(b, static_cast<std::uint32_t>(v));
        m_file.Write(b, 4);
    }
    void Float(float v)
    {
        std::uint8_t b[4];
        fw::StoreLeF32(b, v);
        m_file.Write(b, 4);
    }
    void Double(double v)
    {
        std::uint8_t b[8];
        // The cast carries the bit pattern over unchanged; a numeric conversion to an integer
        // would lose the fraction.
        fw::StoreLeU64(b, std::bit_cast<std::uint64_t>(v));
        m_file.Write(b, 8);
    }

private:
    fw::AtomicFileWriter& m_file;
    // Set by the first BeginLine. As breaks are written before lines and not after them, the last
    // line ends without one.
    bool m_anyLine = false;
};

}  // namespace

void WriteExportFile(const CExportSettings& s, const CExportSource& source)
{
    // The settings are checked before the file writer is made, so bad ones throw without the
    // output being touched. Width, digits and letter matter to text only and are not checked for
    // binary.
    const bool binary = (s.m_nOptions & kExportBinary) != 0;
    if (!binary && !IsValidExportFormat(s.m_nWidth, s.m_nDigits, s.m_cFormat))
        throw fw::IdError(IDS_EXPORT_BAD_FORMAT);
    // A copy is ordered, because the settings are const and keep the corners as they were entered.
    std::array<float, 4> area = s.m_fArea;
    OrderExportArea(area);
    const CExportGrid grid = ExportGridSize(area, s.m_dStepX, s.m_dStepY);
    if (grid.status == CExportGrid::BadStep)
        throw fw::IdError(IDS_EXPORT_BAD_STEP);
    if (grid.status == CExportGrid::TooLarge)
        throw fw::TextError(fw::FormatId(IDS_EXPORT_TOO_MANY_NODES,
                                         {std::to_string(grid.Nodes()), std::to_string(kMaxExportNodes)}));

    // The quantities written: the selected ones among those offered, ascending.
    const int offered = static_cast<int>(source.quantities.size());
    // Mask 5 with three quantities offered picks 0 and 2. Bits beyond the offered ones are
    // ignored, and the limit of 31 keeps the shift out of the sign bit.
    std::vector<int> chosen;
    for (int q = 0; q < offered && q < 31; ++q)
        if (s.m_nMask & (1 << q))
            chosen.push_back(q);

    // The one list index means the separator in text and the precision in binary, so both readings
    // are taken here and each branch below uses its own. The clamp keeps an index outside 0..2
    // usable as a separator.
    const int separatorIndex = std::clamp(s.m_nListIndex, 0, 2);
    const char separator = separatorIndex == kSeparatorTab ? '\t' : separatorIndex == kSeparatorComma ? ',' : ' ';
    // Only space-separated columns are right-aligned; with tabs or commas the numbers are padded
    // on their right instead.
    const bool aligned = separatorIndex == kSeparatorSpaces;
    const bool doubles = s.m_nListIndex == kPrecisionDouble;

    fw::AtomicFileWriter file(s.m_strPath);
    ExportOutput out(file);
    fw::WaitCursor wait;

    // The dimensions header.
    const int nq = 2 + static_cast<int>(chosen.size());
    // The last number counts x and y as well: a grid of 21 by 21 with three chosen quantities
    // gives 21, 21, 5.
    if (s.m_nOptions & kExportDimensions) {
        if (binary) {
            out.Int32(static_cast<std::int32_t>(grid.nx));
            out.Int32(static_cast<std::int32_t>(grid.ny));
            out.Int32(nq);
        } else {
            out.BeginLine();
            out.Text(std::to_string(grid.nx) + separator + std::to_string(grid.ny) + separator + std::to_string(nq));
        }
    }

    // The title line.
    if (!binary && (s.m_nOptions & (kExportTitleSymbol | kExportTitleName | kExportTitleUnit))) {
        // Same order as the columns of a node line: x, y, then the chosen quantities ascending.
        // The pointers lead into `source`, which outlives them.
        std::vector<const CExportTitle*> titles = {&source.x, &source.y};
        for (int q : chosen)
            titles.push_back(&source.quantities[static_cast<std::size_t>(q)]);
        out.BeginLine();
        for (std::size_t k = 0; k < titles.size(); ++k) {
            std::string title = ComposeExportTitle(*titles[k], s.m_nOptions);
            // Padded to the number width so that each title ends where the numbers of its column
            // end.
            if (aligned)
                title = RightAligned(title, s.m_nWidth);
            if (k > 0)
                out.Text(std::string(1, separator));
            out.Text(title);
        }
    }

    // The nodes, by index.
    std::vector<float> values(static_cast<std::size_t>(std::max(offered, 1)));
    const bool byColumns = (s.m_nOptions & kExportColumnByColumn) != 0;
    const bool skipOutside = (s.m_nOptions & kExportSkipOutside) != 0;
    // The inner loop runs along one line of the grid: up a column when writing column by column,
    // otherwise along a row of constant y.
    const long long outerCount = byColumns ? grid.nx : grid.ny;
    const long long innerCount = byColumns ? grid.ny : grid.nx;
    std::string line;
    for (long long outer = 0; outer < outerCount; ++outer) {
        for (long long inner = 0; inner < innerCount; ++inner) {
            const long long i = byColumns ? outer : inner;
            const long long j = byColumns ? inner : outer;
            const double x = NodeAt(area[0], i, s.m_dStepX);
            const double y = NodeAt(area[1], j, s.m_dStepY);
            // The borders belong to the extent. Nodes beyond it are settled here without asking
            // the source.
            const bool inExtent = !source.extent.IsEmpty() && x >= source.extent.x0 && x <= source.extent.x1 &&
                                  y >= source.extent.y0 && y <= source.extent.y1;
            // The callback fills a value for every offered quantity, not just the chosen ones, so
            // `values` is sized by `offered`; it has at least one element because values[0] is
            // read below in any case.
            if (inExtent && offered > 0)
                source.evaluate(x, y, inner == 0, values.data());
            else
                std::fill(values.begin(), values.end(), FLT_MAX);
            // FLT_MAX in the first value marks a node without results, whether or not quantity 0
            // is among the chosen. Such a node is left out or written with zeros, so the marker
            // itself does not reach the file from here.
            if (values[0] == FLT_MAX) {
                if (skipOutside)
                    continue;
                std::fill(values.begin(), values.end(), 0.0f);
            }
            if (binary) {
                if (doubles) {
                    out.Double(x);
                    out.Double(y);
                    for (int q : chosen)
                        out.Double(values[static_cast<std::size_t>(q)]);
                } else {
                    out.Float(static_cast<float>(x));
                    out.Float(static_cast<float>(y));
                    for (int q : chosen)
                        out.Float(values[static_cast<std::size_t>(q)]);
                }
                continue;
            }
            line.clear();
            line += FormatExportNumber(x, s.m_nWidth, s.m_nDigits, s.m_cFormat, !aligned);
            line += separator;
            line += FormatExportNumber(y, s.m_nWidth, s.m_nDigits, s.m_cFormat, !aligned);
            for (int q : chosen) {
                line += separator;
                line += FormatExportNumber(values[static_cast<std::size_t>(q)], s.m_nWidth, s.m_nDigits,
                                           s.m_cFormat, !aligned);
            }
            out.BeginLine();
            out.Text(line);
        }
    }
    // Reached only after the last node; an exception from the source or from a write leaves the
    // function before it.
    file.Commit();
}

// --- the file check -------------------------------------------------------------------

int ProbeExportFile(const std::string& path, bool& existed)
{
    existed = false;
    if (path.empty())
        return ENOENT;
    // lstat does not follow a symbolic link, so a link whose target is missing still counts as an
    // existing file.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        existed = true;
        // An existing entry is not opened; only a directory is turned down. The result is 0 or an
        // errno value throughout.
        return S_ISDIR(st.st_mode) ? EISDIR : 0;
    }
    // Exclusive creation: the file removed below is certainly the one made here.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved at once, as later calls may change errno.
        const int err = errno;
        // The file appeared between the lstat and the open, so it is reported like one found at
        // the start.
        if (err == EEXIST) {
            existed = true;
            return 0;
        }
        return err;
    }
    // The probe leaves nothing behind: the empty file served only to show that the path can be
    // created.
    close(fd);
    unlink(path.c_str());
    return 0;
}

// --- a results document as the source ----------------------------------------------------

std::vector<std::string> ExportQuantityTexts(const ShowDoc& doc)
{
    // Listed in the same order as the quantities of MakeExportSource, so an index here is also the
    // bit number in m_nMask.
    std::vector<std::string> texts;
    const int n = doc.Family().ExportQuantityCount(doc.ProblemType());
    for (int q = 0; q < n; ++q)
        texts.push_back(doc.GetQuantityName(q) + " " + StripMarkup(doc.GetQuantitySymbol(q)));
    return texts;
}

// The callback in the result holds a reference to the document, so the source must not be used
// after the document is gone.
CExportSource MakeExportSource(ShowDoc& doc, int valueKind)
{
    CExportSource src;
    src.extent = doc.GetExtent();
    // The grid and its x and y are Cartesian model coordinates whatever the
    // display shows, so the coordinate columns are named and measured so.
    for (int axis = 0; axis < 2; ++axis) {
        CExportTitle& t = axis == 0 ? src.x : src.y;
        t.name = LoadListItem(IDS_EXPORT_COORD_NAMES, axis);
        t.symbol = StripMarkup(
            ExpandCoordNames(LoadListItem(IDS_EXPORT_COORD_SYMBOLS, axis), doc.ModelClass(), 0, doc.LengthUnit()));
        t.unit = StripMarkup(
            ExpandCoordNames(LoadListItem(IDS_EXPORT_COORD_UNITS, axis), doc.ModelClass(), 0, doc.LengthUnit()));
    }
    const int n = doc.Family().ExportQuantityCount(doc.ProblemType());
    for (int q = 0; q < n; ++q)
        src.quantities.push_back({StripMarkup(doc.GetQuantityName(q)), StripMarkup(doc.GetQuantitySymbol(q)),
                                  StripMarkup(doc.GetQuantityUnit(q))});

    // The slot of each quantity in the document's record.
    std::vector<int> slots(static_cast<std::size_t>(n));
    // The slots are looked up once here rather than at each node, which fixes the value kind for
    // the life of the source.
    const int kind = std::clamp(valueKind, 0, 2);
    for (int q = 0; q < n; ++q)
        slots[static_cast<std::size_t>(q)] = doc.Family().ValueSlot(q, kind);

    // Each node is located from the element of the node before it on its
    // line, the first of a line from the first of the line before.
    struct Walk {
        ShowDoc::PointRecord previous, lineFirst;
        bool hasPrevious = false, hasLineFirst = false;
    };
    // Held by a shared pointer so that copies of the callback go on from the same hints, and so
    // that the lambda can change them without being mutable.
    auto walk = std::make_shared<Walk>();
    src.evaluate = [&doc, slots, walk](double x, double y, bool lineStart, float* values) {
        const ShowDoc::PointRecord* hint = nullptr;
        // At a line start the previous node lies at the far end of the last line, while that
        // line's first node is just one step away and makes the nearer hint.
        if (lineStart)
            hint = walk->hasLineFirst ? &walk->lineFirst : nullptr;
        else
            hint = walk->hasPrevious ? &walk->previous : nullptr;
        CQuantityRecord record;
        ShowDoc::PointRecord found;
        const bool inside = doc.GetValuesAt(record, x, y, &found, hint);
        // A miss leaves both hints alone, so after a hole the search resumes from the last node
        // that was found.
        if (inside) {
            walk->previous = found;
            walk->hasPrevious = true;
            if (lineStart) {
                walk->lineFirst = found;
                walk->hasLineFirst = true;
            }
        }
        if (!inside) {
            // The first of these is the marker WriteExportFile tests.
            std::fill(values, values + slots.size(), FLT_MAX);
            return;
        }
        for (std::size_t q = 0; q < slots.size(); ++q)
            values[q] = record[static_cast<std::size_t>(slots[q])];
    };
    return src;
}

// --- File/Export Field -----------------------------------------------------------------------

namespace {

// A static inside a function is built on first use, so a wizard can be installed even during the
// static initialisation of another source file.
ShowDoc::ExportWizard& InstalledExportWizard()
{
    static ShowDoc::ExportWizard wizard;
    return wizard;
}

}  // namespace

void ShowDoc::SetExportWizard(ExportWizard wizard) { InstalledExportWizard() = std::move(wizard); }

void ShowDoc::OnExportField()
{
    CExportSettings& settings = ExportSettingsOf(m_family);
    // An empty mask stands for settings not yet filled in, so the defaults come from the current
    // document on the first run and whenever no quantity was left selected.
    if (settings.m_nMask == 0)
        SetUpExportSettings(settings, GetExtent(), m_family, m_nProblemType, GetPathName());
    const ExportWizard& wizard = InstalledExportWizard();
    if (!wizard)
        return;
    // The wizard edits a copy: Cancel keeps the settings of the last run.
    CExportSettings edited = settings;
    // Starts at 1 on every run; unlike the settings, the wizard's choice of kind is not kept.
    int valueKind = 1;
    if (!wizard(*this, edited, valueKind))
        return;
    // Stored before the write, so the choices survive an export that fails.
    settings = edited;
    // The source is built inside the guarded call too, so errors thrown while reading titles are
    // reported in the same way as those of the write.
    fw::RunReportingErrors([&] { WriteExportFile(settings, MakeExportSource(*this, valueKind)); });
}
