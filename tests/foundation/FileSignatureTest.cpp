// File signatures: what passes, what is refused and how, and round trips.
#include "foundation/FileSignature.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "support/TempDir.h"

namespace {

// The view carries its own length, so NUL bytes inside the text are copied too, and the conversion
// to uint8_t turns '\xff' into 255.
std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// EndOfFile is expected as an fw::FileError and BadIndex as an fw::ArchiveError, so the two
// failures need separate handlers below.
enum class Outcome { Pass, EndOfFile, BadIndex };

struct SignatureCase {
    // A std::string, not a char pointer, so the row with four NULs keeps all six bytes. That row
    // also needs the s suffix: from a plain literal the string would end after "EP".
    std::string fileBytes;
    Outcome outcome;
    std::int32_t version;  // when it passes
};

TEST(FileSignature, ProblemReaderAcceptsOlderAndRefusesNewerOrForeignFiles)
{
    using namespace std::string_literals;
    // The magic must match, and a version text no greater than " 400" passes. " 39Z" passes
    // because '3' is below '4', whatever follows; " 401" fails only on its last byte. With fewer
    // than six bytes the outcome is end of file.
    const SignatureCase cases[] = {
        {"EP 300", Outcome::Pass, 300},
        {"EP 400rest", Outcome::Pass, 400},
        {"EP 399", Outcome::Pass, 399},
        {"EP 39Z", Outcome::Pass, 39},           // older text; strtol stops at the letter
        {"EP\0\0\0\0"s, Outcome::Pass, 0},       // NUL bytes sort before the blank
        {"EP 500", Outcome::BadIndex, 0},
        {"EP 401", Outcome::BadIndex, 0},
        {"EPA400", Outcome::BadIndex, 0},        // a letter is greater than the blank
        {"EP\xff" "000", Outcome::BadIndex, 0},  // bytes compare unsigned
        {"EM 400", Outcome::BadIndex, 0},
        {"ep 400", Outcome::BadIndex, 0},
        {"EP 40", Outcome::EndOfFile, 0},
        {"E", Outcome::EndOfFile, 0},
        {"", Outcome::EndOfFile, 0},
    };
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE("file bytes \"" + c.fileBytes + "\"");
        fw::ArchiveReader reader(Bytes(c.fileBytes), "/p/beam.pbm");
        CFileSignature sig("EP", " 400");
        switch (c.outcome) {
        case Outcome::Pass:
            ReadFileSignature(reader, sig);
            EXPECT_EQ(sig.versionNumber, c.version);
            // Two magic bytes and four version bytes: in "EP 400rest" the rest stays unread.
            EXPECT_EQ(reader.Position(), 6u);
            break;
        case Outcome::EndOfFile:
            try {
                ReadFileSignature(reader, sig);
                // Without this line a call that returns normally would go unnoticed, since the
                // checks sit in the handler.
                ADD_FAILURE() << "a short signature passed";
            } catch (const fw::FileError& e) {
                EXPECT_EQ(e.GetCause(), fw::FileError::EndOfFile);
                EXPECT_EQ(e.OsError(), -1);
                EXPECT_EQ(e.Path(), "/p/beam.pbm");
            }
            // A short signature consumes nothing: the five bytes of "EP 40" are still ahead of the
            // reader.
            EXPECT_EQ(reader.Position(), 0u);
            break;
        case Outcome::BadIndex:
            try {
                ReadFileSignature(reader, sig);
                ADD_FAILURE() << "a foreign or newer signature passed";
            } catch (const fw::ArchiveError& e) {
                EXPECT_EQ(e.GetCause(), fw::ArchiveError::BadIndex);
                EXPECT_EQ(e.Path(), "/p/beam.pbm");
            }
            break;
        }
    }
}

TEST(FileSignature, EverySignatureInUseRoundTrips)
{
    const CFileSignature signatures[] = {
        {"EP", " 300"}, {"EP", " 400"}, {"EM", " 300"}, {"ED", " 300"}, {"ER", " 310"}, {"ES", " 321"},
    };
    for (const CFileSignature& written : signatures) {
        fw::ArchiveWriter writer;
        WriteFileSignature(writer, written);
        // A marker after the signature: 6 + 4 gives the 10 bytes checked next, and reading it back
        // intact shows that exactly six bytes were taken.
        writer.U32(0xdeadbeef);
        ASSERT_EQ(writer.Data().size(), 10u);

        fw::ArchiveReader reader(writer.Take(), "f");
        CFileSignature read(written.magic, written.version);
        ReadFileSignature(reader, read);
        // std::stoi skips the leading blank, so " 310" gives 310.
        EXPECT_EQ(read.versionNumber, std::stoi(std::string(written.version)));
        EXPECT_EQ(reader.U32(), 0xdeadbeefu);  // the position is just after the signature
    }
}

TEST(FileSignature, GoldenBytesOfAProblemSignature)
{
    fw::ArchiveWriter writer;
    WriteFileSignature(writer, CFileSignature("EP", " 400"));
    // Fixed bytes catch a format change made in writer and reader alike, which a round trip would
    // not notice. There is no length prefix and no terminating NUL.
    EXPECT_EQ(writer.Data(), (std::vector<std::uint8_t>{'E', 'P', ' ', '4', '0', '0'}));
}

TEST(FileSignature, ReadsFromARandomAccessFileAtItsPosition)
{
    const fwtest::TempDir dir;
    const std::string path = dir / "signature.res";
    {
        fw::BinaryFile file(path, fw::BinaryFile::Create);
        // Two filler bytes put the signature at offset 2, so the read must start from the file's
        // position and not from its beginning.
        file.Write("xxER 310", 8);
    }
    {
        fw::BinaryFile file(path, fw::BinaryFile::ReadOnly);
        file.Seek(2);
        CFileSignature sig("ER", " 310");
        ReadFileSignature(file, sig);
        EXPECT_EQ(sig.versionNumber, 310);
        EXPECT_EQ(file.Tell(), 8u);
        // Nothing left: end of file, with the file's path.
        try {
            ReadFileSignature(file, sig);
            ADD_FAILURE() << "read past the end";
        } catch (const fw::FileError& e) {
            EXPECT_EQ(e.GetCause(), fw::FileError::EndOfFile);
            EXPECT_EQ(e.Path(), path);
        }
        // From offset 0 the six bytes are "xxER 3": enough data but a foreign magic, hence
        // ArchiveError and not end of file.
        file.Seek(0);
        EXPECT_THROW(ReadFileSignature(file, sig), fw::ArchiveError);
    }
}

}  // namespace
