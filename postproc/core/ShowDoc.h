// ShowDoc: the results document of the postprocessor, one per open set of
// results.  It holds the mesh of the problem's model with the values of the
// final results file laid onto it, the quantity ranges, the display's length
// unit and coordinate system, and the open problem it was opened for.  Every
// postprocessor window reads it.
//
// One class serves the three families (CResultsFamily): the family decides
// the node layout, the property records and the results body.  The document
// is opened only through its family's "Postprocessing" template with the
// path of an open problem (OpenScalarResults and its siblings,
// ResultsTemplates.h); it is never modified or saved.
//
// Opening (OnOpenDocument) runs, on the problem's model file and results
// file: LoadMesh, ResolveLabels, ResolveTemperatureLink (stress),
// SetLabelFlags, ClearInactiveLabels, LoadResults, MergeEdges.  A failure is
// reported and the document is discarded.  ResultsMesh.cpp and
// ResultsReader.cpp hold the readers.
//
// Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/FloatDoc.h"
#include "model/ModelAxis.h"
#include "postproc/core/Contour.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/ResultRecords.h"
#include "postproc/core/ResultsFamily.h"
#include "solvers/SolverRecords.h"

class CProblemDoc;
class CLabelItem;
struct CExportSettings;
class CFieldDrawView;
struct CHitResult;
namespace fw {
class ArchiveReader;
class View;
}  // namespace fw

// What a point evaluation reads besides the node: the block whose material
// and flags hold at the node (null: none) and the phase of the momentary
// harmonic values.  Passed to every quantity function, so that no evaluation
// depends on which block another one visited last.
struct CEvaluation {
    const CResultBlock* block = nullptr;
    double phaseCos = 1.0, phaseSin = 0.0;
};

class ShowDoc : public CFloatDoc {
public:
    // Hints of NotifyFieldViews: the contour changed; the coordinate system
    // changed (no data); the length unit changed (data: the double factor old
    // unit to new unit); the phase of the momentary values changed (no data;
    // the document's ranges are those of the new phase).  The contour's hint
    // has the number of the float document's extent notice
    // (CFloatDoc::kHintExtentChanged), which SetExtent sends to every view
    // when the unit changes.
    static constexpr long kHintContour = 1;
    static constexpr long kHintCoordinates = 2;
    static constexpr long kHintLengthUnit = 3;
    static constexpr long kHintPhase = 4;

    explicit ShowDoc(const CResultsFamily& family);
    // Clears the problem's results-document pointer.
    ~ShowDoc() override;
    ShowDoc(const ShowDoc&) = delete;
    ShowDoc& operator=(const ShowDoc&) = delete;

    const CResultsFamily& Family() const { return m_family; }
    // The problem while it exists (a problem that goes first leaves its
    // results document without one; it closes the one View Results opened).
    CProblemDoc* Problem() const { return m_problemAlive && *m_problemAlive ? m_pProblem : nullptr; }

    // --- framework overrides ---
    // Finds the open problem with exactly this path and opens its results;
    // false (after a report) when there is none or a reader failed.
    bool OnOpenDocument(const std::string& path) override;
    // Stores the path (never in the recent-file list); the title becomes the
    // template's window title, a blank and the problem file's name.
    void SetPathName(const std::string& path, bool addToRecent = true) override;

    // The readers of OnOpenDocument on bytes instead of files, without a
    // problem: the block labels come from `findBlockLabel` (null: none is
    // found), the temperatures of a stress problem from `heatResults` when
    // given.  The entry of the fuzz targets and of the random damage tests;
    // throws what the readers throw.
    using BlockLabelLookup = std::function<const CLabelItem*(std::string_view name, bool heatProblem)>;
    void OpenFromBytes(int problemType, int modelClass, std::vector<std::uint8_t> model,
                       std::vector<std::uint8_t> results, BlockLabelLookup findBlockLabel,
                       std::optional<std::vector<std::uint8_t>> heatResults = std::nullopt);

    // --- the opening steps, in their order (public for the tests) ---
    // Reads the model's records and labels; leaves the model at the start of
    // its mesh data.  A damaged file throws fw::ArchiveError(BadIndex).
    void LoadMesh(fw::ArchiveReader& model);
    // Builds the property records of the block labels from the problem's
    // data documents; an unknown label throws "Unresolved block label:".
    void ResolveLabels();
    // Stress: marks the labels that conduct heat in the linked heat-transfer problem.
    void ResolveTemperatureLink();
    void SetLabelFlags();
    void ClearInactiveLabels();
    // Reads the results file (and the linked heat-transfer results) with the
    // model's mesh data; a body that does not end at the end of its file
    // throws fw::IdError(4006).
    void LoadResults(fw::ArchiveReader& model);
    void MergeEdges();

