// CModelViewState: what a model view knows besides its window - the three
// grids and their steps, the pick distance, the display bits, the modes and
// the coordinate read-out.  It is plain arithmetic with no window, so the
// model view (model/ui/ModelView.h) keeps its state here and the drawing
// routines (ModelDrawing.h) and tests read it without a display.
//
//   state.InitialUpdate(extent, sx, sy);   // after the float view's initial update
//   state.AdaptToScale(s0, sx, sy);        // after every change of the visible rectangle
//   state.FormatReadout(x, y, polar);      // the text of status-bar pane 1
//
// Scales are device pixels per model unit of each axis.
#pragma once

#include <string>

#include "foundation/Geometry.h"

// Display bits of m_nViewFlags.
enum : int {
    MVF_MESH = 1,          // the mesh of meshed blocks
    MVF_DOMAINS = 2,       // the cut edges of block splitting
    MVF_BREAKING = 4,      // edges drawn through their mesh nodes
    MVF_SPACING = 8,       // spacing circles of vertices with a user spacing
};

class CModelViewState {
public:
    // The first command of the four display commands (Mesh, Domains,
    // Breaking, Spacing follow in this order).
    static constexpr int kFirstViewCommand = 32831;

    // The state after the view's initial update: modes off, every display
    // bit on, pick distance 0.005 x the larger side of the extent, the user
    // grid ten pixels apart at scales (sx, sy) and snapped to.
    void InitialUpdate(const CRect2f& extent, double sx, double sy);
    // The visible rectangle changed from x scale s0 to scales (sx, sy):
    // fine and ten-pixel grids, pick distance, the user grid when it
    // follows the zoom, decimals and read-out factors.
    void AdaptToScale(double s0, double sx, double sy);
    // "x, y" in Cartesian form, "r, angle" in polar form, with the decimals
    // and read-out factors of the current scale.
    std::string FormatReadout(double x, double y, bool polar) const;

    // View/Mesh, Domains, Breaking, Spacing (32831..32834): the display bits
    // after the command.
    void ToggleViewFlag(int id);
    bool IsViewFlagChecked(int id) const { return (m_nViewFlags & (1 << (id - kFirstViewCommand))) != 0; }
    bool ShowsMeshOrDomains() const { return (m_nViewFlags & (MVF_MESH | MVF_DOMAINS)) != 0; }

    // Mode commands.  Back to Select Mode (32801), Insert Mode (32802) and
    // the Ins key (33001): answers true when insert mode was switched off
    // (the caller brings the automatic spacing up to date).
    bool OnInsert(int id);
    // Zoom In toggles zoom mode; Zoom Out and Zoom to Fit leave it.
    void ToggleZoomMode();
    void LeaveZoomMode();

    // Length units changed by the factor f: origins and steps of the fine
    // and ten-pixel grids, and of the user grid (its steps only when they
    // do not follow the zoom).
    void ScaleGrids(double f);

    // The grid that cursor points snap to.
    const CViewGrid& SnapGrid() const { return m_pSnapGrid ? *m_pSnapGrid : m_fineGrid; }
    // Snap to Grid on: the user grid while it is shown, else the fine grid.
    void SetSnapToGrid(bool on) { m_pSnapGrid = on && m_bShowGrid ? &m_userGrid : &m_fineGrid; }

    double m_dPickDistance = 0.0;
    int m_bZoomMode = 0;
    int m_bInsertMode = 0;
    int m_bSavedInsertMode = 0;
    int m_bSkipMarker = 0;
    int m_bShowGrid = 1;
    int m_nViewFlags = 0;
    CViewGrid m_fineGrid;
    CViewGrid m_userGrid;
    CViewGrid m_coarseGrid;
    const CViewGrid* m_pSnapGrid = nullptr;
    int m_bScaleGridWithZoom = 1;
    double m_dReadoutScaleX = 1.0;
    double m_dReadoutScaleY = 1.0;
    int m_nDecimalsX = 0;
    int m_nDecimalsY = 0;
    int m_bMarkerShown = 0;
    int m_bSwallowClick = 0;

protected:
    CModelViewState() = default;
    ~CModelViewState() = default;
    CModelViewState(const CModelViewState&) = default;
    CModelViewState& operator=(const CModelViewState&) = default;
};
