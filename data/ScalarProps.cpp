/*
 * Translates between a label's tagged property stream and the plain records that property sheets
 * edit, for vertices, edges and blocks of the scalar problem types. Each record has an unpack
 * function that walks the items and a pack function that rebuilds the stream; the two block types
 * with curves also have a comparison that tells whether packing is needed. Unpacking leaves fields
 * alone when their items are absent, so a record has to start zeroed. Material items, plain or
 * curve, go through shared helpers, which keep their handling the same for the block types.
 */
#include "data/ScalarProps.h"

#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"

// The payload is checked before the curve is touched, which leaves the caller's curve intact when
// the item is cut short. The curve bit of the code word is not tested here, so UnpackBlockPropsMS
// and UnpackBlockPropsHT ask IsCurve before coming this way.
bool ReadCurveItem(const PackedListIterator& item, CMaterialCurve& curve)
{
    if (!CurvePayloadIsWhole(item.PayloadBytes()))
        return false;
    curve.Read(item.PayloadBytes());
    return true;
}

bool TakeCurveItem(const PackedListIterator& item, CMaterialCurve& curve, int& flag, CurveNominal nominal)
{
    if (!ReadCurveItem(item, curve))
        return false;
    // The flag goes up even for a curve without points, so the record still counts as holding a
    // curve. This function then leaves the nominal value alone, because there is no first point to
    // take it from.
    flag = 1;
    if (curve.GetCount() > 0) {
        // For a first point with value 2 and c1 5, FirstSlope gives a nominal value of 5 and
        // FirstValue gives 2.
        const CCurvePoint& first = curve.GetPoint(0);
        curve.m_fNominal = nominal == CurveNominal::FirstSlope ? first.c1 : first.value;
    }
    return true;
}

bool TakeMaterialItem(const PackedListIterator& item, int& axes, float& first, float& second)
{
    // Reading into a local array first means that an item too short changes neither the two values
    // nor the axes flag.
    float v[2];
    if (!item.ReadFloats(v, 2))
        return false;
    // The flag is only raised here, never lowered: a tag 0 item relies on axes being 0 already.
    if (item.Tag() == kTagMaterialPolar)
        axes = 1;
    first = v[0], second = v[1];
    return true;
}

void AppendMaterialItem(CLabelItem& label, int axes, float first, float second, const CMaterialCurve* curve)
{
    // Any non-zero axes selects tag 1. A plain polar item then has code word 1 and a polar curve
    // 0xC000 | 1 = 0xC001, in which bit 14 marks the curve.
    const int tag = axes ? kTagMaterialPolar : kTagMaterial;
    // With a curve the two plain values are not stored, so they come back as 0 when the stream is
    // unpacked into a zeroed record.
    if (curve)
        curve->Pack(label, CurveCode(tag));
    else
        AppendFloatItem(label, PlainCode(tag), {first, second});
}

// --- vertices and edges -----------------------------------------------------------

void UnpackVertexProps(const CLabelItem& label, CVertexProps& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        switch (it.Tag()) {
        case kTagVertexValue:
            // The mode changes only after a successful read; otherwise a short item would turn a
            // free vertex into one prescribed at 0.
            if (it.ReadFloats(&props.value, 1))
                props.mode = CVertexProps::Value;
            break;
        case kTagVertexSource:
            if (it.ReadFloats(&props.source, 1))
                props.mode = CVertexProps::Source;
            break;
        }
    }
}

void PackVertexProps(CLabelItem& label, const CVertexProps& props)
{
    CStreamRewrite rewrite(label);
    // The mode decides, not the number: a prescribed value of 0 is a real condition and is
    // written. Mode None appends nothing and so leaves the stream empty.
    if (props.mode == CVertexProps::Value)
        AppendFloatItem(label, PlainCode(kTagVertexValue), {props.value});
    else if (props.mode == CVertexProps::Source)
        AppendFloatItem(label, PlainCode(kTagVertexSource), {props.source});
}