    // Lays the block's boundary nodes into the shared boundary buffer (every
    // user of a block's triangles calls it first).
    void LoadElementGeometry(CResultBlock& block);

    // Electrostatics: the field gradient at the nodes, while the results are
    // read (GradientRecovery.cpp): per block, then at vertices and shared
    // edge nodes.
    struct GradientWork;
    void RecoverNodeGradients(CResultBlock& block, GradientWork& work);
    void RecoverVertexGradients(GradientWork& work);

    // --- field quantities, at a node of the evaluation's block ---
    // The evaluation in a block at the document's phase.
    CEvaluation EvaluationIn(const CResultBlock* block) const { return {block, m_dPhaseCos, m_dPhaseSin}; }
    // The point quantities (the family's SlotCount slots; the rest 0).
    CQuantityRecord GetQuantities(const CEvaluation& ev, const CResultNode& node) const;
    // One quantity or value slot; the contour ones take the unit normal of
    // the contour at the point; indices past the family's contour slots give 0.
    double GetQuantity(const CEvaluation& ev, int i, const CResultNode& node, double nx = 0.0, double ny = 0.0) const;
    // Left out of ranges, colour maps, plots and the values window.
    bool IsQuantityUndefined(const CEvaluation& ev, int i) const;

    // The rules each family's quantities are made of, for the picture, the
    // walker and the integrals as well; each is defined beside its family's
    // point quantities (ScalarFamily.cpp, StressFamily.cpp, HarmonicFamily.cpp).
    //
    // Scalar: the material pair of the block at the node (a curve material
    // follows the field or the value); whether the block's material is
    // polar-anisotropic; the flux of a field vector, Cartesian; the energy
    // density of a field vector given in the material's axes.
    void MaterialPair(const CEvaluation& ev, const CResultNode& node, double& m1, double& m2) const;
    bool IsPolarMaterial(const CEvaluation& ev) const;
    CPointD GetFlux(const CEvaluation& ev, const CResultNode& node, CPointD v) const;
    double GetEnergyDensity(const CEvaluation& ev, const CResultNode& node, CPointD v) const;

    // Stress: the coefficients of a property record (run for every record
    // with elasticity when the labels are resolved); the stress of a strain
    // (xx, yy, tensor xy) in the material's axes; the out-of-plane stress and
    // strain; the Cartesian stress of a Cartesian strain.
    void ComputeMaterialCoefficients(CBlockProps& props) const;
    CSymTriple StressFromStrain(const CEvaluation& ev, const CResultNode& node, const CSymTriple& strain) const;
    // The same conversion at a sample of a contour walker (a node record
    // with the sample's position, displacement, temperature and strain).
    CSymTriple StressOfSample(const CEvaluation& ev, const CResultNode& sample, const CSymTriple& strain) const
    {
        return StressFromStrain(ev, sample, strain);
    }
    double GetStressZ(const CEvaluation& ev, const CResultNode& node, const CSymTriple& strain) const;
    double GetStrainZ(const CEvaluation& ev, const CResultNode& node, const CSymTriple& strain) const;
    CSymTriple GetCartesianStress(const CEvaluation& ev, const CResultNode& node, const CSymTriple& strain) const;
    // The temperature change at the node in the block.
    double TemperatureChange(const CEvaluation& ev, const CResultNode& node) const;

