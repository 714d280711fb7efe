// The strict number reader that part readers, number rendering, the sign
// operators and the function kernels share: a whole text read as a double in
// the classic "C" notation, independent of any locale, keeping no state.
// Tested by tests/base/StrictNumberTest.cpp and
// tests/package/XmlSimpleTypeParserTest.cpp (through ParseDouble).
#pragma once

#include <cstdint>
#include <string_view>

namespace Vexlor {

// The whole text as a decimal number: optional sign, digits with an optional
// "." and fraction, optional exponent; nothing before or after (no blanks, no
// thousands separators, no "%", no "inf" or "nan"). A value too large for a
// double is refused; one too small reads as it rounds. The output (if not
// null) is 0 on failure.
bool ParseStrictDouble(std::u16string_view text, double* value);

// The same reading of 8-bit text such as a UTF-8 value from XML: a byte
// outside ASCII is no part of a number, so the result is that of the UTF-16
// overload on the decoded text.
bool ParseStrictDouble(std::string_view text, double* value);

// The digits of a number text as written, when there are at most 19 of
// them (leading zeros included) and the exponent is within
// kWrittenExponentLimit: the magnitude is written x 10^writtenExponent
// (the exponent of zero is 0).
struct ExactDecimal {
    static constexpr std::int32_t kWrittenExponentLimit = 400;
    bool hasWritten = false;  // false: more digits, a larger exponent, or no number
    std::uint64_t written = 0;
    std::int32_t writtenExponent = 0;

    // Whether the digits make the value in one correctly rounded step: at
    // most 2^53 of them, times or over 10^0 to 10^22.
    [[nodiscard]] bool Exact() const noexcept;
};

// The double nearest to mantissa x 10^exponent (ties to even), as
// ParseStrictDouble reads the text of those digits, for a mantissa below
// 10^19 and an exponent from -22 to 22; false (and 0) for other numbers.
bool NearestDouble(std::uint64_t mantissa, std::int32_t exponent, double* value);

// ParseStrictDouble that also gives the text's exact decimal (if not null).
bool ParseStrictDouble(std::u16string_view text, double* value, ExactDecimal* decimal);
bool ParseStrictDouble(std::string_view text, double* value, ExactDecimal* decimal);

}  // namespace Vexlor
