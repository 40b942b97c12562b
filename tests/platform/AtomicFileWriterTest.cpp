// The streaming form of the atomic save: pieces of every size arrive whole
// and in order, and a writer that is not committed leaves the old file.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"
#include "support/TempDir.h"

TEST(AtomicFileWriter, StreamsPiecesOfEverySizeInOrder)
{
    fwtest::TempDir dir;
    const std::string path = dir / "big.dat";
    fwtest::WriteBytes(path, "old");
    // Pieces below, at and above the writer's buffer, with a pattern that
    // shows any lost, doubled or reordered byte.
    std::vector<std::uint8_t> expected;
    {
        fw::AtomicFileWriter out(path);
        std::uint32_t next = 0;
        for (std::size_t size : {std::size_t(1), std::size_t(7), std::size_t(1) << 20, std::size_t(3),
                                 (std::size_t(1) << 20) + 5, std::size_t(0), std::size_t(4096)}) {
            std::vector<std::uint8_t> piece(size);
            for (auto& b : piece)
                b = static_cast<std::uint8_t>((next++ * 2654435761u) >> 24);
            out.Write(piece.data(), piece.size());
            expected.insert(expected.end(), piece.begin(), piece.end());
            EXPECT_EQ(fwtest::ReadBytes(path), "old");  // nothing replaced before Commit
        }
        out.Commit();
    }
    EXPECT_EQ(fwtest::ReadFileBytes(path), expected);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"big.dat"});
}

TEST(AtomicFileWriter, AbandonedWriterKeepsTheOldFile)
{
    fwtest::TempDir dir;
    const std::string path = dir / "kept.txt";
    fwtest::WriteBytes(path, "precious");
    {
        fw::AtomicFileWriter out(path);
        out.Write("new contents", 12);
    }
    EXPECT_EQ(fwtest::ReadBytes(path), "precious");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"kept.txt"});

    EXPECT_THROW(fw::AtomicFileWriter(dir / "missing/x.txt"), fw::FileError);
    EXPECT_THROW(fw::AtomicFileWriter(dir.Path()), fw::FileError);
}