    // Harmonic: the momentary value at the evaluation's phase; the value of a
    // kind (0 momentary, 1 RMS, 2 peak) of a complex scalar and of a complex
    // vector's magnitude.
    static double AtPhase(const CEvaluation& ev, CComplex z) { return z.re * ev.phaseCos + z.im * ev.phaseSin; }
    static double ScalarKind(const CEvaluation& ev, CComplex z, int kind);
    static double MagnitudeKind(const CEvaluation& ev, const CComplexVector& v, int kind);
    CComplex GetVoltage(const CEvaluation& ev) const;
    CComplex GetSourceCurrentDensity(const CEvaluation& ev, const CResultNode& node) const;
    CComplex GetEddyCurrentDensity(const CEvaluation& ev, const CResultNode& node) const;
    CComplex GetTotalCurrentDensity(const CEvaluation& ev, const CResultNode& node) const;
    // E along z: j / sigma in a conducting block, else -j 2 pi f A.
    CComplex GetElectricField(const CEvaluation& ev, const CResultNode& node) const;
    CComplexVector GetFieldStrength(const CEvaluation& ev, const CResultNode& node, const CComplexVector& b) const;
    double GetEnergyDensity(const CEvaluation& ev, const CComplexVector& b, int kind) const;
    CPointD GetPoyntingVector(const CEvaluation& ev, const CResultNode& node, const CComplexVector& b, int kind) const;
    CPointD GetLorentzForce(const CEvaluation& ev, const CResultNode& node, const CComplexVector& b, int kind) const;
    // The distance from the axis in metres (axisymmetric: the radius is y).
    double RadiusMetres(const CResultNode& node) const { return node.y / m_dUnitsPerMetre; }
    // Does the point lie on the axis of an axisymmetric model, within the
    // model's tolerance (ModelAxis.h)?  The r = 0 limits hold there: a node
    // on the axis was read with y = 0, and a point of a walk or a pick a
    // hair off the axis is on it as well.
    bool IsOnAxis(const CResultNode& node) const { return m_axis.Contains(RadiusMetres(node)); }

    // --- ranges ---
    // Makes the block the current block and widens its ranges by the point
    // quantities of its boundary nodes (in the buffer) and inner nodes,
    // undefined ones left out, and its rectangle by its boundary nodes.
    void ComputeBlockRanges(CResultBlock& block);
    // The document's ranges from the active blocks', and its extent (the
    // views are told when the extent changes).
    void ResetRanges();
    // Every active block's ranges again, then ResetRanges (after a change of
    // axes or of the phase).
    void RefreshRanges();
    // Widens minima and maxima (SlotCount floats each) by the ranges of every
    // active block whose rectangle meets or touches (x1, y1, x2, y2).
    void RangeInRect(float x1, float y1, float x2, float y2, float* minima, float* maxima) const;
    // The same at another phase of the momentary values, the document left
    // as it is (its phase, ranges and current block): the blocks' values are
    // evaluated at that phase.  At the document's own phase, RangeInRect.
    void RangeInRectAtPhase(double phaseCos, double phaseSin, float x1, float y1, float x2, float y2,
                            float* minima, float* maxima);
    // The (min, max) pairs of the contour slots (Family().ContourSlotCount()
    // pairs) along a contour of exactly one part, walked in mode 3; the
    // array is left alone for any other contour.  ContourRanges.cpp.
    void ComputeQuantityRanges(const CContour& contour, float* ranges);

    // --- saved settings (StatusFile.cpp) ---
    // A picked chain as the settings file keeps it, in model units: flags
    // (bit 1: clockwise arc), the chain's start and end, its first edge's
    // centre and radius.
    struct SavedSegment {
        int flags = 0;
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f, cx = 0.0f, cy = 0.0f, radius = 0.0f;
    };
    // The side leaving the active vertex (not auxiliary) nearest the saved
    // start whose edge has the saved shape and whose chain through auxiliary
    // vertices ends at the saved end, all within `tolerance`; null when none.
    CResultSide* FindSavedEdgeSide(const SavedSegment& saved, double tolerance);

    // --- texts ---
    std::string GetQuantityName(int i) const;
    std::string GetQuantitySymbol(int i) const;
    std::string GetQuantityUnit(int i) const;
    // Harmonic: the value-kind label k of quantity q ("At phase 30°", "RMS Value").
    std::string GetValueKindText(int q, int k) const;

    // --- the field picture (FieldPicture.cpp) ---
    // Draws the layers the view's plot flags ask for, bottom to top, into the
    // view's surface; false (nothing drawn) when a drawing of this document is
    // already running (the Esc poll of a long drawing may process events).
    bool DrawPicture(CFieldDrawView& view);
    void DrawColorMap(CFieldDrawView& view);
    void DrawMesh(CFieldDrawView& view);
    void DrawModelBoundary(CFieldDrawView& view);
    // Scalar and harmonic: field lines of quantity 0, with the pen in force.
    void DrawEquilines(CFieldDrawView& view);
    // Arrows of the view's vector kind (stress: displacement), with the pen in force.
    void DrawVectors(CFieldDrawView& view);
    // Stress: crosses of principal stresses or strains; the grid displaced
    // by factor times the displacement (0: undeformed); the displaced boundary.
    void DrawTensors(CFieldDrawView& view);
    void DrawDeformedShape(CFieldDrawView& view, double factor);
    void DrawDeformedBoundary(CFieldDrawView& view);
    bool IsDrawing() const { return m_bDrawing; }

