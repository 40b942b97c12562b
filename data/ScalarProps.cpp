#include "data/ScalarProps.h"

#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"

namespace {

std::uint16_t Code(int tag)
{
    return static_cast<std::uint16_t>(tag);
}

std::uint16_t CurveCode(int tag)
{
    return static_cast<std::uint16_t>(kCodeCurveItem | tag);
}

}  // namespace

bool ReadCurveItem(const PackedListIterator& item, CMaterialCurve& curve)
{
    if (!CurvePayloadIsWhole(item.PayloadBytes()))
        return false;
    curve.Read(item.PayloadBytes());
    return true;
}

// --- vertices and edges -----------------------------------------------------------

void UnpackVertexProps(const CLabelItem& label, CVertexProps& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        switch (it.Tag()) {
        case kTagVertexValue:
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
    if (props.mode == CVertexProps::Value)
        AppendFloatItem(label, Code(kTagVertexValue), {props.value});
    else if (props.mode == CVertexProps::Source)
        AppendFloatItem(label, Code(kTagVertexSource), {props.source});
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
        case kTagEdgeEqual:
            props.mode = CEdgeProps::Equal;
            break;
        }
    }
}

void PackEdgeProps(CLabelItem& label, const CEdgeProps& props)
{
    CStreamRewrite rewrite(label);
    switch (props.mode) {
    case CEdgeProps::Value:
        AppendFloatItem(label, Code(kTagEdgeValue), {props.U0, props.a, props.b});
        break;
    case CEdgeProps::Source:
        AppendFloatItem(label, Code(kTagEdgeSource), {props.surface});
        break;
    case CEdgeProps::Equal:
        label.AppendPropertyItem(nullptr, Code(kTagEdgeEqual), 0);
        break;
    }
}

// --- electrostatic and current-flow blocks -----------------------------------------

void UnpackBlockPropsES(const CLabelItem& label, CBlockPropsES& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[2];
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (it.ReadFloats(v, 2)) {
                if (it.Tag() == kTagMaterialPolar)
                    props.axes = 1;
                props.ex = v[0], props.ey = v[1];
            }
            break;
        case kTagSource:
            it.ReadFloats(&props.rho, 1);
            break;
        }
    }
}

void PackBlockPropsES(CLabelItem& label, const CBlockPropsES& props)
{
    CStreamRewrite rewrite(label);
    // A block without a material has no properties at all.
    if (props.ex == 0)
        return;
    AppendFloatItem(label, Code(props.axes ? kTagMaterialPolar : kTagMaterial), {props.ex, props.ey});
    if (props.rho != 0)
        AppendFloatItem(label, Code(kTagSource), {props.rho});
}

void UnpackBlockPropsCF(const CLabelItem& label, CBlockPropsCF& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[2];
        if ((it.Tag() == kTagMaterial || it.Tag() == kTagMaterialPolar) && it.ReadFloats(v, 2)) {
            if (it.Tag() == kTagMaterialPolar)
                props.axes = 1;
            props.sx = v[0], props.sy = v[1];
        }
    }
}

void PackBlockPropsCF(CLabelItem& label, const CBlockPropsCF& props)
{
    CStreamRewrite rewrite(label);
    if (props.sx != 0)
        AppendFloatItem(label, Code(props.axes ? kTagMaterialPolar : kTagMaterial), {props.sx, props.sy});
}

// --- magnetostatic blocks ---------------------------------------------------------------

void UnpackBlockPropsMS(const CLabelItem& label, CBlockPropsMS& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[2];
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (it.IsCurve()) {
                if (!ReadCurveItem(it, props.curve))
                    break;
                props.nonlinear = 1;
                if (props.curve.GetCount() > 0)
                    props.curve.m_fNominal = props.curve.GetPoint(0).c1;
            } else if (it.ReadFloats(v, 2)) {
                props.nux = v[0], props.nuy = v[1];
            } else {
                break;
            }
            if (it.Tag() == kTagMaterialPolar)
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
    if (!props.nonlinear && props.nux == 0)
        return;
    const int tag = props.axes ? kTagMaterialPolar : kTagMaterial;
    if (props.nonlinear)
        props.curve.Pack(label, CurveCode(tag));
    else
        AppendFloatItem(label, Code(tag), {props.nux, props.nuy});
    if (props.J != 0)
        AppendFloatItem(label, Code(kTagSource), {props.J});
    if (props.hcx != 0 || props.hcy != 0)
        AppendFloatItem(label, Code(kTagCoercive), {props.hcx, props.hcy});
}

