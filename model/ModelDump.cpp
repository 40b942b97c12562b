/*
 * Turns a model file into a text listing: header, edges, vertices, blocks, meshes, labels.
 * DumpModelFile first passes the file through CheckModelFile, which puts the archive back where it
 * began, and then reads the records again for printing. The mesh data is not part of those records
 * and is taken straight from the archive, so the reads and skips there must follow the file's
 * layout exactly. The helpers turn flag words and packed references into text, and CountFaces
 * rebuilds a mesh's faces from its side references alone.
 */
#include "model/ModelDump.h"

#include <cstdint>
#include <vector>

#include "model/ModelDoc.h"
#include "model/ModelFile.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "problem/ProblemTypes.h"

namespace {

// Indexed directly by the header's modelClass, so the class must be 0 or 1 here, and a further
// class needs its name added.
const char* const kClassNames[] = {"plane-parallel", "axisymmetric"};
// Ordered by the unit index that LengthUnitFromUnitsPerMetre returns. A negative index means a
// factor of no listed unit and must be caught before the lookup.
const char* const kUnitNames[kLengthUnitCount] = {"m", "mm", "cm", "km", "in", "ft", "mi", "micron"};

// Each bit that has a name is cleared once printed, so whatever remains is shown in hex instead of
// being lost. With names for 0x1 and 0x2, flags 0x9 give the first name and then other:0x8; flags
// 0 give an empty string.
std::string Bits(unsigned flags, std::initializer_list<std::pair<unsigned, const char*>> names)
{
    std::string out;
    for (const auto& [bit, name] : names)
        if (flags & bit) {
            out += ' ';
            out += name;
            flags &= ~bit;
        }
    if (flags)
        out += fw::FormatPrintf(" other:0x%x", flags);
    return out;
}

std::string Ref(std::uint16_t ref) { return ref == kModelNoRef ? "-" : fw::FormatPrintf("%u", unsigned(ref)); }

// Unpacks 2 * edge + side, the form in which ModelWriter stores a side: 11 prints as e5.1. The
// no-reference value is tested first, or it would print like a real side.
std::string SideRef(std::uint16_t ref)
{
    return ref == kModelNoRef ? "-" : fw::FormatPrintf("e%u.%u", unsigned(ref >> 1), unsigned(ref & 1));
}

// The faces of a block's mesh from its mesh-side references: a face is an
// orbit of h -> next(twin(h)).  The orbit through side 1 of mesh edge 0 is
// the outside (the boundary segments run with the block on their left).
struct FaceCounts {
    int triangles = 0;
    int others = 0;  // faces that are not triangles, and broken orbits
};

// There are two entries per mesh edge, so h ^ 1 is the other side of the same edge. For a lone
// triangle with next = {5, 2, 1, 4, 3, 0}, the walk from 0 goes 0, 2, 4 and back to 0, which
// counts as one triangle; the walk from 1 goes 1, 5, 3 and is dropped as the outside.
FaceCounts CountFaces(const std::vector<std::uint16_t>& next)
{
    FaceCounts counts;
    const std::size_t sides = next.size();
    std::vector<bool> seen(sides, false);
    for (std::size_t start = 0; start < sides; ++start) {
        if (seen[start])
            continue;
        std::size_t h = start;
        std::size_t length = 0;
        bool outside = false;
        // Ends whatever the links are, because every step marks a side that was unmarked before.
        while (!seen[h]) {
            seen[h] = true;
            outside = outside || h == 1;
            ++length;
            h = next[h ^ 1u];
        }
        if (outside)
            continue;
        // The walk may also stop at a side of an earlier orbit. Then h is not the start, and the
        // orbit goes to the others even if its length is 3.
        if (h == start && length == 3)
            ++counts.triangles;
        else
            ++counts.others;
    }
    return counts;
}

}  // namespace

