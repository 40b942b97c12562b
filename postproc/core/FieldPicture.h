// The field picture as the drawing sees its view: the surface to draw on,
// the world-to-pixel mapping, the picture settings, the grade colour table
// and the Esc poll.  One set of drawing routines (ShowDoc::DrawPicture and its
// layers, FieldPicture.cpp) serves every family, the window, the printer and
// every picture file; the family decides the layers' order, values and pens.
//
//   class MyView : public CFieldDrawView { ... };
//   view.picture.plotFlags = PlotFlags::kColorMap | PlotFlags::kScalarMesh;
//   doc.DrawPicture(view);
//
// Layers (bottom to top):
//   scalar:   colour map (1), mesh (8), field lines (2), boundary, vectors (4)
//   stress:   colour map (1), mesh (32), grid undeformed and deformed (4),
//             deformed boundary (2), boundary, displacement vectors (8), tensors (16)
//   harmonic: colour map (1), mesh (32), field lines at phase + 90 (4) and at
//             the phase (2), boundary, vectors at phase + 90 (16) and at the phase (8)
//
// On a surface that is not printing, Esc is polled once before drawing (the
// answer discarded) and then before each block of each block layer; a press
// ends that layer, and the next layer polls again.  The poll comes before a
// block's geometry is loaded, so whatever the poll lets run (a click picking
// in another block) cannot disturb the block being drawn; a second drawing
// of the same document meanwhile is refused (ShowDoc::DrawPicture).
//
// Limits: a non-positive or non-finite grid cell or line step, or one so
// small that one triangle would take more than kMaxLevelsPerTriangle field
// lines or kMaxGridPointsPerTriangle grid points, ends that layer without
// drawing further; nothing loops without bound.
#pragma once

#include <vector>

#include "foundation/FloatMapping.h"
#include "platform/core/DrawSurface.h"
#include "postproc/core/PictureSettings.h"

struct CResultBlock;

inline constexpr double kMaxLevelsPerTriangle = 4096.0;
inline constexpr double kMaxGridPointsPerTriangle = 65536.0;

class CFieldDrawView {
public:
    virtual ~CFieldDrawView() = default;

    // The surface to draw on now: the window's, or a printer's or picture's.
    virtual fw::DrawSurface& DrawDC() = 0;
    // World to logical pixels (y up) of that surface.
    virtual const CFloatMapping& ViewMapping() const = 0;
    // True when Esc was pressed since the last poll (fw::Ui::EscPressed).
    virtual bool PollEsc();
    // Drawing into a picture file or the clipboard (field lines then leave
    // out their end pixel).
    virtual bool IsMetafile() const { return false; }
    // Entries of the device's palette; 0 for a device without one.
    virtual int PaletteSize() const { return 0; }

    CPictureState picture;
    std::vector<fw::Color> palette;  // the grade colours (MakeGradePalette)

protected:
    CFieldDrawView() = default;
};

// Fills the block's area in the colour of grade k of n with one clipped fill
// (its boundary mesh edges as the outline); the block's geometry must be loaded.
void FillBlockGrade(const CResultBlock& block, CFieldDrawView& view, int n, int grade);

// One arrow from (x, y) to (x + dx, y + dy), world units, with the surface's
// pen: the head's size follows the pen's width (in world units).
void DrawArrow(CFieldDrawView& view, double x, double y, double dx, double dy);
