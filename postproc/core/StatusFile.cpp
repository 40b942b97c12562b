// Saved settings of the field window: the settings file's writer and reader,
// and the search for the model edge chain of a saved picked segment.
#include "postproc/core/StatusFile.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cfloat>
#include <cmath>
#include <utility>

#include "foundation/FileSignature.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/LittleEndian.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "postproc/core/Contour.h"
#include "postproc/core/ShowDoc.h"
#include "resources/ids/StringsPostprocSettings.h"

namespace {

// The 2 characters here and the 4 of kVersion make up the 6 bytes that OpenFile and Read subtract
// from kHeaderBytes once the signature has been read. Writer and reader both build their
// CFileSignature from this pair, so changing either one changes which files can be read back.
constexpr char kMagic[] = "ES";
constexpr char kVersion[] = " 321";
// BuildFile writes 1 colour byte, a 2-byte flags field and these 17 zeros after the signature, 20
// bytes in all. ScanChunks and Read expect the first chunk right behind them, so the sum must stay
// equal to kHeaderBytes - 6.
constexpr std::size_t kReservedBytes = 17;

// Item kinds.
enum : int {
    // These numbers are stored in the file, so an existing one must keep its meaning. Each has to
    // fit the low 8 bits of a tag. Kinds 21 to 23 occur in contour chunks and the others in
    // picture chunks; FixedPayload is told which of the two it is judging.
    kGroup = 5, kRectangles = 6, kTolerance = 7, kVisible = 8, kPlotFlags = 50, kQuantity = 51,
    kVectorKind = 55, kTensorKind = 56, kRange = 60, kCellSize = 70, kVectorScale = 71, kLineStep = 72,
    kTensorScale = 73, kDeformScale = 74, kPhase = 80, kValueKind = 81,
    kPart = 21, kPartHead = 22, kSegment = 23,
};

// Items 8, 50, 51, 55 and 56 carry both flag bits.
constexpr int kFlaggedItem = 3;

// Bytes of an item header and the payloads of the fixed-size items.
constexpr int kItemHeader = 4;
// 2 bytes of flags, then the length and the area as doubles: 2 + 8 + 8 = 18. ReadContour takes
// them at offsets 0, 2 and 10.
constexpr int kPartHeadPayload = 18;
// 2 bytes of flags, then seven floats (start, end, centre, radius): 2 + 7 * 4 = 30.
constexpr int kSegmentPayload = 30;

// Part head and segment flags as the file holds them.
constexpr int kSavedEntered = 1, kSavedClosed = 2, kSavedClockwise = 2;

// The file's structure is broken where the reader stands.
struct DamagedFile {};

// Packs the kind into bits 0-7, the index into bits 8-13 and the flags into bits 14-15.
// Tag(kRange, 3) is 60 + 3 * 256 = 828; Tag(kVisible, 2, 3) is 0xC208. The index is masked rather
// than checked, so 64 would come out as 0.
std::uint16_t Tag(int kind, int index = 0, int flags = 0)
{
    return static_cast<std::uint16_t>((kind & 0xFF) | ((index & 0x3F) << 8) | ((flags & 3) << 14));
}

// An item with a payload of known size: its header, then the caller writes the payload.
void ItemHeader(fw::ArchiveWriter& out, int payload, std::uint16_t tag)
{
    // The length field counts the tag and the payload but not itself. A payload of 16 is stored as
    // 18 and the whole item takes 20 bytes.
    out.I16(static_cast<std::int16_t>(payload + 2));
    out.U16(tag);
}

// A group (item 5 or 21, or a chunk): its header now, its length patched by Close.
class Group {
public:
    // Remembers where the length field lies and writes 2 there, the length of a group without
    // payload. Nothing patches it on destruction: Close has to be called once the payload is
    // written, or readers see an empty group followed by stray items.
    Group(fw::ArchiveWriter& out, std::uint16_t tag) : m_out(out), m_pos(out.Position())
    {
        out.I16(2);
        out.U16(tag);
    }
    // The payload size; throws when the length does not fit the int16 field.
    std::size_t Close(const std::string& path)
    {
        // The payload is whatever was written since the header, nested groups included, so an
        // inner group is closed before the one round it. A part with its head and one segment
        // holds (4 + 18) + (4 + 30) = 56 bytes and gets the length 58.
        const std::size_t payload = m_out.Position() - m_pos - kItemHeader;
        if (payload + 2 > static_cast<std::size_t>(CStatusFile::kMaxLength))
            throw fw::TextError(fw::FormatId(IDS_STATUS_CONTOUR_TOO_LONG, {path}));
        m_out.PatchU16(m_pos, static_cast<std::uint16_t>(payload + 2));
        return payload;
    }

private:
    fw::ArchiveWriter& m_out;
    std::size_t m_pos;
};

// The rectangle made square round its centre (side the larger of width and height), in metres.
void WriteSquare(fw::ArchiveWriter& out, const CRect2f& r, double upm)
{
    // Four zeros stand for "no rectangle": SavedRect rejects them on reading because x1 is not
    // greater than x0, and the window keeps the view it has.
    if (r.IsEmpty()) {
        out.Zeros(16);
        return;
    }
    // Worked in double so that adding or subtracting two large floats neither overflows nor loses
    // digits. The rectangle (0, 0, 4, 2) has its centre at (2, 1) and the half side 2, and is
    // written as (0, -1, 4, 3), divided by the units per metre.
    const double cx = 0.5 * (static_cast<double>(r.x0) + r.x1), cy = 0.5 * (static_cast<double>(r.y0) + r.y1);
    const double h = 0.5 * std::max(std::fabs(static_cast<double>(r.x1) - r.x0), std::fabs(static_cast<double>(r.y1) - r.y0));
    for (double v : {cx - h, cy - h, cx + h, cy + h})
        out.F32(static_cast<float>(v / upm));
}

void WriteRect(fw::ArchiveWriter& out, const CRect2f& r, double upm)
{
    for (float v : {r.x0, r.y0, r.x1, r.y1})
        out.F32(static_cast<float>(v / upm));
}

// A double that fits a float field.
bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

// A range end as the file holds it (a length in metres), and a saved end as
// the window takes it (before the float it becomes).
double SavedRangeEnd(float v, bool length, double upm) { return length ? v * (1.0 / upm) : v; }
// Must undo SavedRangeEnd: with 1000 units per metre, a length of 250 is saved as 0.25 and comes
// back as 250. MarkRestoredDefaults runs the same two functions to reproduce the rounding of a
// save, so the conversion may not be written differently anywhere else.
double RestoredRangeEnd(double saved, bool length, double upm) { return length ? saved * upm : saved; }

// One item of a chunk: its header and where its payload lies in the file's bytes.
struct Item {
    int kind = 0;
    int index = 0;
    // Points into the bytes given to SplitItems, so that buffer has to outlive the item. The
    // accessors below don't compare `at` with the size; for fixed-size kinds they rely on
    // SplitItems having checked it.
    const std::uint8_t* payload = nullptr;
    int size = 0;

