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

    // --- field picture: layers, default picture and ranges ---

    // --- integrals: integrands along a contour and over blocks, and their finishing ---

    // --- tables, X-Y plots, local values, field export and saved settings ---
    const std::vector<int>& TableColumnOrder() const override;
    int TablePointQuantities() const override { return 21; }
    int TableLastQuantity() const override { return 28; }
    int TableQuantitiesInUse(int) const override { return 21; }
    bool HasValueKinds() const override { return true; }
    int ValueSlot(int quantity, int kind) const override;
    const int* const* PlotGroupTable(int problemType) const override;
    int PlotQuantityCount() const override { return 30; }
    int PlotCurvesDialogId(int problemType) const override;
    int PlotGroupIndexLimit() const override { return 58; }
    int VectorKindCount() const override { return 4; }
    bool IsLengthSlot(int) const override { return false; }
    bool VectorScaleIsPerLength() const override { return false; }
    bool HasFieldLines() const override { return true; }
    bool HasTensorPicture() const override { return false; }
    int LineStepItemIndex(int problemType) const override { return problemType; }
    // A harmonic window keeps its own colours.
    bool TakesSavedColour() const override { return false; }
};
