// The saved settings of a field window (.sst): File/Save Status writes the
// window's picture settings and the window's contour into a settings file,
// File/Restore Status applies them to a window of the same or another
// problem.  One file holds at most one set of picture settings per problem
// type and one contour, so the settings of several problem types live side
// by side: a save replaces only its own type's chunk (and, when it writes a
// contour, the old contour) and copies every other chunk unchanged.
//
// Layout (little-endian):
//   0   "ES" " 321"          signature
//   6   'c' colour, 'g' grey  (on reading 'c' or 'C' mean colour; a
//                              harmonic window keeps its own grey scale)
//   7   int16 flags, 0        ignored on reading
//   9   17 zero bytes         ignored on reading
//   26  chunks, then int16 0
// A chunk and an item share one header: int16 length (2 + payload bytes),
// u16 tag (bits 0-7 kind, 8-13 problem type or index, 14-15 flags).
// Chunk kind 10 holds one problem type's picture items, kind 20 the contour
// (items 21 per part, each with its head 22 and one 23 per entered segment or
// picked chain).  Lengths are stored in metres.
//
// Saving builds the whole file in memory and replaces the target atomically
// (a temporary in the target's folder renamed over it): a failure, a damaged
// old file or a contour too long for its 16-bit length leaves the old file
// as it was, with a message.  Reading checks every length against its chunk,
// skips items it does not know, and refuses out-of-range indices and values
// that are not finite; a chunk header cut short gives message 4015 and keeps
// what was applied before it.  A restored range counts as the user's (it
// stays at a new phase) only when it differs from the default the picture
// takes at the restored phase; one equal to it stays a default.
//
//   CStatusFile file(window);
//   if (file.SelectFile(CStatusFile::kSave)) file.Write();
//
// Interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "postproc/core/PictureSettings.h"

class CContour;
class ShowDoc;
namespace fw {
class ArchiveReader;
class ArchiveWriter;
}  // namespace fw

// What the settings file reads from and writes to a field window.
class CStatusView {
public:
    virtual ~CStatusView() = default;
    virtual ShowDoc& StatusDocument() = 0;
    virtual CPictureState& StatusPicture() = 0;
    // The window's own contour (each field window has one).
    virtual CContour& StatusContour() = 0;
    virtual bool IsGreyScale() const = 0;
    virtual void SetGreyScale(bool grey) = 0;
    // The visible rectangle, model units; setting it zooms the window.
    virtual CRect2f StatusVisibleRect() const = 0;
    virtual void SetStatusVisibleRect(const CRect2f& r) = 0;
    // The window's pick tolerance, model units.
    virtual double HitTolerance() const = 0;
    virtual void SetHitTolerance(double t) = 0;
};

// One chunk or item header.
struct CStatusChunk {
    int length = 0;          // 2 + payload bytes; below 1 ends a chunk list
    std::uint16_t tag = 0;
    int Kind() const { return tag & 0xFF; }
    int Index() const { return (tag >> 8) & 0x3F; }
    int Payload() const { return length - 2; }
};

// Reads exactly n bytes or throws fw::FileError(EndOfFile) naming the file.
void ReadExact(fw::ArchiveReader& file, void* buffer, std::size_t n);

class CStatusFile {
public:
    enum Mode { kRestore = 0, kSave = 1 };
    enum : int { kPictureChunk = 10, kContourChunk = 20 };
    static constexpr std::size_t kHeaderBytes = 26;
    static constexpr int kMaxLength = 0x7FFF;   // the int16 length field

    explicit CStatusFile(CStatusView& view);

    // The file dialog (save or restore), then OpenFile.  False when cancelled
    // or when the file cannot be used (after a message).
    bool SelectFile(int mode);
    // Without a dialog: restore reads the file and checks its signature; save
    // reads an existing file whole (its signature and header checked) to copy
    // its chunks.  False after a message.
    bool OpenFile(int mode, const std::string& path);
    // The input of a restore from bytes (tests, the fuzz target).
    void SetInput(std::vector<std::uint8_t> bytes, std::string name);

    // Saves atomically; false (the old file unchanged) after a message.
    bool Write();
    // Applies the file to the window; false after a message.  A chunk header
    // cut short gives message 4015 and true (what came before is applied).
    bool Read();

    // The bytes that Write puts into the file; throws fw::Exception (a
    // damaged old file, a contour whose lengths do not fit) before anything
    // is written.
    std::vector<std::uint8_t> BuildFile();

    // One chunk's items; the writers answer the payload size.
    std::size_t WritePictureSettings(fw::ArchiveWriter& out);
    void ReadPictureSettings(fw::ArchiveReader& in, std::size_t length);
    std::size_t WriteContour(fw::ArchiveWriter& out);
    void ReadContour(fw::ArchiveReader& in, std::size_t length);
    // Reads the next chunk header: false at the end marker, or after message
    // 4015 when the header is cut short (or its payload runs past the file).
    bool CheckChunk(CStatusChunk& header, fw::ArchiveReader& in);

    const std::string& Path() const { return m_path; }
    // Whether the last CheckChunk found the file damaged.
    bool Damaged() const { return m_damaged; }
    // Whether the last Read replaced the window's contour.
    bool ContourRead() const { return m_contourRead; }

private:
    CStatusView& m_view;
    std::string m_path;
    std::vector<std::uint8_t> m_input;   // restore: the file; save: the old file
    bool m_hasOld = false;
    bool m_damaged = false;
    bool m_contourRead = false;
};