    std::uint16_t U16(int at = 0) const { return fw::LoadLeU16(payload + at); }
    std::int16_t I16(int at = 0) const { return static_cast<std::int16_t>(U16(at)); }
    float F32(int at) const { return fw::LoadLeF32(payload + at); }
    double F64(int at) const { return std::bit_cast<double>(fw::LoadLeU64(payload + at)); }
};

// The expected payload of a fixed-size item; -1 for groups and unknown kinds.
int FixedPayload(int kind, bool contour)
{
    // Inside a contour chunk only part heads and segments have a fixed size. Anything else there,
    // part groups included, gives -1 and is accepted at whatever length it states.
    if (contour)
        return kind == kPartHead ? kPartHeadPayload : kind == kSegment ? kSegmentPayload : -1;
    switch (kind) {
    case kRectangles: return 32;
    case kVisible: return 16;
    case kRange: return 16;
    case kTolerance: case kCellSize: case kVectorScale: case kLineStep: case kTensorScale: case kDeformScale:
    case kPhase: return 8;
    case kPlotFlags: case kQuantity: case kVectorKind: case kTensorKind: case kValueKind: return 2;
    default: return -1;
    }
}

// Splits `length` payload bytes into items: every item length at least 2
// and within the bytes, every fixed-size item of its size.
std::vector<Item> SplitItems(const std::uint8_t* p, std::size_t length, bool contour)
{
    std::vector<Item> items;
    std::size_t pos = 0;
    while (pos < length) {
        // One to three bytes left over can't hold a header and count as damage. This test also
        // keeps the subtraction of kItemHeader further down from wrapping below zero.
        if (length - pos < static_cast<std::size_t>(kItemHeader))
            throw DamagedFile{};
        const int itemLength = static_cast<std::int16_t>(fw::LoadLeU16(p + pos));
        const std::uint16_t tag = fw::LoadLeU16(p + pos + 2);
        // The lower bound comes first, as a negative length must not reach the unsigned
        // comparison. An item of length 18 at the start of 20 bytes just fits: 16 bytes of payload
        // against 20 - 0 - 4 = 16.
        if (itemLength < 2 || static_cast<std::size_t>(itemLength - 2) > length - pos - kItemHeader)
            throw DamagedFile{};
        Item item;
        item.kind = tag & 0xFF;
        item.index = (tag >> 8) & 0x3F;
        item.size = itemLength - 2;
        item.payload = p + pos + kItemHeader;
        const int fixed = FixedPayload(item.kind, contour);
        // Without this check a short range or phase item would let the accessors read into the
        // next item or past the buffer. Unknown kinds pass with any size, so a file with items
        // this reader doesn't know can still be read.
        if (fixed >= 0 && item.size != fixed)
            throw DamagedFile{};
        items.push_back(item);
        // Each round moves on by at least the 4 bytes of a header, even for an empty payload, so
        // the loop ends.
        pos += kItemHeader + static_cast<std::size_t>(item.size);
    }
    return items;
}

}  // namespace

void ReadExact(fw::ArchiveReader& file, void* buffer, std::size_t n)
{
    // Checked before reading, so that a file cut short raises the end-of-file error carrying the
    // file's name and `buffer` is left untouched.
    if (file.Remaining() < n)
        throw fw::FileError(fw::FileError::EndOfFile, file.Name(), -1);
    file.Bytes(buffer, n);
}

