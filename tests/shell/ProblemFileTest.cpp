// The problem file (.pbm): golden bytes, round trips in both versions, the
// frequency record, and damaged files that must be refused without changing
// the settings they were read into.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "resources/ids/StringsShell.h"
#include "shell/ProblemFile.h"
#include "support/LittleEndian.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A folder that does not exist: paths in these tests are never opened.
const std::string kDir = "/vellumet-test-none/p/";
// Names under kDir are stored relative to this file's folder and made full again on reading, so
// the writer and the reader must be given the same owner for a path to survive a round trip.
const std::string kOwner = kDir + "beam.pbm";

// Reads into default settings, so a value that the bytes do not carry shows up as its default in
// the result. Exceptions pass through to the test; tests that inspect the settings after a failed
// read call ReadProblemFile themselves.
CProblemSettings ReadBytes(const Bytes& bytes, const std::string& owner = kOwner, int* version = nullptr)
{
    fw::ArchiveReader reader(bytes, owner);
    CProblemSettings s;
    ReadProblemFile(reader, owner, s, version);
    return s;
}

Bytes ReadFixture(const std::string& name)
{
    return fwtest::ReadFileBytes(std::string(VELLUMET_TEST_FILES) + "/shell/" + name);
}

CProblemLink Link(int code, std::string path, int linkedType, float value)
{
    CProblemLink link;
    link.m_nCode = code;
    link.m_szPath = std::move(path);
    link.m_nLinkedType = linkedType;
    link.m_fValue = value;
    return link;
}

// A stress problem with two links: the base of most cases below.
CProblemSettings StressProblem()
{
    // A stress problem is written without a frequency record, which gives 40 + 3 * 64 + 2 * 74 + 2
    // = 382 bytes. Tests that patch offsets or add a link too many rely on exactly two links and
    // on every stored path fitting the 64-byte field.
    CProblemSettings s;
    s.m_tTimeStamp = 1700000000u;
    s.m_nType = ProblemStress;
    s.m_nClass = ClassAxisymmetric;
    s.m_nPrecision = PrecisionDraft;
    s.m_nFlags = FlagPlaneStrain | FlagHasLinks;
    s.m_nUnit = UnitInches;
    s.m_szModelPath = kDir + "beam.mod";
    s.m_szDataPath = kDir + "sub/beam.dsa";
    s.m_szLibraryPath = "/lib/materials.dsa";  // outside the problem's folder: stored absolute
    s.m_nLinks = 2;
    s.m_Links[0] = Link(LinkTemperature, kDir + "heat.pbm", ProblemHeatTransfer, -1.0f);
    s.m_Links[1] = Link(LinkForces, kDir + "magnet.pbm", ProblemHarmonic, 2.5f);
    return s;
}

using fwtest::I16At;
using fwtest::PutI16;

// Copies the value in the host's byte order, which matches the file on a little-endian machine:
// 269 is 0x010D and is appended as 0D 01.
void AppendI16(Bytes& b, std::int16_t v)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    b.insert(b.end(), p, p + 2);
}

void AppendF32(Bytes& b, float v)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
}

// The bytes of `s` with the terminating record replaced by `records` and a new terminator.
Bytes WithRecords(const CProblemSettings& s, const Bytes& records)
{
    // Records that `s` itself produces stay in front of the added ones. With StressProblem, one
    // added link is the third and two added links make four.
    Bytes b = WriteProblemFile(s, kOwner);
    b.erase(b.end() - 2, b.end());  // the terminating record
    b.insert(b.end(), records.begin(), records.end());
    AppendI16(b, 0);
    return b;
}

// Builds the record without any range check, so tests can make codes and values that the writer
// refuses. The stored path must be shorter than fieldSize: the copy is not bounded, and the zeros
// left after it are what terminates the name.
Bytes LinkRecord(int code, const std::string& storedPath, std::size_t fieldSize, int linkedType, float value)
{
    Bytes r;
    // 269 is 2 + 261 + 2 + 4, the payload with a long path field. It is written for a 64-byte
    // field too, although the payload is then 72 bytes.
    AppendI16(r, 269);
    AppendI16(r, static_cast<std::int16_t>(code));
    Bytes field(fieldSize, 0);
    std::memcpy(field.data(), storedPath.data(), storedPath.size());
    r.insert(r.end(), field.begin(), field.end());
    AppendI16(r, static_cast<std::int16_t>(linkedType));
    AppendF32(r, value);
    return r;
}

