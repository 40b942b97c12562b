// The mesh building driver and mesh removal of the model document.
//
//   BuildMesh(doc, nullptr, false);   // every unmeshed region (the selected ones
//                                     // when any is selected); -1 when one failed
//   MeshBlock(doc, block);            // one region
//   doc.RemoveMesh(block);            // the mesh, its parts, cut edges and
//                                     // auxiliary vertices go again
//
// Meshing a region runs in three stages: its holes are bridged to its outer
// contour and it is cut into parts (BlockSplitting.h), then every part is
// triangulated and smoothed (AdvancingFront.h).  The automatic spacing is
// brought up to date first (MeshSpacing.h).  Afterwards the region and its
// parts form one chain in the order of the parts list (the region first);
// every part's owner is the region.  Progress goes to the status bar; Esc
// stops silently.
//
// A failed or cancelled region is left exactly as it was before its run:
// mesh removal merges the parts back, and the records it cannot
// give back as they were (the hole blocks that bridging freed, the contour
// starts and first sides that the cuts moved) are restored from a journal
// taken before the run.  Only the automatic spacing, already recomputed, is
// not undone.
//
// Interface thread only.
#pragma once

class CModelDoc;
struct CModelBlock;

// Hint of CModelDoc::UpdateAllViews sent to the active view of the main
// window when it shows the document whose block failed: zoom to the
// rectangle (object: const CRect2f*).
inline constexpr long kHintZoomToRect = 0x3120;

struct CRect2f;
// Sends kHintZoomToRect with `rect` to the active view of the main window
// when that view shows doc (the view copies the rectangle).
void ZoomActiveViewTo(CModelDoc& doc, const CRect2f& rect);

// Recomputes the spacing, then meshes the given block, or with null every
// region that is not meshed, not a hole or part, not the outer block,
// selected when any block is selected, and labelled when labelledOnly.  Stops
// at the first failure: 0 on success, -1 when a block failed.
int BuildMesh(CModelDoc& doc, CModelBlock* block, bool labelledOnly);

// Meshes one region (removing its old mesh first; a part stands for its
// region).  On failure the region is left without mesh (and as it was), a
// message is shown in a message box and the active view zooms to it; Esc
// shows nothing.  0 or -1 (also, silently, for a hole, a point block or the
// outer block, which have no area of their own).
int MeshBlock(CModelDoc& doc, CModelBlock* block);

// Frees one block's mesh and corrects the mesh-node counts: the nodes of its
// contour stay counted while a meshed neighbour uses them.
void ClearBlockMesh(CModelDoc& doc, CModelBlock* block);