void UnpackEdgeProps(const CLabelItem& label, CEdgeProps& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[3];
        switch (it.Tag()) {
        case kTagEdgeValue:
            if (it.ReadFloats(v, 3)) {
                props.mode = CEdgeProps::Value;
                props.U0 = v[0], props.a = v[1], props.b = v[2];
            }
            break;
        case kTagEdgeSource:
            if (it.ReadFloats(&props.surface, 1))
                props.mode = CEdgeProps::Source;
            break;
        // This tag has no payload to check, so its presence alone sets the mode.
        case kTagEdgeEqual:
            props.mode = CEdgeProps::Equal;
            break;
        }
    }
}

void PackEdgeProps(CLabelItem& label, const CEdgeProps& props)
{
    CStreamRewrite rewrite(label);
    // One item at most is written, chosen by the mode. Values left in the record from another
    // mode, such as a surface source in mode Value, are dropped.
    switch (props.mode) {
    case CEdgeProps::Value:
        AppendFloatItem(label, PlainCode(kTagEdgeValue), {props.U0, props.a, props.b});
        break;
    case CEdgeProps::Source:
        AppendFloatItem(label, PlainCode(kTagEdgeSource), {props.surface});
        break;
    case CEdgeProps::Equal:
        label.AppendPropertyItem(nullptr, PlainCode(kTagEdgeEqual), 0);
        break;
    }
}

// --- electrostatic and current-flow blocks -----------------------------------------

void UnpackBlockPropsES(const CLabelItem& label, CBlockPropsES& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            TakeMaterialItem(it, props.axes, props.ex, props.ey);
            break;
        case kTagSource:
            it.ReadFloats(&props.rho, 1);
            break;
        }
    }
}

void PackBlockPropsES(CLabelItem& label, const CBlockPropsES& props)
{
    // The rewrite begins before the material test, so a block whose ex was set to 0 also loses its
    // old items. With ex = 0 and rho = 1e-6 the stream ends up empty and the charge density is
    // gone.
    CStreamRewrite rewrite(label);
    // A block without a material has no properties at all.
    if (props.ex == 0)
        return;
    AppendMaterialItem(label, props.axes, props.ex, props.ey);
    // A zero density needs no item, since a zeroed record gives 0 for it after unpacking.
    if (props.rho != 0)
        AppendFloatItem(label, PlainCode(kTagSource), {props.rho});
}

void UnpackBlockPropsCF(const CLabelItem& label, CBlockPropsCF& props)
{
    for (PackedListIterator it(label); it; it.Next())
        if (it.Tag() == kTagMaterial || it.Tag() == kTagMaterialPolar)
            TakeMaterialItem(it, props.axes, props.sx, props.sy);
}

void PackBlockPropsCF(CLabelItem& label, const CBlockPropsCF& props)
{
    CStreamRewrite rewrite(label);
    // The first conductivity alone tells whether the block has a material; sy is not tested.
    if (props.sx != 0)
        AppendMaterialItem(label, props.axes, props.sx, props.sy);
}

// --- magnetostatic blocks ---------------------------------------------------------------

void UnpackBlockPropsMS(const CLabelItem& label, CBlockPropsMS& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[2];
        switch (it.Tag()) {
        // A plain item fills the two reluctivities, a curve item the curve and the nonlinear flag.
        // TakeMaterialItem sets the polar flag itself, while TakeCurveItem does not know the axes,
        // so tag 1 is tested again after a curve was read.
        case kTagMaterial:
        case kTagMaterialPolar:
            if (!it.IsCurve())
                TakeMaterialItem(it, props.axes, props.nux, props.nuy);
            else if (TakeCurveItem(it, props.curve, props.nonlinear, CurveNominal::FirstSlope) &&
                     it.Tag() == kTagMaterialPolar)
                props.axes = 1;
            break;
        case kTagSource:
            it.ReadFloats(&props.J, 1);
            break;
        case kTagCoercive:
            if (it.ReadFloats(v, 2))
                props.hcx = v[0], props.hcy = v[1];
            break;
        }
    }
}

