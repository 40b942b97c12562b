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

#include "postproc/core/FieldQuantities.h"

class PackedListIterator;
class ShowDoc;
struct CBlockProps;
struct CEvaluation;
struct CResultNode;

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

    // --- integrals: integrands along a contour and over blocks, and their finishing ---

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