Bytes FrequencyRecord(float hertz)
{
    Bytes r;
    // The length counts what follows it: 2 bytes of code and 4 bytes of value. The whole record
    // therefore takes 8 bytes in the file.
    AppendI16(r, 6);
    AppendI16(r, 40);
    AppendF32(r, hertz);
    return r;
}

}  // namespace

// A file made byte by byte from the format's description (not by this
// program) reads as expected and is written back byte for byte.
TEST(ProblemFile, GoldenBytesReadAndWrittenBack)
{
    // The owner has to be the fixture's real path, because the names stored in it are relative and
    // the expected full paths below lie in that folder.
    const std::string owner = std::string(VELLUMET_TEST_FILES) + "/shell/stress-v300.pbm";
    const std::string dir = std::string(VELLUMET_TEST_FILES) + "/shell/";
    const Bytes golden = ReadFixture("stress-v300.pbm");
    // 40 bytes of header, three 64-byte path fields, one 74-byte link record and the 2-byte
    // terminator make 308. A wrong size stops the test before the fields are compared.
    ASSERT_EQ(golden.size(), 308u);

    int version = 0;
    const CProblemSettings s = ReadBytes(golden, owner, &version);
    EXPECT_EQ(version, 300);
    EXPECT_EQ(s.m_tTimeStamp, 1600000000u);
    EXPECT_EQ(s.m_nType, ProblemStress);
    EXPECT_EQ(s.m_nClass, ClassAxisymmetric);
    EXPECT_EQ(s.m_nPrecision, PrecisionHigh);
    EXPECT_EQ(s.m_nFlags, FlagPlaneStrain | FlagHasLinks | FlagPolar);
    EXPECT_EQ(s.m_nUnit, UnitMillimetres);
    EXPECT_EQ(s.m_szModelPath, dir + "beam.mod");
    EXPECT_EQ(s.m_szDataPath, dir + "sub/beam.dsa");  // '\' in the file, '/' in memory
    EXPECT_EQ(s.m_szLibraryPath, "");
    EXPECT_EQ(s.m_fFrequency, 50.0f);  // no frequency record: the default stays
    ASSERT_EQ(s.m_nLinks, 1);
    EXPECT_EQ(s.m_Links[0], Link(LinkTemperature, dir + "heat.pbm", ProblemHeatTransfer, -1.0f));

    // Comparing bytes also covers what the field checks above cannot see, such as the padding of
    // the path fields and the separators being turned back into '\'.
    EXPECT_EQ(WriteProblemFile(s, owner), golden);
}

