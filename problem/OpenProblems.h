// What model and data documents tell the open problems, and ask of them,
// without knowing the problem document: the problem layer implements
// IOpenProblems and installs it (the first problem document built does), so
// the libraries link one way, problems above model and data.  Until one is
// installed there are no open problems: notices go nowhere and questions
// have no answer.
//
// Documents are named by their framework base: the problem layer holds its
// model and data documents as fw::Document pointers too.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace fw {
class Document;
class View;
}

// Label names per kind (block, edge, vertex), each in the order found.
using CLabelNamesByKind = std::array<std::vector<std::string>, 3>;

// What a model takes from the first open problem that names its file.
struct CModelProblemSettings {
    int nUnit = 0;       // LengthUnit
    int nClass = 0;      // ModelClass
    bool bPolar = false; // problem flag 8
};

class IOpenProblems {
public:
    // Every open problem whose model path is exactly `path` holds `model`
    // from now on; the settings of the first of them, none when no open
    // problem names the path (or it is empty).
    virtual std::optional<CModelProblemSettings> AttachModel(fw::Document* model, const std::string& path) = 0;
    // Every open problem that holds `model` forgets it (the model is going).
    virtual void DetachModel(const fw::Document* model) = 0;
    // The open problems that hold `model`, in the problem template's order.
    virtual std::vector<fw::Document*> ProblemsOfModel(const fw::Document* model) = 0;
    // Tells, with the hint and object and no sender view, the views of every
    // open problem that holds `model` or (when `path` is not empty) names
    // exactly `path` as its model file, and the views of that problem's data
    // document, so that the label trees follow a change of the model's labels.
    virtual void UpdateProblemsOfModel(const fw::Document* model, const std::string& path, long hint,
                                       const void* object) = 0;
    // Tells the views of every open problem that holds `data` as its data or
    // library data document.
    virtual void UpdateProblemsOfData(const fw::Document* data, fw::View* sender, long hint,
                                      const void* object) = 0;
    // The settings of the first open problem that holds `data` or names
    // `path` (when not empty) as its data or library data path; none when no
    // open problem uses it.
    virtual std::optional<CModelProblemSettings> SettingsOfDataUser(const fw::Document* data,
                                                                     const std::string& path) = 0;
    // The label names that the models of the open problems holding `data`
    // as their data document, or naming `path` (when not empty) as their
    // data path, use, less those their library data define; per kind,
    // repeats kept.  The data tree lists the used names it does not define.
    virtual CLabelNamesByKind LabelNamesUsedFromData(const fw::Document* data, const std::string& path) = 0;

protected:
    // Installed objects live as long as the program: never deleted through
    // this interface.
    ~IOpenProblems() = default;
};

// Installs the implementation (null removes it).  Any thread.
void SetOpenProblems(IOpenProblems* problems);
// The installed implementation; null when none is.
IOpenProblems* OpenProblems();

// The view hint that moves the selection of a problem's tree to a label:
// hint kHintSelectLabel + kind (0 block, 1 edge, 2 vertex), object the name
// (const char*).  The tree selects the item as the program, so nothing is
// selected in the model in return.
inline constexpr long kHintSelectLabel = 0x5E10;
// Selects the item of the label in every view of `problem` (a tree finds it
// under the data document's branch, else under the library data document's).
// The model document calls it for each problem that holds it
// (ProblemsOfModel) when the user selects objects.  Null is ignored.
void SelectLabelInTreeViews(fw::Document* problem, int kind, const char* name);
