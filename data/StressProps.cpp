/*
 * Converts the property streams of stress-analysis blocks, edges and vertices to editable records
 * and back. Unpacking folds the Cartesian and polar forms of a tag into the same fields and
 * remembers the polar form in one axes flag per record; packing uses that flag to choose the tags
 * again. Flags are raised but not cleared while unpacking, so each record must start zeroed. The
 * block comparison uses the same completeness test as block packing, and the two have to change
 * together.
 */
#include "data/StressProps.h"

#include <algorithm>

#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"

namespace {

// Both zeros compare equal to 0, so -0.0 counts as zero here, while a NaN counts as non-zero.
bool AnyNonZero(const float* v, int n)
{
    return std::any_of(v, v + n, [](float x) { return x != 0; });
}

// Exact comparison without a tolerance: the smallest change counts, and a NaN differs even from
// itself.
bool Equal(const float* a, const float* b, int n)
{
    return std::equal(a, a + n, b);
}

}  // namespace

// --- blocks -------------------------------------------------------------------------

void UnpackBlockPropsSA(const CLabelItem& label, CBlockPropsSA& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[2];
        switch (it.Tag()) {
        // The three tags have the same seven values. Tag 1 is Cartesian here, although the same
        // number marks polar axes in the scalar types, so only tag 51 raises the flag.
        case kTagElastic:
        case kTagElasticPolar:
        case kTagElasticOld:
            if (it.ReadFloats(props.elastic, 7) && it.Tag() == kTagElasticPolar)
                props.axes = 1;
            break;
        case kTagThermal:
            it.ReadFloats(props.thermal, 5);
            break;
        case kTagBodyForce:
            it.ReadFloats(props.bodyForce, 6);
            break;
        case kTagAllowable:
            it.ReadFloats(props.allowable, 6);
            break;
        case kTagAllowableOld:
            // Tension and compression along both axes, no shear.
            if (it.ReadFloats(v, 2)) {
                // A payload of {200, 300} becomes {200, 200, 0, 300, 300, 0} in the order of tag
                // 91. Packing then stores it under tag 91, never under the old tag.
                props.allowable[kAllowTensionX] = props.allowable[kAllowTensionY] = v[0];
                props.allowable[kAllowCompressionX] = props.allowable[kAllowCompressionY] = v[1];
                props.allowable[kAllowShearNegative] = props.allowable[kAllowShearPositive] = 0;
            }
            break;
        }
    }
}

void PackBlockPropsSA(CLabelItem& label, const CBlockPropsSA& props)
{
    // Starting the rewrite before the modulus test means that an incomplete block also loses its
    // earlier thermal, force and strength items.
    CStreamRewrite rewrite(label);
    // Without all three Young's moduli the block has no properties at all.
    if (props.elastic[kElasticEx] == 0 || props.elastic[kElasticEy] == 0 || props.elastic[kElasticEz] == 0)
        return;
    AppendFloatItem(label, PlainCode(props.axes ? kTagElasticPolar : kTagElastic), props.elastic, 7);
    // Without an expansion coefficient there is no thermal strain: delta T
    // and the reference temperature alone do not make a thermal item.
    if (AnyNonZero(props.thermal, 3))
        AppendFloatItem(label, PlainCode(kTagThermal), props.thermal, 5);
    // One non-zero coefficient is enough to store all six, because the positions in the payload
    // give them their meaning.
    if (AnyNonZero(props.bodyForce, 6))
        AppendFloatItem(label, PlainCode(kTagBodyForce), props.bodyForce, 6);
    if (AnyNonZero(props.allowable, 6))
        AppendFloatItem(label, PlainCode(kTagAllowable), props.allowable, 6);
}

int CompareBlockPropsSA(const CBlockPropsSA& a, const CBlockPropsSA& b)
{
    auto complete = [](const CBlockPropsSA& p) {
        return p.elastic[kElasticEx] != 0 && p.elastic[kElasticEy] != 0 && p.elastic[kElasticEz] != 0;
    };
    // Two incomplete records both pack to nothing and therefore count as the same. If just one is
    // complete, the other has a zero modulus where it has none, so the comparison of the elastic
    // values below reports a difference.
    if (!complete(a) && !complete(b))
        return 0;
    if (!Equal(a.elastic, b.elastic, 7) || !Equal(a.bodyForce, b.bodyForce, 6) ||
        !Equal(a.allowable, b.allowable, 6) || !Equal(a.thermal, b.thermal, 5) || a.axes != b.axes)
        return 1;
    return 0;
}

// --- edges --------------------------------------------------------------------------

void InitEdgePropsSA(CEdgePropsSA& props)
{
    props = CEdgePropsSA{};
}

