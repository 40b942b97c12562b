// Import of drawings in the DXF text format into a model: lines, arcs,
// circles, points and polylines, also when they come through block
// insertions, become vertices and straight or arc edges added through the
// geometry kernel (AddVertex, AddEdge), so intersections are split and
// blocks are formed exactly as when the user draws.  Everything is added to
// what the model holds; only this subset of the format is understood and
// the rest is skipped, counted in the import's report.
//
//   CDxfImportReport report = ImportDxf(doc, "/path/drawing.dxf");
//   if (report.NeedsMessage()) fw::GetUi().MessageBox(FormatDxfReport(report, path), ...);
//
// The file is read as pairs of lines (a group): an integer group code, then
// its value.  Lines end with LF or CR LF; trailing blanks go, and a code
// line may start with blanks.  Numbers are converted only where the import
// uses them, in the C locale; a number that is not one (nan, inf,
// hexadecimal) or a line over 64 KiB makes the file damaged.  Interface
// thread only (Esc is polled before every entity).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Geometry.h"

class CModelDoc;

// One group: its code and its value line (blanks at both ends removed).
struct CDxfGroup {
    int code = 0;
    std::string value;
    std::int64_t line = 0;  // the value's line number

    bool Is(int c, std::string_view word) const { return code == c && value == word; }
};

// Reads groups from a DXF file and keeps the position (64-bit) and line
// number of each, so an insertion can return to where it was.
class CDxfReader {
public:
    // Opens the file for reading; a file that cannot be opened or is not a
    // regular file throws the file error naming it.
    explicit CDxfReader(const std::string& path);
    ~CDxfReader();
    CDxfReader(const CDxfReader&) = delete;
    CDxfReader& operator=(const CDxfReader&) = delete;

    struct Mark {
        std::int64_t offset = 0;
        std::int64_t line = 0;  // lines read before the mark
    };

    // Reads the next group and answers its code.  At the end of the file it
    // throws CDxfEnd; a code line that is not an integer, or a line too long,
    // throws CDxfDamaged with the line's number.
    int ReadGroup(CDxfGroup& group);
    // Where the next group starts.
    Mark Tell() const { return m_mark; }
    void Seek(const Mark& mark);
    // The value of `group` as a double (C locale; nan, inf, hexadecimal and
    // overflow refused as damaged, naming the group's line).
    double Real(const CDxfGroup& group) const;
    int Integer(const CDxfGroup& group) const;
    // The number of the line last read (1-based).
    std::int64_t Line() const { return m_mark.line; }
    std::int64_t Size() const { return m_size; }

    static constexpr std::size_t kMaxLine = 64 * 1024;

private:
    bool ReadLine(std::string& line);

    std::FILE* m_file = nullptr;
    Mark m_mark;
    std::int64_t m_valueLine = 0;  // line of the last value read
    std::int64_t m_size = 0;
    std::string m_path;
    char* m_buffer = nullptr;
    std::size_t m_bufferSize = 0;
};

// The end of the file was reached where more groups were expected.
struct CDxfEnd {};
// A damaged line: its number.
struct CDxfDamaged {
    std::int64_t line = 0;
};

// Reads one group (the reader's ReadGroup): the code.
int ReadDxfGroup(CDxfReader& reader, CDxfGroup& group);

// A block insertion being read: the matrix and translation that place the
// block's points, where the file goes on after the block, and the block's
// name (to refuse a block that inserts itself).
struct CDxfTransform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
    double tx = 0, ty = 0;
    CDxfReader::Mark returnMark;
    std::string block;

    double Determinant() const { return m11 * m22 - m12 * m21; }
    // True when the transform is a rotation with a uniform scale, possibly
    // mirrored: arcs stay arcs (their sweep reverses when mirrored).
    bool KeepsArcs() const;
    bool Mirrors() const { return Determinant() < 0; }
};

// (m11 x + m12 y + tx, m21 x + m22 y + ty), rounded to float.
CPointF TransformDxfPoint(const CDxfTransform& t, double x, double y);

// What an import read, left out, and why it stopped early.
struct CDxfImportReport {
    enum Stop {
        Completed,        // the entities' ENDSEC was read
        Cancelled,        // Esc
        EndOfFile,        // the file ended before the entities did (or has none)
        Damaged,          // a damaged line (stopLine)
        InsertNoHeader,   // an INSERT in a file without a header
        UnclosedBlock,    // the entities ended inside a block
        KernelFailure,    // the model refused an addition (stopText)
    };
    Stop stop = Completed;
    std::int64_t stopLine = 0;
    std::string stopText;

    int lines = 0, arcs = 0, circles = 0, points = 0, polylines = 0, insertions = 0;
    // Entities of kinds the import does not read, by name (LWPOLYLINE, SPLINE, ...).
    std::map<std::string, int> skippedKinds;
    int arcsUnderTransform = 0;    // arcs, circles and bulged segments under a distorting insertion
    int outOfPlane = 0;            // arcs, circles, polylines and insertions whose plane is not the drawing's
    int meshPolylines = 0;         // polygon and polyface meshes
    int undefinedInserts = 0;      // insertions of blocks the file does not define
    int recursiveInserts = 0;      // insertions of a block already open, or nested too deep
    int incomplete = 0;            // entities without a group they need
    int outOfRange = 0;            // entities placed beyond the coordinates a model holds
    int suppressed = 0;            // polyline segments drawn in a line type other than CONTINUOUS
    // Lines, arcs and polyline segments of positive length shorter than
    // minSize, each not added and its ends joined into one vertex: the
    // drawing's extent makes the model's coincidence tolerance so large that
    // the kernel could not tell them from a point (minSize is 100 times the
    // tolerance the extent gives the model, at least twice the import
    // tolerance).
    int merged = 0;
    // Arcs added straight: their radius is over maxRadius, 1000 times the
    // size of the drawing's vertices.
    int straightened = 0;
    double minSize = 0;
    double maxRadius = 0;
    bool headerExtents = false;    // the header's extents were used (they contain the drawing)
    double tolerance = 0;          // a ten-thousandth of the drawing's extent

    // True when the user should hear of anything: a stop before the end, or
    // anything left out.
    bool NeedsMessage() const;
};

// Imports the file into the model; what was added stays whatever ends the
// import.  The model's extents are those of the whole model afterwards.  A
// file that cannot be opened throws the file error (nothing changes).
CDxfImportReport ImportDxf(CModelDoc& doc, const std::string& path);

// The text of the message that ends an import: why it stopped early and the
// counts of what was left out.
std::string FormatDxfReport(const CDxfImportReport& report, const std::string& path);
