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

// Electrostatics, magnetostatics, heat transfer and current flow: a value per
// node, the field vector per sector (and, in electrostatics, the field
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
    const std::vector<PictureLayer>& PictureLayers() const override;
    bool DrawsInSquaredRadius(const ShowDoc& doc) const override;
    int VectorKindCount() const override { return 2; }
    int VectorBoundSlot(int kind) const override;
    CPointD VectorAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& at, int kind) const override;
    bool DependsOnCoordinates(int slot) const override;
    void SetDefaultPicture(CPictureState& state, const ShowDoc& doc) const override;
    int RangedSlotCount(const ShowDoc& doc) const override;
    bool CellFromExtent() const override { return true; }
    void SetDefaultScales(CPictureSettings& settings, const float* minima, const float* maxima) const override;
    bool SwitchLayers(CPictureState& state, const CPictureSwitch& sw) const override;
    int FieldViewDialogId(int problemType) const override;
    const CFieldViewPage& FieldViewPage() const override;
    std::vector<std::vector<int>> FieldViewGroups(const ShowDoc* doc) const override;
    int ExportQuantityCount(int problemType) const override;

    // --- integrals: integrands along a contour and over blocks, and their finishing ---
    // The integrands, their finishing and the calculator's list (ScalarFamilyIntegrals.cpp).
    void SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                          const ShowDoc& doc, const CEvaluation& ev) const override;
    void TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                   const CEvaluation& ev) const override;
    void FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const override;
    void FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const override;
    IntegralTable PhysicalIntegrals(int problemType) const override;
    bool HasNonlinearIntegrals() const override { return true; }

    // --- tables, X-Y plots, local values, field export and saved settings ---
    const std::vector<int>& TableColumnOrder() const override;
    int TablePointQuantities() const override { return 14; }
    int TableLastQuantity() const override { return 17; }
    int TableQuantitiesInUse(int documentQuantities) const override { return documentQuantities; }
    int ValueSlot(int quantity, int) const override { return quantity; }
    const int* const* PlotGroupTable(int problemType) const override;
    int PlotQuantityCount() const override { return 18; }
    int PlotCurvesDialogId(int problemType) const override;
    int PlotGroupIndexLimit() const override { return 13; }
    bool IsLengthSlot(int) const override { return false; }
    bool VectorScaleIsPerLength() const override { return false; }
    int LineStepItemIndex(int) const override { return 0; }
    bool TakesSavedColour() const override { return true; }
    // The values tree's items of the family (ScalarFamilyTables.cpp).
    void AddValuesItems(CValuesTreeBuilder& tree, const ShowDoc& doc) const override;
    // The field vector 1-3 shows arrows of kind 0, the flux vector 4-6 of kind 1.
    int ValuesVectorKind(int slot) const override;

    // --- opening the results: block records, links and file parts ---
    // Electrostatics 0, magnetostatics 1, heat transfer 2, current flow 3.
    int ProblemCode(int problemType) const override;
    // Axisymmetric magnetostatics.
    bool IsAxisymmetricMS(int problemType, int modelClass) const override;
    // A source makes HasSource.
    std::uint16_t BlockFlags(const CBlockProps& props) const override;
    // Electrostatics recovers the field gradient.
    bool RecoversGradients(int problemType) const override;
};
