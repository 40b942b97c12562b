// The second half of reading a model file: from the records that
// CModelFileRecords read to a whole model document.  It rebuilds what the file
// does not store (the end vertex and block of every side, the hole chains,
// the edge nodes, the boundary nodes and the end node of every mesh side) and
// checks that the structure is whole (ModelFile.h says what is checked).
#pragma once

class CModelDoc;
struct CModelFileRecords;
namespace fw {
class ArchiveReader;
}

// Builds the lists, rings, contours, owners, meshes and labels of the file
// whose records `rec` were read from `ar` (left at the start of the edge
// nodes) into the empty document `doc`, whose length unit is set.  A damaged
// file throws the archive error (bad index or bad format).
void ReadModelBody(CModelDoc& doc, fw::ArchiveReader& ar, const CModelFileRecords& rec);
