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
// Each family's class (ScalarFamily.h, StressFamily.h, HarmonicFamily.h)
// holds everything the family does differently; the shared engine calls it
// and asks no family index.
//
// The family also knows how a block label's property items fill the
// property record, which blocks carry results, and the layout of its
// results body (floats per node and per sector record).
#pragma once

#include <cstdint>
#include <vector>

class PackedListIterator;
struct CBlockProps;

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

    // --- field picture: layers, default picture and ranges ---

    // --- integrals: integrands along a contour and over blocks, and their finishing ---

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
    // Whether results are complex: viewed at a phase, each quantity in value
    // kinds (a value index carries the kind; FieldQuantities.h).
    virtual bool HasValueKinds() const = 0;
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
    // The picture's vector kinds (field and flux; displacement; B, H, S, force).
    virtual int VectorKindCount() const = 0;
    // Whether point slot `slot` is a length (its range is saved in metres).
    virtual bool IsLengthSlot(int slot) const = 0;
    // Whether vector scales are per length (saved per metre).
    virtual bool VectorScaleIsPerLength() const = 0;
    // Whether the picture draws field lines (a line step saved), and whether
    // it draws tensors and the deformed shape (their scales saved).
    virtual bool HasFieldLines() const = 0;
    virtual bool HasTensorPicture() const = 0;
    // The index the saved line step's item carries.
    virtual int LineStepItemIndex(int problemType) const = 0;
    // Whether the saved settings' colour byte sets the window's grey scale.
    virtual bool TakesSavedColour() const = 0;

    // Template slots of the application's table.
    int PostprocessingSlot() const { return 7 + GetIndex(); }
    int PlotSlot() const { return 10 + GetIndex(); }
    int TableSlot() const { return 13 + GetIndex(); }
};

const CResultsFamily& ScalarResultsFamily();
const CResultsFamily& StressResultsFamily();
const CResultsFamily& HarmonicResultsFamily();
// The family that shows the results of a problem type; null for heat
// dynamics and values outside 0..6.
const CResultsFamily* ResultsFamilyOfType(int problemType);
