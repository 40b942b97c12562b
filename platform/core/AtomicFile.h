// Saving that never loses a file: the bytes go to a temporary file in the
// target's folder, are flushed, and the temporary is renamed over the target.
// A failure leaves the old file as it was and throws FileError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace fw
