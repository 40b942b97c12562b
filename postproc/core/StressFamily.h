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

// Stress analysis: displacement and temperature per node, strain per sector.
class CStressFamily final : public CResultsFamily {
public:
    // --- identity, node layout and property records ---
    int GetIndex() const override { return Stress; }
    const char* GetName() const override { return "stress"; }
    const std::vector<int>& ProblemTypes() const override
    {
        static const std::vector<int> types = {ProblemStress};
        return types;
    }
    int SlotCount() const override { return 21; }
    int ContourSlotCount() const override { return 34; }
    int QuantityCount(int) const override { return 21; }
    int FluxFunctionLine(int, int) const override { return -1; }
    int NodeFloats() const override { return 3; }
    int FileNodeFloats() const override { return 2; }
    bool NodeFloatsAreLengths() const override { return true; }
    int SectorFloats() const override { return 3; }
    int FileSectorFloats() const override { return 3; }

    void TakeBlockItem(int, const PackedListIterator& it, CBlockProps& p) const override
    {
        switch (it.Tag()) {
        case kTagElasticOld:
        case kTagElastic:
        case kTagElasticPolar:
            if (it.ReadFloats(p.elastic, 7)) {
                p.flags |= CBlockProps::SaElastic;
                if (it.Tag() == kTagElasticPolar)
                    p.flags |= CBlockProps::SaPolar;
            }
            break;
        case kTagThermal:
            if (it.ReadFloats(p.thermal, 5))
                p.flags |= CBlockProps::SaThermal;
            break;
        case kTagAllowable: it.ReadFloats(p.allowable, 6); break;
        case kTagAllowableOld: {
            // Tension and compression, the same along both axes; no shear.
            float v[2];
            if (it.ReadFloats(v, 2)) {
                std::fill(std::begin(p.allowable), std::end(p.allowable), 0.0f);
                p.allowable[kAllowTensionX] = p.allowable[kAllowTensionY] = v[0];
                p.allowable[kAllowCompressionX] = p.allowable[kAllowCompressionY] = v[1];
            }
            break;
        }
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
    int VectorKindCount() const override { return 1; }
    int VectorBoundSlot(int kind) const override;
    CPointD VectorAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& at, int kind) const override;
    bool DependsOnCoordinates(int slot) const override;
    void SetDefaultPicture(CPictureState& state, const ShowDoc& doc) const override;
    void SetDefaultScales(CPictureSettings& settings, const float* minima, const float* maxima) const override;
    bool SwitchLayers(CPictureState& state, const CPictureSwitch& sw) const override;
    int FieldViewDialogId(int problemType) const override;
    const CFieldViewPage& FieldViewPage() const override;
    std::vector<std::vector<int>> FieldViewGroups(const ShowDoc* doc) const override;
    int ExportQuantityCount(int problemType) const override;

    // --- integrals: integrands along a contour and over blocks, and their finishing ---
    // The integrands, their finishing and the calculator's list (StressFamilyIntegrals.cpp).
    void SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                          const ShowDoc& doc, const CEvaluation& ev) const override;
    void TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                   const CEvaluation& ev) const override;
    void FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const override;
    void FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const override;
    IntegralTable PhysicalIntegrals(int problemType) const override;

    // --- tables, X-Y plots, local values, field export and saved settings ---
    const std::vector<int>& TableColumnOrder() const override;
    int TablePointQuantities() const override { return 21; }
    int TableLastQuantity() const override { return 28; }
    int TableQuantitiesInUse(int) const override { return 21; }
    int ValueSlot(int quantity, int) const override { return quantity; }
    const int* const* PlotGroupTable(int problemType) const override;
    int PlotQuantityCount() const override { return 29; }
    int PlotCurvesDialogId(int problemType) const override;
    int PlotGroupIndexLimit() const override { return 20; }
    // The displacement and its two components.
    bool IsLengthSlot(int slot) const override { return slot == 0 || slot == 12 || slot == 13; }
    bool VectorScaleIsPerLength() const override { return true; }
    int LineStepItemIndex(int) const override { return 0; }
    bool TakesSavedColour() const override { return true; }
    // The values tree's items of the family (StressFamilyTables.cpp).
    void AddValuesItems(CValuesTreeBuilder& tree, const ShowDoc& doc) const override;
    // The displacement and its components (0, 12, 13) show its arrows.
    int ValuesVectorKind(int slot) const override;
    // The stresses (1-4, 6-11) show the stress tensor, the strains (15-20) the strain tensor.
    int ValuesTensorKind(int slot) const override;

    // --- opening the results: block records, links and file parts ---
    // The elastic coefficients of a record with elasticity.
    void FinishBlockProps(CBlockProps& props, const ShowDoc& doc) const override;
    // Heat transfer gives the temperatures.
    int LinkedResultsType() const override { return ProblemHeatTransfer; }
    // A heat conductor of the linked problem makes Thermal.
    std::uint16_t BlockFlags(const CBlockProps& props) const override;
};
