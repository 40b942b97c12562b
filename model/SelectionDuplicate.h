// Duplicate Selection: transformed copies of the selected vertices, edges and
// regions - a row of displaced copies, a fan of rotated copies, or one
// mirror image - previewed highlighted in every view and made only when the
// user agrees (CModelDoc::OnDuplicateSelection, SelectionDuplicate.cpp).
//
// The copies are inserted through the kernel's AddVertex and AddEdge, so
// they merge with coinciding geometry and split at crossings like anything
// drawn by hand.  What is copied is first taken into two working pools of
// the document (CVertexCopy, CEdgeCopy), so the selection can be cleared and
// the model grow while the copies are made.
//
// Copy i (1 .. DuplicateCopyCount) is placed by the copy transform that
// SetCopyTransform sets for it and TransformCopyPoint applies:
//
//   for (int i = 1; i <= DuplicateCopyCount(params); ++i) {
//       SetCopyTransform(params, i);
//       CPointF q = TransformCopyPoint(params, x, y);
//   }
//
// The copy transform is one pair for the whole program (interface thread
// only), so the drawing of a view and the command share it.
#pragma once

#include <cstdint>

#include "foundation/Geometry.h"
#include "model/ModelRecords.h"

class CModelDoc;
class CModelDrawView;
struct CTransformParams;

// A vertex to copy (element of CModelDoc::m_vertexCopies).
struct CVertexCopy {
    CModelVertex* pSource;  // first: an aligned pointer keeps the pool's marker bit clear
    CModelVertex* pMade;    // the vertex made for the copy under way
    CModelVertex vertex;    // the source as it was: position, flags, spacing, label
};

// An edge to copy (element of CModelDoc::m_edgeCopies): the edge as the user
// drew it (across auxiliary vertices), its ends redirected to the vertex
// copies, and what the regions on its two sides need.
struct CEdgeCopy {
    CModelEdge edge;            // first: its flags word; sides' ends -> vertex copies' records
    CVertexCopy* pStart;        // the copy of A (side 1's vertex)
    CVertexCopy* pEnd;          // the copy of B (side 0's vertex)
    std::int16_t nBlockLabel[2];     // label of the region on side 0 and side 1
    std::uint8_t bBlockSelected[2];  // that region was selected (never the outer block)
};

// 1 for a symmetry, else the number of copies.
int DuplicateCopyCount(const CTransformParams& params);
// Sets the copy transform for copy i: displacement (i vx, i vy); rotation
// (CosDeg(i angle), SinDeg(i angle)); symmetry (2c^2 - 1, 2sc) from the
// cosine c and sine s of the line angle.
void SetCopyTransform(const CTransformParams& params, int i);
// A point of the source carried to the current copy (duplicate kind).
CPointF TransformCopyPoint(const CTransformParams& params, float x, float y);
// Grows `rect` by every edge copy (arcs with transformed centres) and every
// vertex copy at the current copy transform.  False when some transformed
// coordinate is not finite.
bool WidenViewForCopy(const CModelDoc& doc, const CTransformParams& params, CRect2f& rect);
// The current copy in one view: mode 1 highlighted, 2 erased.
void DrawDuplicatePreview(const CModelDoc& doc, const CTransformParams& params, CModelDrawView& view, int mode);
