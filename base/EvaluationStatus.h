// Status of the formula entry points and of parse-tree and calculation
// operations. Formula code throws it as a bare 16-bit value (std::uint16_t);
// the entry bodies catch it and return it.
#pragma once

#include <cstdint>

namespace Vexlor::ExcelFormulas {

enum EvaluationStatus : std::uint16_t {
    StatusSuccess = 0,
    StatusNoValue = 2,
    StatusNotSupported = 8,
    StatusInvalidArgument = 9,
    StatusSyntaxError = 11,
    StatusInvalidReference = 18,
    StatusCalculationFailed = 19,
    StatusArgumentCountOutOfRange = 20,
    StatusRowCountNeeded = 21,
};

[[noreturn]] inline void ThrowStatus(EvaluationStatus status) { throw static_cast<std::uint16_t>(status); }

}  // namespace Vexlor::ExcelFormulas
