// The postprocessor families: which problem types each serves, how it adds
// its document templates to the application, and how it opens the results of
// a problem.  The postprocessor subsystem fills it; the shell registers the
// templates at start-up (in family order) and opens results through it.
//
//   ResultsRegistry<CProblemDoc, ShowDoc> families;
//   families.Add({"scalar", {0, 1, 2, 5}, RegisterScalarResultTemplates, OpenScalarResults});
//   families.RegisterAllTemplates();
//   ShowDoc* doc = families.Open(problemType, problem);   // null: none, or it failed
//
// A problem type that no family serves (heat dynamics) has no results: Open
// answers null and FamilyOf -1.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fw {

template <class Problem, class ResultsDoc>
class ResultsRegistry {
public:
    struct Family {
        std::string name;
        std::vector<int> problemTypes;
        std::function<void()> registerTemplates;
        std::function<ResultsDoc*(Problem&)> open;
    };

    // Answers the family's index.
    int Add(Family family)
    {
        m_families.push_back(std::move(family));
        return static_cast<int>(m_families.size()) - 1;
    }

    // Calls every family's registerTemplates, in the order the families were added.
    void RegisterAllTemplates() const
    {
        for (const Family& f : m_families)
            if (f.registerTemplates)
                f.registerTemplates();
    }

    // The index of the family that serves `problemType`; -1 when none.
    int FamilyOf(int problemType) const
    {
        for (std::size_t i = 0; i < m_families.size(); ++i) {
            const std::vector<int>& types = m_families[i].problemTypes;
            if (std::find(types.begin(), types.end(), problemType) != types.end())
                return static_cast<int>(i);
        }
        return -1;
    }

    const Family* Get(int index) const
    {
        return index >= 0 && index < static_cast<int>(m_families.size()) ? &m_families[index] : nullptr;
    }

    // Opens the results of `problem` through its family; null when no family
    // serves the type or the family's open failed (it has reported why).
    ResultsDoc* Open(int problemType, Problem& problem) const
    {
        const Family* f = Get(FamilyOf(problemType));
        return f && f->open ? f->open(problem) : nullptr;
    }

    int Size() const { return static_cast<int>(m_families.size()); }
    void Clear() { m_families.clear(); }

private:
    std::vector<Family> m_families;
};

}  // namespace fw
