// Working records of the label properties of the scalar problem types
// (electrostatics 0, magnetostatics 1, heat transfer 2, current flow 5) and
// their packing into and unpacking from a label's property stream.
//
// A label property sheet unpacks the label's stream into a record, lets the
// user edit a copy, compares, and packs the record back only when it changed:
//
//   CBlockPropsMS props;                  // all zero, curve empty
//   UnpackBlockPropsMS(label, props);
//   ... edit ...
//   PackBlockPropsMS(label, props);       // replaces the stream
//
// Unpacking walks the stream and dispatches on the tag alone; items of other
// tags, and items too short for their tag, are skipped; when a tag occurs
// twice the later item wins.  It never fails.  Packing empties the stream and
// appends the items in the fixed order of each record; an empty stream means
// the label has no properties of that kind.  Values are float32 in SI units,
// lengths inside coefficients metres (tags in PropertyTags.h).
#pragma once

#include "data/MaterialCurve.h"

class CLabelItem;

// --- Vertex labels of types 0, 1, 2, 5 ---------------------------------------

struct CVertexProps {
    enum Mode { None = 0, Value = 1, Source = 2 };
    int mode = None;   // 1: tag 200, 2: tag 210
    float value = 0;   // prescribed value (U0, A0 or rA0, T0)
    float source = 0;  // point source (q, j, heat, I)
};

// --- Edge labels of types 0, 1, 5 --------------------------------------------

struct CEdgeProps {
    enum Mode { None = 0, Value = 1, Source = 2, Equal = 3 };
    int mode = None;     // 1: tag 100, 2: tag 110, 3: tag 140
    float U0 = 0;        // prescribed value U0 + a x + b y
    float a = 0;         // per metre
    float b = 0;         // per metre
    float surface = 0;   // surface source (sigma, Ht, j)
};

// --- Block labels ------------------------------------------------------------

// Electrostatics: absolute permittivities along the material axes (F/m) and
// the volume charge density (C/m^3).
struct CBlockPropsES {
    int axes = 0;  // 0 Cartesian (tag 0), 1 polar (tag 1)
    float ex = 0;
    float ey = 0;
    float rho = 0;
};

// Current flow: conductivities along the material axes (S/m).
struct CBlockPropsCF {
    int axes = 0;
    float sx = 0;
    float sy = 0;
};

// Magnetostatics: reluctivities 1/mu (m/H) or the magnetisation curve (x = B
// in T, value = H in A/m shifted by the coercive force), current density
// (A/m^2) and the coercive force as two components (A/m).
struct CBlockPropsMS {
    int nonlinear = 0;  // 1: the material is the curve
    int axes = 0;
    float nux = 0;
    float nuy = 0;
    float J = 0;
    float hcx = 0;
    float hcy = 0;
    CMaterialCurve curve;
};

// Heat transfer: conductivities (W/K m) or the curve lambda(T), the volume
// power (W/m^3) or the curve q(T), and the tag-30 value, carried unchanged.
struct CBlockPropsHT {
    int axes = 0;
    int nonlinear = 0;    // 1: the conductivity is the curve lambda(T)
    int sourceCurve = 0;  // 1: the volume power is the curve q(T)
    float lx = 0;
    float ly = 0;
    float q = 0;
    float extra = 0;
    CMaterialCurve lambdaCurve;
    CMaterialCurve qCurve;
};

// Heat-transfer edges.
struct CEdgePropsHT {
    enum Mode { None = 0, Temperature = 1, Flux = 2, Equal = 3 };
    enum Flag { HasFlux = 1, HasConvection = 2, HasRadiation = 4 };
    int mode = None;  // 1: tag 100; 2: tags 110, 121, 130 as flagged; 3: tag 140
    int flags = 0;    // in mode 2
    float T0 = 0;     // prescribed temperature T0 + a x + b y (K)
    float a = 0;
    float b = 0;
    float qs = 0;     // heat flux (W/m^2)
    float Tc = 0;     // ambient temperature of convection (K)
    float alpha = 0;  // convection coefficient (W/K m^2)
    float Tr = 0;     // ambient temperature of radiation (K)
    float betaK = 0;  // emissivity times 5.6703e-8
};

void UnpackVertexProps(const CLabelItem& label, CVertexProps& props);
void PackVertexProps(CLabelItem& label, const CVertexProps& props);

void UnpackEdgeProps(const CLabelItem& label, CEdgeProps& props);
void PackEdgeProps(CLabelItem& label, const CEdgeProps& props);

void UnpackBlockPropsES(const CLabelItem& label, CBlockPropsES& props);
void PackBlockPropsES(CLabelItem& label, const CBlockPropsES& props);

void UnpackBlockPropsCF(const CLabelItem& label, CBlockPropsCF& props);
void PackBlockPropsCF(CLabelItem& label, const CBlockPropsCF& props);

// The curve's nominal value becomes its first point's slope.
void UnpackBlockPropsMS(const CLabelItem& label, CBlockPropsMS& props);
void PackBlockPropsMS(CLabelItem& label, const CBlockPropsMS& props);
// 0 when the records are the same, 1 otherwise (a curve marked modified counts
// as a difference).
int CompareBlockPropsMS(const CBlockPropsMS& a, const CBlockPropsMS& b);

// The curves' nominal values become their first points' values.
void UnpackBlockPropsHT(const CLabelItem& label, CBlockPropsHT& props);
void PackBlockPropsHT(CLabelItem& label, const CBlockPropsHT& props);
int CompareBlockPropsHT(const CBlockPropsHT& a, const CBlockPropsHT& b);

// Reads the older combined item 120 as well (never writes it).
void UnpackEdgePropsHT(const CLabelItem& label, CEdgePropsHT& props);
void PackEdgePropsHT(CLabelItem& label, const CEdgePropsHT& props);

// --- shared by the records of every type --------------------------------------

class PackedListIterator;
// Reads the curve of the current item into `curve` when the item is a whole
// curve item; false (curve unchanged) otherwise.
bool ReadCurveItem(const PackedListIterator& item, CMaterialCurve& curve);

// What stands for a curve when it has no points: magnetisation curves give
// their first slope (a reluctivity), heat-transfer curves their first value.
enum class CurveNominal { FirstSlope, FirstValue };
// A curve item: the curve, `flag` set, and the curve's nominal value.
bool TakeCurveItem(const PackedListIterator& item, CMaterialCurve& curve, int& flag, CurveNominal nominal);
// A material item (tag 0 or 1) with two values along the material axes; tag 1
// also sets the polar axes flag.  False for an item too short.
bool TakeMaterialItem(const PackedListIterator& item, int& axes, float& first, float& second);
// Appends the material item: tag 1 for polar axes, else tag 0; the curve item
// instead of the two values when a curve is given.
void AppendMaterialItem(CLabelItem& label, int axes, float first, float second, const CMaterialCurve* curve = nullptr);