namespace {

// The old file's chunks to copy: offset and size (header included) of each,
// up to its end marker.  A chunk header cut short, a length of 1 or a
// payload beyond the file is damage.
std::vector<std::pair<std::size_t, std::size_t>> ScanChunks(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    std::size_t pos = CStatusFile::kHeaderBytes;
    for (;;) {
        if (bytes.size() < pos + 2)
            throw DamagedFile{};
        const int length = static_cast<std::int16_t>(fw::LoadLeU16(bytes.data() + pos));
        // Zero or a negative length ends the list; bytes behind the marker are not looked at and
        // so don't reach the new file. A length of 1 is no marker and falls into the damage test
        // below.
        if (length < 1)
            return chunks;
        // The size is compared with pos + 4 before the subtraction, which would otherwise wrap for
        // a header cut short at the end of the file.
        if (length < 2 || bytes.size() < pos + kItemHeader ||
            bytes.size() - pos - kItemHeader < static_cast<std::size_t>(length - 2))
            throw DamagedFile{};
        // The length counts the tag, the size counts the whole header: a chunk of length 50
        // occupies 52 bytes. BuildFile copies exactly this many.
        const std::size_t size = kItemHeader + static_cast<std::size_t>(length - 2);
        chunks.emplace_back(pos, size);
        pos += size;
    }
}

// Line `n` of a string-table text of lines.
std::string TextLine(const std::string& text, int n)
{
    // Lines are counted from 0, and asking for a line the text doesn't have gives an empty string.
    // For the last line find returns npos; npos - start is still longer than the rest, so substr
    // runs to the end.
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
            return {};
        start = nl + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
}

// The document's path without its extension.
std::string WithoutExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/a.b/model" is returned whole, while
    // "/a.b/model.x" becomes "/a.b/model".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// A rectangle of four floats in metres, in model units: null when a value is
// not finite or the rectangle is empty.
bool SavedRect(const Item& item, int at, double upm, CRect2f& r)
{
    // Scaled in double so that FitsFloat can judge the value before it is narrowed; a value in
    // metres that is fine by itself can exceed the float range in model units.
    double v[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = static_cast<double>(item.F32(at + 4 * k)) * upm;
        if (!FitsFloat(v[k]))
            return false;
    }
    // `r` is already overwritten when the emptiness test fails, so callers may use it only when
    // the result is true.
    r = CRect2f(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3]));
    return r.x1 > r.x0 && r.y1 > r.y0;
}

// A positive length or step that fits its float.
bool PositiveFloat(double v) { return FitsFloat(v) && v > 0.0 && static_cast<float>(v) > 0.0f; }

// `restoredRanges` takes the slots whose range the item set.
void ApplyPictureItem(CStatusView& view, const Item& item, bool grouped, std::bitset<kMaxQuantitySlots>& restoredRanges)
{
    // The writer puts only the rectangles and the tolerance into the group, and only these are
    // taken from it. A group nested in the group is dropped here as well, since
    // ReadPictureSettings opens one level.
    if (grouped && item.kind != kRectangles && item.kind != kTolerance)
        return;
    ShowDoc& doc = view.StatusDocument();
    const CResultsFamily& family = doc.Family();
    const int quantities = family.QuantityCount(doc.ProblemType());
    const double upm = doc.UnitsPerMetre();
    CPictureState& picture = view.StatusPicture();
    CPictureSettings& s = picture.settings;
    // Serves the items that hold a single double. The phase is 8 bytes long too but consists of
    // two floats; its case reads the payload itself and leaves this value alone.
    const double value = item.size == 8 ? item.F64(0) : 0.0;
    switch (item.kind) {
    case kRectangles:
    case kVisible: {
        CRect2f r;
        // kRectangles holds two rectangles of 16 bytes, the squared extent and then the squared
        // visible area, so offset 16 picks the second. The writer puts kVisible, the exact
        // rectangle, later in the chunk, and items are applied in file order, so it replaces the
        // square.
        if (SavedRect(item, item.kind == kRectangles ? 16 : 0, upm, r))
            view.SetStatusVisibleRect(r);
        break;
    }
    case kTolerance:
        if (std::isfinite(value) && value > 0.0)
            view.SetHitTolerance(value);
        break;
    case kPlotFlags:
        picture.plotFlags = item.U16();
        break;
    case kQuantity:
        // The stored number is unsigned, so one comparison rules out everything outside the
        // family's quantities; otherwise the window keeps its quantity.
        if (item.U16() < quantities)
            picture.quantity = item.U16();
        break;
    case kVectorKind:
        if (item.U16() < family.VectorKindCount())
            picture.vectorKind = item.U16();
        break;
    case kRange: {
        // Here the tag's index is the quantity slot, not the problem type. It comes from the file
        // and indexes the arrays below, so it is tested before use.
        if (item.index >= quantities)
            break;
        const bool length = family.IsLengthSlot(item.index);
        // Both ends are converted before either is stored: if one doesn't fit a float, the whole
        // pair is ignored and the slot is not marked as restored.
        const double lo = RestoredRangeEnd(item.F64(0), length, upm), hi = RestoredRangeEnd(item.F64(8), length, upm);
        if (FitsFloat(lo) && FitsFloat(hi)) {
            const auto q = static_cast<std::size_t>(item.index);
            s.ranges[q] = {static_cast<float>(lo), static_cast<float>(hi)};
            // The user's while the rest of the file is read (a phase read
            // later leaves it alone); MarkRestoredDefaults decides at the end.
            s.userRanges.set(q);
            restoredRanges.set(q);
        }
        break;
    }
    case kCellSize:
        // The raw value is set along with the working one so that both describe the restored cell
        // size. A size that turns to zero when narrowed to float is refused.
        if (PositiveFloat(value * upm))
            s.cellSize = s.rawCellSize = static_cast<float>(value * upm);
        break;
    case kVectorScale: {
        if (item.index >= family.VectorKindCount())
            break;
        // A scale per length converts the opposite way to a length. 0.5 per unit at 1000 units per
        // metre is saved as 500 per metre; a document with 100 units per metre restores 500 / 100
        // = 5.
        const double v = family.VectorScaleIsPerLength() ? value / upm : value;
        if (FitsFloat(v))
            s.vectorScale[static_cast<std::size_t>(item.index)] = static_cast<float>(v);
        break;
    }
    case kLineStep:
        // The step is stored in the quantity's own unit, without a length conversion, and the
        // item's index isn't consulted. A step of zero or less is refused.
        if (family.HasFieldLines() && PositiveFloat(value))
            s.lineStep = s.rawLineStep = static_cast<float>(value);
        break;
    case kTensorScale:
        if (family.DrawsLayer(CResultsFamily::PictureLayer::Tensors) && item.index < 2 && FitsFloat(value))
            s.tensorScale[static_cast<std::size_t>(item.index)] = static_cast<float>(value);
        break;
    case kDeformScale:
        // The inverse of the writer's multiplication by the units per metre. Zero and negative
        // factors are accepted, unlike for the cell size.
        if (family.DrawsLayer(CResultsFamily::PictureLayer::Tensors) && FitsFloat(value / upm))
            s.deformScale = static_cast<float>(value / upm);
        break;
    case kPhase: {
        const float c = item.F32(0), sn = item.F32(4);
        if (family.HasValueKinds() && std::isfinite(c) && std::isfinite(sn)) {
            // On an opened document this computes the ranges again, which is why restored ranges
            // are marked as the user's as soon as they are read.
            doc.SetPhase(c, sn);
        }
        break;
    }
    default:   // 56, 81 and kinds this reader does not know
        break;
    }
}

