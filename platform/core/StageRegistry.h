// The solver stages of each problem type, as a table that the solver
// subsystem fills and the solving routine runs.
//
// A stage is a function (problem, progress) -> 0 to go on, any other value to
// stop; it reports its own failures (nothing for a cancel) and cleans up its
// own files.  Stages of one problem type run in the order they were added;
// a stage with a condition runs only for problems that meet it (an import
// stage only when the problem has links, the nonlinear solver in place of the
// linear one when the problem is nonlinear).  A problem type with no stages
// (heat dynamics) has nothing to run, and Run answers -1.
//
//   StageRegistry<CProblemDoc> stages;
//   stages.Add(0, "import", ImportScalarSources, [](const CProblemDoc& p) { return p.LinkCount() > 0; });
//   stages.Add(0, "solve", SolveScalar, IsLinear);
//   int result = stages.Run(problem.Type(), problem, progress);
//
// Fill the registry on the interface thread before any solve starts; Run may
// then be called from any number of workers at once (it only reads).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fw {

class Progress;

template <class Problem>
class StageRegistry {
public:
    using Stage = std::function<int(Problem&, Progress&)>;
    using Condition = std::function<bool(const Problem&)>;
    struct Entry {
        int problemType;
        std::string name;
        Stage stage;
        Condition condition;  // empty: always
    };

    void Add(int problemType, std::string name, Stage stage, Condition condition = {})
    {
        m_entries.push_back(Entry{problemType, std::move(name), std::move(stage), std::move(condition)});
    }

    // The stages that Run would call for `problem`, in order.
    std::vector<const Entry*> StagesFor(int problemType, const Problem& problem) const
    {
        std::vector<const Entry*> out;
        for (const Entry& e : m_entries)
            if (e.problemType == problemType && e.stage && (!e.condition || e.condition(problem)))
                out.push_back(&e);
        return out;
    }

    bool HasStages(int problemType) const
    {
        for (const Entry& e : m_entries)
            if (e.problemType == problemType)
                return true;
        return false;
    }

    // Runs the stages one after another; the first non-zero answer stops the
    // run.  0 when every stage answered 0; -1 otherwise (also when the type
    // has no stage at all).
    int Run(int problemType, Problem& problem, Progress& progress) const
    {
        std::vector<const Entry*> stages = StagesFor(problemType, problem);
        if (stages.empty())
            return -1;
        for (const Entry* e : stages)
            if (e->stage(problem, progress) != 0)
                return -1;
        return 0;
    }

    void Clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};

}  // namespace fw
