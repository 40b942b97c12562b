/*
 * Converts problem settings to and from their binary file and compares two sets of settings.
 * Reading fills a private copy from the fixed header, the three paths and the tagged records, and
 * hands it over only at the end. Writing first validates the settings, then picks one path field
 * width for the whole file, then emits the fields in the same order in which the reader takes
 * them. Any change to the order or width of a field must therefore be made on both sides.
 */
#include "shell/ProblemFile.h"

#include <cmath>
#include <limits>

#include "foundation/FileSignature.h"
#include "foundation/PathField.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsShell.h"

namespace {

constexpr char kMagic[] = "EP";
constexpr char kShortVersionText[] = " 300";
constexpr char kLongVersionText[] = " 400";

constexpr std::size_t kReservedBytes = 20;
constexpr std::int16_t kFrequencyCode = 40;
// The record lengths the program writes: the bytes after the length field.
// A link record says 269 (2 + 261 + 2 + 4) in both versions, although the
// payload of a version-300 link is shorter: readers never skip by it.
constexpr std::int16_t kLinkRecordLength = 269;
constexpr std::int16_t kFrequencyRecordLength = 6;

// Reads one int16 enumeration and refuses a value outside [lo, hi].
int ReadEnum16(fw::ArchiveReader& file, int lo, int hi)
{
    const int value = file.I16();
    if (value < lo || value > hi)
        file.Fail(fw::ArchiveError::BadIndex);
    return value;
}

// Reads one float and refuses NaN and infinity as damage.
float ReadFiniteF32(fw::ArchiveReader& file)
{
    const float value = file.F32();
    if (!std::isfinite(value))
        file.Fail(fw::ArchiveError::BadFormat);
    return value;
}

// Appends links behind those already in `s`, so the caller passes settings whose link count is
// still zero. Without a frequency record the default stays in place, and a repeated one overwrites
// the earlier value.
void ReadRecords(fw::ArchiveReader& file, bool shortFields, std::string_view ownerFile, CProblemSettings& s)
{
    // Each record consumes at least four bytes, so the file's size bounds the loop.
    for (;;) {
        const int length = file.I16();
        if (length <= 0)
            return;
        const int code = file.I16();
        if (IsLinkKind(code)) {
            // Tested before the array is indexed: with kMaxLinks links stored, the next link
            // record is refused here.
            if (s.m_nLinks >= kMaxLinks)
                file.Fail(fw::ArchiveError::BadIndex);
            CProblemLink& link = s.m_Links[static_cast<std::size_t>(s.m_nLinks)];
            link.m_nCode = code;
            link.m_szPath = ReadPathField(file, shortFields, ownerFile);
            // -1 is the type of a link not yet checked.
            link.m_nLinkedType = ReadEnum16(file, -1, kProblemTypeCount - 1);
            link.m_fValue = ReadFiniteF32(file);
            // Counted only after every field of the link was read, so the count never covers a
            // half-filled entry.
            ++s.m_nLinks;
        } else if (code == kFrequencyCode) {
            s.m_fFrequency = ReadFiniteF32(file);
        } else {
            file.Fail(fw::ArchiveError::BadIndex);
        }
    }
}

void Refuse()
{
    throw fw::IdError(IDS_PROBLEM_SETTING_UNWRITABLE);
}

void WriteInt16(fw::ArchiveWriter& out, int value)
{
    // Checked on the int before narrowing. Flags of 32768 are refused, while the same bit read
    // from a file is held as -32768 and passes.
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        Refuse();
    out.I16(static_cast<std::int16_t>(value));
}

// The writer refuses what the reader would refuse, so a saved file always opens.
void CheckWritable(const CProblemSettings& s)
{
    // The link count is settled here, before the loop below uses it as a bound for indexing the
    // array.
    if (!IsValidProblemType(s.m_nType) || !IsValidModelClass(s.m_nClass) ||
        !IsValidPrecisionLevel(s.m_nPrecision) || !IsValidLengthUnit(s.m_nUnit) || s.m_nLinks < 0 ||
        s.m_nLinks > kMaxLinks)
        Refuse();
    for (int i = 0; i < s.m_nLinks; ++i) {
        const CProblemLink& link = s.m_Links[static_cast<std::size_t>(i)];
        if (!IsLinkKind(link.m_nCode) || link.m_nLinkedType < -1 || link.m_nLinkedType >= kProblemTypeCount ||
            !std::isfinite(link.m_fValue))
            Refuse();
    }
    // The frequency is written for time-harmonic problems only.
    if (s.m_nType == ProblemHarmonic && !std::isfinite(s.m_fFrequency))
        Refuse();
}

}  // namespace

int CompareProblemSettings(const CProblemSettings& a, const CProblemSettings& b)
{
    // XOR leaves the bits in which the two flag words differ, and the mask keeps those that matter
    // to the solution. The time stamp takes no part, so settings that differ only in it compare as
    // 0.
    if (a.m_nType != b.m_nType || a.m_nClass != b.m_nClass || a.m_nPrecision != b.m_nPrecision ||
        ((a.m_nFlags ^ b.m_nFlags) & kSolutionFlags) != 0 || a.m_nLinks != b.m_nLinks ||
        a.m_fFrequency != b.m_fFrequency || a.m_szModelPath != b.m_szModelPath ||
        a.m_szDataPath != b.m_szDataPath || a.m_szLibraryPath != b.m_szLibraryPath)
        return 2;
    // Both counts are equal by now, so one of them serves for both sides. The kMaxLinks bound
    // keeps the index inside the array for settings that were never validated.
    for (int i = 0; i < a.m_nLinks && i < kMaxLinks; ++i)
        if (!(a.m_Links[static_cast<std::size_t>(i)] == b.m_Links[static_cast<std::size_t>(i)]))
            return 2;
    if (((a.m_nFlags ^ b.m_nFlags) & FlagPolar) != 0 || a.m_nUnit != b.m_nUnit)
        return 1;
    return 0;
}

