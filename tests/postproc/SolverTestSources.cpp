// The solver tests' model builder and body reader, shared with these tests
// (compiled here once more: each test program links its own copy).
#include "solvers/FinalBody.cpp"
#include "solvers/TestModel.cpp"
