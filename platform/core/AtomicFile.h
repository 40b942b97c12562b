// Saving that never loses a file: the bytes go to a temporary file in the
// target's folder, are flushed, and the temporary is renamed over the target.
// A failure leaves the old file as it was and throws FileError.  Only a
// regular file is replaced (through a symbolic link too): a target that is a
// device, a FIFO or a socket is refused with FileError(NotRegular), a folder
// with FileError(BadPath).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace fw {

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The file-creation mask the process started with (learned once, never set).
mode_t ProcessUmask();

}  // namespace fw
