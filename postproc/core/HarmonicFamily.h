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

// Time-harmonic magnetics: complex A per node, complex B per sector.
class CHarmonicFamily final : public CResultsFamily {
public:
    // --- identity, node layout and property records ---
    int GetIndex() const override { return Harmonic; }
    const char* GetName() const override { return "harmonic"; }
    const std::vector<int>& ProblemTypes() const override
    {
        static const std::vector<int> types = {ProblemHarmonic};
        return types;
    }
    int SlotCount() const override { return 59; }
    int ContourSlotCount() const override { return 88; }
    int QuantityCount(int) const override { return 59; }
    int FluxFunctionLine(int, int modelClass) const override { return modelClass == ClassAxisymmetric ? 29 : -1; }
    int NodeFloats() const override { return 2; }
    int FileNodeFloats() const override { return 2; }
    bool NodeFloatsAreLengths() const override { return false; }
    int SectorFloats() const override { return 4; }
    int FileSectorFloats() const override { return 4; }

    void TakeBlockItem(int, const PackedListIterator& it, CBlockProps& p) const override
    {
        float v[2];
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (it.ReadFloats(v, 2)) {
                p.flags |= CBlockProps::HePermeability;
                if (it.Tag() == kTagMaterialPolar)
                    p.flags |= CBlockProps::HePolar;
                p.m1 = v[0];
                p.m2 = v[1];
            }
            break;
        case kTagSource:
            if (it.ReadFloats(v, 2)) {
                p.flags |= CBlockProps::HeSource;
                p.sourceRe = static_cast<float>(v[0] * CosDeg(v[1]));
                p.sourceIm = static_cast<float>(v[0] * SinDeg(v[1]));
            }
            break;
        case kTagConductivity:
            if (it.ReadFloats(v, 1))
                p.conductivity = v[0];
            break;
        case kTagTotalCurrent: p.flags |= CBlockProps::HeTotalCurrent; break;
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
