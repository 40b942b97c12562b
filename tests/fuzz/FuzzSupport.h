// Shared set-up of the file-reader fuzz targets: the C locale, a scripted
// user interface (message boxes recorded, questions answered from a script,
// never shown), a private temporary folder, and the splitting of one input
// into the files of a problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

// Installs the C locale and a fresh scripted interface.  Call at the start
// of every input, so no input sees the answers or messages of another.
void FreshInterface();

// With VELLUMET_FUZZ_VERBOSE set, prints the messages the scripted interface
// recorded for this input (to see why inputs are refused).
void PrintMessages(const char* where);
// The same for an error that refused the input.
void PrintError(const char* where, const std::exception& e);

// A folder of this process under the system's temporary folder, made on the
// first call and removed when the process ends.
const std::string& WorkFolder();

// Writes `bytes` to `name` in the work folder and answers its path.
std::string WriteWorkFile(const std::string& name, std::span<const std::uint8_t> bytes);

// Splits an input into two files: a 32-bit little-endian length n, then n
// bytes of the first file and the rest as the second.  False when the input
// is too short for its own length field.
bool SplitInput(std::span<const std::uint8_t> input, std::span<const std::uint8_t>& first,
                std::span<const std::uint8_t>& second);

// The inverse of SplitInput (used to make seeds).
std::vector<std::uint8_t> JoinInput(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second);

}  // namespace fuzz
