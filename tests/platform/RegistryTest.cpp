// The tables of solver stages and postprocessor families, with fake stages.
#include <gtest/gtest.h>

#include "platform/core/Progress.h"
#include "platform/core/ResultsRegistry.h"
#include "platform/core/StageRegistry.h"

namespace {

// Exercises the two tables that map a problem type to code: the stages that solve it and the
// family that opens its results. The fake problem carries the inputs that stage conditions look
// at, and it records in ran the name of each stage that runs, so a test can compare the order as
// well as the result. Setting failAt makes one stage answer -1, counted among the stages that
// really ran.
struct FakeProblem {
    int type = 0;
    int links = 0;
    bool nonlinear = false;
    std::vector<std::string> ran;
    int failAt = -1;  // index of the stage that answers -1
};

fw::StageRegistry<FakeProblem>::Stage Stage(std::string name)
{
    // The name is captured by value because the stage outlives this call. The index is taken
    // before the push, so it is the stage's place in ran: skipped stages do not count, and with
    // failAt 1 a linear run without links fails in "derivatives".
    return [name](FakeProblem& p, fw::Progress&) {
        int index = static_cast<int>(p.ran.size());
        p.ran.push_back(name);
        return index == p.failAt ? -1 : 0;
    };
}

fw::StageRegistry<FakeProblem> ScalarStages()
{
    fw::StageRegistry<FakeProblem> stages;
    // The conditions on "linear" and "nonlinear" exclude each other, so one of the two runs for
    // each problem, while "derivatives" has no condition and applies to both.
    for (int type : {0, 1, 2, 5}) {
        stages.Add(type, "import", Stage("import"), [](const FakeProblem& p) { return p.links > 0; });
        stages.Add(type, "linear", Stage("linear"), [](const FakeProblem& p) { return !p.nonlinear; });
        stages.Add(type, "nonlinear", Stage("nonlinear"), [](const FakeProblem& p) { return p.nonlinear; });
        stages.Add(type, "derivatives", Stage("derivatives"));
    }
    stages.Add(4, "stress", Stage("stress"));
    return stages;
}

TEST(StageRegistry, RunsTheStagesThatApplyInOrder)
{
    fw::StageRegistry<FakeProblem> stages = ScalarStages();
    fw::ScriptedProgress progress;
    struct Case {
        int type, links;
        bool nonlinear;
        int failAt;
        int result;
        std::vector<std::string> ran;
    } cases[] = {
        {0, 0, false, -1, 0, {"linear", "derivatives"}},
        {2, 1, true, -1, 0, {"import", "nonlinear", "derivatives"}},
        {5, 2, false, 0, -1, {"import"}},  // a failed stage stops the run
        {1, 0, false, 1, -1, {"linear", "derivatives"}},
        {4, 0, false, -1, 0, {"stress"}},
        {3, 0, false, -1, -1, {}},  // heat dynamics: nothing to run
        {6, 0, false, -1, -1, {}},
    };
    for (const Case& c : cases) {
        FakeProblem p{c.type, c.links, c.nonlinear, {}, c.failAt};
        // A result of -1 has two meanings: a stage failed, or the type has no stages at all, as
        // for 3 and 6. An empty ran, or HasStages, tells them apart.
        EXPECT_EQ(stages.Run(c.type, p, progress), c.result) << c.type;
        EXPECT_EQ(p.ran, c.ran) << c.type;
    }
    EXPECT_TRUE(stages.HasStages(4));
    EXPECT_FALSE(stages.HasStages(3));
}

TEST(ResultsRegistry, FamiliesServeTheirProblemTypes)
{
    struct FakeResults {
        std::string family;
    };
    // Static, so that the lambdas below can return their addresses without capturing them.
    static FakeResults scalar{"scalar"}, stress{"stress"};
    std::vector<std::string> registered;
    fw::ResultsRegistry<FakeProblem, FakeResults> families;
    families.Add({"scalar", {0, 1, 2, 5}, [&] { registered.push_back("scalar"); }, [](FakeProblem&) { return &scalar; }});
    families.Add({"stress", {4}, [&] { registered.push_back("stress"); }, [](FakeProblem&) { return &stress; }});
    families.Add({"harmonic", {6}, [&] { registered.push_back("harmonic"); },
                  [](FakeProblem&) -> FakeResults* { return nullptr; }});  // its open fails

    // Registration follows the order of Add and does not depend on opening: "harmonic" is
    // registered although its open returns null.
    families.RegisterAllTemplates();
    EXPECT_EQ(registered, (std::vector<std::string>{"scalar", "stress", "harmonic"}));

    FakeProblem p;
    EXPECT_EQ(families.Open(5, p), &scalar);
    EXPECT_EQ(families.Open(4, p), &stress);
    EXPECT_EQ(families.Open(6, p), nullptr);
    // Null again, but for another reason than type 6: no family serves type 3, which FamilyOf
    // reports as -1.
    EXPECT_EQ(families.Open(3, p), nullptr);
    EXPECT_EQ(families.FamilyOf(3), -1);
    EXPECT_EQ(families.Get(families.FamilyOf(2))->name, "scalar");
    EXPECT_EQ(families.Get(7), nullptr);
}

}  // namespace
