#include "base/StrictNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include <locale.h>

namespace Vexlor {
namespace {

template <typename Char>
bool IsDigit(Char c) {
    return c >= Char('0') && c <= Char('9');
}

// The digit's value, or more than 9 for any other unit.
template <typename Char>
unsigned DigitValue(Char c) {
    return static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(c)) - unsigned('0');
}

locale_t ClassicLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::int64_t kMaxExactPower = 22;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t(1) << 53;
constexpr std::size_t kMaxMantissaDigits = 19;  // what a std::uint64_t holds without overflow
constexpr std::int64_t kExponentCap = 100000;   // far past any double, so the check below stays exact
// Powers of five up to 5^22, which is below 2^52.
constexpr std::uint64_t kPowersOfFive[] = {1ULL,
                                           5ULL,
                                           25ULL,
                                           125ULL,
                                           625ULL,
                                           3125ULL,
                                           15625ULL,
                                           78125ULL,
                                           390625ULL,
                                           1953125ULL,
                                           9765625ULL,
                                           48828125ULL,
                                           244140625ULL,
                                           1220703125ULL,
                                           6103515625ULL,
                                           30517578125ULL,
                                           152587890625ULL,
                                           762939453125ULL,
                                           3814697265625ULL,
                                           19073486328125ULL,
                                           95367431640625ULL,
                                           476837158203125ULL,
                                           2384185791015625ULL};

using Wide = unsigned __int128;

int BitLength(Wide x) {
    const auto high = static_cast<std::uint64_t>(x >> 64);
    if (high != 0) return 128 - __builtin_clzll(high);
    return 64 - __builtin_clzll(static_cast<std::uint64_t>(x));
}

// 2^exponent for an exponent of a normal double.
double PowerOfTwo(int exponent) {
    const auto bits = static_cast<std::uint64_t>(exponent + 1023) << 52;
    double power;
    std::memcpy(&power, &bits, sizeof power);
    return power;
}

// The double nearest to (x + a fraction) * 2^exponent, ties to even, where
// x has more than 53 bits and `inexact` tells whether the fraction, below
// x's last bit, is not zero. The result must be a normal double.
double RoundToDouble(Wide x, bool inexact, int exponent) {
    const int shift = BitLength(x) - 53;
    auto mantissa = static_cast<std::uint64_t>(x >> shift);
    const Wide rest = x & ((Wide(1) << shift) - 1);
    const Wide half = Wide(1) << (shift - 1);
    // Reaching 2^53 is still exact as a double.
    if (rest > half || (rest == half && (inexact || (mantissa & 1) != 0))) ++mantissa;
    return static_cast<double>(mantissa) * PowerOfTwo(shift + exponent);
}

// A mantissa above 2^53 and at most 19 digits times 10^scale, |scale| <= 22,
// correctly rounded: 10^scale is 5^scale * 2^scale, and the product by or
// the quotient over the power of five is exact in 128 bits (the quotient
// with 64 bits more and its remainder), so one rounding gives the double
// the full reading gives.
double ScaledMantissa(std::uint64_t mantissa, std::int64_t scale) {
    if (scale >= 0)
        return RoundToDouble(Wide(mantissa) * kPowersOfFive[static_cast<std::size_t>(scale)], false,
                             static_cast<int>(scale));
    const std::uint64_t divisor = kPowersOfFive[static_cast<std::size_t>(-scale)];
    const Wide dividend = Wide(mantissa) << 64;
    const Wide quotient = dividend / divisor;
    const bool inexact = dividend - quotient * divisor != 0;
    return RoundToDouble(quotient, inexact, static_cast<int>(scale) - 64);
}

// ScaledMantissa for a scale below zero by one division of doubles (the
// 17-digit quotients of BM_FormatCellText in bench/NumberFormatBench.cpp), which
// lands within an ulp of the exact quotient: it is kept when the exact
// comparison in 128 bits shows it lies within half an ulp, false (for
// ScaledMantissa) at a tie, at a power of two (whose ulp below is
// smaller) or outside. v = significand x 2^e and the text's value is
// mantissa / (5^k x 2^k), so with t = -(e + k) both sides are integers.
bool CheckedQuotient(std::uint64_t mantissa, std::int64_t scale, double* value) {
    const auto k = static_cast<std::size_t>(-scale);
    const double v = static_cast<double>(mantissa) / kExactPowersOfTen[k];
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    constexpr std::uint64_t kHiddenBit = std::uint64_t(1) << 52;
    const std::uint64_t significand = (bits & (kHiddenBit - 1)) | kHiddenBit;
    if (significand == kHiddenBit) return false;
    const int t = 1075 - static_cast<int>(bits >> 52) - static_cast<int>(k);
    const Wide product = Wide(significand) * kPowersOfFive[k];
    Wide exact, rounded, unit;
    if (t >= 0) {
        exact = Wide(mantissa) << t;
        rounded = product;
        unit = kPowersOfFive[k];
    } else {
        exact = mantissa;
        rounded = product << -t;
        unit = Wide(kPowersOfFive[k]) << -t;
    }
    const bool above = exact > rounded;
    const Wide distance = above ? exact - rounded : rounded - exact;
    if (2 * distance < unit) {
        *value = v;
        return true;
    }
    // The first rounding of the mantissa may have put it one ulp off: then
    // the neighbour towards the exact value is the one, when that lies
    // within half an ulp of this binade's (the neighbour's on that side).
    if (distance >= unit || 2 * (unit - distance) >= unit) return false;
    bits = above ? bits + 1 : bits - 1;
    std::memcpy(value, &bits, sizeof bits);
    return true;
}

// The digits from p on, most significant first, appended to mantissa
// (which may wrap: it is used only when there are at most 19 digits);
// returns the end of the run. Units outside ASCII are no digits.
template <typename Char>
const Char* ScanDigitsOneByOne(const Char* p, const Char* end, std::uint64_t& mantissa) {
    for (; p != end; ++p) {
        const unsigned digit = DigitValue(*p);
        if (digit > 9) break;
        mantissa = mantissa * 10 + digit;
    }
    return p;
}

// The same for a run that is often long, as fractions are.
template <typename Char>
const Char* ScanDigits(const Char* p, const Char* end, std::uint64_t& mantissa) {
    return ScanDigitsOneByOne(p, end, mantissa);
}

// 8-bit text takes eight units at a time, for the long fractions of
// BM_FormatCellText/Utf8 (bench/NumberFormatBench.cpp) and of the value
// texts in bench/ImportBench.cpp. A word holds the units in memory order,
// the first in its lowest byte.
std::uint64_t LoadEight(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Zero when all eight bytes of the word are digits: each byte's high half
// must be 3, and stay 3 when 6 is added.
std::uint64_t NonDigitBytes(std::uint64_t word) {
    constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0;
    constexpr std::uint64_t kDigitHalves = 0x3030303030303030;
    return ((word & kHighHalves) ^ kDigitHalves) |
           (((word + 0x0606060606060606) & kHighHalves) ^ kDigitHalves);
}

// The value of a word's eight digits: pairs, fours and the eight joined
// by multiplying.
std::uint64_t ValueOfEightDigits(std::uint64_t word) {
    word -= 0x3030303030303030;
    word = word * 10 + (word >> 8);
    word = ((word & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
            ((word >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >>
           32;
    return static_cast<std::uint32_t>(word);
}

template <>
[[gnu::always_inline]] inline const char* ScanDigits(const char* p, const char* end,
                                                     std::uint64_t& mantissa) {
    // Whole groups of eight digits at once; what is left is shorter than
    // a group, and cheaper one by one.
    while (end - p >= 8) {
        const std::uint64_t word = LoadEight(p);
        if (NonDigitBytes(word) != 0) break;
        mantissa = mantissa * 100000000 + ValueOfEightDigits(word);
        p += 8;
    }
    return ScanDigitsOneByOne(p, end, mantissa);
}

// The full reading of a checked text whose digits make no double in one
// step: false when it is out of range (or refused after all).
template <typename Char>
[[gnu::noinline]] bool ReadInFull(std::basic_string_view<Char> text, double* value) {
    const std::size_t n = text.size();
    char small[128];
    std::string large;
    char* narrow = small;
    if (n >= sizeof small) {
        large.resize(n + 1);
        narrow = large.data();
    }
    for (std::size_t k = 0; k < n; ++k) narrow[k] = static_cast<char>(text[k]);
    narrow[n] = '\0';
    // from_chars rounds as strtod does (to nearest, ties to even) and takes
    // no sign '+'; a result out of its range (an overflow, or an underflow it
    // does not round) is left to strtod, which rounds a tiny value to zero
    // or a subnormal and makes a huge one infinite.
    const char* const start = narrow[0] == '+' ? narrow + 1 : narrow;
    double v = 0;
    const std::from_chars_result read = std::from_chars(start, narrow + n, v);
    if (read.ec == std::errc::result_out_of_range) {
        char* stop = nullptr;
        v = strtod_l(narrow, &stop, ClassicLocale());
        if (stop != narrow + n) return false;
    } else if (read.ec != std::errc() || read.ptr != narrow + n) {
        return false;
    }
    if (std::isinf(v)) return false;
    *value = v;
    return true;
}

// A number text's parts as scanned: its sign, every digit in one mantissa
// (which may wrap: it is used only when there are at most 19 digits,
// leading zeros included) and the power of ten the digits are scaled by.
struct ScannedNumber {
    bool negative = false;
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::int64_t scale = 0;
};

// The exponent after the "e" from p on to the end of the text, capped far
// past any double; false when it has no digit or the text goes on after it.
template <typename Char>
[[gnu::always_inline]] inline bool ScanExponent(const Char* p, const Char* end, std::int64_t& exponent) {
    bool negative = false;
    if (p != end && (*p == Char('+') || *p == Char('-'))) negative = *p++ == Char('-');
    const Char* const start = p;
    exponent = 0;
    for (; p != end && IsDigit(*p); ++p) exponent = std::min(exponent * 10 + (*p - Char('0')), kExponentCap);
    if (p == start || p != end) return false;
    if (negative) exponent = -exponent;
    return true;
}

// Scans the whole text in the classic notation; false when it is not one.
template <typename Char>
[[gnu::always_inline]] inline bool ScanNumber(std::basic_string_view<Char> text, ScannedNumber& number) {
    const Char* p = text.data();
    const Char* const end = p + text.size();
    if (p != end && (*p == Char('+') || *p == Char('-'))) number.negative = *p++ == Char('-');
    // Integer parts are mostly short, fractions long.
    const Char* digitsEnd = ScanDigitsOneByOne(p, end, number.mantissa);
    number.digits = static_cast<std::size_t>(digitsEnd - p);
    p = digitsEnd;
    if (p != end && *p == Char('.')) {
        ++p;
        digitsEnd = ScanDigits(p, end, number.mantissa);
        number.digits += static_cast<std::size_t>(digitsEnd - p);
        number.scale = -static_cast<std::int64_t>(digitsEnd - p);
        p = digitsEnd;
    }
    if (number.digits == 0) return false;
    if (p == end) return true;
    if (*p != Char('e') && *p != Char('E')) return false;
    std::int64_t exponent = 0;
    if (!ScanExponent(p + 1, end, exponent)) return false;
    number.scale += exponent;
    return true;
}

// The double of a scanned text, without the full reading for the value
// texts of BM_FormatCellText (bench/NumberFormatBench.cpp). A mantissa of
// at most 2^53 times or over an exact power of ten is one correctly
// rounded operation, the same double as the full reading gives; one of up to 19 digits is rounded once from
// its exact 128-bit product or quotient, or, over a power of ten, divided
// as a double and checked against that. Other texts are read in full:
// false when out of range.
template <typename Char>
[[gnu::always_inline]] inline bool ConvertScanned(const ScannedNumber& number,
                                                  std::basic_string_view<Char> text, double& value) {
    const std::uint64_t mantissa = number.mantissa;
    const std::int64_t scale = number.scale;
    const bool fewDigits = number.digits <= kMaxMantissaDigits;
    double v;
    if (fewDigits && mantissa <= kMaxExactMantissa &&
        (mantissa == 0 || (scale >= -kMaxExactPower && scale <= kMaxExactPower))) {
        v = static_cast<double>(mantissa);
        if (mantissa != 0 && scale < 0)
            v /= kExactPowersOfTen[static_cast<std::size_t>(-scale)];
        else if (mantissa != 0)
            v *= kExactPowersOfTen[static_cast<std::size_t>(scale)];
    } else if (fewDigits && scale >= -kMaxExactPower && scale <= kMaxExactPower) {
        if (scale >= 0 || !CheckedQuotient(mantissa, scale, &v)) v = ScaledMantissa(mantissa, scale);
    } else {
        return ReadInFull(text, &value);  // signed already
    }
    value = number.negative ? -v : v;
    return true;
}

// The digits of a scanned text as written, when there are at most 19 of
// them and its exponent is within the limit (zero's is 0 whatever it was
// written with).
ExactDecimal WrittenDigitsOf(const ScannedNumber& number) {
    ExactDecimal decimal;
    if (number.digits > kMaxMantissaDigits) return decimal;
    if (number.mantissa != 0 && (number.scale < -ExactDecimal::kWrittenExponentLimit ||
                                 number.scale > ExactDecimal::kWrittenExponentLimit))
        return decimal;
    decimal.hasWritten = true;
    decimal.written = number.mantissa;
    decimal.writtenExponent = number.mantissa == 0 ? 0 : static_cast<std::int32_t>(number.scale);
    return decimal;
}

// Checks the classic notation first, then reads the checked text, the
// digits gathered on the way.
template <typename Char>
[[gnu::always_inline]] inline bool ReadStrictDouble(std::basic_string_view<Char> text, double* value,
                                                    ExactDecimal* decimal) {
    ScannedNumber number;
    double v = 0;
    if (!ScanNumber(text, number) || !ConvertScanned(number, text, v)) {
        if (value) *value = 0.0;
        if (decimal) *decimal = ExactDecimal{};
        return false;
    }
    if (value) *value = v;
    if (decimal) *decimal = WrittenDigitsOf(number);
    return true;
}

}  // namespace

bool ExactDecimal::Exact() const noexcept {
    return hasWritten && written <= kMaxExactMantissa &&
           (written == 0 || (writtenExponent >= -kMaxExactPower && writtenExponent <= kMaxExactPower));
}

bool NearestDouble(std::uint64_t mantissa, std::int32_t exponent, double* value) {
    *value = 0;
    if (mantissa >= 10000000000000000000ULL || exponent < -kMaxExactPower || exponent > kMaxExactPower)
        return false;
    if (mantissa <= kMaxExactMantissa) {
        const double v = static_cast<double>(mantissa);
        *value = exponent < 0 ? v / kExactPowersOfTen[static_cast<std::size_t>(-exponent)]
                              : v * kExactPowersOfTen[static_cast<std::size_t>(exponent)];
    } else if (exponent >= 0 || !CheckedQuotient(mantissa, exponent, value)) {
        *value = ScaledMantissa(mantissa, exponent);
    }
    return true;
}

bool ParseStrictDouble(std::u16string_view text, double* value) {
    return ReadStrictDouble(text, value, nullptr);
}

bool ParseStrictDouble(std::string_view text, double* value) {
    return ReadStrictDouble(text, value, nullptr);
}

bool ParseStrictDouble(std::u16string_view text, double* value, ExactDecimal* decimal) {
    return ReadStrictDouble(text, value, decimal);
}

bool ParseStrictDouble(std::string_view text, double* value, ExactDecimal* decimal) {
    return ReadStrictDouble(text, value, decimal);
}

}  // namespace Vexlor
