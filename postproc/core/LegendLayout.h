// The label layout of the colour legend: how many marks, the power of ten
// taken out of the values, the labels' decimals and printf format, and the
// texts of the titles.  CLegendWnd works it out on every change of the
// picture and draws from it; printing, export and the clipboard draw from
// the same layout.
//
//   CLegendLayout l = MakeLegendLayout(range.min, range.max, grades);
//   for (int i = 0; i < l.labels; ++i)
//       text = FormatLegendLabel(l, l.first + (l.labels - 1 - i) * l.step);
#pragma once

#include <string>

// Marks of a colour scale of `grades` grades: 2 for up to 3 grades, one
// fewer than the grades for 4 to 11, 11 from 12 on.
int LegendLabelCount(int grades);

// The labels' printf format ("%W.Df") for `count` values first + i * step:
// decimals 2 - floor(log10(step)) (at least 0), less the trailing zeros that
// every label has; returns the field width (the longest label less those
// zeros).  A step of 0 (or not finite) takes the decimals from the first
// value's size instead, never the logarithm of 0.
int BuildNumberFormat(std::string& format, double first, double step, int count);

struct CLegendLayout {
    int labels = 2;        // N
    double first = 0.0;    // the lowest label, divided by the factor
    double step = 0.0;     // between labels, divided by the factor
    int exponent = 0;      // E of the factor 10^E
    int decimals = 0;      // of the printed labels
    int width = 0;         // field width of the format
    std::string format;    // "%W.Df"
    std::string widest;    // the widest label text
};
// min, max: the colour map's range.  E is 0 while the larger end's size A
// lies in 0.01..10000 and the step is at least 0.0001, else floor(log10 A);
// a range with both ends at 0 has no exponent.
CLegendLayout MakeLegendLayout(double min, double max, int grades);
// One label: a value below 10^-decimals in size prints as 0 ("-0.00"
// never shows).
std::string FormatLegendLabel(const CLegendLayout& layout, double value);
// The subtitle after the symbol: " (10{+E}unit)" with the factor when E is
// not 0, " (unit)" without, empty when both are empty (markup text).
std::string LegendFactorText(int exponent, const std::string& unit);