void ReadProblemFile(fw::ArchiveReader& file, std::string_view ownerFile, CProblemSettings& settings,
                     int* versionOut)
{
    CProblemSettings s;  // filled completely before `settings` changes
    int version = 0;
    try {
        // Starts out with the newest version this code knows; the read then replaces it with the
        // number found in the file, which decides the path field width below.
        CFileSignature signature(kMagic, kLongVersionText);
        ReadFileSignature(file, signature);
        version = signature.versionNumber;
        s.m_tTimeStamp = file.U32();
        s.m_nType = ReadEnum16(file, 0, kProblemTypeCount - 1);
        s.m_nClass = ReadEnum16(file, 0, kModelClassCount - 1);
        s.m_nPrecision = ReadEnum16(file, 0, kPrecisionLevelCount - 1);
        s.m_nFlags = file.I16();  // widened with sign; unknown bits are kept
        s.m_nUnit = ReadEnum16(file, 0, kLengthUnitCount - 1);
        file.Skip(kReservedBytes);

        const bool shortFields = version < kProblemFileLongVersion;
        s.m_szModelPath = ReadPathField(file, shortFields, ownerFile);
        s.m_szDataPath = ReadPathField(file, shortFields, ownerFile);
        s.m_szLibraryPath = ReadPathField(file, shortFields, ownerFile);
        ReadRecords(file, shortFields, ownerFile, s);
    } catch (const fw::ArchiveError& e) {
        // Every short read of this file is reported alike: the file error
        // end-of-file with the file's name.
        if (e.GetCause() != fw::ArchiveError::EndOfFile)
            throw;
        throw fw::FileError(fw::FileError::EndOfFile, file.Name(), -1);
    } catch (const fw::FileError& e) {
        // An end-of-file error that already names a file passes unchanged; only one with an empty
        // path is replaced by one carrying the name.
        if (e.GetCause() != fw::FileError::EndOfFile || !e.Path().empty())
            throw;
        throw fw::FileError(fw::FileError::EndOfFile, file.Name(), -1);
    }
    // Nothing above touches the caller's objects, so after an exception both `settings` and
    // `*versionOut` still hold their old values.
    settings = std::move(s);
    if (versionOut)
        *versionOut = version;
}

int ProblemFileVersion(const CProblemSettings& s, std::string_view ownerFile)
{
    // All path fields of a file share one width, so a single path that does not fit moves the
    // whole file to version 400.
    bool fits = PathFitsShortField(s.m_szModelPath, ownerFile) && PathFitsShortField(s.m_szDataPath, ownerFile) &&
                PathFitsShortField(s.m_szLibraryPath, ownerFile);
    for (int i = 0; fits && i < s.m_nLinks && i < kMaxLinks; ++i)
        fits = PathFitsShortField(s.m_Links[static_cast<std::size_t>(i)].m_szPath, ownerFile);
    return fits ? kProblemFileShortVersion : kProblemFileLongVersion;
}

std::vector<std::uint8_t> WriteProblemFile(const CProblemSettings& s, std::string_view ownerFile)
{
    // Must come first: the link loop below relies on the count checked here and has no bound of
    // its own.
    CheckWritable(s);
    // The width is chosen by how paths fit relative to `ownerFile`, so the fields below must be
    // written against that same path.
    const bool shortFields = ProblemFileVersion(s, ownerFile) == kProblemFileShortVersion;

    fw::ArchiveWriter out;
    WriteFileSignature(out, CFileSignature(kMagic, shortFields ? kShortVersionText : kLongVersionText));
    out.U32(s.m_tTimeStamp);
    WriteInt16(out, s.m_nType);
    WriteInt16(out, s.m_nClass);
    WriteInt16(out, s.m_nPrecision);
    WriteInt16(out, s.m_nFlags);
    WriteInt16(out, s.m_nUnit);
    out.Zeros(kReservedBytes);
    WritePathField(out, s.m_szModelPath, shortFields, ownerFile);
    WritePathField(out, s.m_szDataPath, shortFields, ownerFile);
    WritePathField(out, s.m_szLibraryPath, shortFields, ownerFile);

    // With 64-byte fields a link takes 2 + 2 + 64 + 2 + 4 = 74 bytes in the file, with 261-byte
    // fields 271.
    for (int i = 0; i < s.m_nLinks; ++i) {
        const CProblemLink& link = s.m_Links[static_cast<std::size_t>(i)];
        out.I16(kLinkRecordLength);
        WriteInt16(out, link.m_nCode);
        WritePathField(out, link.m_szPath, shortFields, ownerFile);
        WriteInt16(out, link.m_nLinkedType);
        out.F32(link.m_fValue);
    }
    // For any other type the frequency is not stored, and reading the file back gives the default
    // of 50 Hz.
    if (s.m_nType == ProblemHarmonic) {
        out.I16(kFrequencyRecordLength);
        out.I16(kFrequencyCode);
        out.F32(s.m_fFrequency);
    }
    // The zero length ends the reader's record loop; without it the reader would run into the end
    // of the file and report it as short. A version 300 file without records is 40 + 3 * 64 + 2 =
    // 234 bytes long.
    out.I16(0);
    return out.Take();
}