void PackBlockPropsMS(CLabelItem& label, const CBlockPropsMS& props)
{
    CStreamRewrite rewrite(label);
    // A nonlinear block counts as having a material even with nux = 0, because its material is the
    // curve.
    if (!props.nonlinear && props.nux == 0)
        return;
    AppendMaterialItem(label, props.axes, props.nux, props.nuy, props.nonlinear ? &props.curve : nullptr);
    if (props.J != 0)
        AppendFloatItem(label, PlainCode(kTagSource), {props.J});
    // Both components share one item, so one non-zero component writes both: hcx = 0 and hcy = 900
    // gives the payload {0, 900}.
    if (props.hcx != 0 || props.hcy != 0)
        AppendFloatItem(label, PlainCode(kTagCoercive), {props.hcx, props.hcy});
}

int CompareBlockPropsMS(const CBlockPropsMS& a, const CBlockPropsMS& b)
{
    const bool aHas = a.nonlinear || a.nux != 0;
    const bool bHas = b.nonlinear || b.nux != 0;
    // Two records without a material both pack to an empty stream, so differences in J or the
    // coercive force do not matter between them. The test must stay in step with the early return
    // in PackBlockPropsMS.
    if (!aHas && !bHas)
        return 0;
    // Curve points are not compared; a changed curve shows only through m_bModified. Code that
    // edits a curve has to set that mark, or the edit counts as no change.
    if (a.axes != b.axes || a.nonlinear != b.nonlinear || a.nux != b.nux || a.nuy != b.nuy ||
        a.curve.m_bModified || b.curve.m_bModified || a.J != b.J || a.hcx != b.hcx || a.hcy != b.hcy)
        return 1;
    return 0;
}

// --- heat-transfer blocks and edges ----------------------------------------------------------

void UnpackBlockPropsHT(const CLabelItem& label, CBlockPropsHT& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (!it.IsCurve())
                TakeMaterialItem(it, props.axes, props.lx, props.ly);
            else if (TakeCurveItem(it, props.lambdaCurve, props.nonlinear, CurveNominal::FirstValue) &&
                     it.Tag() == kTagMaterialPolar)
                props.axes = 1;
            break;
        case kTagSource:
            // The source has its own curve flag, independent of the conductivity: a block can have
            // a constant conductivity and a power that depends on temperature, or the reverse.
            if (it.IsCurve())
                TakeCurveItem(it, props.qCurve, props.sourceCurve, CurveNominal::FirstValue);
            else
                it.ReadFloats(&props.q, 1);
            break;
        case kTagHeatExtra:
            it.ReadFloats(&props.extra, 1);
            break;
        }
    }
}

void PackBlockPropsHT(CLabelItem& label, const CBlockPropsHT& props)
{
    CStreamRewrite rewrite(label);
    if (!props.nonlinear && props.lx == 0)
        return;
    AppendMaterialItem(label, props.axes, props.lx, props.ly, props.nonlinear ? &props.lambdaCurve : nullptr);
    // The curve takes precedence over the constant, so q is not stored while sourceCurve is set.
    if (props.sourceCurve)
        props.qCurve.Pack(label, CurveCode(kTagSource));
    else if (props.q != 0)
        AppendFloatItem(label, PlainCode(kTagSource), {props.q});
    // The value is written back as it was read, so that editing other properties of the block does
    // not lose it.
    if (props.extra != 0)
        AppendFloatItem(label, PlainCode(kTagHeatExtra), {props.extra});
}

