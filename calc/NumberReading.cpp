/*
 * Turns argument values into doubles, and doubles into integers within bounds. ReadNumber chooses
 * by the kind of the value and leaves text to ParseStrictNumber. The two truncating functions
 * differ outside the range: one gives no value, the other the nearer bound.
 */
#include "calc/NumberReading.h"

#include <cmath>

#include "base/StrictNumber.h"

namespace Vexlor::ExcelFormulas::Calculation {

std::optional<double> ParseStrictNumber(const std::u16string& text) {
    double value = 0.0;
    if (!Vexlor::ParseStrictDouble(text, &value)) return std::nullopt;
    return value;
}

std::optional<double> ReadNumber(const ValuePtr& argument, Logicals logicals) {
    switch (KindOf(argument)) {
        case ResultKind::String: return ParseStrictNumber(TextOf(argument));
        case ResultKind::Number: return argument->ToNumber();
        case ResultKind::Logical:
            if (logicals == Logicals::Refused) return std::nullopt;
            return argument->GetLogical() ? 1.0 : 0.0;
        // Each kind is listed without a default, so a compiler can warn when a new one is added.
        case ResultKind::Blank:
        case ResultKind::Error:
        case ResultKind::Array: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::int64_t> TruncateToInteger(double x, std::int64_t low, std::int64_t high) {
    if (std::isnan(x)) return std::nullopt;
    // Truncation precedes the range test, so 2147483647.9 still fits a high of 2147483647.
    double t = std::trunc(x);
    // Compare in double before converting; the limits used here are exact.
    if (t < static_cast<double>(low) || t > static_cast<double>(high)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> TruncateClamped(double x, std::int64_t low, std::int64_t high) {
    if (std::isnan(x)) return std::nullopt;
    double t = std::trunc(x);
    // Returning the bound itself keeps infinities and huge values away from the cast.
    if (t <= static_cast<double>(low)) return low;
    if (t >= static_cast<double>(high)) return high;
    return static_cast<std::int64_t>(t);
}

}  // namespace Vexlor::ExcelFormulas::Calculation
