#include "foundation/FileSignature.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"

namespace {

// Checks the bytes read from a file against the descriptor and sets its
// version number.  `bytes` holds magic.size() + version.size() bytes.
void CheckSignatureBytes(const std::vector<std::uint8_t>& bytes, CFileSignature& signature,
                         const std::string& path)
{
    const std::size_t m = signature.magic.size();
    const std::size_t v = signature.version.size();
    for (std::size_t i = 0; i < m; ++i)
        if (bytes[i] != static_cast<unsigned char>(signature.magic[i]))
            throw fw::ArchiveError(fw::ArchiveError::BadIndex, path);

    // The first differing byte decides: a greater byte in the file is a newer
    // version than this reader understands.
    for (std::size_t i = 0; i < v; ++i) {
        const unsigned char expected = static_cast<unsigned char>(signature.version[i]);
        if (bytes[m + i] == expected)
            continue;
        if (bytes[m + i] > expected)
            throw fw::ArchiveError(fw::ArchiveError::BadIndex, path);
        break;
    }

    // strtol needs a terminated text; a NUL inside the version ends it early,
    // which only makes the number smaller.
    const std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(m), bytes.end());
    const long number = std::strtol(text.c_str(), nullptr, 0);
    signature.versionNumber = static_cast<std::int32_t>(
        number > INT32_MAX ? INT32_MAX : (number < INT32_MIN ? INT32_MIN : number));
}

[[noreturn]] void ThrowShortSignature(const std::string& path)
{
    throw fw::FileError(fw::FileError::EndOfFile, path, -1);
}

}  // namespace

void ReadFileSignature(fw::ArchiveReader& file, CFileSignature& signature)
{
    const std::size_t n = signature.magic.size() + signature.version.size();
    if (file.Remaining() < n)
        ThrowShortSignature(file.Name());
    CheckSignatureBytes(file.Bytes(n), signature, file.Name());
}

void ReadFileSignature(fw::BinaryFile& file, CFileSignature& signature)
{
    const std::size_t n = signature.magic.size() + signature.version.size();
    const std::uint64_t length = file.Length();
    const std::uint64_t pos = file.Tell();
    if (pos > length || length - pos < n)
        ThrowShortSignature(file.Path());
    std::vector<std::uint8_t> bytes(n);
    file.Read(bytes.data(), n);
    CheckSignatureBytes(bytes, signature, file.Path());
}

void WriteFileSignature(fw::ArchiveWriter& file, const CFileSignature& signature)
{
    file.Bytes(signature.magic.data(), signature.magic.size());
    file.Bytes(signature.version.data(), signature.version.size());
}
