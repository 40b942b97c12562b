/*
 * Translates between a label's property item stream and the HE property structs, with one unpack
 * and pack pair each for blocks, edges and vertices. Unpacking sets only the fields whose items it
 * meets, so the caller's struct must already hold the defaults. Packing leaves out what does not
 * apply, which makes those defaults part of the round trip.
 */
#include "data/HarmonicProps.h"

#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "data/ScalarProps.h"

void UnpackBlockPropsHE(const CLabelItem& label, CBlockPropsHE& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[2];
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            TakeMaterialItem(it, props.axes, props.nux, props.nuy);
            break;
        case kTagConductivity:
            it.ReadFloats(&props.sigma, 1);
            break;
        case kTagSource:
            // The pair goes through v so that source and phase change together or, when the item
            // cannot be read, not at all.
            if (it.ReadFloats(v, 2))
                props.source = v[0], props.phase = v[1];
            break;
        case kTagTotalCurrent:
            // Shares the source and phase fields with kTagSource; only the flag tells the two
            // meanings apart.
            if (it.ReadFloats(v, 2)) {
                props.totalCurrent = 1;
                props.source = v[0], props.phase = v[1];
            }
            break;
        }
    }
}

void PackBlockPropsHE(CLabelItem& label, const CBlockPropsHE& props)
{
    // A named object, so that it lives across all the appends below and the early return.
    CStreamRewrite rewrite(label);
    // With nux 0 no item is appended, so sigma and source are not stored either.
    if (props.nux == 0)
        return;
    AppendMaterialItem(label, props.axes, props.nux, props.nuy);
    // A zero sigma writes no item, and unpacking then leaves whatever sigma the caller's struct
    // held.
    if (props.sigma != 0)
        AppendFloatItem(label, PlainCode(kTagConductivity), {props.sigma});
    // A block with the total-current flag is a conductor even at zero current.
    if (props.source != 0 || props.totalCurrent)
        AppendFloatItem(label, PlainCode(props.totalCurrent ? kTagTotalCurrent : kTagSource), {props.source, props.phase});
}

void UnpackEdgePropsHE(const CLabelItem& label, CEdgePropsHE& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[4];
        switch (it.Tag()) {
        case kTagEdgeValue:
            // The mode changes only when all four floats were read. Their order must match the one
            // PackEdgePropsHE writes.
            if (it.ReadFloats(v, 4)) {
                props.mode = CEdgePropsHE::Potential;
                props.A0 = v[0], props.a = v[1], props.b = v[2], props.phaseA = v[3];
            }
            break;
        case kTagEdgeSource:
            if (it.ReadFloats(v, 2)) {
                props.mode = CEdgePropsHE::Field;
                props.Ht = v[0], props.phaseH = v[1];
            }
            break;
        case kTagEdgeEqual:
            props.mode = CEdgePropsHE::ZeroFlux;
            break;
        }
    }
}

void PackEdgePropsHE(CLabelItem& label, const CEdgePropsHE& props)
{
    CStreamRewrite rewrite(label);
    // Only the fields of the current mode are stored: in Field mode an A0 of 3 is not written and
    // will not come back.
    switch (props.mode) {
    case CEdgePropsHE::Potential:
        AppendFloatItem(label, PlainCode(kTagEdgeValue), {props.A0, props.a, props.b, props.phaseA});
        break;
    case CEdgePropsHE::Field:
        AppendFloatItem(label, PlainCode(kTagEdgeSource), {props.Ht, props.phaseH});
        break;
    case CEdgePropsHE::ZeroFlux:
        // The tag alone carries the meaning, so the item has no payload and unpacking reads none.
        label.AppendPropertyItem(nullptr, PlainCode(kTagEdgeEqual), 0);
        break;
    }
}

void UnpackVertexPropsHE(const CLabelItem& label, CVertexPropsHE& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[2];
        switch (it.Tag()) {
        case kTagVertexValue:
            if (it.ReadFloats(v, 2)) {
                props.mode = CVertexPropsHE::Potential;
                props.A0 = v[0], props.phaseA = v[1];
            }
            break;
        case kTagVertexSource:
            if (it.ReadFloats(v, 2)) {
                props.mode = CVertexPropsHE::Current;
                props.j = v[0], props.phaseJ = v[1];
            }
            break;
        }
    }
}

void PackVertexPropsHE(CLabelItem& label, const CVertexPropsHE& props)
{
    CStreamRewrite rewrite(label);
    // Any other mode appends nothing, and unpacking such a label leaves the caller's mode
    // unchanged.
    if (props.mode == CVertexPropsHE::Potential)
        AppendFloatItem(label, PlainCode(kTagVertexValue), {props.A0, props.phaseA});
    else if (props.mode == CVertexPropsHE::Current)
        AppendFloatItem(label, PlainCode(kTagVertexSource), {props.j, props.phaseJ});
}
