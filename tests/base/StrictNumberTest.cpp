// The strict number reader against the C library's strtod on the same text:
// every value bit for bit, over printed doubles of every magnitude, long and
// rounding-edge digit strings, subnormals and the ends of the range.
#include "base/StrictNumber.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// strtod's reading of a text the strict reader accepts; false when strtod
// makes it infinite.
bool Reference(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && !std::isinf(*value);
}

std::uint64_t BitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    return bits;
}

// Both overloads, with and without the exact decimal; an exact decimal
// must make the same value.
void ExpectSameAsStrtod(const std::string& text) {
    double expected = 0;
    const bool finite = Reference(text, &expected);
    double wide = 0, narrow = 0;
    Vexlor::ExactDecimal decimal;
    ASSERT_EQ(Vexlor::ParseStrictDouble(Wide(text), &wide), finite) << text;
    ASSERT_EQ(Vexlor::ParseStrictDouble(text, &narrow, &decimal), finite) << text;
    if (finite) {
        ASSERT_EQ(BitsOf(wide), BitsOf(expected)) << text;
        ASSERT_EQ(BitsOf(narrow), BitsOf(expected)) << text;
    }
    if (decimal.Exact()) {
        ASSERT_LE(decimal.written, std::uint64_t(1) << 53) << text;
        const double magnitude = decimal.writtenExponent < 0
                                     ? double(decimal.written) / std::pow(10.0, -decimal.writtenExponent)
                                     : double(decimal.written) * std::pow(10.0, decimal.writtenExponent);
        ASSERT_EQ(BitsOf(std::fabs(expected)), BitsOf(magnitude)) << text;
    }
}

TEST(StrictNumber, ReadsEveryValueAsStrtodDoes) {
    std::mt19937_64 random(20261226);
    char buffer[64];
    for (int i = 0; i < 250000; ++i) {
        // Random bit patterns cover every exponent, subnormals included.
        std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, 8);
        if (!std::isfinite(value)) continue;
        static const char* const formats[] = {"%.17g", "%.15g", "%.16e", "%.3f", "%.10g", "%a"};
        const char* format = formats[i % 5];  // hex floats are no strict number
        std::snprintf(buffer, sizeof buffer, format, value);
        ExpectSameAsStrtod(buffer);
        // Numbers as sheets hold them: modest magnitudes, few decimals.
        std::snprintf(
            buffer, sizeof buffer, "%.*f", int(random() % 12),
            double(std::int64_t(random() % 2000000000) - 1000000000) / double(1 + random() % 100000));
        ExpectSameAsStrtod(buffer);
    }
}

TEST(StrictNumber, ReadsTheEdgesAsStrtodDoes) {
    const char* const cases[] = {
        "0",
        "-0",
        "+0",
        "0.0",
        "-0.0e5",
        "+1.5",
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623158e308",  // rounds down to the largest double
        "1.7976931348623159e308",  // rounds up to infinity: refused
        "1e309",
        "-1e309",
        "2.2250738585072014e-308",
        "2.2250738585072011e-308",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",  // half the smallest subnormal: rounds to zero
        "2.4703282292062328e-324",
        "1e-400",
        "-1e-400",
        "9007199254740993",
        "9007199254740992.5",
        "0.1",
        "0.30000000000000004",
        "123456789012345678901234567890",
        "1e-5",
        "5e-324",
        ".5",
        "5.",
        "00000000000000000000000000001.5",
        "1e0000000000000000000000000001",
    };
    for (const char* text : cases) ExpectSameAsStrtod(text);
    // A thousand digits, then one that decides the rounding.
    ExpectSameAsStrtod("0." + std::string(1000, '0') + "1e1001");
    ExpectSameAsStrtod("9007199254740992" + std::string(".") + std::string(500, '0') + "1");
}

// Runs of digits of every length up to 40 with the point, a sign, an
// exponent or a stray unit at every place, so that runs start, end and
// break anywhere among the 8-bit reader's groups of eight.
TEST(StrictNumber, ReadsDigitRunsOfEveryLengthAndPlace) {
    const std::string digits = "9071992547409930123456789876543210314159";
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        const std::string run = digits.substr(0, length);
        for (std::size_t point = 0; point <= length; ++point) {
            const std::string number = run.substr(0, point) + "." + run.substr(point);
            ExpectSameAsStrtod(number);
            ExpectSameAsStrtod("-" + number);
            ExpectSameAsStrtod(number + "e-7");
            ExpectSameAsStrtod("+" + number + "E12");
        }
        for (std::size_t place = 0; place < length; ++place) {
            for (const char stray : {'/', ':', ' ', 'a', '\x80', '\xFA', '\xFF', '\0'}) {
                std::string digits = run;
                digits[place] = stray;
                // As an integer part and as a fraction.
                for (const std::string& text : {digits, "0." + digits}) {
                    SCOPED_TRACE(text);
                    double value = 1;
                    EXPECT_FALSE(Vexlor::ParseStrictDouble(text, &value));
                    EXPECT_EQ(value, 0);
                }
            }
        }
    }
}

