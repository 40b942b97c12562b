// CResultsFamily: what sets one postprocessor family apart from the others.
// The results document (ShowDoc), its readers and every window are written
// once over this interface; the three families are its three instances:
//
//   family     problem types   f   quantities   slots   contour slots   k
//   scalar     0, 1, 2, 5      0   14 / 9 / 8   14      23              1
//   stress     4               1   21           21      34              3
//   harmonic   6               2   59           59      88              2
//
// f places the family's templates in the application's template table
// (slots 7 + f, 10 + f, 13 + f; shell/TemplateSlots.h).  k is the number of
// a node record's six floats that belong to the node; the rest belong to
// the sector of the block it is seen from (ResultRecords.h).
//
// Each family is one file (ScalarFamily.cpp, StressFamily.cpp,
// HarmonicFamily.cpp): its class holds everything the family does
// differently, and the shared engine calls it and asks no family index.  A
// family is registered by its accessor below and its place in the list of
// ResultsFamily.cpp.
//
// The family also knows how a block label's property items fill the
// property record, which blocks carry results, and the layout of its
// results body (floats per node and per sector record).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "postproc/core/FieldQuantities.h"

class PackedListIterator;
class CValuesTreeBuilder;
class ShowDoc;
struct CBlockProps;
struct CEvaluation;
struct CFieldViewPage;
struct CPictureSettings;
struct CPictureState;
struct CPictureSwitch;
struct CPointD;
struct CResultBlock;
struct CResultNode;

// Integrals (IntegralQuantities.h, IntegralValues.h).
class IntegralVector;
enum class IntegralKind;
struct IntegralTable;

class CResultsFamily {
public:
    enum Index { Scalar = 0, Stress = 1, Harmonic = 2 };

    virtual ~CResultsFamily() = default;

    virtual int GetIndex() const = 0;
    // "scalar", "stress", "harmonic".
    virtual const char* GetName() const = 0;
    virtual const std::vector<int>& ProblemTypes() const = 0;
    bool Serves(int problemType) const;

    // Point quantity slots (the length of every range array), and the slots
    // along a contour (the point slots, the normal and tangential components
    // and, in the harmonic family, the sample point).
    virtual int SlotCount() const = 0;
    virtual int ContourSlotCount() const = 0;
    // The point quantities in use for a problem type.
    virtual int QuantityCount(int problemType) const = 0;
    // The list line that names quantity 0 in an axisymmetric problem ("Flux
    // Function"), -1 when the family has none.
    virtual int FluxFunctionLine(int problemType, int modelClass) const = 0;

    // Node floats: how many belong to the node (k), how many of them the
    // results body holds per node (the stress temperature comes from a linked
    // problem), whether the first two are lengths (stress displacements, held
    // in model units); sector floats: held per sector, and read per record.
    virtual int NodeFloats() const = 0;
    virtual int FileNodeFloats() const = 0;
    virtual bool NodeFloatsAreLengths() const = 0;
    virtual int SectorFloats() const = 0;
    virtual int FileSectorFloats() const = 0;

    // Takes one property item of a block label into the record (items of
    // other tags are ignored).
    virtual void TakeBlockItem(int problemType, const PackedListIterator& item, CBlockProps& props) const = 0;

    // --- point quantities: the record at a node, one slot, undefined slots ---
    // The point quantities at a node of the evaluation's block (SlotCount
    // slots; the rest 0).
    virtual CQuantityRecord GetQuantities(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node) const = 0;
    // One point or contour slot below ContourSlotCount; the contour slots
    // take the contour's unit normal (nx, ny) at the node.
    virtual double GetQuantity(const ShowDoc& doc, const CEvaluation& ev, int i, const CResultNode& node, double nx,
                               double ny) const = 0;
    // Whether slot i means nothing in the evaluation's block (left out of
    // ranges, colour maps, plots and the values window).
    virtual bool IsQuantityUndefined(const ShowDoc& doc, const CEvaluation& ev, int i) const = 0;

