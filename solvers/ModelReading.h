// The two failures of a solver stage's model-file reading: the file is
// shorter than its counts say (the file error "end of file" with the file's
// name), or a code, index or ring in it is out of range (the archive error
// "bad index").  Both end the stage with the framework's report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Archive.h"
#include "platform/core/Errors.h"

[[noreturn]] inline void ThrowDamagedModel(const fw::ArchiveReader& model)
{
    throw fw::ArchiveError(fw::ArchiveError::BadIndex, model.Name());
}

// The file must still hold `count` records of `bytes` each (checked before
// anything is sized from the count).
inline void NeedModelRecords(const fw::ArchiveReader& model, std::uint64_t count, std::size_t bytes)
{
    if (count * bytes > model.Remaining())
        throw fw::FileError(fw::FileError::EndOfFile, model.Name(), -1);
}