TEST(ProblemFile, RoundTrips)
{
    // Sizes are written as sums so that each part can be recognised: header, three path fields,
    // link records, frequency record and terminator. A link record is its path field plus 10
    // bytes, so 74 short or 271 long.
    struct Case {
        const char* what;
        CProblemSettings settings;
        int version;
        std::size_t size;
    };
    std::vector<Case> cases;

    cases.push_back({"defaults, no paths", CProblemSettings{}, 300, 40 + 3 * 64 + 2});
    cases.push_back({"stress with two links", StressProblem(), 300, 40 + 3 * 64 + 2 * 74 + 2});

    CProblemSettings longLink = StressProblem();
    // A 64-byte field holds 63 characters and a terminator, so this name is one too long. The
    // field size is chosen for the file as a whole: the other paths are short, yet they too take
    // 261 bytes, and the file becomes version 400.
    longLink.m_Links[1].m_szPath = kDir + std::string(60, 'q') + ".pbm";  // 64 characters relative
    cases.push_back({"one long link path makes every field long", longLink, 400, 40 + 3 * 261 + 2 * 271 + 2});

    CProblemSettings fits = StressProblem();
    fits.m_szModelPath = kDir + std::string(59, 'm') + ".mod";  // 63 characters: still short
    cases.push_back({"a 63-character name fits the short field", fits, 300, 40 + 3 * 64 + 2 * 74 + 2});

    CProblemSettings harmonic;
    harmonic.m_tTimeStamp = 0xFFFFFFF0u;  // past 2038: kept as an unsigned count
    harmonic.m_nType = ProblemHarmonic;
    harmonic.m_nUnit = UnitMicrons;
    harmonic.m_fFrequency = 1234.5f;
    // The flags occupy 16 bits in the file, so -0x8000 is stored as 0x8000 and must be
    // sign-extended on reading to compare equal again.
    harmonic.m_nFlags = FlagPolar | 0x40 | -0x8000;  // unknown bits kept, the sign bit too
    harmonic.m_szModelPath = kDir + "coil.mod";
    cases.push_back({"time-harmonic with its frequency", harmonic, 300, 40 + 3 * 64 + 8 + 2});

    CProblemSettings heat;
    heat.m_nType = ProblemHeatTransfer;
    heat.m_nLinks = 3;
    heat.m_Links[0] = Link(LinkHeat, kDir + "a.pbm", ProblemCurrentFlow, -1.0f);
    heat.m_Links[1] = Link(LinkHeat, kDir + "b.pbm", ProblemHarmonic, 0.0f);
    // -1 is accepted as a linked type, while -2 is refused in the damage test. The path lies
    // outside the owner's folder and has to come back as the same absolute path.
    heat.m_Links[2] = Link(LinkHeat, "/elsewhere/c.pbm", -1, 7.0f);
    cases.push_back({"three links", heat, 300, 40 + 3 * 64 + 3 * 74 + 2});

    CProblemSettings dynamics;
    dynamics.m_nType = ProblemHeatDynamics;  // stored and loaded although never created
    cases.push_back({"heat dynamics", dynamics, 300, 40 + 3 * 64 + 2});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProblemFileVersion(c.settings, kOwner), c.version);
        const Bytes bytes = WriteProblemFile(c.settings, kOwner);
        EXPECT_EQ(bytes.size(), c.size);
        // The version is four characters of text after the two-byte magic, with a leading blank
        // before the three digits.
        EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 6), c.version == 300 ? " 300" : " 400");
        int version = 0;
        const CProblemSettings back = ReadBytes(bytes, kOwner, &version);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(back, c.settings);
        // Writing the settings that were read must give the same bytes, so loading and saving a
        // file does not alter it.
        EXPECT_EQ(WriteProblemFile(back, kOwner), bytes);
    }
}

TEST(ProblemFile, LinkRecordsSay269InBothVersions)
{
    for (bool longFields : {false, true}) {
        CProblemSettings s = StressProblem();
        if (longFields)
            s.m_szDataPath = kDir + std::string(100, 'd') + ".dsa";
        const Bytes b = WriteProblemFile(s, kOwner);
        const std::size_t field = longFields ? 261 : 64;
        // Short fields put the first link record at 40 + 192 = 232, long ones at 40 + 783 = 823.
        // The next record starts 74 or 271 bytes later, at 306 or 1094, whatever the stored length
        // of 269 says.
        const std::size_t first = 40 + 3 * field;
        EXPECT_EQ(I16At(b, first), 269);
        EXPECT_EQ(I16At(b, first + 2), LinkTemperature);
        EXPECT_EQ(I16At(b, first + 4 + field + 6), 269);  // the second record follows the first payload
        EXPECT_EQ(I16At(b, b.size() - 2), 0);
    }
}

TEST(ProblemFile, FrequencyRecordReadForAnyTypeWrittenOnlyForTimeHarmonic)
{
    CProblemSettings s;  // electrostatics
    // The writer would not produce this file, because the problem is not time-harmonic. The record
    // is added by hand to show that the reader accepts it anyway.
    const Bytes withFrequency = WithRecords(s, FrequencyRecord(60.0f));
    const CProblemSettings read = ReadBytes(withFrequency);
    EXPECT_EQ(read.m_fFrequency, 60.0f);
    EXPECT_EQ(CompareProblemSettings(read, s), 2);  // the frequency counts as a solution setting

    const Bytes saved = WriteProblemFile(read, kOwner);
    EXPECT_EQ(saved.size(), 40u + 3 * 64 + 2);  // the record is dropped
    // With the record gone, 60 Hz is lost and the default of 50 Hz returns, so a save and reload
    // does not keep the frequency of this type.
    EXPECT_EQ(ReadBytes(saved).m_fFrequency, 50.0f);

    // Records in any order; a later frequency record wins.
    const Bytes mixed = WithRecords(
        s, [] {
            // The link sits between the two frequency records, so a reader that expected links
            // first or stopped after a frequency would miss either the link or the value 2.
            Bytes r = FrequencyRecord(1.0f);
            const Bytes link = LinkRecord(LinkHeat, "a.pbm", 64, ProblemCurrentFlow, -1.0f);
            r.insert(r.end(), link.begin(), link.end());
            const Bytes f2 = FrequencyRecord(2.0f);
            r.insert(r.end(), f2.begin(), f2.end());
            return r;
        }());
    const CProblemSettings m = ReadBytes(mixed);
    EXPECT_EQ(m.m_fFrequency, 2.0f);
    ASSERT_EQ(m.m_nLinks, 1);
    EXPECT_EQ(m.m_Links[0].m_szPath, kDir + "a.pbm");
}

