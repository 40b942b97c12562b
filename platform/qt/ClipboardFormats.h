// Clipboard and drag-and-drop formats that the program names itself (the
// label records of each problem type, "Csv"), as MIME types.
//
// One rule for every named format: "application/x-vellumet-" followed by the
// name in lower case, each run of characters other than ASCII letters and
// digits made one '-':
//
//   MimeTypeForFormat("Electrostatics Data Item")
//       == "application/x-vellumet-electrostatics-data-item"
//
// The bytes are carried as they are; whoever reads them back validates them
// (they may come from any program).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <QString>

class QMimeData;

namespace fw {

QString MimeTypeForFormat(std::string_view formatName);

// A new MIME object that offers `bytes` in the named format (the caller owns it).
QMimeData* MakeFormatMimeData(std::string_view formatName, std::span<const std::uint8_t> bytes);
// Whether `mime` (may be null) offers the named format.
bool MimeHasFormat(const QMimeData* mime, std::string_view formatName);
// The bytes of the named format; empty when `mime` is null or does not offer it.
std::vector<std::uint8_t> MimeFormatBytes(const QMimeData* mime, std::string_view formatName);

// The system clipboard: puts `bytes` there in the named format, asks whether
// it offers the format, and reads the bytes (empty when it does not).
void SetClipboardFormat(std::string_view formatName, std::span<const std::uint8_t> bytes);
bool ClipboardHasFormat(std::string_view formatName);
std::vector<std::uint8_t> ClipboardFormatBytes(std::string_view formatName);

}  // namespace fw
