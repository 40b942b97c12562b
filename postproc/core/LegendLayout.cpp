/*
 * Works out how a colour scale's labels are printed. MakeLegendLayout fixes the number of labels,
 * takes a power of ten out of the range where needed, and has BuildNumberFormat find the shortest
 * format that loses no digit of the trial labels. It then prints the labels through
 * FormatLegendLabel to find the widest, so the format and decimals must be set before that step.
 * Callers print with the same function and layout, which keeps drawn and measured texts alike.
 */
#include "postproc/core/LegendLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Labels never need more; it also bounds what a tiny step could ask for.
constexpr int kMaxDecimals = 12;

std::string PrintFixed(int decimals, double v)
{
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals, v);
    if (n <= 0)
        return {};
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%.*f", decimals, v);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

// A step of 0.25 gives 2 - (-1) = 3 decimals, a step of 500 gives 0. The negated tests also catch
// NaN, and the clamp comes before the cast so that the value fits an int.
int DecimalsFor(double first, double step)
{
    double reference = std::fabs(step);
    if (!(reference > 0.0) || !std::isfinite(reference))
        reference = std::fabs(first);
    if (!(reference > 0.0) || !std::isfinite(reference))
        return 2;
    const double d = 2.0 - std::floor(std::log10(reference));
    return static_cast<int>(std::clamp(d, 0.0, static_cast<double>(kMaxDecimals)));
}

int Decimals(const std::string& format)
{
    const std::size_t dot = format.find('.');
    return dot == std::string::npos ? 0 : std::atoi(format.c_str() + dot + 1);
}

}  // namespace

// Never less than 2, which MakeLegendLayout relies on when it divides by the count less one.
int LegendLabelCount(int grades)
{
    if (grades <= 3)
        return 2;
    if (grades <= 11)
        return grades - 1;
    return 11;
}

int BuildNumberFormat(std::string& format, double first, double step, int count)
{
    const int d = DecimalsFor(first, step);
    std::size_t longest = 0;
    int zeros = d;
    for (int i = 0; i < std::max(count, 1); ++i) {
        const std::string text = PrintFixed(d, first + i * step);
        longest = std::max(longest, text.size());
        if (d > 0) {
            // The search stops at the decimal point at the latest, so no digit before it is cut.
            // For 0 to 1 by 0.25, three decimals print 0.250 and 0.500; one zero is common to all,
            // and the format becomes %4.2f.
            const std::size_t last = text.find_last_not_of('0');
            const int z = last == std::string::npos ? static_cast<int>(text.size())
                                                    : static_cast<int>(text.size() - 1 - last);
            zeros = std::min(zeros, z);
        }
    }
    const int width = static_cast<int>(longest) - zeros;
    format = '%';
    format += std::to_string(width);
    format += '.';
    format += std::to_string(d - zeros);
    format += 'f';
    return width;
}

CLegendLayout MakeLegendLayout(double min, double max, int grades)
{
    CLegendLayout l;
    l.labels = LegendLabelCount(grades);
    double step = (max - min) / (l.labels - 1);
    const double a = std::max(max, -min);
    // A range of 0 to 50000 gives exponent 4 and labels up to 5. Equal ends make the step 0, so a
    // constant 500 also gets a factor, 10^2.
    if (a > 0.0 && std::isfinite(a) && !(a <= 10000.0 && step >= 0.0001 && a >= 0.01))
        l.exponent = static_cast<int>(std::floor(std::log10(a)));
    if (l.exponent != 0) {
        const double f = std::pow(10.0, -l.exponent);
        min *= f;
        step *= f;
    }
    l.first = min;
    l.step = step;
    l.width = BuildNumberFormat(l.format, min, step, l.labels);
    l.decimals = Decimals(l.format);
    for (int i = 0; i < l.labels; ++i) {
        const std::string text = FormatLegendLabel(l, min + i * step);
        if (text.size() > l.widest.size())
            l.widest = text;
    }
    return l;
}

std::string FormatLegendLabel(const CLegendLayout& layout, double value)
{
    // With two decimals, -0.004 would print as -0.00; 0.007 becomes 0.00 as well.
    if (std::fabs(value) < std::pow(10.0, -layout.decimals))
        value = 0.0;
    const int n = std::snprintf(nullptr, 0, layout.format.c_str(), value);
    if (n <= 0)
        return {};
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), layout.format.c_str(), value);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

// The plus belongs to the markup, not to the number: exponent -3 gives 10{+-3}.
std::string LegendFactorText(int exponent, const std::string& unit)
{
    std::string text = exponent != 0 ? "10{+" + std::to_string(exponent) + "}" : std::string();
    text += unit;
    return text.empty() ? text : " (" + text + ")";
}
