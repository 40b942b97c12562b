#include "foundation/NumericHelpers.h"

#include <cmath>

namespace {

// 2 pi as added to negative angles.
constexpr double kTwoPi = 6.283185307179586;
// The double nearest 1/90, and pi/2.
constexpr double kOneNinetieth = 0.011111111111111112;
constexpr double kHalfPi = 1.5707963267948966;

// Cosine and sine of j x 90 degrees, j = 0..3.
constexpr double kQuarterCos[4] = {1.0, 0.0, -1.0, 0.0};
constexpr double kQuarterSin[4] = {0.0, 1.0, 0.0, -1.0};

// Reduces an angle in degrees to the nearest multiple k of 90 degrees and a
// rest r in radians with |r| <= pi/4; returns k mod 4 as the two low bits of k
// in two's complement (k = -1 gives 3).  False for NaN and infinities.
bool ReduceDegrees(double degrees, int& j, double& r)
{
    const double q = degrees * kOneNinetieth;
    if (!std::isfinite(q))
        return false;
    const double k = std::floor(q + 0.5);
    r = (q - k) * kHalfPi;
    // k is an integral double: fmod is exact and avoids converting a huge k.
    const double m = std::fmod(k, 4.0);
    j = static_cast<int>(m < 0 ? m + 4.0 : m);
    return true;
}

}  // namespace

double NiceNumber(double x)
{
    if (x == 0.0)
        return 0.0;
    double p = std::pow(10.0, std::floor(std::log10(std::fabs(x))));
    if (x < 0)
        p = -p;
    const double r = x / p;
    // Square roots of 2, 10 and 50, stored as these decimals.
    double factor;
    if (r < 1.41421356)
        factor = 1.0;
    else if (r < 3.16227766)
        factor = 2.0;
    else if (r < 7.07106781)
        factor = 5.0;
    else
        factor = 10.0;
    return p * factor;
}

double RoundToStep(double value, double step)
{
    return step * std::floor(value / step + 0.5);
}

double AngleOf(double x, double y)
{
    const double a = std::atan2(y, x);
    return a < 0 ? a + kTwoPi : a;
}

double CosDeg(double degrees)
{
    int j;
    double r;
    if (!ReduceDegrees(degrees, j, r))
        return std::cos(degrees);   // NaN
    return std::cos(r) * kQuarterCos[j] - std::sin(r) * kQuarterSin[j];
}

double SinDeg(double degrees)
{
    int j;
    double r;
    if (!ReduceDegrees(degrees, j, r))
        return std::sin(degrees);   // NaN
    return std::cos(r) * kQuarterSin[j] + std::sin(r) * kQuarterCos[j];
}

double RoundSignificant(double x, int n)
{
    if (x == 0.0)
        return 0.0;
    double q = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - n + 1);
    if (q == 0.0)
        return x;   // the rounding unit underflows
    if (x < 0)
        q = -q;
    // x / q >= 0, so halves round away from zero.
    return q * std::floor(x / q + 0.5);
}

bool EqualSignificant(double a, double b, int n)
{
    return RoundSignificant(a, n) == RoundSignificant(b, n);
}

double RoundOneDigit(double x)
{
    return RoundSignificant(x, 1);
}
