/*
 * Turns the signature, header and fixed records of a model file into plain structs and back, one
 * field at a time, so struct padding never reaches the disk. CModelFileRecords::Read takes the
 * header first, because its counts size the arrays and bound the references in the records that
 * follow. A failed check throws at once, leaving the records partly filled. The label table is
 * read out of turn through the header's offset, after which the reader returns to the end of the
 * block records. The write functions mirror the field order of the reads and test nothing, so
 * keeping values in range is up to their caller.
 */
#include "model/ModelFileFormat.h"

#include <cmath>
#include <cstring>

#include "foundation/FileSignature.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"

namespace {

bool Finite(float v) { return std::isfinite(v); }

void Require(fw::ArchiveReader& ar, bool ok, fw::ArchiveError::Cause cause)
{
    if (!ok)
        ar.Fail(cause);
}

// A reference that must name one of `count` items (2 x count for sides).
void RequireRef(fw::ArchiveReader& ar, std::uint16_t ref, std::size_t count)
{
    // The explicit test for none matters with large counts: 40000 edges give 80000 sides, and
    // 0xFFFF (65535) would otherwise pass as an ordinal.
    Require(ar, ref != kModelNoRef && ref < count, fw::ArchiveError::BadIndex);
}

void RequireOptionalRef(fw::ArchiveReader& ar, std::uint16_t ref, std::size_t count)
{
    Require(ar, ref == kModelNoRef || ref < count, fw::ArchiveError::BadIndex);
}

void RequireLabel(fw::ArchiveReader& ar, std::int16_t label, std::size_t labels)
{
    Require(ar, label == -1 || (label >= 0 && static_cast<std::size_t>(label) < labels), fw::ArchiveError::BadIndex);
}

}  // namespace

void CModelFileHeader::Read(fw::ArchiveReader& ar)
{
    // Testing the whole header's size first makes short data fail with the file error that carries
    // the file's name, before any field is changed.
    if (ar.Remaining() < kModelHeaderBytes)
        throw fw::FileError(fw::FileError::EndOfFile, ar.Name(), -1);
    stamp = ar.U32();
    modelClass = ar.I16();
    edges = ar.U16();
    vertices = ar.U16();
    blocks = ar.U16();
    labels = ar.U16();
    // The fields before this one take 14 bytes, which puts it at kModelLabelOffsetPos in the file;
    // moving a field across it breaks that constant.
    labelOffset = ar.I32();
    for (float& e : extents)
        e = ar.F32();
    unitsPerMetre = ar.F64();
    reserved42 = ar.I16();
    meshNodes = ar.I32();
    reserved48 = ar.I32();
    reserved52 = ar.I32();
    extension = ar.I16();
}

void CModelFileHeader::Write(fw::ArchiveWriter& ar) const
{
    ar.U32(stamp);
    ar.I16(modelClass);
    ar.U16(edges);
    ar.U16(vertices);
    ar.U16(blocks);
    ar.U16(labels);
    ar.I32(labelOffset);
    for (float e : extents)
        ar.F32(e);
    ar.F64(unitsPerMetre);
    ar.I16(reserved42);
    ar.I32(meshNodes);
    ar.I32(reserved48);
    ar.I32(reserved52);
    ar.I16(extension);
}

