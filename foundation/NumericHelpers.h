// Free numeric helpers shared by the model, the solvers, the postprocessor and
// the graph axes: nice steps, rounding to steps and significant digits, angles
// in radians and degrees.  All arguments and results are double.
//
// None of them reports errors: a zero step gives the infinities or NaNs of the
// arithmetic (callers pass steps from NiceNumber of a positive extent).
#pragma once

// 1, 2, 5 or 10 times a power of ten nearest to x in the logarithmic sense,
// with the sign of x; 0 for 0.  Thresholds sqrt 2, sqrt 10, sqrt 50 (to eight
// decimals); a value equal to a threshold takes the larger step.
double NiceNumber(double x);

// step * floor(value / step + 0.5): halves round upwards (-0.5 -> 0, -1.5 -> -1).
double RoundToStep(double value, double step);

// atan2(y, x) brought into [0, 2 pi); AngleOf(0, 0) is 0.
double AngleOf(double x, double y);

// Cosine and sine of an angle in degrees; exactly 0, 1 or -1 at every multiple
// of 90 degrees.
double CosDeg(double degrees);
double SinDeg(double degrees);

// x rounded to n significant decimal digits, halves away from zero; 0 for 0,
// and x itself when the rounding unit underflows.
double RoundSignificant(double x, int n);
// True when a and b are equal after both are rounded to n significant digits.
bool EqualSignificant(double a, double b, int n);
// RoundSignificant(x, 1): 0.96 -> 1, 1.5 -> 2, -0.034 -> -0.03.
double RoundOneDigit(double x);
