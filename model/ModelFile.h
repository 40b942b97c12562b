// The model file of CModelDoc: CModelDoc::Load and CModelDoc::Save
// (ModelFile.cpp, the structure read in ModelFileReader.cpp) read and write
// the layout of ModelFileFormat.h.
//
// Before writing, the vertex, edge, block and label lists are defragmented
// (CItemPool::Defragment), because references in the file are ordinals in
// dense lists.  The relocation routines below move one record to a free
// place nearer the start and mend every pointer to it; they are public for
// tests and for other operations that pack the lists.
//
// Reading rebuilds what the file does not store (the end vertex and block of
// every side, the hole chains, the edge nodes, the boundary nodes and the end
// node of every mesh side) and checks that the structure is whole: every side
// in exactly one vertex ring and one contour, rings and contours that close,
// one outer block, owners that are regions, edge-node and boundary-node
// counts that match the spacings, and mesh rings that close.  A file that
// fails a check is refused with the archive error (bad index or bad format).
#pragma once

class CModelDoc;
namespace fw {
class ArchiveReader;
}

// The one check of a model file that every reader makes before it uses the
// file: the model document, the dump tool, the solver stages and the
// postprocessor.  Reads the whole file from the reader's position as the
// document does (records, rings, contours, owners, edge nodes against the
// spacings, meshes, counts), into a private document that tells no problem,
// and leaves the reader where it was.  A damaged file throws the archive
// error (bad index or bad format) or the file error "end of file".  Safe on
// a solving thread.
void CheckModelFile(fw::ArchiveReader& ar);

// Each copies the record from oldPlace to newPlace and mends the references.
void MoveVertexItem(CModelDoc& doc, void* newPlace, void* oldPlace);
void MoveEdgeItem(CModelDoc& doc, void* newPlace, void* oldPlace);
void MoveBlockItem(CModelDoc& doc, void* newPlace, void* oldPlace);

// Packs the four lists of the document (labels that nothing uses or refers to
// are freed first).  Drops the cached boundary nodes.
void DefragmentModel(CModelDoc& doc);
