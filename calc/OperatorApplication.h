// The unary operators of an operand: prefix "+"/"-" and postfix "%". Shared
// by the constants, function calls and parenthesised formulas. Strings are
// read whole by the strict number reader first ("5" -> 5, "5a" ->
// "#VALUE!"); errors pass unchanged. Tested by
// tests/calc/CalculationResultTest.cpp.
#pragma once

#include <cstdint>

#include "calc/CalculationResult.h"

namespace Vexlor::ExcelFormulas {
class Formula;
}

namespace Vexlor::ExcelFormulas::Calculation {

// An odd number of "-" negates: a Number, a Logical (1 or 0), an Array (its
// first element) or anything else (0) becomes the Number -n. Without a
// negation only a String changes (to its number). Returns a status (0).
std::uint16_t ApplyPrefixOperators(const Formula& node, CalculationResult& value);

// Each "%" multiplies by 0.01 (n as for the prefix). A postfix operator
// other than "%" gives 11.
std::uint16_t ApplyPostfixOperators(const Formula& node, CalculationResult& value);

}  // namespace Vexlor::ExcelFormulas::Calculation