    // --- field picture: layers, default picture and ranges ---
    // One layer of the field picture: what it draws and the plot-flag bit
    // that switches it on (0: always drawn).
    struct PictureLayer {
        enum Kind { ColorMap, Mesh, FieldLines, FieldLines90, ModelBoundary, Vectors, Vectors90, DeformedShape,
                    DeformedBoundary, Tensors };
        Kind kind;
        int flag;
    };
    // The layers the family draws, bottom to top (the 90 degree layers at the
    // phase turned by a quarter period).
    virtual const std::vector<PictureLayer>& PictureLayers() const = 0;
    // Whether the family draws layers of this kind at all.
    bool DrawsLayer(PictureLayer::Kind kind) const
    {
        for (const PictureLayer& l : PictureLayers())
            if (l.kind == kind)
                return true;
        return false;
    }
    // The plot flag that switches the first layer of this kind; 0 when the
    // family draws none.
    int LayerFlag(PictureLayer::Kind kind) const
    {
        for (const PictureLayer& l : PictureLayers())
            if (l.kind == kind)
                return l.flag;
        return 0;
    }
    // Whether the picture has field lines of quantity 0 (and so a field-line step).
    bool HasFieldLines() const { return DrawsLayer(PictureLayer::FieldLines); }
    // Whether quantity 0 is drawn over the squared radius (axisymmetric flux
    // functions, linear in r squared).
    virtual bool DrawsInSquaredRadius(const ShowDoc& doc) const = 0;
    // How many vector kinds the arrows offer (the vector scales in use).
    virtual int VectorKindCount() const = 0;
    // The slot whose block maximum bounds the arrows of a vector kind.
    virtual int VectorBoundSlot(int kind) const = 0;
    // The arrow of a vector kind at a node record (interpolated at a grid point).
    virtual CPointD VectorAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& at, int kind) const = 0;
    // Whether results are complex: viewed at a phase, each quantity in value
    // kinds (at phase, amplitude, RMS; a value index carries the kind,
    // FieldQuantities.h).
    virtual bool HasValueKinds() const { return false; }
    // Whether the values of slot q change with the phase (momentary values).
    virtual bool DependsOnPhase(int slot) const { (void)slot; return false; }
    // Whether the colour map of slot q changes with the displayed coordinates
    // (polar or Cartesian components).
    virtual bool DependsOnCoordinates(int slot) const = 0;

    // The layers, quantity and kinds of a new picture of the document.
    virtual void SetDefaultPicture(CPictureState& state, const ShowDoc& doc) const = 0;
    // The slots that take default ranges.
    virtual int RangedSlotCount(const ShowDoc& doc) const { (void)doc; return SlotCount(); }
    // Whether the default vector cell is a share of the model's extent rather
    // than of the visible width.
    virtual bool CellFromExtent() const { return false; }
    // The default vector, tensor and deformation scales from per-slot minima and maxima.
    virtual void SetDefaultScales(CPictureSettings& settings, const float* minima, const float* maxima) const = 0;
    // Switches the family's own layers (all but the colour map); true when
    // something visible changed.
    virtual bool SwitchLayers(CPictureState& state, const CPictureSwitch& sw) const = 0;

    // The Field View dialog of the family: template, controls and pages.
    virtual int FieldViewDialogId(int problemType) const = 0;
    virtual const CFieldViewPage& FieldViewPage() const = 0;
    // The quantity groups of the dialog (slots per radio button in template
    // order, without the lines the document has no quantity for; empty when
    // the dialog lists value kinds instead).
    virtual std::vector<std::vector<int>> FieldViewGroups(const ShowDoc* doc) const = 0;

    // The field export: how many quantities it offers (each at the slot
    // ValueSlot gives for the export's value kind).
    virtual int ExportQuantityCount(int problemType) const = 0;

    // --- integrals: integrands along a contour and over blocks, and their finishing ---
    // The width of the family's integral vector (IntegralQuantities.h).
    virtual int IntegralVectorSize() const { return 7; }
    // One walker step from n1 to n2 (records of the current block, model
    // units) added to the vector.
    virtual void SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                                  const ShowDoc& doc, const CEvaluation& ev) const = 0;
    // One triangle (corners counter-clockwise for a positive area) added to
    // the vector; the last-area slot receives its doubled signed area.
    virtual void TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                   const CEvaluation& ev) const = 0;
    // Whether the region integral takes in the block at all.
    virtual bool IntegratesBlock(int, const CResultBlock&) const { return true; }
    // Whether each block's sum of the region integral is finished by
    // FinishBlockSum (with the block's material) before it joins the total.
    virtual bool SumsBlocksApart(int) const { return false; }
    virtual void FinishBlockSum(int, const CResultBlock&, IntegralVector&) const {}
    // The sums of a line integral and of a region integral into SI units
    // (with the 2 pi of an axisymmetric problem), measures in their slots.
    virtual void FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const = 0;
    virtual void FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const = 0;
    // The Integral Calculator's physical quantities for a problem type
    // (code words in list order) and the string id of quantity 0's text.
    virtual IntegralTable PhysicalIntegrals(int problemType) const = 0;
    // Whether a block material given by a curve makes the problem nonlinear
    // (offering the nonlinear-only quantities).
    virtual bool HasNonlinearIntegrals() const { return false; }
    // What the four numbers of a physical quantity's value mean.
    virtual IntegralKind PhysicalIntegralKind(int code) const;
    // The Integral Calculator's dialog template.
    virtual int IntegralDialogId() const;

    // --- tables, X-Y plots, local values, field export and saved settings ---
    // The table's column ids in display order: position and normal, then the
    // quantities (TableColumns.h).
    virtual const std::vector<int>& TableColumnOrder() const = 0;
    // Table quantities 0..TablePointQuantities()-1 come from the record at the
    // row's point, the rest up to TableLastQuantity() need the contour's normal.
    virtual int TablePointQuantities() const = 0;
    virtual int TableLastQuantity() const = 0;
    // The point quantity columns offered without a contour, given the
    // document's quantities in use.
    virtual int TableQuantitiesInUse(int documentQuantities) const = 0;
    // The slot that holds `quantity` in value kind `kind`.
    virtual int ValueSlot(int quantity, int kind) const = 0;
    // The X-Y plot's curve groups for a problem type: lists of quantities
    // each ended by -1, the table ended by a null list.
    virtual const int* const* PlotGroupTable(int problemType) const = 0;
    // The quantities the plot's range arrays hold, and the highest group
    // index the plot's automation accepts.
    virtual int PlotQuantityCount() const = 0;
    virtual int PlotGroupIndexLimit() const = 0;
    // The template of the plot's Curves dialog for a problem type.
    virtual int PlotCurvesDialogId(int problemType) const = 0;
    // Whether point slot `slot` is a length (its range is saved in metres).
    virtual bool IsLengthSlot(int slot) const = 0;
    // Whether vector scales are per length (saved per metre).
    virtual bool VectorScaleIsPerLength() const = 0;
    // The index the saved line step's item carries.
    virtual int LineStepItemIndex(int problemType) const = 0;
    // Whether the saved settings' colour byte sets the window's grey scale.
    virtual bool TakesSavedColour() const = 0;
    // The family's items of the local-values tree, added under the root
    // after the coordinates (LocalValues.h).
    virtual void AddValuesItems(CValuesTreeBuilder& tree, const ShowDoc& doc) const = 0;
    // The vector kind the arrows show for a quantity slot (a values-tree key
    // below SlotCount), the tensor kind of its tensor layer; -1 for none.
    virtual int ValuesVectorKind(int slot) const = 0;
    virtual int ValuesTensorKind(int slot) const { (void)slot; return -1; }
    // The complex value of a quantity that the values tree shows as
    // magnitude and phase (its complex items), at a node of the evaluation's
    // block; zero in a family without complex items.
    virtual CComplex ComplexValue(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node,
                                  int quantity) const
    {
        (void)doc, (void)ev, (void)node, (void)quantity;
        return {};
    }

    // Template slots of the application's table.
    int PostprocessingSlot() const { return 7 + GetIndex(); }
    int PlotSlot() const { return 10 + GetIndex(); }
    int TableSlot() const { return 13 + GetIndex(); }

    // --- opening the results: block records, links and file parts ---
    // The problem code the document keeps for the default picture (scalar:
    // 0 electrostatics, 1 magnetostatics, 2 heat transfer, 3 current flow);
    // 2 in the families that read none.
    virtual int ProblemCode(int problemType) const { (void)problemType; return 2; }
    // Whether quantity 0 is the flux function of axisymmetric magnetostatics
    // (2 pi r A, drawn over the squared radius).
    virtual bool IsAxisymmetricMS(int problemType, int modelClass) const
    {
        (void)problemType;
        (void)modelClass;
        return false;
    }
    // Completes a block's property record once all its label's items are taken.
    virtual void FinishBlockProps(CBlockProps& props, const ShowDoc& doc) const
    {
        (void)props;
        (void)doc;
    }
    // The problem type of the linked problem whose results give the node
    // floats the results body lacks; -1 when the family links none.
    virtual int LinkedResultsType() const { return -1; }
    // The block flags (CResultBlock) besides Active that a property record gives.
    virtual std::uint16_t BlockFlags(const CBlockProps& props) const = 0;
    // Whether the field gradient is recovered at the nodes while the results
    // are read.
    virtual bool RecoversGradients(int problemType) const { (void)problemType; return false; }
    // Reads the values the results body holds ahead of its nodes into the
    // property records, one float per call of `next`.
    virtual void ReadLeadingValues(std::vector<CBlockProps>& props, const std::function<float()>& next) const
    {
        (void)props;
        (void)next;
    }
};

// Each family's one instance, defined in its file.
const CResultsFamily& ScalarResultsFamily();
const CResultsFamily& StressResultsFamily();
const CResultsFamily& HarmonicResultsFamily();
// The family that shows the results of a problem type; null for heat
// dynamics and values outside 0..6.
const CResultsFamily* ResultsFamilyOfType(int problemType);
// The family of an index (GetIndex); out-of-range indices clamp to the
// first and last.
const CResultsFamily& ResultsFamilyAt(int index);
