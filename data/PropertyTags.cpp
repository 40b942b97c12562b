/*
 * Answers what a tag means for a given problem type and label kind: its payload length, whether it
 * may be a curve, and its name. All three queries go through Find, which scans one constant table,
 * so a new tag or problem type is described by rows there and nowhere else in this code.
 */
#include "data/PropertyTags.h"

#include <iterator>

#include "data/LabelKind.h"

namespace {

// Problem types as bits of a mask.
constexpr unsigned ES = 1u << 0, MS = 1u << 1, HT = 1u << 2, SA = 1u << 4, CF = 1u << 5, HE = 1u << 6;
// The types whose items often share a length. HE has rows of its own where its payload is longer,
// such as 16 bytes instead of 12 for an edge value.
constexpr unsigned SCALAR = ES | MS | HT | CF;

// One row covers every problem type in its mask that gives the tag the same layout. payloadBytes
// is the least a plain item must hold, and curveTypes must stay a subset of types, because a row
// is found through types first.
struct TagInfo {
    unsigned types;
    int kind;
    int tag;
    int payloadBytes;
    unsigned curveTypes;  // types in which the item may be a curve
    const char* name;
};

// The first matching row wins, so rows with the same kind and tag must have disjoint type masks. A
// block's kTagSource, for example, has 4 bytes in ES, MS and HT but 8 in HE.
constexpr TagInfo kTags[] = {
    // Block labels.
    {SCALAR | HE, LabelBlock, kTagMaterial, 8, MS | HT, "material"},
    {SCALAR | HE, LabelBlock, kTagMaterialPolar, 8, MS | HT, "material (polar)"},
    {SA, LabelBlock, kTagElasticOld, 28, 0, "elasticity (old)"},
    {ES | MS | HT, LabelBlock, kTagSource, 4, HT, "source"},
    {HE, LabelBlock, kTagSource, 8, 0, "source"},
    {HT, LabelBlock, kTagHeatExtra, 4, 0, "extra value"},
    {MS, LabelBlock, kTagCoercive, 8, 0, "coercive force"},
    {HE, LabelBlock, kTagConductivity, 4, 0, "conductivity"},
    {HE, LabelBlock, kTagTotalCurrent, 8, 0, "total current"},
    {SA, LabelBlock, kTagElastic, 28, 0, "elasticity"},
    {SA, LabelBlock, kTagElasticPolar, 28, 0, "elasticity (polar)"},
    {SA, LabelBlock, kTagThermal, 20, 0, "thermal expansion"},
    {SA, LabelBlock, kTagBodyForce, 24, 0, "body force"},
    {SA, LabelBlock, kTagAllowableOld, 8, 0, "allowable stresses (old)"},
    {SA, LabelBlock, kTagAllowable, 24, 0, "allowable stresses"},
    // Edge labels.
    {SCALAR, LabelEdge, kTagEdgeValue, 12, 0, "prescribed value"},
    {HE, LabelEdge, kTagEdgeValue, 16, 0, "prescribed potential"},
    {SCALAR, LabelEdge, kTagEdgeSource, 4, 0, "surface source"},
    {HE, LabelEdge, kTagEdgeSource, 8, 0, "tangential field"},
    {HT, LabelEdge, kTagConvectionOld, 12, 0, "convection and radiation (old)"},
    {HT, LabelEdge, kTagConvection, 8, 0, "convection"},
    {HT, LabelEdge, kTagRadiation, 8, 0, "radiation"},
    {SCALAR | HE, LabelEdge, kTagEdgeEqual, 0, 0, "equal value"},
    {SA, LabelEdge, kTagDisplacementX, 12, 0, "displacement x"},
    {SA, LabelEdge, kTagDisplacementY, 12, 0, "displacement y"},
    {SA, LabelEdge, kTagDisplacementR, 12, 0, "displacement r"},
    {SA, LabelEdge, kTagDisplacementT, 12, 0, "displacement theta"},
    {SA, LabelEdge, kTagSurfaceForce, 8, 0, "surface force"},
    {SA, LabelEdge, kTagSurfaceForcePolar, 8, 0, "surface force (polar)"},
    {SA, LabelEdge, kTagPressure, 12, 0, "pressure"},
    // Vertex labels.
    {SCALAR, LabelVertex, kTagVertexValue, 4, 0, "prescribed value"},
    {HE, LabelVertex, kTagVertexValue, 8, 0, "prescribed potential"},
    {SCALAR, LabelVertex, kTagVertexSource, 4, 0, "point source"},
    {HE, LabelVertex, kTagVertexSource, 8, 0, "linear current"},
    {SA, LabelVertex, kTagFixedX, 4, 0, "fixed x"},
    {SA, LabelVertex, kTagFixedY, 4, 0, "fixed y"},
    {SA, LabelVertex, kTagFixedR, 4, 0, "fixed r"},
    {SA, LabelVertex, kTagFixedT, 4, 0, "fixed theta"},
    {SA, LabelVertex, kTagPointForce, 8, 0, "point force"},
    {SA, LabelVertex, kTagPointForcePolar, 8, 0, "point force (polar)"},
    {SA, LabelVertex, kTagSupportX, 8, 0, "elastic support x"},
    {SA, LabelVertex, kTagSupportY, 8, 0, "elastic support y"},
    {SA, LabelVertex, kTagSupportR, 8, 0, "elastic support r"},
    {SA, LabelVertex, kTagSupportT, 8, 0, "elastic support theta"},
};

const TagInfo* Find(int problemType, int labelKind, int tag)
{
    // Rejects the -1 that means no type given, and keeps the shift below within the width of a
    // 32-bit unsigned. Type 3 passes this test but has no bit in any row, so it finds nothing.
    if (problemType < 0 || problemType >= 32)
        return nullptr;
    const unsigned bit = 1u << problemType;
    for (const TagInfo& t : kTags)
        if ((t.types & bit) && t.kind == labelKind && t.tag == tag)
            return &t;
    return nullptr;
}

}  // namespace

int TagPayloadBytes(int problemType, int labelKind, int tag)
{
    const TagInfo* t = Find(problemType, labelKind, tag);
    // -1 means the tag is not defined here, which differs from 0, a known tag such as
    // kTagEdgeEqual that carries no payload.
    return t ? t->payloadBytes : -1;
}

bool TagMayBeCurve(int problemType, int labelKind, int tag)
{
    const TagInfo* t = Find(problemType, labelKind, tag);
    // Testing t first also guards the shift, since Find answers null for a type out of range.
    return t && (t->curveTypes & (1u << problemType)) != 0;
}

const char* TagName(int problemType, int labelKind, int tag)
{
    const TagInfo* t = Find(problemType, labelKind, tag);
    // Never null, and always a string literal, so callers may keep the pointer and must not free
    // it.
    return t ? t->name : "unknown";
}