// A file holds every slot's range, the defaults included.  A restored range
// stays the user's only when it differs from the default the picture takes
// at the document's phase and coordinates (the file's phase applied by now),
// taken as a save and a restore in this document's unit would bring it back:
// so an untouched default goes on following the phase, while a typed range
// stays.
void MarkRestoredDefaults(CStatusView& view, const std::bitset<kMaxQuantitySlots>& restoredRanges)
{
    ShowDoc& doc = view.StatusDocument();
    const CResultsFamily& family = doc.Family();
    const double upm = doc.UnitsPerMetre();
    CPictureSettings& s = view.StatusPicture().settings;
    // Taken only now, when every item has been applied, because the defaults depend on the
    // document's phase; computed earlier they would belong to the old phase and no default would
    // be recognised in a file with another one.
    const CPictureSettings defaults = DocumentDefaults(s, doc);
    const int ranged = std::min(family.RangedSlotCount(doc), kMaxQuantitySlots);
    for (int i = 0; i < ranged; ++i) {
        const auto q = static_cast<std::size_t>(i);
        // A slot the file did not set keeps the mark it had before reading.
        if (!restoredRanges.test(q))
            continue;
        const bool length = family.IsLengthSlot(i);
        // A length divided and multiplied by the units per metre, then narrowed, may differ from
        // the original in its last digit. The default takes the same route so that the comparison
        // below can be exact.
        const auto roundTrip = [&](float v) {
            return static_cast<float>(RestoredRangeEnd(SavedRangeEnd(v, length, upm), length, upm));
        };
        const CRangePair& d = defaults.ranges[q];
        if (s.ranges[q] == CRangePair{roundTrip(d.min), roundTrip(d.max)})
            s.userRanges.reset(q);
    }
}

// The distance may equal the tolerance, so a tolerance of 0 asks for identical coordinates.
// ReadContour uses that to detect a start that has not moved at all.
bool Near(float x0, float y0, double x1, double y1, double tolerance)
{
    return std::hypot(static_cast<double>(x0) - x1, static_cast<double>(y0) - y1) <= tolerance;
}

}  // namespace

// ---------------------------------------------------------------------------
// CStatusFile

CStatusFile::CStatusFile(CStatusView& view) : m_view(view) {}

// Proposes the document's path without its extension, lets the user choose and hands the choice to
// OpenFile. A cancelled dialog or an empty path returns false before any member is changed, so a
// previously opened file stays in force.
bool CStatusFile::SelectFile(int mode)
{
    const std::string filter = fw::LoadString(IDS_STATUS_FILTER);
    // "Name (*.sst)|*.sst||": the dialog shows the name, which names its pattern.
    const std::string dialogFilter = filter.substr(0, filter.find('|'));
    const std::size_t dot = filter.find('.');
    // Takes the dot and the three characters behind it: "Name (*.sst)|*.sst||" gives ".sst". A
    // filter text without a dot gives no default extension.
    const std::string ext = dot == std::string::npos ? std::string() : filter.substr(dot, 4);
    const std::string title = TextLine(fw::LoadString(IDS_STATUS_TITLES), mode == kSave ? 1 : 0);
    std::string path = WithoutExtension(m_view.StatusDocument().GetPathName());
    fw::FileDialogRequest request;
    request.open = mode != kSave;
    request.title = title;
    request.filter = dialogFilter;
    request.defaultExt = ext;
    // Saving keeps the other problem types' settings of an existing file:
    // nothing is replaced, so nothing is asked.
    request.overwritePrompt = false;
    if (!fw::GetUi().RunFileDialog(path, request) || path.empty())
        return false;
    return OpenFile(mode, path);
}

bool CStatusFile::OpenFile(int mode, const std::string& path)
{
    m_path = path;
    // Dropped before anything can fail, so a file that can't be opened never leaves the bytes of
    // an earlier one behind for Read or BuildFile.
    m_input.clear();
    m_hasOld = false;
    return fw::RunReportingErrors([&] {
        // A new file is no error when saving: the call succeeds with m_hasOld false, and BuildFile
        // then has no chunks to carry over.
        if (mode == kSave && !fw::FileExists(path))
            return;
        fw::ArchiveReader in = fw::ArchiveReader::FromFile(path);
        CFileSignature signature(kMagic, kVersion);
        ReadFileSignature(in, signature);
        std::uint8_t header[kHeaderBytes - 6];
        // The bytes are not used here; reading them only proves that the header is complete. The
        // reader then goes back to 0, because m_input has to hold the whole file: ScanChunks
        // counts its offsets from the start and Read reads the signature again.
        ReadExact(in, header, sizeof header);
        in.Seek(0);
        m_input = in.Bytes(in.Size());
        // Set last and only for saving. It tells BuildFile that m_input is the file being
        // replaced, whose chunks for other problem types must be kept.
        m_hasOld = mode == kSave;
    });
}