// Texts of up to 19 digits past 2^53, with up to 22 decimal places or
// powers of ten: each rounds once from its exact product or quotient, ties
// to even included.
TEST(StrictNumber, ReadsLongMantissasAsStrtodDoes) {
    const char* const cases[] = {
        "9007199254740993.0",    // 2^53 + 1: a tie, to the even 2^53
        "9007199254740995.00",   // a tie, up to the even 2^53 + 4
        "9007199254740993.001",  // just above the tie
        "9007199254740992.999",  // just below it
        "18014398509481986.5",   // 2^54 + 2.5: below the tie at 2^54 + 3
        "18014398509481990",     // 2^54 + 6: a tie, to the even 2^54 + 8
        "9999999999999999999",   // 19 nines
        "1844674407370955161.5",
        "0.1000000000000000055511151231257827",  // more than 19 digits
        "1234567890123456789e22",
        "1234567890123456789e-22",
        "9.999999999999999999e-4",
        "-12345678901234567.8e3",
        "0.124999999999999992",  // nearer 2^-3 - 2^-56 than the 2^-3 one division gives
        "0.125000000000000006",  // nearer 2^-3 than 2^-3 + 2^-55
        "0.12500000000000000",
    };
    for (const char* text : cases) ExpectSameAsStrtod(text);
    std::mt19937_64 random(20261227);
    for (int i = 0; i < 200000; ++i) {
        std::string digits;
        const int count = 17 + int(random() % 3);
        for (int k = 0; k < count; ++k) digits.push_back(char('0' + random() % 10));
        if (digits[0] == '0') digits[0] = '9';
        const std::size_t point = random() % digits.size();
        std::string text = digits.substr(0, point + 1) + "." + digits.substr(point + 1);
        if (i % 2) text += "e" + std::to_string(int(random() % 31) - 15);
        ExpectSameAsStrtod(text);
    }
}

// Digits and a power of ten read as the text of them reads, ties and
// mantissas past 2^53 included; outside the range, no value.
TEST(StrictNumber, NearestDoubleOfDigits) {
    std::mt19937_64 random(20261228);
    for (int i = 0; i < 200000; ++i) {
        const int count = 1 + int(random() % 19);
        std::uint64_t mantissa = 0;
        for (int k = 0; k < count; ++k) mantissa = mantissa * 10 + random() % 10;
        if (i % 4 == 0) mantissa = mantissa / 10 * 10 + 5;  // a halfway digit last
        const int exponent = int(random() % 45) - 22;
        const std::string text = std::to_string(mantissa) + "e" + std::to_string(exponent);
        double value = -1;
        ASSERT_TRUE(Vexlor::NearestDouble(mantissa, exponent, &value)) << text;
        ASSERT_EQ(BitsOf(value), BitsOf(std::strtod(text.c_str(), nullptr))) << text;
    }
    struct Case {
        std::uint64_t mantissa;
        std::int32_t exponent;
        bool read;
    };
    const Case cases[] = {
        {9007199254740993, 0, true},  // a tie, to the even 2^53
        {9999999999999999999ULL, -22, true},
        {9999999999999999999ULL, 22, true},
        {10000000000000000000ULL, 0, false},  // 20 digits
        {1, 23, false},
        {1, -23, false},
        {0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mantissa);
        double value = -1;
        EXPECT_EQ(Vexlor::NearestDouble(c.mantissa, c.exponent, &value), c.read);
        const std::string text = std::to_string(c.mantissa) + "e" + std::to_string(c.exponent);
        EXPECT_EQ(BitsOf(value), c.read ? BitsOf(std::strtod(text.c_str(), nullptr)) : BitsOf(0.0));
    }
}

