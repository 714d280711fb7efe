/*
 * Computes the worksheet functions that take one number. Each Calculate passes its arguments to
 * OneNumber with a domain test and a formula; OneNumber checks the count, reads the number, tests
 * it and wraps the result or the error, so a kernel states only what sets it apart. Nothing is
 * kept between calls. Factorial is also called directly by the combination kernels, without
 * OneNumber in front of it, so it deals with NaN and large values itself.
 */
#include "calc/MathKernels.h"

#include <cmath>
#include <limits>
#include <optional>

#include "calc/NumberReading.h"

namespace Vexlor::ExcelFormulas::Calculation {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// 57.29577950560105: the double nearest to 180 / 3.141592654.
constexpr double kDegreesPerRadian = 57.29577950560105;

using Domain = bool (*)(double);
using Value = double (*)(double);

// Lets infinities through too. NaN does not get this far, because OneNumber turns it away first.
bool Anything(double) { return true; }
// Both ends belong to the interval, so ATanH, which shares this test, has to answer 1 and -1
// itself.
bool UnitInterval(double x) { return x >= -1.0 && x <= 1.0; }
bool AtLeastOne(double x) { return x >= 1.0; }
bool Positive(double x) { return x > 0.0; }
bool NotNegative(double x) { return x >= 0.0; }

// The steps every one-number kernel shares: one argument, read as a number,
// tested against the domain, then computed.
CalculationResult OneNumber(const ArgumentList& arguments, Domain domain, Value value,
                            Logicals logicals = Logicals::Accepted) {
    RequireCount(arguments, 1, 1);
    std::optional<double> x = ReadNumber(arguments[0], logicals);
    if (!x) return ErrorValue(kErrorValue);
    // NaN is tested on its own because Anything would accept it; the domain tests can therefore
    // assume an ordered value.
    if (std::isnan(*x) || !domain(*x)) return ErrorValue(kErrorNum);
    // The result is not tested again, so EXP(1000) is passed on as infinity and not as an error.
    return NumberValue(value(*x));
}

// x rounded away from zero to a whole number, then one further from zero
// when its parity is not the wanted one.
double RoundToParity(double x, bool wantOdd) {
    // std::round goes to the nearest whole number, which may lie nearer zero than x. The next two
    // lines move it outward then: 2.3 gives 2, then 3; -2.3 gives -2, then -3.
    double t = std::round(x);
    if (x < 0 && t > x) t -= 1.0;
    if (x >= 0 && t < x) t += 1.0;
    // fmod keeps the sign of t, so -3 gives -1. Comparing with 0 instead of 1 makes the test hold
    // for negative numbers.
    bool odd = std::fmod(t, 2.0) != 0.0;
    // The step follows the sign of x: 2.3 became 3 and goes on to 4 when even is wanted. A zero
    // counts as positive, so ODD(0) is 1.
    if (odd != wantOdd) t += x >= 0 ? 1.0 : -1.0;
    return t;
}

// n * (n - 2) * ... over the factors above 0, n = x truncated; stops at the
// first infinite product, so no argument makes it loop for long.
double DoubleFactorial(double x) {
    double product = 1.0;
    // 7.9 runs 7 * 5 * 3 * 1 = 105, and 0 leaves the empty product 1. For very large n, n - 2 can
    // round back to n, so there it is the finiteness test that ends the loop.
    for (double n = std::trunc(x); n > 0.0 && std::isfinite(product); n -= 2.0) product *= n;
    return product;
}

}  // namespace

double Factorial(double y) {
    // NaN fails both comparisons below and would otherwise come out as 1.
    if (std::isnan(y)) return y;
    // 170! is the last factorial a double can hold. Leaving here also keeps the int counter small
    // however large y is.
    if (y >= 171.0) return kInfinity;
    double product = 1.0;
    // y is compared without truncation, which drops the fraction: 5.9 gives 2 * 3 * 4 * 5 = 120.
    // Negative values skip the loop and give 1.
    for (int n = 2; n <= y; ++n) product *= n;
    return product;
}

