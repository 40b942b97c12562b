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

// Integrals (IntegralQuantities.h, IntegralValues.h).
class IntegralVector;
class ShowDoc;
enum class IntegralKind;
struct CResultBlock;
struct CResultNode;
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

    // --- field picture: layers, default picture and ranges ---

    // --- integrals: integrands along a contour and over blocks, and their finishing ---
    // The width of the family's integral vector (IntegralQuantities.h).
    virtual int IntegralVectorSize() const { return 7; }
    // One walker step from n1 to n2 (records of the current block, model
    // units) added to the vector.
    virtual void SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                                  const ShowDoc& doc) const = 0;
    // One triangle (corners counter-clockwise for a positive area) added to
    // the vector; the last-area slot receives its doubled signed area.
    virtual void TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc) const = 0;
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