void CStatusFile::SetInput(std::vector<std::uint8_t> bytes, std::string name)
{
    m_input = std::move(bytes);
    m_path = std::move(name);
    // Bytes given this way are only for reading; BuildFile will not merge their chunks into a new
    // file.
    m_hasOld = false;
}

// --- writing -------------------------------------------------------------------

std::size_t CStatusFile::WritePictureSettings(fw::ArchiveWriter& out)
{
    const std::size_t start = out.Position();
    ShowDoc& doc = m_view.StatusDocument();
    const int type = doc.ProblemType();
    const CResultsFamily& family = doc.Family();
    const double upm = doc.UnitsPerMetre();
    const CPictureState& picture = m_view.StatusPicture();
    const CPictureSettings& s = picture.settings;
    const CRect2f visible = m_view.StatusVisibleRect();

    // Closed after the tolerance, so only the first two items lie in the group. Those that follow
    // are its neighbours in the chunk, which ApplyPictureItem requires for all other kinds.
    Group group(out, Tag(kGroup, type));
    ItemHeader(out, 32, Tag(kRectangles, type));
    WriteSquare(out, doc.GetExtent(), upm);
    WriteSquare(out, visible, upm);
    ItemHeader(out, 8, Tag(kTolerance, type));
    // Written and restored without a unit conversion, unlike the lengths around it.
    out.F64(m_view.HitTolerance());
    group.Close(m_path);

    ItemHeader(out, 16, Tag(kVisible, type, kFlaggedItem));
    if (visible.IsEmpty())
        out.Zeros(16);
    else
        WriteRect(out, visible, upm);
    ItemHeader(out, 2, Tag(kPlotFlags, type, kFlaggedItem));
    out.U16(static_cast<std::uint16_t>(picture.plotFlags));
    ItemHeader(out, 2, Tag(kQuantity, type, kFlaggedItem));
    out.U16(static_cast<std::uint16_t>(picture.quantity));
    if (family.HasValueKinds()) {
        ItemHeader(out, 8, Tag(kPhase, type));
        out.F32(static_cast<float>(doc.PhaseCos()));
        out.F32(static_cast<float>(doc.PhaseSin()));
        int quantity = 0, kind = 0;
        // picture.quantity holds quantity and value kind in one number and is already saved whole
        // above. The kind is written separately in addition; ApplyPictureItem restores from the
        // combined number and passes over this item.
        SplitValueIndex(picture.quantity, quantity, kind);
        ItemHeader(out, 2, Tag(kValueKind, type));
        out.U16(static_cast<std::uint16_t>(kind));
    }
    const int quantities = std::min(family.QuantityCount(type), kMaxQuantitySlots);
    for (int i = 0; i < quantities; ++i) {
        const bool length = family.IsLengthSlot(i);
        const CRangePair& r = s.ranges[static_cast<std::size_t>(i)];
        ItemHeader(out, 16, Tag(kRange, i));
        // Every slot is written, including ranges the user never touched. The file doesn't say
        // which are defaults; MarkRestoredDefaults works that out on reading.
        out.F64(SavedRangeEnd(r.min, length, upm));
        out.F64(SavedRangeEnd(r.max, length, upm));
    }
    ItemHeader(out, 8, Tag(kCellSize, type));
    out.F64(s.cellSize / upm);
    for (int j = 0; j < family.VectorKindCount(); ++j) {
        ItemHeader(out, 8, Tag(kVectorScale, j));
        const double v = s.vectorScale[static_cast<std::size_t>(j)];
        out.F64(family.VectorScaleIsPerLength() ? v * upm : v);
    }
    ItemHeader(out, 2, Tag(kVectorKind, type, kFlaggedItem));
    out.U16(static_cast<std::uint16_t>(picture.vectorKind));
    ItemHeader(out, 2, Tag(kTensorKind, type, kFlaggedItem));
    out.U16(static_cast<std::uint16_t>(picture.tensorKind));
    if (family.DrawsLayer(CResultsFamily::PictureLayer::Tensors)) {
        for (int j = 0; j < 2; ++j) {
            ItemHeader(out, 8, Tag(kTensorScale, j));
            out.F64(s.tensorScale[static_cast<std::size_t>(j)]);
        }
        ItemHeader(out, 8, Tag(kDeformScale));
        out.F64(s.deformScale * upm);
    }
    if (family.HasFieldLines()) {
        ItemHeader(out, 8, Tag(kLineStep, family.LineStepItemIndex(type)));
        out.F64(s.lineStep);
    }
    return out.Position() - start;
}