void UnpackEdgePropsSA(const CLabelItem& label, CEdgePropsSA& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        const int tag = it.Tag();
        // Starts false for each item, so that a polar tag raises the axes flag only if its own
        // payload was read.
        bool read = false;
        switch (tag) {
        case kTagDisplacementX:
        case kTagDisplacementR:
            // The assignment inside the condition is intended: the result is needed here for the
            // constraint flag and again after the switch for the axes flag.
            if ((read = it.ReadFloats(props.dispX, 3)))
                props.fixedX = 1;
            break;
        case kTagDisplacementY:
        case kTagDisplacementT:
            if ((read = it.ReadFloats(props.dispY, 3)))
                props.fixedY = 1;
            break;
        case kTagSurfaceForce:
        case kTagSurfaceForcePolar:
            read = it.ReadFloats(props.force, 2);
            break;
        // Pressure acts along the normal and has no polar form, so its result does not matter for
        // the axes flag.
        case kTagPressure:
            it.ReadFloats(props.pressure, 3);
            break;
        }
        if (read && (tag == kTagDisplacementR || tag == kTagDisplacementT || tag == kTagSurfaceForcePolar))
            props.axes = 1;
    }
}

void PackEdgePropsSA(CLabelItem& label, const CEdgePropsSA& props)
{
    CStreamRewrite rewrite(label);
    // One flag governs all directional items of the edge. With axes = 1 and both displacements
    // fixed, tags 152 and 153 are written.
    const bool polar = props.axes != 0;
    // The flag decides, not the values: a displacement of {0, 0, 0} is a real constraint and must
    // be stored.
    if (props.fixedX)
        AppendFloatItem(label, PlainCode(polar ? kTagDisplacementR : kTagDisplacementX), props.dispX, 3);
    if (props.fixedY)
        AppendFloatItem(label, PlainCode(polar ? kTagDisplacementT : kTagDisplacementY), props.dispY, 3);
    // An edge fixed along both axes cannot take a pressure.
    if (AnyNonZero(props.pressure, 3) && !(props.fixedX && props.fixedY))
        AppendFloatItem(label, PlainCode(kTagPressure), props.pressure, 3);
    // Unlike the constraints, a force has no flag of its own, so zero in both components means
    // there is none.
    if (AnyNonZero(props.force, 2))
        AppendFloatItem(label, PlainCode(polar ? kTagSurfaceForcePolar : kTagSurfaceForce), props.force, 2);
}

// --- vertices -----------------------------------------------------------------------

void InitVertexPropsSA(CVertexPropsSA& props)
{
    props = CVertexPropsSA{};
}

void UnpackVertexPropsSA(const CLabelItem& label, CVertexPropsSA& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        const int tag = it.Tag();
        float v[2];
        bool read = false;
        switch (tag) {
        case kTagFixedX:
        case kTagFixedR:
            if ((read = it.ReadFloats(&props.dx, 1)))
                props.fixedX = 1;
            break;
        case kTagFixedY:
        case kTagFixedT:
            if ((read = it.ReadFloats(&props.dy, 1)))
                props.fixedY = 1;
            break;
        case kTagSupportX:
        case kTagSupportR:
            // A support has no flag either; its stiffness tells whether it exists. A displacement
            // at rest with zero stiffness is therefore not stored by PackVertexPropsSA.
            if ((read = it.ReadFloats(v, 2)))
                props.kx = v[0], props.d0x = v[1];
            break;
        case kTagSupportY:
        case kTagSupportT:
            if ((read = it.ReadFloats(v, 2)))
                props.ky = v[0], props.d0y = v[1];
            break;
        case kTagPointForce:
        case kTagPointForcePolar:
            if ((read = it.ReadFloats(v, 2)))
                props.fx = v[0], props.fy = v[1];
            break;
        }
        // Tags 222, 223, 231, 242 and 243 are the polar forms; a readable item of one of them is
        // enough to make the whole record polar.
        const bool polarTag = tag == kTagFixedR || tag == kTagFixedT || tag == kTagSupportR || tag == kTagSupportT ||
                              tag == kTagPointForcePolar;
        if (read && polarTag)
            props.axes = 1;
    }
}

void PackVertexPropsSA(CLabelItem& label, const CVertexPropsSA& props)
{
    CStreamRewrite rewrite(label);
    // Each direction is decided on its own. With axes = 1, fixedX = 1, kx = 1000, fixedY = 0 and
    // ky = 500, the first axis gives tag 222 and the second tag 243; kx is not stored.
    const bool polar = props.axes != 0;
    // An elastic support is written only where the same direction is not rigidly fixed.
    if (props.fixedX)
        AppendFloatItem(label, PlainCode(polar ? kTagFixedR : kTagFixedX), {props.dx});
    else if (props.kx != 0)
        AppendFloatItem(label, PlainCode(polar ? kTagSupportR : kTagSupportX), {props.kx, props.d0x});
    if (props.fixedY)
        AppendFloatItem(label, PlainCode(polar ? kTagFixedT : kTagFixedY), {props.dy});
    else if (props.ky != 0)
        AppendFloatItem(label, PlainCode(polar ? kTagSupportT : kTagSupportY), {props.ky, props.d0y});
    // The point force does not depend on the constraints and is written even when both directions
    // are fixed.
    if (props.fx != 0 || props.fy != 0)
        AppendFloatItem(label, PlainCode(polar ? kTagPointForcePolar : kTagPointForce), {props.fx, props.fy});
}
