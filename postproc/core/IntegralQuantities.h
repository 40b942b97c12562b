// Integral quantities of a results document over the user contour: line
// integrals along the contour's parts (charge, flux, potential difference,
// forces and torques by the Maxwell stress tensor, currents, power flow)
// and area or volume integrals over the region the contour selects (the
// blocks it encloses or picks, and the inner part of the blocks its entered
// lines cross), with the contour's length, surface, area and volume.
//
// One engine serves the three families; the family object decides the
// width of the integral vector (7 doubles scalar and stress, 22 harmonic),
// the integrands of a walker step and of a triangle, which blocks a region
// integral takes in, and the finishing that turns the sums from model units
// into SI units (with the 2 pi of an axisymmetric problem).
//
//   IntegralVector v(doc);
//   const IntegralStatus s = (code & kIntegralContour) ? IntegrateContour(doc, code, contour, v)
//                                                       : IntegrateBlocks(doc, code, contour, v);
//
// A region walk that meets a crossing it cannot place reports "Internal
// Error" through the interface and returns the incomplete status: the sum
// so far stands, and the caller marks the value as incomplete.
//
// Torque is counter-clockwise positive about the origin, M = x fy - y fx,
// in every family and for Maxwell and Lorentz torque alike.
//
// Interface thread only (the walks use the document's marks and buffer).
#pragma once

#include <cstdint>

#include "postproc/core/Contour.h"
#include "postproc/core/ResultRecords.h"

class ShowDoc;
struct CEvaluation;

// Code word of a quantity: the id in the low 16 bits (signed), flags above.
inline constexpr int kIntegralContour = 1 << 16;      // line integral along the contour
inline constexpr int kIntegralRegion = 1 << 17;       // region integral (carried only)
inline constexpr int kIntegralVectorValue = 1 << 18;  // shown as magnitude and angle / vector kinds
inline constexpr int kIntegralNeedsRegion = 1 << 20;  // offered when the contour encloses a region
inline constexpr int kIntegralAxisymmetric = 1 << 21; // offered for axisymmetric problems only
inline constexpr int kIntegralMean = 1 << 22;         // divided by the measure of its domain
inline constexpr int kIntegralNonlinear = 1 << 23;    // offered for nonlinear problems only
inline constexpr int kIntegralPlane = 1 << 24;        // offered for plane problems only
inline constexpr int kIntegralProduct = 1 << 26;      // harmonic: average and double-frequency parts
inline constexpr int kIntegralReal = 1 << 27;         // harmonic: a real result

inline int IntegralId(int code) { return static_cast<std::int16_t>(code & 0xFFFF); }
// The code word of an id with its flags (the flag bits above, shifted down by 16).
constexpr int IntegralCode(int id, int flags) { return (flags << 16) | (id & 0xFFFF); }

// The sums of one quantity.  The slots of the measures depend on the family:
// scalar and stress 2 length, 3 twice the area, 4 line measure, 5 region
// measure, 6 the last triangle's doubled signed area; harmonic 17 to 21.
class IntegralVector {
public:
    static constexpr int kMax = 22;
    explicit IntegralVector(int size = 7);
    explicit IntegralVector(const ShowDoc& doc);

    int Size() const { return m_size; }
    double& operator[](int i) { return m_v[i]; }
    double operator[](int i) const { return m_v[i]; }
    void Zero();
    void Scale(double c);
    void Divide(double c);
    void Add(const IntegralVector& other);
    void Subtract(const IntegralVector& other);

    // The measure slots of the vector's family.
    int LengthSlot() const { return m_size == kMax ? 17 : 2; }
    int AreaSlot() const { return m_size == kMax ? 18 : 3; }
    int LineMeasureSlot() const { return m_size == kMax ? 19 : 4; }
    int RegionMeasureSlot() const { return m_size == kMax ? 20 : 5; }
    int LastAreaSlot() const { return m_size == kMax ? 21 : 6; }

private:
    double m_v[kMax] = {};
    int m_size = 7;
};

// The width of the family's integral vector.
int IntegralVectorSize(const ShowDoc& doc);

enum class IntegralStatus { Complete, Incomplete };

// Where a point lies relative to a contour part: 2 inside (also for a part
// without segments), 1 on the part, 0 outside (a winding count that takes
// arcs as arcs).
int LocatePoint(const CContourPart& part, double x, double y);

// One walker step from n1 to n2 (records of the evaluation's block) added to
// the vector; coordinates in model units.
void SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2, const ShowDoc& doc,
                      const CEvaluation& ev);
// One triangle (corners in counter-clockwise order for a positive area)
// added to the vector; the last-area slot receives its doubled signed area.
void TriangleIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                       const CResultNode& n3, const ShowDoc& doc, const CEvaluation& ev);

// The line integral of the quantity along every part of the contour, in SI
// units after finishing.
IntegralStatus IntegrateContour(ShowDoc& doc, int code, const CContour& contour, IntegralVector& v);
// The region integral over the blocks the contour selects, in SI units
// after finishing.  Reports "Internal Error" (once per walk) and returns
// Incomplete when a crossed block could not be clipped.
IntegralStatus IntegrateBlocks(ShowDoc& doc, int code, const CContour& contour, IntegralVector& v);
