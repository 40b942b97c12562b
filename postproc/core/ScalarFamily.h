#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "foundation/NumericHelpers.h"
#include "postproc/core/ResultRecords.h"
#include "postproc/core/ResultsFamily.h"
#include "problem/ProblemTypes.h"

// gradient recovered at loading).
class CScalarFamily final : public CResultsFamily {
public:
    // --- identity, node layout and property records ---
    int GetIndex() const override { return Scalar; }
    const char* GetName() const override { return "scalar"; }
    const std::vector<int>& ProblemTypes() const override
    {
        static const std::vector<int> types = {ProblemElectrostatics, ProblemMagnetostatics, ProblemHeatTransfer,
                                               ProblemCurrentFlow};
        return types;
    }
    int SlotCount() const override { return 14; }
    int ContourSlotCount() const override { return 23; }
    int QuantityCount(int problemType) const override
    {
        switch (problemType) {
        case ProblemElectrostatics: return 14;
        case ProblemHeatTransfer: return 8;   // no energy density, no field gradient
        default: return 9;                    // no field gradient
        }
    }
    int FluxFunctionLine(int problemType, int modelClass) const override
    {
        return problemType == ProblemMagnetostatics && modelClass == ClassAxisymmetric ? 18 : -1;
    }
    int NodeFloats() const override { return 1; }
    int FileNodeFloats() const override { return 1; }
    bool NodeFloatsAreLengths() const override { return false; }
    int SectorFloats() const override { return 5; }
    int FileSectorFloats() const override { return 2; }

    void TakeBlockItem(int, const PackedListIterator& it, CBlockProps& p) const override
    {
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if ((it.Code() & kCodeCurveItem) == kCodeCurveItem) {
                p.curve.Load(it.PayloadBytes());
            } else {
                float v[2];
                if (!it.ReadFloats(v, 2))
                    return;
                p.m1 = v[0];
                p.m2 = v[1];
            }
            p.flags |= CBlockProps::ScMaterial;
            if (it.DependsOnSolution())
                p.flags |= CBlockProps::ScCurve;
            else
                p.flags &= static_cast<std::uint16_t>(~CBlockProps::ScCurve);
            if (it.Tag() == kTagMaterialPolar)
                p.flags |= CBlockProps::ScPolar;
            break;
        case kTagSource: p.flags |= CBlockProps::ScSource; break;
        default: break;
        }
    }

    // --- point quantities: the record at a node, one slot, undefined slots ---
    CQuantityRecord GetQuantities(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node) const override;
    double GetQuantity(const ShowDoc& doc, const CEvaluation& ev, int i, const CResultNode& node, double nx,
                       double ny) const override;
    bool IsQuantityUndefined(const ShowDoc& doc, const CEvaluation& ev, int i) const override;

    // --- field picture: layers, default picture and ranges ---

    // --- integrals: integrands along a contour and over blocks, and their finishing ---

    // --- tables, X-Y plots, local values, field export and saved settings ---
};
