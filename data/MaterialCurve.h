// A material property given as a function of the solution: the magnetisation
// curve of a magnetostatic block (field strength over flux density), the
// thermal conductivity lambda(T) and the volume power q(T) of a heat-transfer
// block.  The points are interpolated by a weighted cubic spline with natural
// ends that follows steep and flat parts without overshooting.
//
// The label property records keep one curve per curve property; the curve
// editor edits it point by point; Pack stores the points with their spline
// coefficients as a curve item of the label's stream (PropertyStream.h), from
// which the solvers evaluate it with CSplineCurve without recomputing the
// spline.  Evaluate agrees with CSplineCurve::Value on every argument.
//
// On the piece that starts at point i (x_i <= t < x_{i+1}) the curve is
// value_i + d (c1_i + d (c2_i + d c3_i)), d = t - x_i.  Below the first point
// it is the straight line with the first point's slope c1; from the last point
// on the straight line with the last point's c1 (its c2 = c3 = 0).
//
// A curve belongs to one working record on the interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CLabelItem;

// One point of a curve with the coefficients of the piece that starts there.
struct CCurvePoint {
    float x = 0;
    float value = 0;
    float c1 = 0;
    float c2 = 0;
    float c3 = 0;
};

// One axis of a curve as the curve editor shows it; the caller of
// CMaterialCurve::Edit passes two, the abscissa (the curve's x) first.
struct CCurveAxis {
    std::string name;  // quantity symbol, caption markup allowed ("B", "{gl}")
    std::string unit;  // unit text ("T", "W/K/m")
    // 0 any value, 1 values must be non-negative, 2 values must be positive.
    int signRule = 0;
    // The axis extent the editor shows when the curve gives none.
    double defaultExtent = 0;
    // In the abscissa entry only: the name of the label whose curve is edited.
    std::string labelName;
};

class CMaterialCurve {
public:
    // FindInterval's answers besides a point index.
    static constexpr int kBelowFirst = -1;
    static constexpr int kNoPoints = -2;
    // View flags of the curve editor.
    static constexpr int kZoomedIn = 1;
    static constexpr int kZoomedOut = 2;

    CMaterialCurve() = default;

    // Every point goes; the modified flag stays as it is.
    void Clear() { m_points.clear(); }

    int GetCount() const { return static_cast<int>(m_points.size()); }
    // The point at `index` (0 .. count - 1).
    const CCurvePoint& GetPoint(int index) const { return m_points.at(static_cast<std::size_t>(index)); }
    const std::vector<CCurvePoint>& Points() const { return m_points; }

    // Inserts a point in ascending x, or replaces the value of the point with
    // the same x (compared as stored, in float); sets modified, recomputes the
    // spline and answers the point's index.
    int SetPoint(double x, double value);
    // Removes the point at `index` (nothing outside 0 .. count - 1); sets
    // modified and recomputes the spline.
    void DeletePoint(int index);
    // The first point whose x equals `x` to 6 significant digits, or -1.
    int FindX(double x) const;
    // The point that starts the piece holding x: the last point whose x is not
    // greater than x; kBelowFirst when there is none; kNoPoints for an empty curve.
    int FindInterval(double x) const;
    // The curve at x (the nominal value when there are no points).  `piece`
    // is FindInterval(x), passed when the caller has it already.
    double Evaluate(double x) const { return Evaluate(x, FindInterval(x)); }
    double Evaluate(double x, int piece) const;
    // The minimum and maximum of the curve over x1 <= x <= x2 (x1 < x2), for
    // scaling the curve editor's graph: the end values, the points from the
    // one that starts x1's piece up to x2, and the turning points of the
    // cubics inside (x1, x2).
    void GetRange(double x1, double x2, double& minimum, double& maximum) const;

    // Fills the curve from a curve item payload, in file order, without
    // recomputing the spline or touching the modified flag.  A payload that
    // does not hold the points it counts throws fw::ArchiveError(BadFormat)
    // and leaves the curve as it was.
    void Read(std::span<const std::uint8_t> payload);
    // Appends the curve as one item with `code` to the label's stream
    // (18 + 20 n payload bytes).
    void Pack(CLabelItem& label, std::uint16_t code) const;
    // The curve item payload that Pack appends.
    std::vector<std::uint8_t> PackedPayload() const;

    // The weighted spline through the points (c1, c2, c3 of every point).
    void ComputeSpline();
    // Sets the slope c1 of the point at `index` (nothing outside 0 .. count -
    // 1): a single point has no spline to give it one, and its slope is the
    // whole curve.  Recomputing the spline overwrites it.
    void SetSlope(int index, float c1);

    // The curve editor: changes `curve` in place and answers whether the
    // user closed it normally.  The interface installs it at start-up (this
    // class stays free of any toolkit); tests install a scripted one.
    // `offset` is added to every value the user enters and subtracted from
    // every value shown (swapped mode only: the coercive force of a magnet).
    // Swapped mode shows the ordinate quantity horizontally.
    using Editor = std::function<bool(CMaterialCurve& curve, const CCurveAxis& abscissa,
                                      const CCurveAxis& ordinate, double offset, bool swapped)>;
    static void SetEditor(Editor editor);
    // Runs the installed editor on this curve; with none installed the curve
    // stays as it is and the answer is false.
    bool Edit(const CCurveAxis& abscissa, const CCurveAxis& ordinate, double offset, bool swapped);

    // The value that stands for the curve when it has no points (the label
    // property records set it).
    float m_fNominal = 0;
    // Set by every insertion, replacement and deletion; cleared only by users.
    bool m_bModified = false;
    // The curve editor's zoomed view: x min, y min, x max, y max.
    std::array<float, 4> m_viewRange{};
    int m_nViewFlags = 0;

private:
    std::vector<CCurvePoint> m_points;  // strictly ascending x
};