std::string DumpModelFile(const std::string& path)
{
    // The check that every reader of a model file makes, first.
    fw::ArchiveReader ar = fw::ArchiveReader::FromFile(path);
    CheckModelFile(ar);
    CModelFileRecords rec;
    rec.Read(ar);
    const CModelFileHeader& h = rec.header;

    std::string out = "model file " + fw::PrintableText(path) + "\n";
    out += fw::FormatPrintf("time stamp  %u\n", static_cast<unsigned>(h.stamp));
    out += fw::FormatPrintf("class       %d %s\n", h.modelClass, kClassNames[h.modelClass]);
    const int unit = LengthUnitFromUnitsPerMetre(h.unitsPerMetre);
    out += fw::FormatPrintf("units/metre %.17g%s%s\n", h.unitsPerMetre, unit >= 0 ? " " : " (no unit)",
                            unit >= 0 ? kUnitNames[unit] : "");
    out += fw::FormatPrintf("extents     %.9g %.9g %.9g %.9g m\n", double(h.extents[0]), double(h.extents[1]),
                            double(h.extents[2]), double(h.extents[3]));
    out += fw::FormatPrintf("counts      %u edges, %u vertices, %u blocks, %u labels\n", unsigned(h.edges),
                            unsigned(h.vertices), unsigned(h.blocks), unsigned(h.labels));
    out += fw::FormatPrintf("mesh nodes  %d\n", h.meshNodes);
    out += fw::FormatPrintf("label table at offset %d\n", h.labelOffset);
    if (h.extension)
        out += fw::FormatPrintf("header extension %d bytes\n", h.extension);

    out += "edges\n";
    for (std::size_t i = 0; i < rec.edges.size(); ++i) {
        const CModelFileEdge& e = rec.edges[i];
        out += fw::FormatPrintf("  e%-5zu flags 0x%04x%-18s", i, unsigned(e.flags),
                                Bits(e.flags, {{MFE_MESHNODES, "meshnodes"}, {MFE_CUT, "cut"}}).c_str());
        if (e.radius == 0.0f)
            out += " straight";
        else
            out += fw::FormatPrintf(" arc r %.9g centre %.9g %.9g", double(e.radius), double(e.cx), double(e.cy));
        out += fw::FormatPrintf("  nodes %d  label %d  next %s %s\n", e.nodes, e.label, SideRef(e.next[0]).c_str(),
                                SideRef(e.next[1]).c_str());
    }
    out += "vertices\n";
    for (std::size_t i = 0; i < rec.vertices.size(); ++i) {
        const CModelFileVertex& v = rec.vertices[i];
        out += fw::FormatPrintf(
            "  v%-5zu flags 0x%04x%-26s at %.9g %.9g  side %s  spacing %.9g  label %d\n", i, unsigned(v.flags),
            Bits(v.flags, {{MFV_MESHNODE, "meshnode"}, {MFV_USERSPACING, "userspacing"}, {MFV_AUX, "aux"}}).c_str(),
            double(v.x), double(v.y), v.side == kModelNoRef ? "- (point)" : SideRef(v.side).c_str(), double(v.spacing),
            v.label);
    }
    out += "blocks\n";
    for (std::size_t i = 0; i < rec.blocks.size(); ++i) {
        const CModelFileBlock& b = rec.blocks[i];
        std::string start;
        // The flag decides how start is read: as a vertex ordinal for a point block, otherwise as
        // a packed side reference.
        if (b.flags & MFB_POINT)
            start.append("vertex v").append(Ref(b.start));
        else if (b.start == kModelNoRef)
            start = "- (outer block)";
        else
            start.append("side ").append(SideRef(b.start));
        std::string owner = "-";
        if (b.owner != kModelNoRef)
            owner.assign("b").append(Ref(b.owner));
        out += fw::FormatPrintf("  b%-5zu flags 0x%04x%-20s owner %s  start %s  label %d\n", i, unsigned(b.flags),
                                Bits(b.flags, {{MFB_FILEFLAG, "fileflag"}, {MFB_MESHED, "meshed"}, {MFB_POINT, "point"}})
                                    .c_str(),
                                owner.c_str(), start.c_str(), b.label);
    }

    // The mesh data: edge nodes are skipped, block meshes counted.
    std::size_t edgeNodes = 0;
    for (const CModelFileEdge& e : rec.edges)
        edgeNodes += static_cast<std::size_t>(e.nodes);
    // rec.Read has already filled rec.labels and left the archive at the edge nodes, so these are
    // passed over to reach the first block's mesh.
    ar.Skip(edgeNodes * kModelEdgeNodeBytes);
    out += "meshes\n";
    for (std::size_t i = 0; i < rec.blocks.size(); ++i) {
        const CModelFileBlock& b = rec.blocks[i];
        if (!(b.flags & MFB_MESHED))
            continue;
        std::vector<std::uint16_t> next(2 * std::size_t(b.meshEdges));
        for (std::uint16_t& n : next)
            n = ar.U16();  // the reader has checked them against the count
        // Leaves the archive at the next meshed block's side references.
        ar.Skip(std::size_t(b.innerNodes) * kModelInnerNodeBytes);
        const FaceCounts faces = CountFaces(next);
        out += fw::FormatPrintf("  b%-5zu nodes %d (boundary %d, inner %u)  mesh edges %u  triangles %d", i,
                                b.boundaryNodes + b.innerNodes, b.boundaryNodes, unsigned(b.innerNodes),
                                unsigned(b.meshEdges), faces.triangles);
        if (faces.others)
            out += fw::FormatPrintf("  other faces %d", faces.others);
        out += "\n";
    }
    out += "labels\n";
    for (std::size_t i = 0; i < rec.labels.size(); ++i) {
        const CModelFileLabel& l = rec.labels[i];
        out += fw::FormatPrintf("  l%-5zu usage 0x%04x%-18s \"%s\"\n", i, unsigned(l.usage),
                                Bits(l.usage, {{MFL_BLOCK, "block"}, {MFL_EDGE, "edge"}, {MFL_VERTEX, "vertex"}}).c_str(),
                                fw::PrintableText(l.name).c_str());
    }
    return out;
}
