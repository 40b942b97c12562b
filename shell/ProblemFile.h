// The settings of a problem and the problem file (.pbm) that stores them.
//
// CProblemSettings is what a problem file holds: the time stamp, the
// enumerations of ProblemTypes.h, the frequency, the paths of the model, data
// and library data files and up to three links.  CProblemDoc carries them as
// its settings; the file functions here need no document, so the reader and
// writer can be tested, and files dumped, without any window or template.
//
// File layout, little-endian:
//   0   "EP" and " 300" or " 400"          signature
//   6   uint32 time stamp (seconds)
//   10  int16 type, class, precision, flags, unit
//   20  20 reserved zero bytes
//   40  model, data and library path fields, F bytes each
//       (F = 64 in version 300, 261 in version 400)
//       records: int16 length, int16 code, payload
//         10/20/30 link: path field (F), int16 linked type, float value;
//                        length written 269 in both versions
//         40 frequency:  float hertz; length 6; written for type 6 only
//       int16 0 ends the records
// The reader does not skip by the record length: it reads what the code
// defines, and any record whose length is zero or negative ends the list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "problem/ProblemTypes.h"

namespace fw {
class ArchiveReader;
}

struct CProblemSettings {
    // When a setting that affects the solution last changed (C time, seconds).
    // Read and compared as unsigned so stamps stay ordered past 2038.
    std::uint32_t m_tTimeStamp = 0;
    int m_nType = ProblemElectrostatics;
    int m_nClass = ClassPlaneParallel;
    int m_nPrecision = PrecisionNormal;
    int m_nFlags = 0;  // ProblemFlag bits; bits not named there are kept as read
    int m_nUnit = UnitMetres;
    int m_nLinks = 0;  // 0..kMaxLinks: the first m_nLinks entries of m_Links are valid
    float m_fFrequency = 50.0f;  // hertz, used by time-harmonic problems
    // Absolute paths in memory ('/' separators); empty names no file.
    std::string m_szModelPath;
    std::string m_szDataPath;
    std::string m_szLibraryPath;
    std::array<CProblemLink, kMaxLinks> m_Links{};

    // Every member alike, the unused links too (tests; CompareProblemSettings
    // is the program's own comparison).
    bool operator==(const CProblemSettings&) const = default;
};

inline constexpr int kProblemFileShortVersion = 300;  // 64-byte path fields
inline constexpr int kProblemFileLongVersion = 400;   // 261-byte path fields

// 2 when the settings differ in what determines the solution (type, class,
// precision, the flags other than polar, link count, frequency, a path, a
// valid link), else 1 when only the polar flag or the unit differ, else 0.
// Paths are compared exactly.
int CompareProblemSettings(const CProblemSettings& a, const CProblemSettings& b);

// Reads a problem file.  `file` is at the start of the file; paths are made
// absolute against `ownerFile`, the path of the file being read.  `settings`
// is changed only when the whole file was read.  `versionOut`, when given,
// receives the version number found (300 or 400).
//  - a short file: fw::FileError(EndOfFile) with the file's name;
//  - another magic or a newer version, a fourth link, an unknown record code,
//    or an enumeration out of range: fw::ArchiveError(BadIndex).
void ReadProblemFile(fw::ArchiveReader& file, std::string_view ownerFile, CProblemSettings& settings,
                     int* versionOut = nullptr);

// The version a file of these settings is written in: 300 when every path
// (model, data, library and each valid link) fits a 64-byte field relative to
// `ownerFile`, else 400.
int ProblemFileVersion(const CProblemSettings& settings, std::string_view ownerFile);

// The bytes of the problem file of `settings`, to be stored at `ownerFile`.
// The stored time stamp is written as it is.  Refuses (throws, nothing to
// write) a value that its field cannot hold or the reader would refuse.
std::vector<std::uint8_t> WriteProblemFile(const CProblemSettings& settings, std::string_view ownerFile);