std::size_t CStatusFile::WriteContour(fw::ArchiveWriter& out)
{
    const std::size_t start = out.Position();
    ShowDoc& doc = m_view.StatusDocument();
    const CContour& contour = m_view.StatusContour();
    const double upm = doc.UnitsPerMetre();
    for (const CContourPart* p = contour.FirstPart(); p; p = contour.NextPart(p)) {
        // One group per part, closed inside the loop. The length limit therefore applies to each
        // part here and to the whole contour when BuildFile closes the chunk.
        Group part(out, Tag(kPart));
        ItemHeader(out, kPartHeadPayload, Tag(kPartHead));
        out.I16(static_cast<std::int16_t>(((p->m_nFlags & CContourPart::HasEntered) ? kSavedEntered : 0) |
                                          (p->IsClosed() ? kSavedClosed : 0)));
        out.F64(p->m_dLength / upm);
        // An area takes the factor twice: 2,000,000 square units at 1000 units per metre are saved
        // as 2 square metres.
        out.F64(p->m_dArea / (upm * upm));
        for (const CContourSegment* s = p->m_pFirst; s;) {
            // A picked chain is saved as one item: from its first segment to
            // the one that ends it.
            const bool picked = s->m_pSide && !s->IsEntered();
            // Moves along the chain until a segment marked as its end, the end of the list, an
            // entered segment, or one that starts another chain. Without the last test two picked
            // chains in a row would merge into one item whose end no single model edge chain
            // reaches.
            const CContourSegment* last = s;
            if (picked)
                while (!(last->m_nFlags & CContourSegment::ChainEnd) && last->m_pNext && last->m_pNext->m_pSide &&
                       !last->m_pNext->IsEntered() && !(last->m_pNext->m_nFlags & CContourSegment::ChainStart))
                    last = last->m_pNext;
            ItemHeader(out, kSegmentPayload, Tag(kSegment));
            // The entered bit decides how ReadContour rebuilds the segment: clear, it looks for
            // the model edge chain; set, it takes the coordinates as they are. Clockwise is
            // recorded for arcs only.
            out.I16(static_cast<std::int16_t>((picked ? 0 : kSavedEntered) |
                                              (s->IsArc() && s->IsClockwise() ? kSavedClockwise : 0)));
            // The end comes from the chain's last segment, but centre and radius from its first.
            // FindSavedEdgeSide relies on this: it compares the shape with the first edge and the
            // end point with the end of the chain.
            for (float v : {s->x0, s->y0, last->x1, last->y1, s->cx, s->cy, s->radius})
                out.F32(static_cast<float>(v / upm));
            // Continues behind the whole chain; the segments in between are already covered by its
            // item.
            s = last->m_pNext;
        }
        part.Close(m_path);
    }
    return out.Position() - start;
}

std::vector<std::uint8_t> CStatusFile::BuildFile()
{
    std::vector<std::pair<std::size_t, std::size_t>> old;
    if (m_hasOld) {
        try {
            // Done before any output is built, so a damaged old file stops the save with a message
            // instead of losing the other problem types' settings.
            old = ScanChunks(m_input);
        } catch (const DamagedFile&) {
            throw fw::TextError(fw::FormatId(IDS_STATUS_FILE_DAMAGED, {m_path}));
        }
    }
    ShowDoc& doc = m_view.StatusDocument();
    const int type = doc.ProblemType();
    fw::ArchiveWriter out;
    WriteFileSignature(out, CFileSignature(kMagic, kVersion));
    out.U8(static_cast<std::uint8_t>(m_view.IsGreyScale() ? 'g' : 'c'));
    out.I16(0);
    out.Zeros(kReservedBytes);
    {
        Group chunk(out, Tag(kPictureChunk, type));
        WritePictureSettings(out);
        chunk.Close(m_path);
    }
    // Without a contour no chunk is written at all, and the test below then lets contours of other
    // problem types survive.
    const bool contour = m_view.StatusContour().m_nParts > 0;
    if (contour) {
        Group chunk(out, Tag(kContourChunk, type));
        WriteContour(out);
        chunk.Close(m_path);
    }
    for (const auto& [pos, size] : old) {
        const std::uint16_t tag = fw::LoadLeU16(m_input.data() + pos + 2);
        const int kind = tag & 0xFF, chunkType = (tag >> 8) & 0x3F;
        // Everything of this problem type is replaced, and a new contour displaces the contours of
        // all types. With pictures of types 1 and 2 and a contour of type 2 in the old file,
        // saving type 1 with a contour keeps only picture 2; without one it keeps both chunks of
        // type 2.
        if (chunkType == type || (kind == kContourChunk && contour))
            continue;
        out.Bytes(m_input.data() + pos, size);
    }
    // The zero length that ScanChunks and CheckChunk take as the end of the chunks. Without it the
    // file would be reported as damaged.
    out.I16(0);
    return out.Take();
}

bool CStatusFile::Write()
{
    return fw::RunReportingErrors([&] {
        // The file is complete in memory before the disk is touched, so an error while building
        // leaves the existing file as it was.
        const std::vector<std::uint8_t> bytes = BuildFile();
        fw::WriteFileAtomically(m_path, bytes);
    });
}

// --- reading ---------------------------------------------------------------------

bool CStatusFile::CheckChunk(CStatusChunk& header, fw::ArchiveReader& in)
{
    // Returns true with the reader at the first payload byte, which the caller must consume
    // exactly. False has two meanings: the end marker, passed silently, or damage, which is
    // reported and noted in m_damaged.
    header = CStatusChunk{};
    if (in.Remaining() >= 2) {
        std::uint8_t length[2];
        ReadExact(in, length, 2);
        header.length = static_cast<std::int16_t>(fw::LoadLeU16(length));
        if (header.length < 1)
            return false;
        if (header.length >= 2 && in.Remaining() >= 2) {
            std::uint8_t tag[2];
            ReadExact(in, tag, 2);
            header.tag = fw::LoadLeU16(tag);
            // Payload sizes are checked against what is left here, so ReadPictureSettings can
            // allocate its buffer without trusting an impossible length.
            if (static_cast<std::size_t>(header.Payload()) <= in.Remaining())
                return true;
        }
    }
    // Reached when the file stops without an end marker, when the length is 1, when the tag is cut
    // off, or when the payload is longer than the rest of the file.
    m_damaged = true;
    fw::ShowMessageId(IDS_STATUS_FILE_DAMAGED, {m_path}, fw::MbOk | fw::MbIconWarning);
    return false;
}