// Value is a plain function pointer, so the lambdas handed to OneNumber must not capture anything;
// constants at namespace scope need no capture.
CalculationResult Abs::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return std::fabs(x); });
}
CalculationResult ACos::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, UnitInterval, [](double x) { return std::acos(x); });
}
CalculationResult ACosH::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, AtLeastOne, [](double x) { return std::acosh(x); });
}
CalculationResult ASin::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, UnitInterval, [](double x) { return std::asin(x); });
}
CalculationResult ASinH::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return std::asinh(x); });
}
CalculationResult ATan::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return std::atan(x); });
}
CalculationResult ATanH::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, UnitInterval, [](double x) {
        // The poles are answered here, so their result does not depend on how the library reports
        // a pole error.
        if (x == 1.0) return kInfinity;
        if (x == -1.0) return -kInfinity;
        return std::atanh(x);
    });
}
CalculationResult Cos::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return std::cos(x); });
}
CalculationResult CosH::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return std::cosh(x); });
}
CalculationResult Degrees::Calculate(const ArgumentList& a, const CellPosition&) const {
    // The factor belongs to kWorksheetPi: DEGREES of the value PI returns comes to 180. Change one
    // only together with the other.
    return OneNumber(a, Anything, [](double x) { return x * kDegreesPerRadian; });
}
CalculationResult Even::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return RoundToParity(x, false); });
}
CalculationResult Exp::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return std::exp(x); });
}
CalculationResult Fact::Calculate(const ArgumentList& a, const CellPosition&) const {
    // The fraction is dropped inside Factorial, so FACT(4.7) is 24.
    return OneNumber(a, NotNegative, Factorial);
}
CalculationResult FactDouble::Calculate(const ArgumentList& a, const CellPosition&) const {
    // TRUE is "#VALUE!" here, whereas FACT reads it as 1.
    return OneNumber(a, NotNegative, DoubleFactorial, Logicals::Refused);
}
// Floor on the double itself, so whole numbers beyond 32 bits stay whole.
CalculationResult Int::Calculate(const ArgumentList& a, const CellPosition&) const {
    // Goes down and not toward zero: INT(-2.5) is -3.
    return OneNumber(a, Anything, [](double x) { return std::floor(x); });
}
CalculationResult Ln::Calculate(const ArgumentList& a, const CellPosition&) const {
    // Zero lies outside the domain, so LN(0) is "#NUM!" and not minus infinity.
    return OneNumber(a, Positive, [](double x) { return std::log(x); });
}
CalculationResult Log10::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Positive, [](double x) { return std::log10(x); });
}
CalculationResult Odd::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return RoundToParity(x, true); });
}
CalculationResult Radians::Calculate(const ArgumentList& a, const CellPosition&) const {
    // The product comes before the division; the other order can differ in the last bit.
    return OneNumber(a, Anything, [](double x) { return (x * kWorksheetPi) / 180.0; });
}
CalculationResult Sign::Calculate(const ArgumentList& a, const CellPosition&) const {
    // Both comparisons fail for 0 and for -0.0, which then give 0.
    return OneNumber(a, Anything, [](double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; });
}
CalculationResult Sin::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return std::sin(x); });
}
CalculationResult SinH::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return std::sinh(x); });
}
CalculationResult Sqrt::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, NotNegative, [](double x) { return std::sqrt(x); });
}
CalculationResult SqrtPi::Calculate(const ArgumentList& a, const CellPosition&) const {
    // Testing x alone is enough, because the factor is positive and leaves the sign as it is.
    return OneNumber(
        a, NotNegative, [](double x) { return std::sqrt(x * kWorksheetPi); }, Logicals::Refused);
}
CalculationResult Tan::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return std::tan(x); });
}
CalculationResult TanH::Calculate(const ArgumentList& a, const CellPosition&) const {
    return OneNumber(a, Anything, [](double x) { return std::tanh(x); });
}

}  // namespace Vexlor::ExcelFormulas::Calculation