    // --- picking (Picking.cpp) ---
    // The active vertex (within twice the tolerance), active edge, active
    // block or inner block without results at the point, in that order; with
    // snap the point moves onto the vertex or edge it hit.
    CHitResult HitTest(CPointF& point, double tolerance, double auxTolerance, bool snap);

    // --- the field at a point (LocalValues.cpp): the values window and the export ---
    // Where a point lies and the node floats interpolated there: the block
    // (made the current block) and its element, and a node record at the
    // point that GetQuantities and the harmonic complex values take.
    struct PointRecord {
        CResultBlock* block = nullptr;
        CResultMeshSide* element = nullptr;
        CResultNode node;  // x, y the point (or the boundary's point nearest it); f the six node floats interpolated
    };
    // True, with the record filled, when (x, y) lies in an element of a block
    // with results: with no block given, the first such block in document
    // order whose boundary holds the point (on it counts); with a block given,
    // that block.  A point in no element but within the coincidence
    // tolerance (Tolerance) of such a block's mesh boundary lies in the
    // element on the nearest boundary mesh edge, the record's node at the
    // nearest point of that edge.  `hint`, the record of a point found
    // before (a neighbour on a grid), lets the search walk from that point's
    // element across the mesh instead of searching the blocks; the answer
    // is the same.  A miss leaves the record alone.
    bool LocatePoint(double x, double y, PointRecord& point, CResultBlock* block = nullptr,
                     const PointRecord* hint = nullptr);
    // The family's point quantities at (x, y) (GetQuantities of the record),
    // or every entry FLT_MAX when no block with results holds it; true when
    // one does.  The record is copied out when `point` is given; `hint` as
    // in LocatePoint.
    bool GetValuesAt(CQuantityRecord& values, double x, double y, PointRecord* point = nullptr,
                     const PointRecord* hint = nullptr);

    // --- field export (FieldExport.cpp) ---
    // File/Export Field (32712): sets the family's export settings up on
    // first use, runs the export wizard on a copy of them, and on Finish
    // keeps the copy and writes the grid file (a failure is reported).
    void OnExportField();
    // The wizard OnExportField runs, installed by the windows: true on
    // Finish with the settings changed and the harmonic value kind to write.
    using ExportWizard = std::function<bool(ShowDoc& doc, CExportSettings& settings, int& valueKind)>;
    static void SetExportWizard(ExportWizard wizard);

    // --- commands ---
    void OnCoordinates(int id);
    void OnLengthUnits(int id);
    // Calls OnUpdate of every view but the sender: first the field views,
    // then the X-Y plots and the tables.
    void NotifyFieldViews(fw::View* sender, long hint, const void* data);

