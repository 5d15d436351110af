#pragma once

#include <cmath>

// Rounds to the nearest integer, an exact half to the even one, whatever the
// floating-point environment's rounding mode. NaN and infinities come back as
// they are, for the caller's range check to refuse.
inline double RoundHalfEven(double y)
{
    double f = std::floor(y);
    const double d = y - f;  // exact: y and floor(y) are within one unit
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0))
        f += 1.0;
    return f;
}