TEST(ProblemFile, RecordLengthZeroOrNegativeEndsTheRecords)
{
    for (std::int16_t end : {0, -1, -32768}) {
        CProblemSettings s;
        Bytes b = WriteProblemFile(s, kOwner);
        // Overwrites the terminator that the writer put in the last two bytes, so the junk added
        // below comes directly after the end mark.
        PutI16(b, b.size() - 2, end);
        // Anything after the end carries no meaning, even a record that would be refused.
        const Bytes junk = LinkRecord(99, "x", 64, 0, 0.0f);
        b.insert(b.end(), junk.begin(), junk.end());
        const CProblemSettings read = ReadBytes(b);
        EXPECT_EQ(read.m_nLinks, 0);
        EXPECT_EQ(read.m_fFrequency, 50.0f);
    }
    // The length is not used to skip: a link record that says 6 still reads its whole payload.
    Bytes r = LinkRecord(LinkHeat, "a.pbm", 64, ProblemCurrentFlow, 3.0f);
    // Position 0 of the record is its length. Skipping by 6 would land inside the path field, and
    // the next length would be read from the middle of the name.
    PutI16(r, 0, 6);
    const CProblemSettings read = ReadBytes(WithRecords(CProblemSettings{}, r));
    ASSERT_EQ(read.m_nLinks, 1);
    EXPECT_EQ(read.m_Links[0].m_fValue, 3.0f);
}

TEST(ProblemFile, DamagedFilesAreRefusedAndChangeNothing)
{
    const CProblemSettings base = StressProblem();
    const Bytes good = WriteProblemFile(base, kOwner);
    const std::size_t firstLink = 40 + 3 * 64;  // the first record follows the path fields

    struct Case {
        const char* what;
        Bytes bytes;
        fw::ArchiveError::Cause cause;
    };
    std::vector<Case> cases;
    // Each case changes one 16-bit value in a fresh copy of the good file, so only that value can
    // be the reason for the refusal. Most are numbers outside their range, hence BadIndex as the
    // default cause.
    auto patched = [&](const char* what, std::size_t pos, std::int16_t value,
                       fw::ArchiveError::Cause cause = fw::ArchiveError::BadIndex) {
        Bytes b = good;
        PutI16(b, pos, value);
        cases.push_back({what, b, cause});
    };
    auto replaced = [&](const char* what, std::size_t pos, const char* text) {
        Bytes b = good;
        std::memcpy(b.data() + pos, text, std::strlen(text));
        cases.push_back({what, b, fw::ArchiveError::BadIndex});
    };
    replaced("model file magic", 0, "EM");
    replaced("newer version", 2, " 500");
    // The last three characters still read 300, so a reader that looked at the digits alone would
    // accept this file.
    replaced("letter where the reader has a blank", 2, "A300");
    patched("type 7", 10, 7);
    patched("type -1", 10, -1);
    patched("class 2", 12, 2);
    patched("precision 3", 14, 3);
    patched("precision -1", 14, -1);
    patched("unit 8", 18, 8);
    patched("unit -1", 18, -1);
    // In the first record at 232, the length and code take 4 bytes and the path 64, which puts the
    // linked type at 300. The value patched here is one above the highest type.
    patched("linked type 7", firstLink + 4 + 64, 7);
    patched("linked type -2", firstLink + 4 + 64, -2);
    patched("unknown record code", firstLink + 2, 50);
    patched("record code 0", firstLink + 2, 0);
    {
        Bytes b = good;
        // Fills all 64 bytes, leaving no zero to end the name. The reader must stop at the field's
        // edge and report BadFormat, since the fault is in the layout and not in a number out of
        // range.
        std::memset(b.data() + 40, 'x', 64);  // the model path field without a terminator
        cases.push_back({"path field without terminator", b, fw::ArchiveError::BadFormat});
    }
    {
        Bytes b = WithRecords(base, [] {
            Bytes r;
            // The base already has two links, so the first one added is still allowed as the third
            // and the second one exceeds the limit.
            for (int i = 0; i < 2; ++i) {
                const Bytes link = LinkRecord(LinkForces, "m.pbm", 64, ProblemMagnetostatics, 0.0f);
                r.insert(r.end(), link.begin(), link.end());
            }
            return r;
        }());
        cases.push_back({"fourth link", b, fw::ArchiveError::BadIndex});
    }
    // Values that are not finite numbers are damage, as in the model file.
    const float kNotFinite[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity()};
    for (float value : kNotFinite) {
        // The base is a stress problem, which does not use the frequency, yet the value is checked
        // as soon as its record is read.
        cases.push_back({"frequency not finite", WithRecords(base, FrequencyRecord(value)), fw::ArchiveError::BadFormat});
        cases.push_back({"link value not finite",
                         WithRecords(base, LinkRecord(LinkHeat, "c.pbm", 64, ProblemCurrentFlow, value)),
                         fw::ArchiveError::BadFormat});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::ArchiveReader reader(c.bytes, kOwner);
        CProblemSettings s = base;
        // 77 is neither the default nor a value in these files, so a reader that reset the
        // settings before finding the damage would be caught by the comparison after the catch.
        s.m_fFrequency = 77.0f;
        const CProblemSettings before = s;
        try {
            ReadProblemFile(reader, kOwner, s);
            ADD_FAILURE() << "read without complaint";
        } catch (const fw::ArchiveError& e) {
            EXPECT_EQ(e.GetCause(), c.cause);
        }
        EXPECT_EQ(s, before);
    }
}

