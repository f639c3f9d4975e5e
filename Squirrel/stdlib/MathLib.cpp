// The math library: the C runtime's maths functions, rand/srand, PI and RAND_MAX for scripts.
#include "Squirrel/sqstdmath.h"

#include "Squirrel/stdlib/LibSupport.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The ".n" masks admit only integers and floats; value stays 0 if reading fails.
SQFloat GetFloatArgument(HSQUIRRELVM v, SQInteger idx)
{
    SQFloat value = 0;
    sq_getfloat(v, idx, &value);
    return value;
}

// One native per C function of one or two float arguments; the result is a float.
template <double (*Function)(double)> SQInteger UnaryFunction(HSQUIRRELVM v)
{
    // Stack index 2 is the first script argument, since index 1 holds `this`.
    sq_pushfloat(v, SQFloat(Function(GetFloatArgument(v, 2))));
    return 1;
}

template <double (*Function)(double, double)> SQInteger BinaryFunction(HSQUIRRELVM v)
{
    sq_pushfloat(v, SQFloat(Function(GetFloatArgument(v, 2), GetFloatArgument(v, 3))));
    return 1;
}

// Wrappers give each overloaded C function one address.
double Sqrt(double x)
{
    return std::sqrt(x);
}
double Sin(double x)
{
    return std::sin(x);
}
double Cos(double x)
{
    return std::cos(x);
}
double Tan(double x)
{
    return std::tan(x);
}
double Asin(double x)
{
    return std::asin(x);
}
double Acos(double x)
{
    return std::acos(x);
}
double Atan(double x)
{
    return std::atan(x);
}
double Log(double x)
{
    return std::log(x);
}
double Log10(double x)
{
    return std::log10(x);
}
double Exp(double x)
{
    return std::exp(x);
}
double Floor(double x)
{
    return std::floor(x);
}
double Ceil(double x)
{
    return std::ceil(x);
}
double Fabs(double x)
{
    return std::fabs(x);
}
// Takes y first, as the C function does, so scripts call atan2(y, x).
double Atan2(double y, double x)
{
    return std::atan2(y, x);
}
double Pow(double x, double y)
{
    return std::pow(x, y);
}

SQInteger MathAbs(HSQUIRRELVM v)
{
    // A float argument also passes the ".n" mask and is read here through sq_getinteger.
    SQInteger value = 0;
    sq_getinteger(v, 2, &value);
    // Negating through unsigned keeps the most negative integer from overflowing (it stays as is).
    const SQUnsignedInteger magnitude = value < 0 ? 0 - SQUnsignedInteger(value) : SQUnsignedInteger(value);
    // Example: -5 becomes 5; only the most negative value, once cast back, stays negative.
    sq_pushinteger(v, SQInteger(magnitude));
    return 1;
}

SQInteger MathSrand(HSQUIRRELVM v)
{
    SQInteger seed = 0;
    sq_getinteger(v, 2, &seed);
    // The seed is cast to unsigned, so a value outside that range reaches srand only by its low
    // bits.
    std::srand(static_cast<unsigned>(seed));
    return 0;
}

SQInteger MathRand(HSQUIRRELVM v)
{
    // The result lies between 0 and RAND_MAX, which the library also exports so scripts can scale
    // it.
    sq_pushinteger(v, std::rand());
    return 1;
}

// Each count includes the implicit `this`, so 2 means one script argument; rand, which has no
// mask, is checked only by count.
const SQRegFunction kMathGlobals[] = {
    {"sqrt", UnaryFunction<Sqrt>, 2, ".n"},
    {"sin", UnaryFunction<Sin>, 2, ".n"},
    {"cos", UnaryFunction<Cos>, 2, ".n"},
    {"asin", UnaryFunction<Asin>, 2, ".n"},
    {"acos", UnaryFunction<Acos>, 2, ".n"},
    {"log", UnaryFunction<Log>, 2, ".n"},
    {"log10", UnaryFunction<Log10>, 2, ".n"},
    {"tan", UnaryFunction<Tan>, 2, ".n"},
    {"atan", UnaryFunction<Atan>, 2, ".n"},
    {"atan2", BinaryFunction<Atan2>, 3, ".nn"},
    {"pow", BinaryFunction<Pow>, 3, ".nn"},
    {"floor", UnaryFunction<Floor>, 2, ".n"},
    {"ceil", UnaryFunction<Ceil>, 2, ".n"},
    {"exp", UnaryFunction<Exp>, 2, ".n"},
    {"srand", MathSrand, 2, ".n"},
    {"rand", MathRand, 1, nullptr},
    {"fabs", UnaryFunction<Fabs>, 2, ".n"},
    {"abs", MathAbs, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v)
{
    // The functions and both constants go into the table on top of the stack, which must stay
    // there between the calls.
    if (SQ_FAILED(RegisterFunctions(v, kMathGlobals)))
        return SQ_ERROR;
    sq_pushstring(v, "RAND_MAX", -1);
    sq_pushinteger(v, RAND_MAX);
    if (SQ_FAILED(sq_newslot(v, -3, SQFalse)))
        return SQ_ERROR;
    sq_pushstring(v, "PI", -1);
    // PI is stored as an SQFloat, so when that type is a 32-bit float the constant is rounded to
    // its precision.
    sq_pushfloat(v, SQFloat(3.14159265358979323846));
    return sq_newslot(v, -3, SQFalse);
}
