// How kernels turn one argument into a number, and the one checked way a
// double becomes an integer.
//
// ReadNumber: a String is read whole by the strict number reader, a Number
// gives its number, a Logical 1 or 0 (or fails where logicals are refused),
// Blank, a null entry and an Array fail. A failed reading is "#VALUE!" for
// the kernel. TruncateToInteger is the only double-to-integer conversion of
// the kernels: NaN and values outside the range give no value instead of
// undefined behaviour. Tested by tests/calc/MathKernelsTest.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calc/FunctionKernel.h"

namespace Vexlor::ExcelFormulas::Calculation {

enum class Logicals { Accepted, Refused };

// The number of the argument, or none when it does not read ("#VALUE!").
[[nodiscard]] std::optional<double> ReadNumber(const ValuePtr& argument,
                                               Logicals logicals = Logicals::Accepted);

// The whole text as a number in the classic notation, or none.
[[nodiscard]] std::optional<double> ParseStrictNumber(const std::u16string& text);

// x truncated toward zero when the result lies in [low, high]; none for NaN
// and for values outside.
[[nodiscard]] std::optional<std::int64_t> TruncateToInteger(double x, std::int64_t low, std::int64_t high);

// x truncated toward zero and clamped to [low, high]; none only for NaN.
[[nodiscard]] std::optional<std::int64_t> TruncateClamped(double x, std::int64_t low, std::int64_t high);

inline constexpr std::int64_t kInt32Min = -2147483648LL;
inline constexpr std::int64_t kInt32Max = 2147483647LL;
// Whole numbers below 2^53 are exact in a double.
inline constexpr std::int64_t kExactIntegerLimit = 9007199254740992LL;

}  // namespace Vexlor::ExcelFormulas::Calculation
