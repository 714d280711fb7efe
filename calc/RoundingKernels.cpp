#include "calc/RoundingKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "calc/MathKernels.h"
#include "calc/NumberReading.h"

namespace Vexlor::ExcelFormulas::Calculation {
namespace {

constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Powers of ten beyond this leave the range of a double.
constexpr std::int64_t kMaxDigits = 308;

// Two arguments read as numbers in call order; the first that fails decides.
struct NumberPair {
    double first = 0.0;
    double second = 0.0;
};
std::optional<NumberPair> ReadPair(const ArgumentList& arguments, Logicals logicals = Logicals::Accepted) {
    std::optional<double> a = ReadNumber(arguments[0], logicals);
    if (!a) return std::nullopt;
    std::optional<double> b = ReadNumber(arguments[1], logicals);
    if (!b) return std::nullopt;
    return NumberPair{*a, *b};
}

enum class Direction { Nearest, TowardZero, AwayFromZero };

// x rounded to d digits (negative d: to tens, hundreds, ...), all in double.
// A power of ten beyond the range of a double has no multiple but 0 that a
// double can hold: rounding there gives 0 in every direction.
CalculationResult RoundToDigits(double x, double digits, Direction direction) {
    // Past 2 x 308 digits even the smallest subnormal scales to an integer.
    std::optional<std::int64_t> d = TruncateClamped(digits, -kMaxDigits - 1, 2 * kMaxDigits);
    if (!d) return ErrorValue(kErrorNum);
    if (*d < -kMaxDigits) return NumberValue(0.0);
    // More digits than a power of ten holds scale in two steps, so that a
    // subnormal keeps its digits: ROUNDUP(1E-309,400) is 1E-309.
    const std::int64_t first = std::min(*d, kMaxDigits);
    const double p = std::pow(10.0, static_cast<double>(first));
    const double q = std::pow(10.0, static_cast<double>(*d - first));
    const double scaled = x * p * q;
    // A scaled value this large has no fraction: nothing left to round.
    constexpr double kNoFraction = 4503599627370496.0;  // 2^52
    if (!std::isfinite(scaled) || (q > 1.0 && std::fabs(scaled) >= kNoFraction)) return NumberValue(x);
    double rounded = 0.0;
    switch (direction) {
        case Direction::Nearest: rounded = std::round(scaled); break;
        case Direction::TowardZero: rounded = x < 0 ? std::ceil(scaled) : std::floor(scaled); break;
        case Direction::AwayFromZero: rounded = x < 0 ? std::floor(scaled) : std::ceil(scaled); break;
    }
    return NumberValue(rounded / q / p);
}

CalculationResult RoundKernel(const ArgumentList& arguments, Direction direction) {
    RequireCount(arguments, 2, 2);
    std::optional<NumberPair> v = ReadPair(arguments);
    if (!v) return ErrorValue(kErrorValue);
    return RoundToDigits(v->first, v->second, direction);
}

bool SignsMismatch(double x, double s) { return (x < 0 && s >= 0) || (x >= 0 && s < 0); }

// The non-negative whole values of GCD and LCM, or the error of the first
// argument that fails.
struct Integers {
    std::vector<std::uint64_t> values;
    std::int32_t error = -1;
};
Integers ReadIntegers(const ArgumentList& arguments) {
    Integers out;
    for (const ValuePtr& argument : arguments) {
        std::optional<double> x = ReadNumber(argument, Logicals::Refused);
        if (!x) {
            out.error = kErrorValue;
            return out;
        }
        if (*x < 0) {
            out.error = kErrorNum;
            return out;
        }
        std::optional<std::int64_t> n = TruncateToInteger(*x, 0, kExactIntegerLimit - 1);
        if (!n) {
            out.error = kErrorNum;
            return out;
        }
        out.values.push_back(static_cast<std::uint64_t>(*n));
    }
    return out;
}

std::uint64_t GreatestCommonDivisor(std::uint64_t a, std::uint64_t b) {
    while (b > 0) {
        std::uint64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// (a + b + extra)! / (a! b!) for whole a, b >= 0 and extra 0 or 1, as a
// running product over the smaller of a and b (times a + b + 1 for the
// extra factor). The count of steps comes from the smaller value itself,
// never from a difference of large ones, which a double cannot hold beyond
// 2^53. Each factor is at least 2, so an infinite product is reached in
// about a thousand steps at most and ends the loop.
double FactorialRatio(double a, double b, bool extra) {
    double large = std::fmax(a, b);
    double small = std::fmin(a, b);
    double r = 1.0;
    for (double j = 1.0; j <= small && std::isfinite(r); j += 1.0) {
        double factor = large + j;
        // Multiply first while exact; divide first when it would overflow.
        r = r <= std::numeric_limits<double>::max() / factor ? r * factor / j : r * (factor / j);
    }
    if (extra) r *= large + small + 1.0;
    return r;
}

// n! / ((n - k)! k!) with the factorials taken of the values as they are.
// From 171 on, n - k and k are whole after flooring and add up to n or
// n - 1; beyond 2^53 the difference n - k may round up to n, and then the
// two are taken to add up to n.
double Binomial(double n, double k) {
    double fn = std::floor(n);
    if (fn < 171.0) return Factorial(n) / (Factorial(n - k) * Factorial(k));
    double a = std::floor(n - k);
    double b = std::floor(k);
    return FactorialRatio(a, b, fn - std::fmax(a, b) - std::fmin(a, b) >= 1.0);
}

}  // namespace

CalculationResult Round::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return RoundKernel(arguments, Direction::Nearest);
}
CalculationResult RoundDown::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return RoundKernel(arguments, Direction::TowardZero);
}
CalculationResult RoundUp::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return RoundKernel(arguments, Direction::AwayFromZero);
}