TEST(ProblemFile, TruncationAtEveryOffsetIsEndOfFile)
{
    CProblemSettings s = StressProblem();
    // The type is set before writing because the frequency record depends on it. The file then has
    // 40 + 192 + 148 + 8 + 2 = 390 bytes, with both kinds of record.
    s.m_nType = ProblemHarmonic;  // links and a frequency record
    const Bytes good = WriteProblemFile(s, kOwner);
    // The lengths run from an empty file to one byte short of the whole. At 388 every record is
    // complete and just the terminator is missing, which must still be an error and not a normal
    // end.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        fw::ArchiveReader reader(cut, kOwner);
        CProblemSettings read;
        const CProblemSettings before = read;
        try {
            ReadProblemFile(reader, kOwner, read);
            ADD_FAILURE() << "read " << n << " bytes without complaint";
        } catch (const fw::FileError& e) {
            EXPECT_EQ(e.GetCause(), fw::FileError::EndOfFile) << n;
            EXPECT_EQ(e.Path(), kOwner) << n;
        }
        // The settings stay at their defaults even when the header and several records had been
        // read before the data ran out.
        EXPECT_EQ(read, before) << n;
    }
}

TEST(ProblemFile, WriterRefusesWhatTheReaderWouldRefuse)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; a case
        // that needed a local variable would not convert.
        void (*change)(CProblemSettings&);
    };
    const Case cases[] = {
        {"type 7", [](CProblemSettings& s) { s.m_nType = 7; }},
        {"class 2", [](CProblemSettings& s) { s.m_nClass = 2; }},
        {"precision 3", [](CProblemSettings& s) { s.m_nPrecision = 3; }},
        {"unit 8", [](CProblemSettings& s) { s.m_nUnit = 8; }},
        {"four links", [](CProblemSettings& s) { s.m_nLinks = 4; }},
        {"negative link count", [](CProblemSettings& s) { s.m_nLinks = -1; }},
        {"a link still holding its list text", [](CProblemSettings& s) { s.m_Links[1].m_nCode = 1501; }},
        {"linked type 9", [](CProblemSettings& s) { s.m_Links[0].m_nLinkedType = 9; }},
        {"flags beyond 16 bits", [](CProblemSettings& s) { s.m_nFlags = 0x10000; }},
        {"link value NaN", [](CProblemSettings& s) { s.m_Links[1].m_fValue = std::numeric_limits<float>::quiet_NaN(); }},
        {"time-harmonic frequency infinite",
         [](CProblemSettings& s) {
             // The type has to change along with the value, since the frequency is written for
             // time-harmonic problems and for no other type.
             s.m_nType = ProblemHarmonic;
             s.m_fFrequency = std::numeric_limits<float>::infinity();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from settings that can be written, so the single change is what causes the
        // refusal. All of these cases share one message id.
        CProblemSettings s = StressProblem();
        c.change(s);
        try {
            WriteProblemFile(s, kOwner);
            ADD_FAILURE() << "written";
        } catch (const fw::IdError& e) {
            EXPECT_EQ(e.Id(), IDS_PROBLEM_SETTING_UNWRITABLE);
        }
    }
    // A name too long even for the long field is refused by the field itself.
    CProblemSettings s = StressProblem();
    // The name is 300 characters relative to the owner, more than 261 bytes can hold. The test
    // asks for the base exception type here, not for the message id used above.
    s.m_szModelPath = kDir + std::string(300, 'm');
    EXPECT_THROW(WriteProblemFile(s, kOwner), fw::Exception);
}

TEST(ProblemFile, CompareSettings)
{
    struct Case {
        const char* what;
        void (*change)(CProblemSettings&);
        int expected;
    };
    // 0 means equal, 1 a change of display alone (unit or polar flag) and 2 a change that affects
    // the solution. The stronger result wins: polar, unit and frequency together give 2. Any flag
    // bit other than polar counts as 2, even one without a name.
    const Case cases[] = {
        {"nothing", [](CProblemSettings&) {}, 0},
        {"time stamp only", [](CProblemSettings& s) { s.m_tTimeStamp += 5; }, 0},
        {"polar flag", [](CProblemSettings& s) { s.m_nFlags ^= FlagPolar; }, 1},
        {"unit", [](CProblemSettings& s) { s.m_nUnit = UnitFeet; }, 1},
        {"polar flag and unit", [](CProblemSettings& s) { s.m_nFlags ^= FlagPolar; s.m_nUnit = UnitFeet; }, 1},
        {"polar flag, unit and frequency",
         [](CProblemSettings& s) { s.m_nFlags ^= FlagPolar; s.m_nUnit = UnitFeet; s.m_fFrequency = 60.0f; }, 2},
        {"type", [](CProblemSettings& s) { s.m_nType = ProblemHeatTransfer; }, 2},
        {"class", [](CProblemSettings& s) { s.m_nClass = ClassPlaneParallel; }, 2},
        {"precision", [](CProblemSettings& s) { s.m_nPrecision = PrecisionHigh; }, 2},
        {"plane strain", [](CProblemSettings& s) { s.m_nFlags ^= FlagPlaneStrain; }, 2},
        {"nonlinear", [](CProblemSettings& s) { s.m_nFlags ^= FlagNonlinear; }, 2},
        {"an unnamed flag", [](CProblemSettings& s) { s.m_nFlags ^= 0x100; }, 2},
        {"link count", [](CProblemSettings& s) { s.m_nLinks = 1; }, 2},
        {"model path", [](CProblemSettings& s) { s.m_szModelPath += "x"; }, 2},
        {"model path in other case", [](CProblemSettings& s) { s.m_szModelPath = kDir + "Beam.mod"; }, 2},
        {"data path", [](CProblemSettings& s) { s.m_szDataPath.clear(); }, 2},
        {"library path", [](CProblemSettings& s) { s.m_szLibraryPath = kDir + "lib.dsa"; }, 2},
        {"link code", [](CProblemSettings& s) { s.m_Links[1].m_nCode = LinkHeat; }, 2},
        {"link path", [](CProblemSettings& s) { s.m_Links[0].m_szPath = kDir + "other.pbm"; }, 2},
        {"linked type", [](CProblemSettings& s) { s.m_Links[1].m_nLinkedType = ProblemMagnetostatics; }, 2},
        {"link value", [](CProblemSettings& s) { s.m_Links[0].m_fValue = 0.0f; }, 2},
        {"a link beyond the count", [](CProblemSettings& s) { s.m_Links[2].m_szPath = "x"; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides start equal. The comparison is made in both directions because the result
        // must not depend on which settings are the old ones.
        const CProblemSettings a = StressProblem();
        CProblemSettings b = a;
        c.change(b);
        EXPECT_EQ(CompareProblemSettings(a, b), c.expected);
        EXPECT_EQ(CompareProblemSettings(b, a), c.expected);
    }
}