int CompareBlockPropsHT(const CBlockPropsHT& a, const CBlockPropsHT& b)
{
    const bool aHas = a.nonlinear || a.lx != 0;
    const bool bHas = b.nonlinear || b.lx != 0;
    // Same rule as in PackBlockPropsHT: without a conductivity nothing would be stored for either
    // record, whatever the sources hold.
    if (!aHas && !bHas)
        return 0;
    const bool same = a.axes == b.axes && a.nonlinear == b.nonlinear && a.sourceCurve == b.sourceCurve &&
                      a.lx == b.lx && a.ly == b.ly && a.q == b.q && a.extra == b.extra &&
                      !a.lambdaCurve.m_bModified && !a.qCurve.m_bModified && !b.lambdaCurve.m_bModified &&
                      !b.qCurve.m_bModified;
    return same ? 0 : 1;
}

void UnpackEdgePropsHT(const CLabelItem& label, CEdgePropsHT& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[3];
        switch (it.Tag()) {
        case kTagEdgeValue:
            if (it.ReadFloats(v, 3)) {
                props.mode = CEdgePropsHT::Temperature;
                props.T0 = v[0], props.a = v[1], props.b = v[2];
            }
            break;
        case kTagEdgeSource:
            // Flux, convection and radiation can act on the same edge, so each item adds its own
            // bit. All three together give flags 1 | 2 | 4 = 7.
            if (it.ReadFloats(&props.qs, 1)) {
                props.mode = CEdgePropsHT::Flux;
                props.flags |= CEdgePropsHT::HasFlux;
            }
            break;
        case kTagConvection:
            if (it.ReadFloats(v, 2)) {
                props.mode = CEdgePropsHT::Flux;
                props.flags |= CEdgePropsHT::HasConvection;
                props.Tc = v[0], props.alpha = v[1];
            }
            break;
        case kTagRadiation:  // with or without bit 15
            if (it.ReadFloats(v, 2)) {
                props.mode = CEdgePropsHT::Flux;
                props.flags |= CEdgePropsHT::HasRadiation;
                props.Tr = v[0], props.betaK = v[1];
            }
            break;
        case kTagConvectionOld:
            // The older combined form: one ambient temperature for both.
            if (it.ReadFloats(v, 3)) {
                // The payload is split into the separate fields, so packing writes tags 121 and
                // 130 instead. For {300, 5, 0} both temperatures become 300 and alpha 5, but only
                // HasConvection is set, and the edge is stored as tag 121 with {300, 5}.
                props.mode = CEdgePropsHT::Flux;
                props.Tc = props.Tr = v[0];
                props.alpha = v[1];
                props.betaK = v[2];
                // A zero coefficient means that this part of the combined item is absent, so its
                // flag stays clear.
                if (v[1] != 0)
                    props.flags |= CEdgePropsHT::HasConvection;
                if (v[2] != 0)
                    props.flags |= CEdgePropsHT::HasRadiation;
            }
            break;
        case kTagEdgeEqual:
            props.mode = CEdgePropsHT::Equal;
            break;
        }
    }
}

void PackEdgePropsHT(CLabelItem& label, const CEdgePropsHT& props)
{
    CStreamRewrite rewrite(label);
    switch (props.mode) {
    case CEdgePropsHT::Temperature:
        AppendFloatItem(label, PlainCode(kTagEdgeValue), {props.T0, props.a, props.b});
        break;
    case CEdgePropsHT::Equal:
        label.AppendPropertyItem(nullptr, PlainCode(kTagEdgeEqual), 0);
        break;
    case CEdgePropsHT::Flux:
        // The flags decide what is written, not the values, so a flagged heat flux of 0 is kept.
        // Flags count in this mode only, and mode Flux with no flag leaves the stream empty.
        if (props.flags & CEdgePropsHT::HasFlux)
            AppendFloatItem(label, PlainCode(kTagEdgeSource), {props.qs});
        if (props.flags & CEdgePropsHT::HasConvection)
            AppendFloatItem(label, PlainCode(kTagConvection), {props.Tc, props.alpha});
        if (props.flags & CEdgePropsHT::HasRadiation)
            AppendFloatItem(label, kCodeRadiation, {props.Tr, props.betaK});
        break;
    }
}