CalculationResult Trunc::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, 2);
    std::optional<double> x = ReadNumber(arguments[0]);
    if (!x) return ErrorValue(kErrorValue);
    double digits = 0.0;
    if (arguments.size() == 2) {
        std::optional<double> d = ReadNumber(arguments[1]);
        if (!d) return ErrorValue(kErrorValue);
        digits = *d;
    }
    return RoundToDigits(*x, digits, Direction::TowardZero);
}

CalculationResult Ceiling::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 2);
    std::optional<NumberPair> v = ReadPair(arguments);
    if (!v) return ErrorValue(kErrorValue);
    if (SignsMismatch(v->first, v->second)) return ErrorValue(kErrorNum);
    return NumberValue(std::ceil(v->first / v->second) * v->second);
}

// A significance of 0 has no multiple to round to: "#DIV/0!".
CalculationResult Floor::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 2);
    std::optional<NumberPair> v = ReadPair(arguments);
    if (!v) return ErrorValue(kErrorValue);
    if (SignsMismatch(v->first, v->second)) return ErrorValue(kErrorNum);
    if (v->second == 0.0) return ErrorValue(kErrorDivZero);
    return NumberValue(std::floor(v->first / v->second) * v->second);
}

CalculationResult EcmaCeiling::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 2);
    std::optional<NumberPair> v = ReadPair(arguments);
    if (!v) return ErrorValue(kErrorValue);
    if (v->first > 0 && v->second < 0) return ErrorValue(kErrorNum);
    if (v->first == 0.0 || v->second == 0.0) return NumberValue(0.0);
    return NumberValue(std::ceil(v->first / v->second) * v->second);
}

CalculationResult IsoCeiling::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, 2);
    std::optional<double> x = ReadNumber(arguments[0]);
    if (!x) return ErrorValue(kErrorValue);
    double s = 1.0;
    if (arguments.size() == 2) {
        std::optional<double> v = ReadNumber(arguments[1]);
        if (!v) return ErrorValue(kErrorValue);
        s = *v;
    }
    if (*x == 0.0 || s == 0.0) return NumberValue(0.0);
    double m = std::fabs(s);
    return NumberValue(std::ceil(*x / m) * m);
}

