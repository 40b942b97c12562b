// The model file (.mod) as it lies on disk: signature, header and the fixed
// records, read and written field by field, little-endian.  CModelDoc reads
// and writes it (ModelFile.cpp); the dump tool, the solver stages and the
// postprocessor read it through these records too.
//
// Layout, in order:
//   signature "EM" " 300" (6 bytes);
//   header, 58 bytes (CModelFileHeader);
//   edge records, 22 bytes each; vertex records, 18 bytes each; block
//   records, 14 bytes each;
//   edge nodes: for every edge whose file flag MFE_MESHNODES is set, in edge
//   order, its inner mesh nodes from the start vertex towards the end vertex,
//   8 bytes each {float x, float y};
//   block meshes: for every meshed block, in block order, its mesh edges in
//   storage order, 4 bytes each {u16 reference of the side after side 0 in
//   its ring, the same after side 1}, then its inner nodes, 10 bytes each
//   {float x, float y, u16 reference of one side leaving the node}; the first
//   B mesh edges are the boundary segments, mesh edge i leaving boundary
//   node i (BoundaryRing.h) by its side 0;
//   label table at the header's offset, 18 bytes per label.
//
// Lengths are float32 metres.  References are ordinals: a side reference is
// 2 x edge ordinal + side number (side 0 runs from the start vertex to the end
// vertex), a mesh-side reference 2 x mesh-edge ordinal (within the block) +
// side number; 0xFFFF is none.  Counts are unsigned 16-bit.  The writer keeps
// every reference and count at or below 32767, so that readers that take the
// fields as signed 16-bit values read the same numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fw {
class ArchiveReader;
class ArchiveWriter;
}  // namespace fw

inline constexpr char kModelFileMagic[] = "EM";
inline constexpr char kModelFileVersion[] = " 300";

inline constexpr std::size_t kModelSignatureBytes = 6;
inline constexpr std::size_t kModelHeaderBytes = 58;
inline constexpr std::size_t kModelEdgeBytes = 22;
inline constexpr std::size_t kModelVertexBytes = 18;
inline constexpr std::size_t kModelBlockBytes = 14;
inline constexpr std::size_t kModelLabelBytes = 18;
inline constexpr std::size_t kModelEdgeNodeBytes = 8;
inline constexpr std::size_t kModelMeshEdgeBytes = 4;
inline constexpr std::size_t kModelInnerNodeBytes = 10;
inline constexpr std::size_t kModelLabelNameBytes = 16;
// Offset of the label-table offset within the file (signature + header field).
inline constexpr std::size_t kModelLabelOffsetPos = kModelSignatureBytes + 14;

inline constexpr std::uint16_t kModelNoRef = 0xFFFF;

// Flag bits in the file (the memory flags of ModelRecords.h map onto them).
enum : std::uint16_t {
    MFE_MESHNODES = 0x2,   // edge carries mesh nodes
    MFE_CUT = 0x4,         // cut edge
    MFV_MESHNODE = 0x2,    // vertex is a mesh node
    MFV_USERSPACING = 0x4, // spacing given by the user
    MFV_AUX = 0x8,         // auxiliary vertex
    MFB_FILEFLAG = 0x2,    // kept as read
    MFB_MESHED = 0x4,
    MFB_POINT = 0x8,       // point block: its start field is a vertex ordinal
    MFL_BLOCK = 0x1,       // label usage
    MFL_EDGE = 0x2,
    MFL_VERTEX = 0x4,
};

// What the writer lets into a file (see above: references stay non-negative
// as signed 16-bit values).
inline constexpr int kMaxFileEdges = 16384;       // side references 2e + 1
inline constexpr int kMaxFileVertices = 32767;
inline constexpr int kMaxFileBlocks = 32767;
inline constexpr int kMaxFileLabels = 32767;
inline constexpr int kMaxFileMeshEdges = 16384;   // per block: mesh-side references
inline constexpr int kMaxFileInnerNodes = 32767;  // per block

struct CModelFileHeader {
    std::uint32_t stamp = 0;          // seconds since 1970
    std::int16_t modelClass = 0;      // 0 plane-parallel, 1 axisymmetric
    std::uint16_t edges = 0;
    std::uint16_t vertices = 0;
    std::uint16_t blocks = 0;
    std::uint16_t labels = 0;
    std::int32_t labelOffset = 0;     // from the start of the file
    float extents[4] = {};            // x0, y0, x1, y1, metres
    double unitsPerMetre = 1.0;
    std::int16_t reserved42 = 0;
    std::int32_t meshNodes = 0;       // total mesh nodes of the model
    std::int32_t reserved48 = 0;
    std::int32_t reserved52 = 0;
    std::int16_t extension = 0;       // bytes of a header extension that follows

    // Short data: fw::FileError(EndOfFile) with the file's name.
    void Read(fw::ArchiveReader& ar);
    void Write(fw::ArchiveWriter& ar) const;
};

struct CModelFileEdge {
    std::uint16_t flags = 0;
    float radius = 0.0f;              // 0 straight
    float cx = 0.0f;
    float cy = 0.0f;
    std::int16_t nodes = 0;           // inner mesh nodes when MFE_MESHNODES, else 0
    std::int16_t label = -1;
    std::uint16_t next[2] = {kModelNoRef, kModelNoRef};  // side after side k in its ring
};

struct CModelFileVertex {
    std::uint16_t flags = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::uint16_t side = kModelNoRef; // one side leaving it; none for a point vertex
    float spacing = 0.0f;
    std::int16_t label = -1;
};

struct CModelFileBlock {
    std::uint16_t flags = 0;
    std::uint16_t innerNodes = 0;
    std::uint16_t meshEdges = 0;
    std::int16_t boundaryNodes = -1;  // meshed: sum over the contour of (edge nodes + 1)
    std::uint16_t owner = kModelNoRef;
    std::uint16_t start = kModelNoRef; // point block: vertex ordinal; else a side; none: outer block
    std::int16_t label = -1;
};

struct CModelFileLabel {
    std::uint16_t usage = 0;          // MFL_* bits
    std::string name;                 // at most 16 bytes
};

// The signature, header and fixed records of a model file, read and checked
// field by field: every count against the bytes left, every reference and
// label ordinal against its count, every length finite (radii and spacings
// not negative), the class 0 or 1 and the units per metre finite and above 0.
// The label table must lie after the records.  Leaves the reader at the
// start of the edge nodes.  Failures: the signature's and the header's errors
// (Read), fw::ArchiveError(EndOfFile) for short data, BadIndex for a
// reference out of range, BadFormat for other values out of range.  The
// topology (rings, contours) is not checked here.
struct CModelFileRecords {
    CModelFileHeader header;
    std::vector<CModelFileEdge> edges;
    std::vector<CModelFileVertex> vertices;
    std::vector<CModelFileBlock> blocks;
    std::vector<CModelFileLabel> labels;

    void Read(fw::ArchiveReader& ar);
};

void WriteModelFileEdge(fw::ArchiveWriter& ar, const CModelFileEdge& e);
void WriteModelFileVertex(fw::ArchiveWriter& ar, const CModelFileVertex& v);
void WriteModelFileBlock(fw::ArchiveWriter& ar, const CModelFileBlock& b);
void WriteModelFileLabel(fw::ArchiveWriter& ar, const CModelFileLabel& l);
