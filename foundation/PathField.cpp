/*
 * Converts between a fixed-size byte field in an archive and a path string in memory. Reading cuts
 * the text at the first NUL, turns the separators and makes the path absolute; writing makes it
 * relative first, checks it, then turns the separators back. FieldBytes sets the size on both
 * sides, so a field must be read with the same shortField flag it was written with.
 */
#include "foundation/PathField.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsFoundation.h"

namespace {

std::size_t FieldBytes(bool shortField)
{
    return shortField ? kShortPathField : kLongPathField;
}

}  // namespace

std::string ReadPathField(fw::ArchiveReader& file, bool shortField, std::string_view ownerFile)
{
    const std::size_t size = FieldBytes(shortField);
    if (file.Remaining() < size)
        throw fw::FileError(fw::FileError::EndOfFile, file.Name(), -1);
    const std::vector<std::uint8_t> field = file.Bytes(size);
    const auto nul = std::find(field.begin(), field.end(), std::uint8_t{0});
    if (nul == field.end())
        throw fw::ArchiveError(fw::ArchiveError::BadFormat, file.Name());
    // The bytes after the first NUL are dropped, whatever they hold.
    std::string text(field.begin(), nul);
    if (text.empty())
        return text;
    std::replace(text.begin(), text.end(), '\\', '/');
    std::optional<std::string> absolute = MakeAbsolutePath(text, ownerFile);
    if (!absolute)
        return text;
    return ResolveFileNameCase(*absolute);
}

bool PathFitsShortField(std::string_view path, std::string_view ownerFile)
{
    // Strictly less, because the terminator takes one byte: 63 characters fit, 64 do not.
    return MakeRelativePath(path, ownerFile).size() < kShortPathField;
}

void WritePathField(fw::ArchiveWriter& file, std::string_view path, bool shortField,
                    std::string_view ownerFile)
{
    const std::size_t size = FieldBytes(shortField);
    std::string text = MakeRelativePath(path, ownerFile);
    // The field stores '\' as separator and ends at a NUL: a name holding
    // either would come back as another name.
    if (text.find('\\') != std::string::npos || text.find('\0') != std::string::npos)
        throw fw::TextError(fw::FormatId(IDS_PATH_FIELD_BAD_CHARACTER,
                                         {std::string(path), std::string(ownerFile)}));
    // Tested before the first write, so a refused path leaves no partial field in the archive.
    if (text.size() >= size)
        throw fw::TextError(fw::FormatId(IDS_PATH_FIELD_TOO_LONG,
                                         {std::string(path), std::string(ownerFile),
                                          std::to_string(size - 1)}));
    std::replace(text.begin(), text.end(), '/', '\\');
    file.Bytes(text.data(), text.size());
    // At least one zero follows, the terminator ReadPathField searches for: 10 characters in a
    // short field get 54.
    file.Zeros(size - text.size());
}