    // --- the document's state ---
    // The model's records: counts, arrays (edges and blocks by index, the
    // block whose rectangle holds the rest of the model plane), the shared
    // boundary buffer and the property records of the block labels.
    int VertexCount() const { return m_nVertices; }
    int EdgeCount() const { return m_nEdges; }
    int BlockCount() const { return m_nBlocks; }
    int LabelCount() const { return m_nLabels; }
    int BlockPropsCount() const { return m_nBlockProps; }
    int MeshNodeCount() const { return m_nMeshNodes; }
    std::vector<CResultVertex>& Vertices() { return m_pVertices; }
    const std::vector<CResultVertex>& Vertices() const { return m_pVertices; }
    CResultEdge* Edges() const { return m_pEdges.get(); }
    CResultBlock* Blocks() const { return m_pBlocks.get(); }
    CResultBlock* BlockAt(int i) const { return &m_pBlocks[static_cast<std::size_t>(i)]; }
    CResultEdge* EdgeAt(int i) const { return &m_pEdges[static_cast<std::size_t>(i)]; }
    CResultBlock* OuterBlock() const { return m_pOuterBlock; }
    std::vector<CResultEdgeNode>& BoundaryNodes() { return m_pBoundaryNodes; }
    const std::vector<CResultEdgeNode>& BoundaryNodes() const { return m_pBoundaryNodes; }
    std::vector<CBlockProps>& BlockProps() { return m_pBlockProps; }
    const std::vector<CBlockProps>& BlockProps() const { return m_pBlockProps; }
    // The problem's settings as the document shows them: the problem type,
    // the model class, the length unit and units per metre, polar display
    // axes, the geometric tolerance (model units), the scalar problem code
    // (0 ES, 1 MS, 2 HT, 3 CF), axisymmetry, plane strain, the stress
    // family's temperature link, the harmonic frequency (hertz) and phase,
    // and the point quantities in use.
    int ProblemType() const { return m_nProblemType; }
    int ModelClass() const { return m_nModelClass; }
    int LengthUnit() const { return m_nUnit; }
    double UnitsPerMetre() const { return m_dUnitsPerMetre; }
    bool IsPolar() const { return m_bPolar != 0; }
    double Tolerance() const { return m_dTolerance; }
    int FamilyCode() const { return m_nFamilyCode; }
    bool IsAxisymmetric() const { return m_bAxisymmetric != 0; }
    bool IsAxisymmetricMS() const { return m_bAxisymmetricMS != 0; }
    bool IsPlaneStrain() const { return m_bPlaneStrain != 0; }
    bool HasTemperatureLink() const { return m_bTemperatureLink != 0; }
    double Frequency() const { return m_dFrequency; }
    double PhaseCos() const { return m_dPhaseCos; }
    double PhaseSin() const { return m_dPhaseSin; }
    int QuantityCount() const { return m_nQuantities; }
    // The document's ranges, SlotCount each (the legends and the default
    // picture write them).
    std::vector<float>& Minima() { return m_fMin; }
    const std::vector<float>& Minima() const { return m_fMin; }
    std::vector<float>& Maxima() { return m_fMax; }
    const std::vector<float>& Maxima() const { return m_fMax; }

    // The phase of the momentary values, from the field view's phase box and
    // the settings file.  On an opened document a new phase computes the
    // ranges again (RefreshRanges): the momentary ranges become those of the
    // new phase; RMS and peak ranges come out as before.  Then every view
    // hears of it once (kHintPhase).
    void SetPhase(double phaseCos, double phaseSin);
    // Setters for fixtures that build a document by hand instead of reading
    // one (the settings of an open document change only through its commands).
    void SetVertexCount(int count) { m_nVertices = count; }
    void SetEdgeCount(int count) { m_nEdges = count; }
    void SetBlockCount(int count) { m_nBlocks = count; }
    void SetMeshNodeCount(int count) { m_nMeshNodes = count; }
    void SetEdges(std::unique_ptr<CResultEdge[]> edges) { m_pEdges = std::move(edges); }
    void SetBlocks(std::unique_ptr<CResultBlock[]> blocks) { m_pBlocks = std::move(blocks); }
    void SetOuterBlock(CResultBlock* block) { m_pOuterBlock = block; }
    void SetProblemType(int type) { m_nProblemType = type; }
    void SetModelClass(int modelClass) { m_nModelClass = modelClass; }
    void SetLengthUnit(int unit) { m_nUnit = unit; }
    void SetUnitsPerMetre(double unitsPerMetre) { m_dUnitsPerMetre = unitsPerMetre; }
    void SetPolar(bool polar) { m_bPolar = polar ? 1 : 0; }
    void SetTolerance(double tolerance) { m_dTolerance = tolerance; }
    // A document built by hand has the axis y = 0 exactly.
    void SetAxisymmetric(bool axisymmetric)
    {
        m_bAxisymmetric = axisymmetric ? 1 : 0;
        m_axis = axisymmetric ? CModelAxis(0.0) : CModelAxis();
    }
    void SetAxisymmetricMS(bool axisymmetric) { m_bAxisymmetricMS = axisymmetric ? 1 : 0; }
    void SetPlaneStrain(bool planeStrain) { m_bPlaneStrain = planeStrain ? 1 : 0; }
    void SetTemperatureLink(bool link) { m_bTemperatureLink = link ? 1 : 0; }
    void SetFrequency(double hertz) { m_dFrequency = hertz; }
    void SetQuantityCount(int count) { m_nQuantities = count; }
    // The block last ranged (ComputeBlockRanges) or located (LocatePoint):
    // the Field View dialog offers the failure index when it has allowable
    // stresses.  No evaluation reads it; each takes its block as an argument.
    CResultBlock* CurrentBlock() const { return m_pCurBlock; }

private:
    // --- data ---
    int m_nVertices = 0, m_nEdges = 0, m_nBlocks = 0, m_nLabels = 0;
    int m_nBlockProps = 0;
    std::vector<CResultVertex> m_pVertices;
    std::unique_ptr<CResultEdge[]> m_pEdges;
    std::unique_ptr<CResultBlock[]> m_pBlocks;
    std::vector<CResultEdgeNode> m_pBoundaryNodes;   // the shared boundary buffer
    CProblemDoc* m_pProblem = nullptr;
    std::vector<CMeshLabel> m_pLabels;               // only while the document opens
    std::vector<CBlockProps> m_pBlockProps;
    int m_nMeshNodes = 0;
    int m_nProblemType = 0;
    int m_nModelClass = 0;
    int m_nUnit = 0;
    int m_bPolar = 0;
    double m_dUnitsPerMetre = 1.0;
    double m_dTolerance = 0.0;
    CModelAxis m_axis;               // the axis of an axisymmetric model: nodes on it are read with y = 0
    int m_nFamilyCode = 0;           // scalar: 0 ES, 1 MS, 2 HT, 3 CF
    int m_bAxisymmetricMS = 0;       // scalar: axisymmetric magnetostatics
    int m_bTemperatureLink = 0;      // stress: a linked heat-transfer problem gives temperatures
    int m_bAxisymmetric = 0;         // axisymmetric model class
    int m_bPlaneStrain = 0;          // stress: plane strain (clear: plane stress)
    double m_dFrequency = 0.0;       // harmonic, hertz
    double m_dPhaseCos = 1.0, m_dPhaseSin = 0.0;
    CResultBlock* m_pOuterBlock = nullptr;
    std::vector<float> m_fMin, m_fMax;   // SlotCount each
    int m_nQuantities = 0;
    CResultBlock* m_pCurBlock = nullptr;
    bool m_bOpened = false;          // the readers have run: the blocks hold their results