CalculationResult MRound::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 2);
    std::optional<NumberPair> v = ReadPair(arguments, Logicals::Refused);
    if (!v) return ErrorValue(kErrorValue);
    double x = v->first;
    double m = v->second;
    if ((x >= 0 && m < 0) || (x < 0 && m >= 0)) return ErrorValue(kErrorNum);
    double r = std::fmod(std::fabs(x), m);
    if (r == 0.0) return NumberValue(x);
    if (m == 0.0) return NumberValue(0.0);
    double h = std::fabs(m * 0.5);
    // A remainder a rounding error short of half the multiple counts as half.
    if (r >= h || std::fabs(h - r) < 1e-16) return NumberValue(m > 0 ? m + x - r : m + x + r);
    double down = std::fabs(x) - r;
    return NumberValue(m < 0 ? -down : down);
}

// The remainder with the sign of the divisor; a divisor of 0 is "#DIV/0!".
CalculationResult Mod::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 2);
    std::optional<NumberPair> v = ReadPair(arguments);
    if (!v) return ErrorValue(kErrorValue);
    if (v->second == 0.0) return ErrorValue(kErrorDivZero);
    return NumberValue(v->first - v->second * std::floor(v->first / v->second));
}

// Truncated in double, so quotients beyond 32 bits stay exact.
CalculationResult Quotient::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 2);
    std::optional<NumberPair> v = ReadPair(arguments, Logicals::Refused);
    if (!v) return ErrorValue(kErrorValue);
    if (v->second == 0.0) return ErrorValue(kErrorDivZero);
    return NumberValue(std::trunc(v->first / v->second));
}

CalculationResult Gcd::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, kUnbounded);
    Integers in = ReadIntegers(arguments);
    if (in.error >= 0) return ErrorValue(in.error);
    std::uint64_t g = in.values.front();
    for (std::size_t i = 1; i < in.values.size(); ++i) g = GreatestCommonDivisor(g, in.values[i]);
    return NumberValue(static_cast<double>(g));
}

// A multiple of 2^53 or more cannot be held exactly: "#NUM!".
CalculationResult Lcm::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, kUnbounded);
    Integers in = ReadIntegers(arguments);
    if (in.error >= 0) return ErrorValue(in.error);
    constexpr auto kLimit = static_cast<std::uint64_t>(kExactIntegerLimit);
    std::uint64_t l = in.values.front();
    for (std::size_t i = 1; i < in.values.size(); ++i) {
        std::uint64_t b = in.values[i];
        std::uint64_t g = GreatestCommonDivisor(l, b);
        if (g == 0) return ErrorValue(kErrorDivZero);
        std::uint64_t factor = b / g;
        if (factor != 0 && l >= (kLimit + factor - 1) / factor) return ErrorValue(kErrorNum);
        l *= factor;
    }
    return NumberValue(static_cast<double>(l));
}

CalculationResult Combin::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 2);
    std::optional<NumberPair> v = ReadPair(arguments);
    if (!v) return ErrorValue(kErrorValue);
    double n = v->first;
    double k = v->second;
    if (!(n >= 0 && k >= 0 && k <= n)) return ErrorValue(kErrorNum);
    if (!std::isfinite(n)) return NumberValue(kInfinity);
    return NumberValue(Binomial(n, k));
}

CalculationResult Multinomial::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, kUnbounded);
    std::vector<double> parts;
    double total = 0.0;
    // An infinite element decides the value only once every element is read:
    // a later text is still "#VALUE!".
    bool infinite = false;
    for (const ValuePtr& element : FlattenArguments(arguments)) {
        if (!IsKind(element, ResultKind::Number)) return ErrorValue(kErrorValue);
        double x = element->ToNumber();
        if (std::isnan(x) || x < 0) return ErrorValue(kErrorNum);
        if (!std::isfinite(x)) {
            infinite = true;
            continue;
        }
        parts.push_back(std::trunc(x));
        total += parts.back();
    }
    if (infinite) return NumberValue(kInfinity);
    if (total < 171.0) {
        double product = 1.0;
        for (double k : parts) product *= Factorial(k);
        return NumberValue(Factorial(total) / product);
    }
    // A product of binomials: (k1 + k2)! / (k1! k2!) * (k1 + k2 + k3)! / ...
    double result = 1.0;
    double sum = 0.0;
    for (double k : parts) {
        result *= FactorialRatio(sum, k, false);
        if (!std::isfinite(result)) break;
        sum += k;
    }
    return NumberValue(result);
}

}  // namespace Vexlor::ExcelFormulas::Calculation
