// The signature at the start of every binary file of the program: a short
// magic text followed at once by a version text, both as raw bytes without
// terminator, length or padding (e.g. "EP" + " 400" for a problem file).
//
// A reader describes what it expects in a CFileSignature and calls
// ReadFileSignature at the file's current position:
//
//   CFileSignature sig("EM", " 300");
//   ReadFileSignature(archive, sig);      // throws on a foreign or newer file
//   if (sig.versionNumber < 300) ...      // the version found in the file
//
// Version texts are compared byte by byte as unsigned values, so an older
// text (" 300" against " 400") passes and a newer one (" 500", or a letter
// where the reader has a blank) is refused.
//
// Signatures in use: problem "EP" " 300"/" 400", model "EM" " 300", property
// data "ED" " 300", results "ER" " 310", saved postprocessor settings
// "ES" " 321".
//
// No shared state: any thread may read signatures of its own files.
#pragma once

#include <cstdint>
#include <string_view>

namespace fw {
class ArchiveReader;
class ArchiveWriter;
class BinaryFile;
}  // namespace fw

struct CFileSignature {
    CFileSignature(std::string_view magicText, std::string_view versionText)
        : magic(magicText), version(versionText) {}

    std::string_view magic;    // the expected magic, e.g. "EP"
    std::string_view version;  // the newest version this reader understands, e.g. " 400"
    // Output of ReadFileSignature: the file's version text read as an integer
    // (leading blanks skipped, base as strtol with base 0): " 300" gives 300.
    std::int32_t versionNumber = 0;
};

// Reads magic.size() + version.size() bytes at the current position and checks
// them.  On success the position is just after the signature and
// signature.versionNumber is set.
//  - fewer bytes left than the signature needs: fw::FileError(EndOfFile) with
//    the file's name and OS error -1 (nothing is consumed);
//  - another magic, or a newer version text: fw::ArchiveError(BadIndex) with
//    the file's name.
void ReadFileSignature(fw::ArchiveReader& file, CFileSignature& signature);
void ReadFileSignature(fw::BinaryFile& file, CFileSignature& signature);

// Writes the magic and version bytes of `signature` (versionNumber unused).
void WriteFileSignature(fw::ArchiveWriter& file, const CFileSignature& signature);