void CStatusFile::ReadPictureSettings(fw::ArchiveReader& in, std::size_t length)
{
    std::vector<std::uint8_t> bytes(length);
    ReadExact(in, bytes.data(), length);
    // The whole chunk is checked before any of it is applied.
    std::vector<std::pair<Item, bool>> items;
    // The items point into `bytes`, which therefore lives to the end of the method. Both
    // SplitItems calls may throw DamagedFile, and at this point the window is still unchanged.
    for (const Item& item : SplitItems(bytes.data(), length, false)) {
        if (item.kind != kGroup) {
            items.emplace_back(item, false);
            continue;
        }
        for (const Item& inner : SplitItems(item.payload, static_cast<std::size_t>(item.size), false))
            items.emplace_back(inner, true);
    }
    std::bitset<kMaxQuantitySlots> restoredRanges;
    for (const auto& [item, grouped] : items)
        ApplyPictureItem(m_view, item, grouped, restoredRanges);
    MarkRestoredDefaults(m_view, restoredRanges);
}

void CStatusFile::ReadContour(fw::ArchiveReader& in, std::size_t length)
{
    std::vector<std::uint8_t> bytes(length);
    ReadExact(in, bytes.data(), length);
    if (length == 0)
        return;   // an empty chunk leaves the contour as it is
    std::vector<std::vector<Item>> parts;
    // All parts are split before contour.Clear() below, so a damaged chunk leaves the contour on
    // screen intact. Items that are not parts are passed over.
    for (const Item& item : SplitItems(bytes.data(), length, true))
        if (item.kind == kPart)
            parts.push_back(SplitItems(item.payload, static_cast<std::size_t>(item.size), true));

    ShowDoc& doc = m_view.StatusDocument();
    CContour& contour = m_view.StatusContour();
    const double upm = doc.UnitsPerMetre();
    const double tolerance = m_view.HitTolerance();
    contour.Clear();
    contour.SetPickTolerance(tolerance);
    contour.SetEdgeCount(doc.EdgeCount());
    for (const std::vector<Item>& items : parts) {
        // Collects the parts made from this saved part, normally one. The cleanup after the loop
        // needs them, as segments may be refused and leave a part empty.
        std::vector<CContourPart*> made;
        CContourPart* part = nullptr;
        for (const Item& item : items) {
            if (item.kind == kPartHead) {
                part = contour.AddPart();
                made.push_back(part);
                const int flags = item.I16();
                // The file's bits are translated one by one, which keeps the format independent of
                // the values of the flags in CContourPart.
                part->m_nFlags = ((flags & kSavedEntered) ? CContourPart::HasEntered : 0) |
                                 ((flags & kSavedClosed) ? CContourPart::Closed : 0);
                const double length = item.F64(2) * upm, area = item.F64(10) * upm * upm;
                part->m_dLength = std::isfinite(length) ? length : 0.0;
                part->m_dArea = std::isfinite(area) ? area : 0.0;
                continue;
            }
            if (item.kind != kSegment)
                continue;
            ShowDoc::SavedSegment saved;
            saved.flags = item.I16();
            float* values[7] = {&saved.x0, &saved.y0, &saved.x1, &saved.y1, &saved.cx, &saved.cy, &saved.radius};
            bool finite = true;
            for (int k = 0; k < 7; ++k) {
                const double v = static_cast<double>(item.F32(2 + 4 * k)) * upm;
                finite = finite && FitsFloat(v);
                *values[k] = static_cast<float>(v);
            }
            // Only this segment is dropped; the rest of the part is still read.
            if (!finite || saved.radius < 0.0f)
                continue;
            // Segments that precede a head, or come without one, get a part of their own instead
            // of being lost.
            if (!part) {
                part = contour.AddPart();
                made.push_back(part);
            }
            // A picked chain is looked up again in the present model. If its edges have gone or
            // changed, the result is null and the segment is kept below as an entered one with the
            // saved coordinates.
            CResultSide* side = (saved.flags & kSavedEntered) ? nullptr : doc.FindSavedEdgeSide(saved, tolerance);
            if (side) {
                // Has to be noted before AppendEdge, which fills the part. Only the first chain
                // may be turned; later ones have to join on to what is already there.
                const bool empty = part->m_pFirst == nullptr;
                part->AppendEdge(side);
                // A first chain keeps the direction it was saved in.
                if (empty && !Near(part->m_pFirst->x0, part->m_pFirst->y0, saved.x0, saved.y0, 0.0) &&
                    Near(part->GetLastSegment()->x1, part->GetLastSegment()->y1, saved.x0, saved.y0,
                         std::max(tolerance, 0.0) + 1e-6 * (std::fabs(saved.x0) + std::fabs(saved.y0))))
                    part->Reverse();
            } else {
                CContourSegment* s = part->AddSegment();
                s->m_nFlags = CContourSegment::Entered;
                if (saved.radius != 0.0f && (saved.flags & kSavedClockwise))
                    s->m_nFlags |= CContourSegment::Clockwise;
                CPointF a(saved.x0, saved.y0), b(saved.x1, saved.y1);
                // With snapping on, the hit moves the point, so an end that drifted by rounding
                // lands on its vertex or edge again. One hundredth of the tolerance keeps it from
                // jumping to something merely nearby: 0.5 becomes 0.005.
                s->m_start = doc.HitTest(a, 0.01 * tolerance, 0.01 * tolerance, true);
                s->m_end = doc.HitTest(b, 0.01 * tolerance, 0.01 * tolerance, true);
                // Read from `a` and `b`, not from the saved values, because the hits above may
                // have moved them.
                s->x0 = a.x;
                s->y0 = a.y;
                s->x1 = b.x;
                s->y1 = b.y;
                s->cx = saved.cx;
                s->cy = saved.cy;
                s->radius = saved.radius;
            }
            contour.m_nLastAction = kActionLine;
        }
        for (CContourPart* p : made) {
            // A head without usable segments would leave an empty part in the contour.
            if (!p->m_pFirst)
                contour.FreePart(p);
            else
                p->Recalculate(true);
        }
    }
    contour.Recalculate();
    // Comes after the parts are final, since empty ones have been freed and chains may have been
    // reversed.
    MarkContourEdges(doc, contour);
    // Set only when the whole contour has been rebuilt; an empty or damaged chunk leaves it false.
    m_contourRead = true;
}

