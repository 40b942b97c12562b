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
    const std::vector<PictureLayer>& PictureLayers() const override;
    bool DrawsInSquaredRadius(const ShowDoc& doc) const override;
    int VectorKindCount() const override { return 4; }
    int VectorBoundSlot(int kind) const override;
    CPointD VectorAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& at, int kind) const override;
    bool HasValueKinds() const override { return true; }
    bool DependsOnCoordinates(int slot) const override;
    void SetDefaultPicture(CPictureState& state, const ShowDoc& doc) const override;
    void SetDefaultScales(CPictureSettings& settings, const float* minima, const float* maxima) const override;
    bool SwitchLayers(CPictureState& state, const CPictureSwitch& sw) const override;
    int FieldViewDialogId(int problemType) const override;
    const CFieldViewPage& FieldViewPage() const override;
    std::vector<std::vector<int>> FieldViewGroups(const ShowDoc* doc) const override;
    int ExportQuantityCount(int problemType) const override;

    // --- integrals: integrands along a contour and over blocks, and their finishing ---
    // The integrands, their finishing and the calculator's list (HarmonicFamilyIntegrals.cpp).
    // Complex sums with the average and double-frequency parts of products.
    int IntegralVectorSize() const override { return 22; }
    void SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                          const ShowDoc& doc, const CEvaluation& ev) const override;
    void TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                   const CEvaluation& ev) const override;
    // The Joule losses: conducting blocks only, each block's sum divided by
    // its conductivity.
    bool IntegratesBlock(int id, const CResultBlock& b) const override;
    bool SumsBlocksApart(int id) const override;
    void FinishBlockSum(int id, const CResultBlock& b, IntegralVector& v) const override;
    void FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const override;
    void FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const override;
    IntegralTable PhysicalIntegrals(int problemType) const override;
    IntegralKind PhysicalIntegralKind(int code) const override;
    int IntegralDialogId() const override;

    // --- tables, X-Y plots, local values, field export and saved settings ---
    const std::vector<int>& TableColumnOrder() const override;
    int TablePointQuantities() const override { return 21; }
    int TableLastQuantity() const override { return 28; }
    int TableQuantitiesInUse(int) const override { return 21; }
    int ValueSlot(int quantity, int kind) const override;
    const int* const* PlotGroupTable(int problemType) const override;
    int PlotQuantityCount() const override { return 30; }
    int PlotCurvesDialogId(int problemType) const override;
    int PlotGroupIndexLimit() const override { return 58; }
    bool IsLengthSlot(int) const override { return false; }
    bool VectorScaleIsPerLength() const override { return false; }
    int LineStepItemIndex(int problemType) const override { return problemType; }
    // A harmonic window keeps its own colours.
    bool TakesSavedColour() const override { return false; }
    // The values tree's items of the family (HarmonicFamilyTables.cpp).
    void AddValuesItems(CValuesTreeBuilder& tree, const ShowDoc& doc) const override;
    // In every value kind, the vectors 2-4, 5-7 and 13-15 show arrows of kinds 0, 1, 2.
    int ValuesVectorKind(int slot) const override;
    // The potential, the voltage and the total, source and eddy current densities.
    CComplex ComplexValue(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node,
                          int quantity) const override;

    // --- opening the results: block records, links and file parts ---
    // The source of a conductor without a given total current.
    void FinishBlockProps(CBlockProps& props, const ShowDoc& doc) const override;
    // A source makes HasSource, a conductivity Conducting.
    std::uint16_t BlockFlags(const CBlockProps& props) const override;
    // The sources of the conductors with a given total current.
    void ReadLeadingValues(std::vector<CBlockProps>& props, const std::function<float()>& next) const override;
};
