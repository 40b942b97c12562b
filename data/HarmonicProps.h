// Working records of the label properties of time-harmonic magnetics (type 6)
// and their packing into and unpacking from a label's property stream; the
// same rules as the scalar records (ScalarProps.h).  Values that vary in time
// carry a phase angle in degrees after their magnitude.
#pragma once

class CLabelItem;

struct CBlockPropsHE {
    int axes = 0;          // 0 Cartesian (tag 0), 1 polar (tag 1)
    int totalCurrent = 0;  // 1: the source is the block's total current (tag 60), else tag 20
    float nux = 0;         // reluctivities 1/mu (m/H)
    float nuy = 0;
    float sigma = 0;       // conductivity (S/m)
    // Tag 20: current density J0 (A/m^2) of a block without conductivity, or
    // the source voltage of a conducting one; tag 60: the total current (A).
    float source = 0;
    float phase = 0;       // degrees
};

struct CEdgePropsHE {
    enum Mode { None = 0, Potential = 1, Field = 2, ZeroFlux = 3 };
    int mode = None;       // 1: tag 100, 2: tag 110, 3: tag 140
    float A0 = 0;          // potential A0 + a x + b y (Wb/m; axisymmetric rA0, Wb)
    float a = 0;
    float b = 0;
    float phaseA = 0;
    float Ht = 0;          // tangential field (A/m)
    float phaseH = 0;
};

struct CVertexPropsHE {
    enum Mode { None = 0, Potential = 1, Current = 2 };
    int mode = None;       // 1: tag 200, 2: tag 210
    float A0 = 0;          // potential (Wb/m)
    float phaseA = 0;
    float j = 0;           // linear current (A)
    float phaseJ = 0;
};

void UnpackBlockPropsHE(const CLabelItem& label, CBlockPropsHE& props);
void PackBlockPropsHE(CLabelItem& label, const CBlockPropsHE& props);
void UnpackEdgePropsHE(const CLabelItem& label, CEdgePropsHE& props);
void PackEdgePropsHE(CLabelItem& label, const CEdgePropsHE& props);
void UnpackVertexPropsHE(const CLabelItem& label, CVertexPropsHE& props);
void PackVertexPropsHE(CLabelItem& label, const CVertexPropsHE& props);
