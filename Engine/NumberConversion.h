// The numeric conversions every number value makes when asked for another type: the boxed values
// (CArgument) and the by-value arguments of the fast native path (tNativeValue) share them, so a
// native reads the same number whichever way its argument came. Pure functions; any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Tarnwell3D
{

// Floating to integer: truncation toward zero, with NaN as 0 and saturation outside the range
// (a plain cast of such values is undefined behaviour).
template <typename T> T ConvertFloating(double value)
{
    if constexpr (std::is_integral<T>::value)
    {
        if (std::isnan(value))
            return 0;
        const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits); // first value above the range
        const double lower = static_cast<double>(std::numeric_limits<T>::min());
        if (value >= upper)
            return std::numeric_limits<T>::max();
        if (value <= lower - 1.0)
            return std::numeric_limits<T>::min();
        return static_cast<T>(value);
    }
    else
    {
        if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<T>::max()))
            return value > 0 ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
        return static_cast<T>(value);
    }
}

// Integer to any number: sign extension, or the low bits when the target is narrower.
template <typename T> T ConvertInteger(int64_t value)
{
    if constexpr (std::is_integral<T>::value)
        return static_cast<T>(static_cast<typename std::make_unsigned<T>::type>(value));
    else
        return static_cast<T>(value);
}

} // namespace Tarnwell3D
