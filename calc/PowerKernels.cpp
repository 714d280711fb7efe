#include "calc/PowerKernels.h"

#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>

#include "calc/MathKernels.h"
#include "calc/NumberReading.h"

namespace Vexlor::ExcelFormulas::Calculation {
namespace {

// A seed from the system's random source; a source that fails is a failed
// calculation (19), thrown as every calc status is.
std::uint32_t RandomSeed() {
    try {
        std::random_device device;
        return device();
    } catch (const std::runtime_error&) {
        ThrowStatus(StatusCalculationFailed);
    }
}

// A draw in [0, 1) from a newly seeded engine: two 32-bit outputs make 64
// random bits; the one sum that rounds up to 1 is moved just below it.
double DrawUnit() {
    std::mt19937 engine(RandomSeed());
    double a = engine();
    double b = engine();
    double u = (a + b * 4294967296.0) / 18446744073709551616.0;
    return u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

}  // namespace

CalculationResult Power::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 2);
    std::optional<double> base = ReadNumber(arguments[0]);
    if (!base) return ErrorValue(kErrorValue);
    std::optional<double> exponent = ReadNumber(arguments[1]);
    if (!exponent) return ErrorValue(kErrorValue);
    // Tested before std::pow, which would give 1 for 0^0 and infinity for 0^-1.
    if (*base == 0.0 && *exponent <= 0.0) return ErrorValue(kErrorDivZero);
    if (*base < 0.0) {
        std::optional<std::int64_t> whole = TruncateToInteger(*exponent, kInt32Min, kInt32Max);
        // Comparing the truncated exponent with the original finds fractions: 0.5 truncates to 0
        // and is refused, while (-2)^3 passes and gives -8. Whole exponents outside 32 bits are
        // refused as well.
        if (!whole || static_cast<double>(*whole) != *exponent) return ErrorValue(kErrorNum);
    }
    return NumberValue(std::pow(*base, *exponent));
}

CalculationResult ATan2::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 2);
    std::optional<double> x = ReadNumber(arguments[0]);
    if (!x) return ErrorValue(kErrorValue);
    std::optional<double> y = ReadNumber(arguments[1]);
    if (!y) return ErrorValue(kErrorValue);
    // std::atan2 would return a zero angle or pi here instead of failing.
    if (*x == 0.0 && *y == 0.0) return ErrorValue(kErrorDivZero);
    // The worksheet order is x, y but std::atan2 takes y first: ATAN2(1, 0) is 0.
    return NumberValue(std::atan2(*y, *x));
}

// Base 10, given or omitted, uses the base-10 logarithm, so powers of ten
// come out exact (LOG(1000) is 3, not 2.9999999999999996).
CalculationResult Log::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, 2);
    std::optional<double> x = ReadNumber(arguments[0]);
    if (!x) return ErrorValue(kErrorValue);
    double base = 10.0;
    if (arguments.size() == 2) {
        // A blank second argument does not fall back to 10; it fails to read and gives "#VALUE!".
        std::optional<double> b = ReadNumber(arguments[1]);
        if (!b) return ErrorValue(kErrorValue);
        base = *b;
    }
    // Written as negated comparisons so that NaN is refused too.
    if (!(*x > 0.0) || !(base > 0.0)) return ErrorValue(kErrorNum);
    if (base == 10.0) return NumberValue(std::log10(*x));
    return NumberValue(std::log(*x) / std::log(base));
}

CalculationResult SeriesSum::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 4, 4);
    for (std::size_t i = 0; i < 3; ++i)
        if (!IsKind(arguments[i], ResultKind::Number)) return ErrorValue(kErrorValue);
    if (!HasSource(arguments[3])) return ErrorValue(kErrorValue);
    double x = arguments[0]->ToNumber();
    double n = arguments[1]->ToNumber();
    double m = arguments[2]->ToNumber();
    ArgumentList coefficients = FlattenArguments(ArgumentList{arguments[3]});
    double sum = 0.0;
    double i = 0.0;
    for (const ValuePtr& c : coefficients) {
        double a = 0.0;
        if (IsKind(c, ResultKind::Number)) {
            a = c->ToNumber();
        } else if (IsKind(c, ResultKind::String) && TextOf(c).empty()) {
            // An empty text counts as 0 but still uses up its power. With x = 2, n = 0, m = 1, the
            // coefficients 1, "", 3 give 1 + 0 + 3 * 4 = 13.
            a = 0.0;
        } else {
            return ErrorValue(kErrorValue);
        }
        sum += a * std::pow(x, n + i * m);
        i += 1.0;
    }
    return NumberValue(sum);
}

CalculationResult Pi::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 0, 0);
    return NumberValue(kWorksheetPi);
}

CalculationResult Rand::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 0, 0);
    return NumberValue(DrawUnit());
}

// Every whole number from round(lo) to round(hi) is equally likely, the
// ends included.
CalculationResult RandBetween::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 2);
    std::optional<double> lo = ReadNumber(arguments[0], Logicals::Refused);
    if (!lo) return ErrorValue(kErrorValue);
    std::optional<double> hi = ReadNumber(arguments[1], Logicals::Refused);
    if (!hi) return ErrorValue(kErrorValue);
    // The finiteness tests also catch NaN. The order is checked on the bounds as given, before
    // rounding.
    if (!std::isfinite(*lo) || !std::isfinite(*hi) || *lo > *hi) return ErrorValue(kErrorNum);
    double low = std::round(*lo);
    double high = std::round(*hi);
    // Counts both ends: 1 to 6 gives 6. As u stays below 1, floor(u * 6) is at most 5 and the draw
    // at most 6.
    double count = high - low + 1.0;
    double u = DrawUnit();
    // A span beyond the range of a double is drawn as a blend of the ends.
    double r = std::isfinite(count) ? low + std::floor(u * count) : std::round((1.0 - u) * low + u * high);
    // With wide spans the sum can round to a value above high, so it is held to the bound.
    return NumberValue(r > high ? high : r);
}

}  // namespace Vexlor::ExcelFormulas::Calculation