void CModelFileRecords::Read(fw::ArchiveReader& ar)
{
    CFileSignature signature(kModelFileMagic, kModelFileVersion);
    ReadFileSignature(ar, signature);
    header.Read(ar);
    const CModelFileHeader& h = header;
    Require(ar, h.modelClass == 0 || h.modelClass == 1, fw::ArchiveError::BadFormat);
    Require(ar, std::isfinite(h.unitsPerMetre) && h.unitsPerMetre > 0.0, fw::ArchiveError::BadFormat);
    for (float e : h.extents)
        Require(ar, Finite(e), fw::ArchiveError::BadFormat);
    // A negative length must be refused before the cast below, which would turn -1 into a huge
    // skip.
    Require(ar, h.extension >= 0, fw::ArchiveError::BadFormat);
    ar.Skip(static_cast<std::size_t>(h.extension));

    const std::size_t nEdges = h.edges;
    const std::size_t nVertices = h.vertices;
    const std::size_t nBlocks = h.blocks;
    const std::size_t nLabels = h.labels;
    const std::size_t nSides = 2 * nEdges;
    // Tested before the arrays are sized, so damaged counts cannot cause large allocations. With 3
    // edges, 2 vertices and 1 block, 66 + 36 + 14 = 116 bytes must remain.
    ar.CheckCount(nEdges * kModelEdgeBytes + nVertices * kModelVertexBytes + nBlocks * kModelBlockBytes, 1);

    edges.resize(nEdges);
    for (CModelFileEdge& e : edges) {
        e.flags = ar.U16();
        e.radius = ar.F32();
        e.cx = ar.F32();
        e.cy = ar.F32();
        e.nodes = ar.I16();
        e.label = ar.I16();
        e.next[0] = ar.U16();
        e.next[1] = ar.U16();
        Require(ar, (e.flags & ~(MFE_MESHNODES | MFE_CUT)) == 0, fw::ArchiveError::BadFormat);
        Require(ar, Finite(e.radius) && e.radius >= 0.0f && Finite(e.cx) && Finite(e.cy), fw::ArchiveError::BadFormat);
        Require(ar, e.nodes >= 0, fw::ArchiveError::BadFormat);
        RequireLabel(ar, e.label, nLabels);
        // Three edges have sides 0 to 5, so 6 is refused. ModelReader::SideAt indexes by these
        // references without testing them again.
        RequireRef(ar, e.next[0], nSides);
        RequireRef(ar, e.next[1], nSides);
    }
    vertices.resize(nVertices);
    for (CModelFileVertex& v : vertices) {
        v.flags = ar.U16();
        v.x = ar.F32();
        v.y = ar.F32();
        v.side = ar.U16();
        v.spacing = ar.F32();
        v.label = ar.I16();
        Require(ar, (v.flags & ~(MFV_MESHNODE | MFV_USERSPACING | MFV_AUX)) == 0, fw::ArchiveError::BadFormat);
        Require(ar, Finite(v.x) && Finite(v.y) && Finite(v.spacing) && v.spacing >= 0.0f, fw::ArchiveError::BadFormat);
        RequireOptionalRef(ar, v.side, nSides);
        RequireLabel(ar, v.label, nLabels);
    }
    blocks.resize(nBlocks);
    for (std::size_t i = 0; i < nBlocks; ++i) {
        CModelFileBlock& b = blocks[i];
        b.flags = ar.U16();
        b.innerNodes = ar.U16();
        b.meshEdges = ar.U16();
        b.boundaryNodes = ar.I16();
        b.owner = ar.U16();
        b.start = ar.U16();
        b.label = ar.I16();
        Require(ar, (b.flags & ~(MFB_FILEFLAG | MFB_MESHED | MFB_POINT)) == 0, fw::ArchiveError::BadFormat);
        RequireOptionalRef(ar, b.owner, nBlocks);
        // Only direct self-ownership is caught here; ModelReader::LinkHoles refuses owners that
        // have an owner themselves.
        Require(ar, b.owner != i, fw::ArchiveError::BadIndex);
        // The flag decides what start counts: a point block must name a vertex, while other blocks
        // name a side or, for the outer block, none.
        if (b.flags & MFB_POINT)
            RequireRef(ar, b.start, nVertices);
        else
            RequireOptionalRef(ar, b.start, nSides);
        RequireLabel(ar, b.label, nLabels);
    }

    // The resize below is skipped when there are no labels, so a reused object would otherwise
    // keep its old ones.
    labels.clear();
    if (nLabels > 0) {
        const std::size_t meshStart = ar.Position();
        // The table follows the records (an offset of 0 is a file whose
        // header was never written the second time).
        Require(ar, h.labelOffset >= 0 && static_cast<std::size_t>(h.labelOffset) >= meshStart,
                fw::ArchiveError::BadFormat);
        ar.Seek(static_cast<std::size_t>(h.labelOffset));
        ar.CheckCount(nLabels, kModelLabelBytes);
        labels.resize(nLabels);
        for (CModelFileLabel& l : labels) {
            l.usage = ar.U16();
            // The extra zero byte ends a name that fills all 16 bytes.
            char name[kModelLabelNameBytes + 1] = {};
            ar.Bytes(name, kModelLabelNameBytes);
            l.name = name;  // up to the first zero byte
        }
        // The caller goes on reading edge nodes from here.
        ar.Seek(meshStart);
    }
}

void WriteModelFileEdge(fw::ArchiveWriter& ar, const CModelFileEdge& e)
{
    ar.U16(e.flags);
    ar.F32(e.radius);
    ar.F32(e.cx);
    ar.F32(e.cy);
    ar.I16(e.nodes);
    ar.I16(e.label);
    ar.U16(e.next[0]);
    ar.U16(e.next[1]);
}

void WriteModelFileVertex(fw::ArchiveWriter& ar, const CModelFileVertex& v)
{
    ar.U16(v.flags);
    ar.F32(v.x);
    ar.F32(v.y);
    ar.U16(v.side);
    ar.F32(v.spacing);
    ar.I16(v.label);
}

void WriteModelFileBlock(fw::ArchiveWriter& ar, const CModelFileBlock& b)
{
    ar.U16(b.flags);
    ar.U16(b.innerNodes);
    ar.U16(b.meshEdges);
    ar.I16(b.boundaryNodes);
    ar.U16(b.owner);
    ar.U16(b.start);
    ar.I16(b.label);
}

void WriteModelFileLabel(fw::ArchiveWriter& ar, const CModelFileLabel& l)
{
    ar.U16(l.usage);
    char name[kModelLabelNameBytes] = {};
    // Shorter names are padded with zeros; a name of 16 bytes or more is cut to 16 and stored
    // without a terminator.
    std::memcpy(name, l.name.data(), l.name.size() < kModelLabelNameBytes ? l.name.size() : kModelLabelNameBytes);
    ar.Bytes(name, kModelLabelNameBytes);
}
