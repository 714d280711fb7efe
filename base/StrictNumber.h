// The strict number reader that part readers, number rendering, the sign
// operators and the function kernels share: a whole text read as a double in
// the classic "C" notation, independent of any locale, keeping no state.
// Tested by tests/package/XmlSimpleTypeParserTest.cpp (through ParseDouble).
#pragma once

#include <string_view>

namespace Vexlor {

// The whole text as a decimal number: optional sign, digits with an optional
// "." and fraction, optional exponent; nothing before or after (no blanks, no
// thousands separators, no "%", no "inf" or "nan"). A value too large for a
// double is refused; one too small reads as it rounds. The output (if not
// null) is 0 on failure.
bool ParseStrictDouble(std::u16string_view text, double* value);

}  // namespace Vexlor