// Texts outside ASCII are no numbers in either width; the 8-bit reader
// sees bytes, so a UTF-8 digit look-alike is refused as its UTF-16 form is.
TEST(StrictNumber, RefusesTheSameTextsInBothWidths) {
    const std::string_view texts[] = {
        "",          "-",
        "+",         ".",
        "e5",        "1e",
        "1e+",       " 1",
        "1 ",        "1,5",
        "0x10",      "inf",
        "nan",       "1..2",
        "--1",       "1e5.5",
        "1%",        "\xEF\xBC\x91",
        "1\xC2\xA0", "\xD9\xA1",
        "5\xFF",     std::string_view("1\0", 2),
    };
    for (std::string_view text : texts) {
        SCOPED_TRACE(std::string(text));
        double value = -1;
        Vexlor::ExactDecimal decimal{true, 7, 7};
        EXPECT_FALSE(Vexlor::ParseStrictDouble(text, &value, &decimal));
        EXPECT_EQ(value, 0);
        EXPECT_FALSE(decimal.hasWritten);
        EXPECT_FALSE(decimal.Exact());
        std::u16string wide;
        for (char c : text) wide.push_back(static_cast<unsigned char>(c));
        EXPECT_FALSE(Vexlor::ParseStrictDouble(wide, nullptr));
    }
}

// The exact decimal is the text's digits as written, only where one
// correctly rounded step makes the double from them.
TEST(StrictNumber, ExactDecimalOfTheText) {
    struct Case {
        std::string_view text;
        bool exact;
        std::uint64_t mantissa;
        std::int32_t exponent;
    };
    const Case cases[] = {
        {"1234.5", true, 12345, -1},
        {"-0.015", true, 15, -3},
        {"+1E+2", true, 1, 2},
        {"00012.3400", true, 123400, -4},
        {"-0", true, 0, 0},
        {"0e99999", true, 0, 0},
        {"1e22", true, 1, 22},
        {"1e-22", true, 1, -22},
        {"9007199254740992", true, 9007199254740992, 0},
        {"1e23", false, 0, 0},  // 10^23 is no double
        {"1e-23", false, 0, 0},
        {"9007199254740993", false, 0, 0},      // past 2^53
        {"0.30000000000000004", false, 0, 0},   // 17 digits
        {"0000000000000000001", true, 1, 0},    // 19 digits
        {"00000000000000000001", false, 0, 0},  // 20 digits
        {"1.5e-400", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        Vexlor::ExactDecimal decimal;
        ASSERT_TRUE(Vexlor::ParseStrictDouble(c.text, nullptr, &decimal));
        EXPECT_EQ(decimal.Exact(), c.exact);
        if (c.exact) {
            EXPECT_EQ(decimal.written, c.mantissa);
            EXPECT_EQ(decimal.writtenExponent, c.exponent);
        }
        std::u16string wide(c.text.begin(), c.text.end());
        Vexlor::ExactDecimal fromWide;
        ASSERT_TRUE(Vexlor::ParseStrictDouble(wide, nullptr, &fromWide));
        EXPECT_EQ(fromWide.Exact(), decimal.Exact());
        EXPECT_EQ(fromWide.hasWritten, decimal.hasWritten);
        EXPECT_EQ(fromWide.written, decimal.written);
        EXPECT_EQ(fromWide.writtenExponent, decimal.writtenExponent);
        ExpectSameAsStrtod(std::string(c.text));
    }
}

}  // namespace

namespace {

// The written digits are the text's own whenever there are at most 19 and
// the exponent is moderate, exact or not; a text that is no number, or a
// number too large, gives none.
TEST(StrictNumber, WrittenDigitsOfTheText) {
    struct Case {
        std::string_view text;
        bool read;
        bool hasWritten;
        std::uint64_t written;
        std::int32_t exponent;
    };
    const Case cases[] = {
        {"1234.5", true, true, 12345, -1},
        {"-0.30000000000000004", true, true, 30000000000000004, -17},
        {"9007199254740993", true, true, 9007199254740993, 0},
        {"1e23", true, true, 1, 23},
        {"1.5e-400", true, false, 0, 0},  // the exponent is past the limit
        {"1.5e-399", true, true, 15, -400},
        {"1e401", false, false, 0, 0},
        {"1e400", false, false, 0, 0},  // infinite: no number
        {"0000000000000000001", true, true, 1, 0},
        {"00000000000000000001", true, false, 0, 0},  // 20 digits
        {"-0e7", true, true, 0, 0},
        {"0e99999", true, true, 0, 0},  // zero's exponent is 0 however it is written
        {"1.2.3", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        for (int wide = 0; wide < 2; ++wide) {
            Vexlor::ExactDecimal decimal;
            decimal.hasWritten = true;
            const bool read = wide ? Vexlor::ParseStrictDouble(std::u16string(c.text.begin(), c.text.end()),
                                                               nullptr, &decimal)
                                   : Vexlor::ParseStrictDouble(c.text, nullptr, &decimal);
            EXPECT_EQ(read, c.read);
            EXPECT_EQ(decimal.hasWritten, c.hasWritten);
            if (c.hasWritten) {
                EXPECT_EQ(decimal.written, c.written);
                EXPECT_EQ(decimal.writtenExponent, c.exponent);
            }
        }
    }
}

}  // namespace