bool CStatusFile::Read()
{
    m_damaged = false;
    m_contourRead = false;
    return fw::RunReportingErrors([&] {
        fw::ArchiveReader in(m_input, m_path);
        CFileSignature signature(kMagic, kVersion);
        ReadFileSignature(in, signature);
        std::uint8_t header[kHeaderBytes - 6];
        ReadExact(in, header, sizeof header);
        // The colour byte sets the grey scale of the window where the
        // family takes it (a harmonic window keeps its own).  Flags and
        // reserved bytes are not used.
        const ShowDoc& doc = m_view.StatusDocument();
        // Only 'c' or 'C' means colour; every other byte, not just the 'g' the writer uses, turns
        // the grey scale on.
        if (doc.Family().TakesSavedColour())
            m_view.SetGreyScale(header[0] != 'c' && header[0] != 'C');
        const int type = doc.ProblemType();
        try {
            CStatusChunk chunk;
            while (CheckChunk(chunk, in)) {
                const std::size_t payload = static_cast<std::size_t>(chunk.Payload());
                // Picture settings apply only to their own problem type, whereas a contour is
                // taken whatever type it was saved for. Each branch consumes exactly the payload,
                // so the next CheckChunk starts at a header.
                if (chunk.Kind() == kPictureChunk && chunk.Index() == type)
                    ReadPictureSettings(in, payload);
                else if (chunk.Kind() == kContourChunk)
                    ReadContour(in, payload);
                else
                    in.Skip(payload);
            }
        } catch (const DamagedFile&) {
            // The splitters only throw; the message is given here. Chunks applied before the
            // damaged one stay applied.
            m_damaged = true;
            fw::ShowMessageId(IDS_STATUS_FILE_DAMAGED, {m_path}, fw::MbOk | fw::MbIconWarning);
        }
    });
}

// ---------------------------------------------------------------------------
// ShowDoc

CResultSide* ShowDoc::FindSavedEdgeSide(const SavedSegment& saved, double tolerance)
{
    // Within the pick tolerance, and never below what the floats of a round
    // trip through metres may lose.
    double scale = 0.0;
    for (float v : {saved.x0, saved.y0, saved.x1, saved.y1, saved.cx, saved.cy, saved.radius})
        scale = std::max(scale, std::fabs(static_cast<double>(v)));
    // With 5000 as the largest saved value the floor is 0.005, which replaces a pick tolerance of
    // 0.001. A tolerance that isn't finite counts as 0 and leaves the floor alone in force.
    const double tol = std::max(std::isfinite(tolerance) ? tolerance : 0.0, 1e-6 * scale);
    // The nearest vertex that may start a chain.
    const CResultVertex* start = nullptr;
    double best = tol;
    for (const CResultVertex& v : m_pVertices) {
        if (!(v.flags & CResultVertex::Active) || (v.flags & CResultVertex::Auxiliary) || !v.side)
            continue;
        const double d = std::hypot(static_cast<double>(v.x) - saved.x0, static_cast<double>(v.y) - saved.y0);
        // `best` starts at the tolerance, so a vertex farther away never qualifies, one exactly at
        // it does, and of two equally near the later wins.
        if (d <= best) {
            best = d;
            start = &v;
        }
    }
    if (!start)
        return nullptr;
    const bool arc = saved.radius != 0.0f;
    const CResultSide* s = start->side;
    int steps = 0;
    do {
        const CResultEdge& e = *s->edge;
        // A radius of exactly 0 marks a straight edge, so lines match only lines. An arc must also
        // agree in centre and in direction: side 1 for a clockwise chain, side 0 otherwise. That
        // separates the two arcs that can join the same points.
        const bool shape = (e.radius != 0.0f) == arc && std::fabs(static_cast<double>(e.radius) - saved.radius) <= tol &&
                           (!arc || (Near(e.cx, e.cy, saved.cx, saved.cy, tol) &&
                                     s->side == ((saved.flags & kSavedClockwise) ? 1 : 0)));
        if ((e.flags & CResultEdge::Active) && shape) {
            // On through auxiliary vertices, as a picked chain runs.
            const CResultSide* t = s;
            // Bounded by the number of edges, because a closed loop made of auxiliary vertices
            // alone would never end.
            for (int k = 0; t->end && (t->end->flags & CResultVertex::Auxiliary) && k < m_nEdges; ++k) {
                const CResultSide* next = NextUncut(Twin(t), m_nEdges);
                // Turning round the vertex has led back to the side just arrived on: there is no
                // other edge to go on with, and the chain ends here.
                if (next == Twin(t))
                    break;
                t = next;
            }
            // Several edges of the same shape can leave the start, for example straight lines; the
            // end of the chain tells them apart. If it doesn't match, the search goes on with the
            // next side round the vertex.
            if (t->end && Near(t->end->x, t->end->y, saved.x1, saved.y1, tol))
                return &m_pEdges[static_cast<std::size_t>(s->edge - m_pEdges.get())].side[s->side];
        }
        // Visits the sides round the start vertex until the ring closes or breaks off. The step
        // limit ends the search on a ring that never returns to its first side.
        s = s->next;
    } while (s && s != start->side && ++steps < 2 * m_nEdges + 2);
    return nullptr;
}
