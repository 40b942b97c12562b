/*
 * Builds the labelled two-block models of the harmonic solver tests and reduces solved fields to a
 * profile along y = 0 or to one error figure.
 */
#include "HarmonicRun.h"

#include <algorithm>
#include <cmath>

#include "data/LabelKind.h"
#include "data/PropertyTags.h"

namespace solvertest {

std::vector<std::pair<double, CPhasor>> BottomLine(const CHarmonicSolver& s)
{
    std::vector<std::pair<double, CPhasor>> line;
    for (std::size_t i = 0; i < s.Positions().size(); ++i)
        if (s.Positions()[i].y == 0.0f)
            line.push_back({s.Positions()[i].x, s.Values()[i]});
    // The plate test integrates its loss over neighbouring pairs, so x must not decrease along the
    // line.
    std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return line;
}

void AddSlab(TestData& data, double sigma)
{
    // NamedSquares gives the model's labels these same names, which ties this data to its blocks.
    for (const char* name : {"L0", "L1"})
        data.Add(LabelBlock, name, {{kTagMaterial, {1, 1}}, {kTagConductivity, {static_cast<float>(sigma)}}});
}

TestModel NamedSquares(int n, const std::map<int, std::string>& edges, float y0)
{
    TestModel m = TwoSquares(n, y0);
    m.labels[0].name = "L0";
    m.labels[1].name = "L1";
    return WithEdgeLabels(m, edges);
}

double RelativeDifference(const std::vector<CPhasor>& a, const std::vector<CPhasor>& b)
{
    double worst = 0, scale = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        worst = std::max(worst, std::abs(a[i] - b[i]));
        scale = std::max(scale, std::abs(b[i]));
    }
    // An all-zero b gives 1.0 instead of 0/0, so it fails the tests' tolerances; a worst gap of
    // 0.02 against a largest |b| of 4 gives 0.005.
    return a.size() == b.size() && scale > 0 ? worst / scale : 1.0;
}

}  // namespace solvertest
