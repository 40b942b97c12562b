// Reading the results bodies back in the solver tests, node by node in the
// body's order (active vertices, inner nodes of active edges, interior nodes
// of active blocks), with the positions the stage holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solvers/ScalarDerivatives.h"

namespace solvertest {

// One node of the final body: its value and its pairs (sectors, sides).
struct FinalNode {
    float value = 0;
    std::vector<CPointD> pairs;
};

// The whole file.
std::vector<std::uint8_t> ReadAllBytes(const std::string& path);
// The float64 solution body.
std::vector<double> ReadSolutionBody(const std::string& path);
// The final body; `mesh` tells the active sets, `derivatives` the interface
// and sector classes.  Fails the test when the bytes do not match exactly.
std::vector<FinalNode> ReadFinalBody(const std::string& path, CScalarSolver& mesh,
                                     const CScalarDerivatives& derivatives);

}  // namespace solvertest
