// The documents a problem works with, found or opened from anywhere: its
// property data and library data documents, its model, and the problems it
// is linked to; and the label names collected from the model and from the
// data documents.  (OpenDataDoc and the CProblemDoc members GetDataDoc,
// OpenLinkedProblem, ReleaseLinkedProblem and UpdateAllViewsWithData are
// declared in ProblemDoc.h.)
//
// Threads: the problem tree, the properties and the Solve command call these
// on the interface thread; the solver stages open linked problems on their
// own thread.  On a solving thread nothing here touches a template, a window
// or a document of the interface: linked problems and their data documents
// are built privately from their files (so the user may edit or close the
// open ones while the solve runs), and deleted when released.
//
// The shell sits below the model and data libraries, but the problem and its
// documents depend on one another (a data document notifies its problems, a
// problem reads its data documents' labels), so vm_shell links vm_model and
// vm_data in a cycle of static libraries; only this file, the results check
// and the solve control use their types.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CDataSnapshot;
class CLabelItem;
class CProblemDoc;

// Label names of one kind, in the order found.
using CLabelNames = std::vector<std::string>;
// Per kind (block, edge, vertex): where to put names, or null when that kind
// is not wanted.
using CLabelNameTargets = std::array<CLabelNames*, 3>;
// Per kind: names to leave out (exact, case-sensitive), or null.
using CLabelNameFilters = std::array<const CLabelNames*, 3>;

// The problem at `path`: on the interface thread the open document of the
// problem template with that path; else, when the file exists, one built
// directly (no template, frame, view or recent-list entry) and read, deleted
// again when the read fails.  Null for an empty path, a missing file or a
// failed read.  The caller gives it back with
// CProblemDoc::ReleaseLinkedProblem.  Any thread.
CProblemDoc* OpenProblemDocument(const std::string& path);
// The open document of the problem template with `path` (compared exactly):
// the problem as the user sees it, saved or not.  Null on another thread
// than the interface's, or when no such problem is open.
CProblemDoc* FindOpenProblemDocument(const std::string& path);

// Appends the names of the labels the problem's model uses, by kind: from the
// open model document (interface thread), else straight from the model file.
// A missing or damaged model file ends the collection silently with what was
// found so far.  Nothing for an empty model path.
void CollectModelLabels(const CProblemDoc& problem, const CLabelNameTargets& out,
                        const CLabelNameFilters& exclude = {});
// The same, always from the model file (what a solve reads).
void CollectModelFileLabels(const std::string& modelPath, const CLabelNameTargets& out,
                            const CLabelNameFilters& exclude = {});

// Appends the names of every label of the problem's data (index 1) or library
// data (index 2) document: block, edge and vertex lists, each in list order.
// Nothing when that document is not held.
void CollectLabelNames(const CProblemDoc& problem, int index, const CLabelNameTargets& out);

// The label lookup a nonlinearity test uses: the label of `kind` named `name`
// in the data and then the library data, null when neither has it.
using CLabelLookup = std::function<const CLabelItem*(int kind, std::string_view name)>;

// Whether the used labels make a problem of `problemType` nonlinear: a used
// block label with a property item that depends on the solution (a material
// curve), and for heat transfer also a used edge label (radiation, or an
// old convection item with a radiation coefficient that is not 0).  Only
// magnetostatics and heat transfer can be nonlinear.
bool LabelsMakeNonlinear(int problemType, const CLabelNames& usedBlocks, const CLabelNames& usedEdges,
                         const CLabelLookup& lookup);
