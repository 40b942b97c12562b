// The label properties of a property data file as the label sheets and the
// curve editor read them: every label of an accepted file is unpacked into
// the record of its problem type and kind, packed back and unpacked again
// (what a sheet writes back must read back the same), and every curve item
// is read as the editor's curve and as the solvers' spline and evaluated
// over its points and beyond.
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "FuzzSupport.h"
#include "data/DataFile.h"
#include "data/HarmonicProps.h"
#include "data/LabelList.h"
#include "data/MaterialCurve.h"
#include "data/PropertyStream.h"
#include "data/ScalarProps.h"
#include "data/StressProps.h"
#include "foundation/SplineCurve.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "problem/ProblemTypes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Unpacks `label` into Record, packs it into a fresh label of the same kind,
// and does it once more: the second packing must give the first one's bytes.
template <class Record>
void RoundTrip(const CLabelItem& label, void (*unpack)(const CLabelItem&, Record&),
               void (*pack)(CLabelItem&, const Record&))
{
    auto packed = [&](const CLabelItem& from) {
        Record r{};
        unpack(from, r);
        CLabelList list(static_cast<LabelKind>(label.GetKind()));
        CLabelItem* to = list.AddLabel("L");
        pack(*to, r);
        return Bytes(to->Stream().begin(), to->Stream().end());
    };
    try {
        const Bytes once = packed(label);
        CLabelList list(static_cast<LabelKind>(label.GetKind()));
        const Bytes twice = packed(*list.AddLabel("L", once));
        if (once != twice) {
            std::fprintf(stderr, "a label's properties packed twice differ (%zu and %zu bytes)\n", once.size(),
                         twice.size());
            __builtin_trap();
        }
    } catch (const fw::Exception&) {
        // A stream that does not fit its fields is refused with a message.
    }
}

void RoundTripLabel(int type, const CLabelItem& label)
{
    switch (label.GetKind()) {
    case LabelBlock:
        switch (type) {
        case ProblemElectrostatics: RoundTrip(label, UnpackBlockPropsES, PackBlockPropsES); break;
        case ProblemMagnetostatics: RoundTrip(label, UnpackBlockPropsMS, PackBlockPropsMS); break;
        case ProblemHeatTransfer: RoundTrip(label, UnpackBlockPropsHT, PackBlockPropsHT); break;
        case ProblemStress: RoundTrip(label, UnpackBlockPropsSA, PackBlockPropsSA); break;
        case ProblemCurrentFlow: RoundTrip(label, UnpackBlockPropsCF, PackBlockPropsCF); break;
        case ProblemHarmonic: RoundTrip(label, UnpackBlockPropsHE, PackBlockPropsHE); break;
        default: break;
        }
        break;
    case LabelEdge:
        switch (type) {
        case ProblemHeatTransfer: RoundTrip(label, UnpackEdgePropsHT, PackEdgePropsHT); break;
        case ProblemStress: RoundTrip(label, UnpackEdgePropsSA, PackEdgePropsSA); break;
        case ProblemHarmonic: RoundTrip(label, UnpackEdgePropsHE, PackEdgePropsHE); break;
        default: RoundTrip(label, UnpackEdgeProps, PackEdgeProps); break;
        }
        break;
    case LabelVertex:
        switch (type) {
        case ProblemStress: RoundTrip(label, UnpackVertexPropsSA, PackVertexPropsSA); break;
        case ProblemHarmonic: RoundTrip(label, UnpackVertexPropsHE, PackVertexPropsHE); break;
        default: RoundTrip(label, UnpackVertexProps, PackVertexProps); break;
        }
        break;
    default: break;
    }
}

// A curve item read by the editor and by the solvers, each evaluated at its
// points, between them and beyond both ends.
void EvaluateCurve(const PackedListIterator& item)
{
    CMaterialCurve curve;
    if (!ReadCurveItem(item, curve))
        return;
    std::vector<double> at = {0.0, -1.0, 1.0};
    for (const CCurvePoint& p : curve.Points()) {
        at.push_back(p.x);
        at.push_back(double(p.x) * 1.5 + 0.25);
    }
    double lo = 0, hi = 0;
    for (double x : at) {
        (void)curve.Evaluate(x);
        if (x > 0.0)
            curve.GetRange(0.0, x, lo, hi);
    }
    CSplineCurve spline;
    try {
        spline.Load(item.PayloadBytes(), "fuzz");
    } catch (const fw::Exception&) {
        return;
    }
    double value = 0, slope = 0, secant = 0, derivative = 0;
    for (double x : at) {
        (void)spline.Value(x);
        spline.ValueAndSlope(x, value, slope);
        spline.ValueAndSlopeNonPositive(x, value, slope);
        (void)spline.SecantAtLength(x);
        (void)spline.IntegralToLength(x);
        if (x >= 0.0)
            spline.SecantFromSquare(x, secant, derivative);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FreshInterface();
    CLabelLists lists;
    int type = 0;
    try {
        fw::ArchiveReader ar(Bytes(data, data + size), "fuzz.des");
        type = ReadDataFile(ar, lists).problemType;
    } catch (const fw::Exception&) {
        return 0;
    }
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        for (const CLabelItem* label : lists[kind]) {
            RoundTripLabel(type, *label);
            for (PackedListIterator it(*label); it; it.Next())
                if (it.IsCurve())
                    EvaluateCurve(it);
        }
    return 0;
}