int CompareBlockPropsMS(const CBlockPropsMS& a, const CBlockPropsMS& b)
{
    const bool aHas = a.nonlinear || a.nux != 0;
    const bool bHas = b.nonlinear || b.nux != 0;
    if (!aHas && !bHas)
        return 0;
    if (a.axes != b.axes || a.nonlinear != b.nonlinear || a.nux != b.nux || a.nuy != b.nuy ||
        a.curve.m_bModified || b.curve.m_bModified || a.J != b.J || a.hcx != b.hcx || a.hcy != b.hcy)
        return 1;
    return 0;
}

// --- heat-transfer blocks and edges ----------------------------------------------------------

void UnpackBlockPropsHT(const CLabelItem& label, CBlockPropsHT& props)
{
    for (PackedListIterator it(label); it; it.Next()) {
        float v[2];
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (it.IsCurve()) {
                if (!ReadCurveItem(it, props.lambdaCurve))
                    break;
                props.nonlinear = 1;
                if (props.lambdaCurve.GetCount() > 0)
                    props.lambdaCurve.m_fNominal = props.lambdaCurve.GetPoint(0).value;
            } else if (it.ReadFloats(v, 2)) {
                props.lx = v[0], props.ly = v[1];
            } else {
                break;
            }
            if (it.Tag() == kTagMaterialPolar)
                props.axes = 1;
            break;
        case kTagSource:
            if (it.IsCurve()) {
                if (!ReadCurveItem(it, props.qCurve))
                    break;
                props.sourceCurve = 1;
                if (props.qCurve.GetCount() > 0)
                    props.qCurve.m_fNominal = props.qCurve.GetPoint(0).value;
            } else {
                it.ReadFloats(&props.q, 1);
            }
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
    const int tag = props.axes ? kTagMaterialPolar : kTagMaterial;
    if (props.nonlinear)
        props.lambdaCurve.Pack(label, CurveCode(tag));
    else
        AppendFloatItem(label, Code(tag), {props.lx, props.ly});
    if (props.sourceCurve)
        props.qCurve.Pack(label, CurveCode(kTagSource));
    else if (props.q != 0)
        AppendFloatItem(label, Code(kTagSource), {props.q});
    if (props.extra != 0)
        AppendFloatItem(label, Code(kTagHeatExtra), {props.extra});
}

int CompareBlockPropsHT(const CBlockPropsHT& a, const CBlockPropsHT& b)
{
    const bool aHas = a.nonlinear || a.lx != 0;
    const bool bHas = b.nonlinear || b.lx != 0;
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
                props.mode = CEdgePropsHT::Flux;
                props.Tc = props.Tr = v[0];
                props.alpha = v[1];
                props.betaK = v[2];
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
        AppendFloatItem(label, Code(kTagEdgeValue), {props.T0, props.a, props.b});
        break;
    case CEdgePropsHT::Equal:
        label.AppendPropertyItem(nullptr, Code(kTagEdgeEqual), 0);
        break;
    case CEdgePropsHT::Flux:
        if (props.flags & CEdgePropsHT::HasFlux)
            AppendFloatItem(label, Code(kTagEdgeSource), {props.qs});
        if (props.flags & CEdgePropsHT::HasConvection)
            AppendFloatItem(label, Code(kTagConvection), {props.Tc, props.alpha});
        if (props.flags & CEdgePropsHT::HasRadiation)
            AppendFloatItem(label, kCodeRadiation, {props.Tr, props.betaK});
        break;
    }
}
