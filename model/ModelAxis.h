// The axis of rotation of an axisymmetric model (the line y = 0, y being the
// radius) as every reader of the model file finds it, and the coincidence
// tolerance by which a model tells two points apart.
//
// A point lies on the axis when its radius is within the model's coincidence
// tolerance, taken from the extent that the model file records.  Rounding
// puts points of a drawn axis a hair off it (sin 180 degrees is 1.2e-16, not
// 0), and a radius of 1e-17 divided into r A or a radial displacement gives
// nonsense; so each reader of an axisymmetric model - the solver stages, the
// derivative and import stages and the postprocessor - puts y = 0 for the
// vertices and mesh nodes on the axis as it reads them (Radius).  Every rule
// that asks for y == 0 and every division by the radius then sees one axis.
//
//   CModelAxis axis(header, axisymmetric);
//   node.y = axis.Radius(model.F32());
#pragma once

#include <cmath>

struct CModelFileHeader;

// The coincidence tolerance of a model whose extent is (x0, y0)-(x1, y1):
// CModelDoc::kToleranceFactor times the distance of the corner farther from
// the origin, in the extent's length unit.
double CoincidenceTolerance(double x0, double y0, double x1, double y1);

class CModelAxis {
public:
    // No axis: a plane model keeps every coordinate as read.
    CModelAxis() = default;
    // The axis of the model whose file header is `header` when
    // `axisymmetric`, else none.  A header without an extent (empty, as an
    // empty model's) gives the tolerance 0: only y = 0 is on the axis.
    CModelAxis(const CModelFileHeader& header, bool axisymmetric);
    // The axis with the tolerance `tolerance` (metres; 0: y = 0 exactly).
    explicit CModelAxis(double tolerance) : m_bAxis(true), m_dTolerance(tolerance) {}

    // Does a point of radius `y` (metres) lie on the axis?
    bool Contains(double y) const { return m_bAxis && std::fabs(y) <= m_dTolerance; }
    // The radius a point of the file is treated with: 0 on the axis, else y.
    float Radius(float y) const { return Contains(y) ? 0.0f : y; }

private:
    bool m_bAxis = false;
    double m_dTolerance = 0.0;  // metres
};
