// Runs the stress stages (solver and derivatives) on a model in the solver
// tests and reads both bodies back in the body's node order.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "TestModel.h"
#include "solvers/StressDerivatives.h"

namespace solvertest {

struct StressNode {
    CPointF at;
    CPair2D u;                              // the solver's float64 displacement
    CPair2D uf;                             // the final body's float32 displacement
    std::vector<std::array<float, 3>> strains;  // exx, eyy, exy per record
};

struct StressRun {
    int solved = -1;                        // the solver's answer
    int derived = -1;                       // the derivative stage's answer
    int iterations = 0;
    bool coarse = false;                    // the coarse couplings were used
    std::vector<StressNode> nodes;
    std::vector<std::string> messages;      // message boxes shown
};

struct StressSetup {
    int modelClass = 0;
    int flags = 0;                          // FlagPlaneStrain
    int precision = 1;
    bool derivatives = true;
    bool coarse = true;                     // coarse couplings allowed (plane problems)
};

// Solves the model file `modelBytes` with the labels of `data`.
StressRun SolveStressModel(const std::vector<std::uint8_t>& modelBytes, const TestData& data, const StressSetup& setup);
// Solves an example problem (ExampleModels.h) built at spacing factor `factor`.
// `edit` may change the example's data before the solve.
StressRun SolveStressExample(const std::string& name, double factor,
                             const std::function<void(CDataDoc&)>& edit = {});

// Solves the problem file `pbm` (made elsewhere), with or without the coarse
// couplings of plane problems; no derivative stage.
StressRun SolveStressProblem(const std::string& pbm, bool coarse);

// An isotropic material: tags 50 (or 51 with polar axes) with Ex = Ey = Ez = e.
std::vector<float> Isotropic(float e, float nu);

}  // namespace solvertest