    void RegisterCommands();
    // The property data label of a model block label: the problem's data
    // documents (or the heat-transfer problem's), or the lookup of OpenFromBytes.
    const CLabelItem* FindBlockLabel(const CProblemDoc* problem, const char* name, bool heatProblem) const;
    // Sets the family's display fields from the problem's settings.
    void TakeProblemSettings(int type, int modelClass, int unit, int flags, float frequency);
    // Stress: flags the labels that conduct heat in the heat-transfer problem.
    void MarkHeatConductors(const CProblemDoc* heat);
    // The reading steps after the settings: LoadMesh to MergeEdges.
    void ReadAll(fw::ArchiveReader& model);
    std::string QuantityText(int base, int i) const;
    // Widens minima and maxima (SlotCount each) by the point quantities of
    // the block's nodes (its boundary nodes in the buffer, then its inner
    // nodes) under the evaluation, undefined ones left out.
    void WidenBlockRanges(const CEvaluation& ev, const CResultBlock& block, float* minima, float* maxima) const;
    // Lays the block's boundary nodes into the shared buffer: per side its
    // start vertex with the side's sector record, then the edge's inner nodes
    // (on side 1 of an interface with the two sector records exchanged).
    // `model`, while the results are read: also links the boundary mesh
    // edges to the buffer (and checks the rings).
    void LayBoundary(CResultBlock& block, const fw::ArchiveReader* model);
    // Sets the node as end node of the twins of the halves round it; a ring
    // that does not close within the block's halves is a damaged model file.
    void LinkNodeSides(CResultNode& node, int halves, const fw::ArchiveReader& model);

    const CResultsFamily& m_family;
    bool m_bDrawing = false;                 // DrawPicture is running
    std::shared_ptr<const bool> m_problemAlive;  // the problem's life token
    // OpenFromBytes: the label lookup and the bytes that stand for the files.
    BlockLabelLookup m_findBlockLabel;
    std::optional<std::vector<std::uint8_t>> m_resultsBytes, m_heatBytes;
    std::string m_heatResultsPath;           // stress: the linked heat-transfer results
    std::vector<std::uint8_t> m_edgeHasLabel;  // by edge: labelled in the model file
};

// Sets `count` entries of a range array to `value`.
void FillRangeArray(float* values, int count, float value);

// The stress family's rule for the records that a heat-transfer results file
// holds at a vertex (used to skip them): interfaces between thermal blocks,
// plus one when a side has a non-thermal block on either hand; at least 1.
// Edge labels count as the model file gives them (inactive edges lose theirs
// in the document, not in the heat-transfer problem).
int HeatRecordsAtVertex(const CResultVertex& vertex, const std::vector<std::uint8_t>& edgeHasLabel,
                        const CResultEdge* firstEdge);
