/*
 * Turns pixel scales into grid steps, a pick distance and read-out precision, and switches display
 * bits and modes. AdaptToScale stores the decimals and factors that FormatReadout later applies,
 * so formatting never looks at the scale itself. The mode methods share three flags, with the
 * saved insert flag carrying insert mode across a zoom.
 */
#include "model/ModelViewState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/NumericHelpers.h"

namespace {

constexpr int kBackToSelectMode = 32801;
constexpr double kDegreesPerRadian = 57.29577951308232;

// Digits after the point that one pixel asks for at `scale` pixels per unit.
int DecimalsForScale(double scale)
{
    // The negated test also catches NaN; log10 of such values has no usable integer form.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return 0;
    // 250 pixels per unit gives trunc(2.39) + 1 = 3 digits; 0.001 gives -2, which is raised to 0.
    const int d = static_cast<int>(std::trunc(std::log10(scale))) + 1;
    return std::max(d, 0);
}

}  // namespace

void CModelViewState::InitialUpdate(const CRect2f& extent, double sx, double sy)
{
    m_bInsertMode = 0;
    m_bSavedInsertMode = 0;
    m_bZoomMode = 0;
    m_nViewFlags = MVF_MESH | MVF_DOMAINS | MVF_BREAKING | MVF_SPACING;
    const double w = std::fabs(double(extent.x1) - extent.x0);
    const double h = std::fabs(double(extent.y1) - extent.y0);
    m_dPickDistance = 0.005 * std::max(w, h);
    m_userGrid.SetSteps(10.0 / sx, 10.0 / sy);
    m_pSnapGrid = &m_userGrid;
}

void CModelViewState::AdaptToScale(double s0, double sx, double sy)
{
    m_fineGrid.SetSteps(1.0 / sx, 1.0 / sy);
    m_coarseGrid.SetSteps(10.0 / sx, 10.0 / sy);
    // Two pixels on the axis with the finer step: scales 100 and 50 give steps 0.01 and 0.02, so
    // 0.02.
    m_dPickDistance = 2.0 * std::min(m_fineGrid.stepX, m_fineGrid.stepY);

    if (m_bScaleGridWithZoom && s0 > 0.0 && sx > 0.0) {
        // The smaller step follows the zoom; the larger keeps its ratio to it
        // (x counts as the larger when both are equal).
        const bool xLarger = m_userGrid.stepX >= m_userGrid.stepY;
        double& larger = xLarger ? m_userGrid.stepX : m_userGrid.stepY;
        double& smaller = xLarger ? m_userGrid.stepY : m_userGrid.stepX;
        // Taken before the smaller step is overwritten, since the larger is rebuilt from it.
        const double ratio = larger / smaller;
        smaller = NiceNumber(s0 / sx * smaller);
        larger = ratio * smaller;
    }

    int dx = DecimalsForScale(sx);
    int dy = DecimalsForScale(sy);
    // Digit counts 2 and 4 both become 4, while 1 and 4 stay apart.
    if (std::abs(dx - dy) < 3)
        dx = dy = std::max(dx, dy);
    m_dReadoutScaleX = 1.0;
    m_dReadoutScaleY = 1.0;
    // Trades three decimals for a factor of 1000 until at most five remain: 7 becomes 4 with
    // factor 1000.
    while (dx > 5) {
        dx -= 3;
        m_dReadoutScaleX *= 1000.0;
    }
    while (dy > 5) {
        dy -= 3;
        m_dReadoutScaleY *= 1000.0;
    }
    m_nDecimalsX = dx;
    m_nDecimalsY = dy;
}

std::string CModelViewState::FormatReadout(double x, double y, bool polar) const
{
    char text[128];
    if (polar) {
        double r = 0.0, angle = 0.0;
        // Negative zeros also compare equal to 0, so the origin reads angle 0 where atan2 could
        // give 180 degrees.
        if (x != 0.0 || y != 0.0) {
            r = std::hypot(x, y);
            angle = std::atan2(y, x) * kDegreesPerRadian;
        }
        std::snprintf(text, sizeof text, "%.*f, %.1f", m_nDecimalsX, r * m_dReadoutScaleX, angle);
    } else {
        std::snprintf(text, sizeof text, "%.*f, %.*f", m_nDecimalsX, x * m_dReadoutScaleX, m_nDecimalsY,
                      y * m_dReadoutScaleY);
    }
    return text;
}

void CModelViewState::ToggleViewFlag(int id)
{
    // Each display bit implies the ones after it: the mesh is drawn with its
    // cut edges and discretised edges, the cut edges with the discretisation.
    switch (id - kFirstViewCommand) {
    case 0:
        if (m_nViewFlags & MVF_MESH)
            m_nViewFlags &= ~MVF_MESH;
        else
            m_nViewFlags |= MVF_MESH | MVF_DOMAINS | MVF_BREAKING;
        break;
    case 1:
        // Switching off also clears the bit that implies this one: 15 becomes 12.
        if (m_nViewFlags & MVF_DOMAINS)
            m_nViewFlags &= ~(MVF_MESH | MVF_DOMAINS);
        else
            m_nViewFlags |= MVF_DOMAINS | MVF_BREAKING;
        break;
    case 2:
        if (m_nViewFlags & MVF_BREAKING)
            m_nViewFlags &= ~(MVF_MESH | MVF_DOMAINS | MVF_BREAKING);
        else
            m_nViewFlags |= MVF_BREAKING;
        break;
    case 3:
        m_nViewFlags ^= MVF_SPACING;
        break;
    default:
        break;
    }
}

bool CModelViewState::OnInsert(int id)
{
    if (m_bZoomMode) {
        m_bZoomMode = 0;
        m_bInsertMode = id != kBackToSelectMode ? 1 : 0;
    } else {
        m_bInsertMode = m_bInsertMode ? 0 : 1;
    }
    // Kept equal outside zoom mode, so that LeaveZoomMode changes nothing when no zoom is active.
    m_bSavedInsertMode = m_bInsertMode;
    return !m_bInsertMode;
}

void CModelViewState::ToggleZoomMode()
{
    if (m_bZoomMode) {
        m_bZoomMode = 0;
        m_bInsertMode = m_bSavedInsertMode;
    } else {
        m_bZoomMode = 1;
        // Must be saved before the next line clears it.
        m_bSavedInsertMode = m_bInsertMode;
        m_bInsertMode = 0;
    }
}

void CModelViewState::LeaveZoomMode()
{
    m_bZoomMode = 0;
    m_bInsertMode = m_bSavedInsertMode;
}

void CModelViewState::ScaleGrids(double f)
{
    for (CViewGrid* g : {&m_fineGrid, &m_coarseGrid, &m_userGrid}) {
        g->originX *= f;
        g->originY *= f;
        // A user grid that follows the zoom gets its steps from AdaptToScale, so only its origin
        // is scaled here.
        if (g != &m_userGrid || !m_bScaleGridWithZoom) {
            g->stepX *= f;
            g->stepY *= f;
        }
    }
}
