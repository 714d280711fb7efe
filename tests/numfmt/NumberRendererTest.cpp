#include "numfmt/NumberRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NumberFormatTestSupport.h"
#include "base/Utf.h"
#include "numfmt/NumberFormatParser.h"
#include "numfmt/UserLocale.h"

namespace Vexlor::Import::Parsers {
namespace {

using NumberRendererTest = NumberFormatStateTest;

TEST_F(NumberRendererTest, DigitsAndRounding) {
    ExpectRenders({
        {u"0.00", 3.14159, u"3.14"},
        {u"0.00", 5, u"5.00"},
        {u"0.00", 0.999, u"1.00"},  // the carry reaches the integer part
        {u"#.##", 5, u"5"},
        {u"#.##", 0.5, u"0.5"},
        {u".00", 0.5, u".50"},
        {u"000", 7, u"007"},
        {u"0", 2.5, u"3"},
        {u"0", -2.5, u"-3"},
        {u"0.0#", 1.25, u"1.25"},
        {u"0.0#", 1.2, u"1.2"},
        {u"0.?", 3, u"3"},
        {u"# ?/?", 1.5, u"2"},  // every placeholder of a fraction counts as an integer digit
        {u"000-00-0000", 123456789, u"123456789"},
        {u"0.00E+00", 1234.5, u"1234.50"},  // no exponent output
        {u"0.00", 0.125, u"0.13"},
        {u"0.00", -0.125, u"-0.13"},
        {u"0.0", 0.25, u"0.3"},
        {u"0.0", 0.75, u"0.8"},
        {u"0.0", 0.05, u"0.1"},
    });
}

// Ties are decided on the value's 15-digit decimal form, half away from
// zero, as spreadsheets show them; the exact binary value would round
// every one of these the other way.
TEST_F(NumberRendererTest, RoundsTheFifteenDigitForm) {
    ExpectRenders({
        {u"0.00", 0.015, u"0.02"},
        {u"0.00", 1.005, u"1.01"},
        {u"0.00", 2.675, u"2.68"},
        {u"0.00", -2.675, u"-2.68"},
        {u"0.0", 0.35, u"0.4"},
        {u"0.00%", 0.00035, u"0.04%"},
        {u"0.000", 1.0005, u"1.001"},
        {u"0", 0.5, u"1"},
        {u"0", 1234567.5, u"1234568"},
        {u"#,##0.00", 1234.565, u"1,234.57"},
        {u"0.0,", 1250, u"1.3"},  // scaling shifts the decimal digits exactly
        // Carries through nines into a new integer digit.
        {u"0.000", 9.9995, u"10.000"},
        {u"0.0", 9.95, u"10.0"},
        {u"0.00", 99.995, u"100.00"},
        {u"#,##0", 999999.5, u"1,000,000"},
        {u"0.00", 0.995, u"1.00"},
        {u"#.##", 0.999, u"1"},
        // The 15-digit form itself: 0.1 + 0.2 is 0.3 there.
        {u"0.0000000000000000", 0.1 + 0.2, u"0.3000000000000000"},
        {u"0.00000000000000", 1.0 / 3, u"0.33333333333333"},
        {u"0.000000000000000", 1.0 / 3, u"0.333333333333333"},
        {u"0.0000000000000000", 1.0 / 3, u"0.3333333333333330"},
    });
}

// Digits past the fifteenth show as 0, so large values print no binary noise.
TEST_F(NumberRendererTest, DigitsPastTheFifteenthAreZeros) {
    ExpectRenders({
        {u"0.00", 123456789012345678.0, u"123456789012346000.00"},
        {u"#,##0", 123456789012345678.0, u"123,456,789,012,346,000"},
        {u"0", 9007199254740993.0, u"9007199254740990"},
        {u"0", 999999999999999.9, u"1000000000000000"},
        {u"0", 1e21, u"1000000000000000000000"},
        {u"0.00", 1e-20, u"0.00"},
        {u"0%", 1e20, u"10000000000000000000000%"},
    });
    std::u16string huge = FormatNumber(1e300, u"0");
    EXPECT_EQ(huge, u"1" + std::u16string(300, u'0'));
    std::u16string max = FormatNumber(std::numeric_limits<double>::max(), u"0");
    EXPECT_EQ(max, u"179769313486232" + std::u16string(294, u'0'));
}

// A value that rounds to zero at the shown precision shows no minus sign.
TEST_F(NumberRendererTest, RoundedToZeroHasNoSign) {
    ExpectRenders({
        {u"0.00", -0.001, u"0.00"},
        {u"0.00", -0.0001, u"0.00"},
        {u"0.000", -1.8e-16, u"0.000"},
        {u"0", -0.4, u"0"},
        {u"#,##0", -0.49, u"0"},
        {u"0.0%", -0.0000001, u"0.0%"},
        {u"#.##", -0.001, u"0"},
        {u"0,", -499, u"0"},
        {u"0.00;(0.00)", -0.001, u"0.00"},
        // Still a sign where a digit remains.
        {u"0.00", -0.005, u"-0.01"},
        {u"0", -0.5, u"-1"},
        {u"0.00", -1e-300, u"0.00"},
    });
}

// Under a single section the sign leads the section's leading literal text;
// with more sections the first one still keeps it next to the number.
TEST_F(NumberRendererTest, SignBeforeTheLeadingText) {
    ExpectRenders({
        {u"$#,##0.00", -12.3, u"-$12.30"},
        {u"[$\u20AC-407] #,##0", -5, u"-\u20AC 5"},
        {u"\"Total: \"0", -5, u"-Total: 5"},
        {u"[Red]$0", -5, u"-$5"},
        {u"(0)", -5, u"-(5)"},
        {u"0 \"kg\"", -5, u"-5 kg"},
        {u"$0;$0", -5, u"-$5"},  // whatever sections follow
        {u"$#,##0.00;[Red]($#,##0.00)", -12.3, u"-$12.30"},
        {u"$0", -0.1, u"$0"},
        {u"$0", 5, u"$5"},
        {u"\"only text\"%", -5, u"only text%"},  // no placeholder: no number, no sign
    });
}

TEST_F(NumberRendererTest, NegativeZeroIsZero) {
    ExpectRenders({
        {u"0", -0.0, u"0"},
        {u"0.00", -0.0, u"0.00"},
        {u"#,##0", -0.0, u"0"},
        {u"", -0.0, u"0"},
        {u"General", -0.0, u"0"},
    });
}

TEST_F(NumberRendererTest, GroupingAndScaling) {
    ExpectRenders({
        {u"#,##0", 1234567.5, u"1,234,568"},
        {u"#,##0.00", -1234.5, u"-1,234.50"},
        {u"#,##0", 0, u"0"},
        {u"#,##0", 999, u"999"},
        {u"#,##0", 1000, u"1,000"},
        {u"0000,0", 12, u"00,012"},  // leading zeros are grouped too
        {u"0,\"K\"", 12345, u"12K"},
        {u"0,,\"M\"", 2500000, u"3M"},
        {u"0.0,,\"M\"", 2500000, u"2.5M"},
        {u"#,##0,", 1234567, u"1,235"},
        {u"0,,,\"B\"", 7.5e9, u"8B"},
    });
}

TEST_F(NumberRendererTest, PercentLiteralsAndCurrency) {
    ExpectRenders({
        {u"0%", 0.125, u"13%"},
        {u"0.00%", 0.5, u"50.00%"},
        {u"0%%", 0.01, u"100%%"},
        {u"\"Total: \"0", 5, u"Total: 5"},
        {u"0\" pcs\"", 5, u"5 pcs"},
        {u"$#,##0.00", 1234.5, u"$1,234.50"},
        {u"(0)", 5, u"(5)"},
        {u"\\a0", 5, u"a5"},
        {u"#,##0 \"\u20AC\"", 1234, u"1,234 \u20AC"},
        {u"[$\u20AC-407]#,##0", 1234, u"\u20AC1,234"},
        {u"[$\u20AC] 0", 3, u"\u20AC 3"},
        {u"[$kr] 0.00", 3, u"kr 3.00"},
        {u"#,##0 [$kr]", 3, u"3 kr"},
        {u"[$-409]#,##0", 1234, u"1,234"},      // a locale code writes nothing
        {u"\"a\\\"b\"0", 5, u"a\"b5"},          // an escaped quote inside quotes
        {u"\"only text\";0", 5, u"only text"},  // no placeholder: the number does not appear
        {u"_(0_)*x", 5, u"5"},                  // width and fill characters add nothing
    });
}

TEST_F(NumberRendererTest, ColoursConditionsAndSectionsAddNothing) {
    ExpectRenders({
        {u"#,##0.00;[Red](#,##0.00)", -5, u"-5.00"},  // only the first section is used
        {u"[Red]0.0", 1.25, u"1.3"},
        {u"[>100]0;0.00", 5, u"5"},
        {u"[Blue]#,##0;[Red]-#,##0;\"zero\"", 0, u"0"},
    });
}

TEST_F(NumberRendererTest, GeneralForm) {
    ExpectRenders({
        {u"", 1234.5, u"1234.5"},
        {u"", 1.0 / 3, u"0.3333333333"},
        {u"", 12345678901.0, u"1.23456789e+10"},
        {u"", 0.000012345, u"1.2345e-05"},
        {u"", 100, u"100"},
        {u"", -2.5, u"-2.5"},
        {u"General", 1234.5, u"1234.5"},  // does not parse
        {u"@", 1234.5, u"1234.5"},        // no kind
        {u"[Red]", 1.5, u"1.5"},
        {u"0.00", std::numeric_limits<double>::infinity(), u"inf"},
        {u"0.00", -std::numeric_limits<double>::infinity(), u"-inf"},
        {u"0.00", std::nan(""), u"nan"},
        // Percent scaling that overflows gives the General form of the value.
        {u"0%", 1e307, u"1e+307"},
        {u"0.00%%", 1e306, u"1e+306"},
    });
}

// The General form is the C library's %.10g, bit patterns of every kind
// included: halfway digit strings, carries into a new digit, subnormals.
TEST_F(NumberRendererTest, GeneralFormIsPrintfs) {
    std::vector<double> values = {
        12345678905.0,
        12345678915.0,
        0.12345678915,
        0.12345678925,
        9999999999.5,
        99999999995.0,
        0.000099999999995,
        1e-5,
        1.5e-5,
        0.0001,
        123456789012.0,
        1e15,
        1e16,
        1e22,
        1e100,
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max(),
        2.2250738585072009e-308,
        1.0 / 3,
        2.0 / 3,
        0.1 + 0.2,
    };
    std::mt19937_64 random(20261227);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        // Ten digits and a 5, the halfway case, at many magnitudes.
        const double halfway = double(1000000000 + random() % 9000000000) * 10 + 5;
        values.push_back(halfway / std::pow(10.0, double(random() % 40)));
    }
    char printed[64];
    for (double value : values) {
        if (!std::isfinite(value) || value == 0) continue;
        for (double either : {value, -value}) {
            std::snprintf(printed, sizeof printed, "%.10g", either);
            ASSERT_EQ(Narrow(GeneralNumberText(either)), printed);
        }
    }
}

TEST_F(NumberRendererTest, RejectNonFiniteThrowsStatus19) {
    std::u16string out;
    EXPECT_THROW(FormatNumber(out, std::nan(""), u"0", true), std::uint16_t);
    try {
        FormatNumber(out, std::numeric_limits<double>::infinity(), u"", true);
    } catch (std::uint16_t status) {
        EXPECT_EQ(status, 19);
    }
    FormatNumber(out, 1.5, u"0.0", true);
    EXPECT_EQ(out, u"1.5");
}

TEST_F(NumberRendererTest, RenderNumberNeedsANumberFormat) {
    std::u16string out;
    ParseNumberFormat(u"h:mm", true);
    EXPECT_THROW(RenderNumber(out, 1), std::uint16_t);
    ParseNumberFormat(u"0.0", true);
    RenderNumber(out, 2);
    EXPECT_EQ(out, u"2.0");
}

// RenderNumber raises the formula statuses, as FormatNumber does: 9 for a
// parse that is no number format, 19 for a value it cannot show.
TEST_F(NumberRendererTest, RenderNumberRaisesFormulaStatuses) {
    struct Case {
        std::u16string_view code;
        double value;
        std::uint16_t status;
    };
    const Case cases[] = {
        {u"h:mm", 1, 9},
        {u"0.0", std::nan(""), 19},
        {u"0.0", -std::numeric_limits<double>::infinity(), 19},
        {u"0%", 1e308, 19},  // infinite once scaled
        {u"0%%", 1e305, 19},
        {u"0,%", 1e308, 0},  // divided before it is multiplied
        {u"0,%%", 1e305, 0},
        {u"0,", std::numeric_limits<double>::max(), 0},  // only a percent makes it larger
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.code));
        ParseNumberFormat(c.code, true);
        std::u16string out;
        std::uint16_t status = 0;
        try {
            RenderNumber(out, c.value);
        } catch (std::uint16_t thrown) {
            status = thrown;
        }
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(NumberRendererTest, ScalingMarksTheCachedSeparatorsOnly) {
    const ParsedNumberFormat& parsed = ParseNumberFormat(u"#,##0,", true);
    EXPECT_EQ(FormatNumber(1234567, u"#,##0,"), u"1,235");
    EXPECT_EQ(FormatNumber(1234567, u"#,##0,"), u"1,235");  // marked again, same result
    EXPECT_FALSE(static_cast<const ThousandsSeparatorFragment&>(*parsed.sections[0][1]).scales);
    EXPECT_TRUE(static_cast<const ThousandsSeparatorFragment&>(*parsed.sections[0][4]).scales);
}

TEST_F(NumberRendererTest, HugeDigitCountsStayLinear) {
    const std::size_t n = 200000;
    std::u16string zeros = u"0." + std::u16string(n, u'0');
    std::u16string text = FormatNumber(1.0 / 3, zeros);
    ASSERT_EQ(text.size(), n + 2);
    EXPECT_EQ(text.substr(0, 12), u"0.3333333333");
    EXPECT_EQ(text.back(), u'0');
    // The smallest subnormal keeps its exact digits.
    std::u16string tiny = FormatNumber(std::numeric_limits<double>::denorm_min(), zeros);
    EXPECT_EQ(tiny.find_first_not_of(u"0."), 2 + 323u);
    std::u16string grouped = FormatNumber(1, u"#," + std::u16string(n, u'0'));
    EXPECT_EQ(grouped.size(), n + (n - 1) / 3);
    std::u16string commas = FormatNumber(5, u"0" + std::u16string(n, u','));
    EXPECT_EQ(commas, u"0");
    std::u16string percents = FormatNumber(5, u"0" + std::u16string(n, u'%'));
    EXPECT_EQ(percents, u"5");  // infinite after scaling: the General form
    EXPECT_EQ(FormatNumber(1e308, u"#,##0").size(), 309u + 102u);
}

TEST_F(NumberRendererTest, TrimTrailingZeros) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"12.500", u"12.5"}, {u"3.000", u"3"}, {u"1.50e+10", u"1.50e+10"},
        {u"120", u"120"},     {u"", u""},       {u"0.0", u"0"},
    };
    for (auto [text, expected] : cases) {
        std::u16string out;
        TrimTrailingZeros(out, text);
        EXPECT_EQ(out, expected) << Narrow(text);
    }
}

TEST_F(NumberRendererTest, FormatCellText) {
    EXPECT_EQ(FormatCellText(u"1234.5", u"#,##0.00"), u"1,234.50");
    EXPECT_EQ(FormatCellText(u"TRUE", u"0.00"), u"TRUE");
    EXPECT_EQ(FormatCellText(u" 12", u"0.00"), u" 12");  // not a whole number text
    EXPECT_EQ(FormatCellText(u"1e3", u""), u"1000");
}

// A cell's value text of at most 15 significant digits gives its digits
// straight to a number format; the result must be that of the double read
// from it, on both sides of every limit of that shortcut.
TEST_F(NumberRendererTest, CellTextDigitsMatchTheDouble) {
    // clang-format off
    const char* const texts[] = {
        "1234.5", "0.015", "1.005", "2.675", "-2.675", "0.1", "0.125", "1234.565", "999999.5", "9.9995",
        "123456789012345",   // 15 digits
        "1234567890123456",  // 16 digits: printed from the double
        "0.30000000000000004", "0.33333333333333331", "9007199254740993", "12345678901234567890",
        "1e22", "1e-22", "1e23", "1.5e-23", "4.5E+15", "9999999999999995", "-0", "0e5", "0.000", "+5",
        "00012.3400", "000000000000000000001.5", "100000000000000000000000", "5e-324", "1.7976931348623157e308",
        // Where the General form turns to an exponent or rounds to 10 digits.
        "0.0001", "0.00001", "-1.5e-5", "0.00012345678", "123456789.5", "1234567890.5", "9999999999.5",
        "12345678905", "1e20", "-2.5e-7", "4.2e9", "42e8", "1.23456789E+21", "0.1234567891", "0.12345678915",
        // Digit counts on both sides of each power of ten, trailing zeros.
        "9", "10", "99", "100", "999.5", "1000.25", "99999999.99", "100000000.01", "999999999999999",
        "100000000000000.0", "0.0099", "0.01000", "7.000000000000", "123456789012300e-3",
    };
    // clang-format on
    const std::u16string_view codes[] = {u"",         u"0",     u"0.00",
                                         u"#,##0.00", u"0.0%",  u"0.00000000000000000000",
                                         u"#,##0,",   u"0.0,,", u"$#,##0.00_);($#,##0.00)"};
    for (const char* text : texts) {
        const double value = std::strtod(text, nullptr);
        const std::u16string wide(text, text + std::strlen(text));
        for (std::u16string_view code : codes) {
            SCOPED_TRACE(std::string(text) + " under " + Narrow(code));
            EXPECT_EQ(Narrow(FormatCellText(wide, code)), Narrow(FormatNumber(value, code)));
        }
    }
}

// The UTF-8 overload answers as the UTF-16 one does on the decoded text.
TEST_F(NumberRendererTest, CellTextFromUtf8) {
    struct Case {
        std::string_view utf8;
        std::u16string_view code;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {"1234.5", u"#,##0.00", u"1,234.50"},
        {"0.33333333333333331", u"", u"0.3333333333"},
        {"-1e3", u"0", u"-1000"},
        {"-0e500", u"0.00", u"0.00"},  // zero, whatever its exponent
        {"45292.75", u"yyyy-mm-dd hh:mm", u"2024-01-01 18:00"},
        {"TRUE", u"0.00", u"TRUE"},
        {" 12", u"0.00", u" 12"},
        {"1,5", u"0.00", u"1,5"},
        {"", u"0", u""},
        {"\xE2\x82\xAC"
         "5",
         u"0", u"\u20AC5"},  // text around a number stays text
        {"1\xC2\xB2", u"0", u"1\u00B2"},
        {"\xF0\x9F\x98\x80", u"", u"\U0001F600"},
        {"5\xFF", u"0", u"5\uFFFD"},  // an invalid byte decodes as U+FFFD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.utf8) + " under " + Narrow(c.code));
        std::u16string out = u"left over";
        FormatCellText(out, c.utf8, c.code);
        EXPECT_EQ(out, c.expected);
        std::u16string decoded;
        Platform::AppendUtf8(decoded, c.utf8);
        EXPECT_EQ(out, FormatCellText(decoded, c.code));
    }
}

// The display text of a number is written into the caller's string: once
// it has room, its storage is kept from one cell to the next.
TEST_F(NumberRendererTest, CellTextReusesTheOutputString) {
    std::u16string out;
    out.reserve(64);
    const char16_t* const storage = out.data();
    const std::pair<std::u16string_view, std::u16string_view> cells[] = {
        {u"0.33333333333333331", u""},
        {u"-12345678.9", u""},
        {u"1234567890", u""},
        {u"12345678901", u""},
        {u"1234.5", u"#,##0.00 \"$\""},
        {u"0.5", u"0.00%"},
        {u"-0.001", u"0.00"},
        {u"1e300", u""},
        {u"word", u"0"},
    };
    for (int round = 0; round < 2; ++round) {
        for (auto [text, code] : cells) {
            SCOPED_TRACE(Narrow(text) + " under " + Narrow(code));
            FormatCellText(out, text, code);
            EXPECT_EQ(out, FormatCellText(text, code));
            EXPECT_EQ(out.data(), storage);
            FormatCellText(out, Narrow(text), code);
            EXPECT_EQ(out.data(), storage);
        }
    }
}

// What a code's first section says about its values is remembered per
// parse; a parse that is gone must not lend its layout to a later one that
// happens to live at the same address, and more codes than are remembered
// at once still render each as its own.
TEST_F(NumberRendererTest, SectionLayoutsFollowTheirParse) {
    const RenderCase cases[] = {
        {u"0.00", 1234.5, u"1234.50"}, {u"#,##0", 1234.5, u"1,235"}, {u"0%", 0.125, u"13%"},
        {u"0,\"K\"", 12345, u"12K"},   {u"000", 7, u"007"},          {u"#,##0.0,,", 2.5e6, u"2.5"},
        {u"$0.0", -1.25, u"-$1.3"},    {u"0.000", 1.0005, u"1.001"}, {u"#.##", 0.5, u"0.5"},
        {u"0000,0", 12, u"00,012"},    {u"0.0%", 0.0005, u"0.1%"},   {u"\"n=\"0", 3, u"n=3"},
    };
    for (int round = 0; round < 3; ++round) {
        for (const RenderCase& c : cases) {
            SCOPED_TRACE(Narrow(c.code) + " in round " + std::to_string(round));
            EXPECT_EQ(Narrow(FormatNumber(c.value, c.code)), Narrow(c.expected));
            // Gone after each render, so that the next parse may reuse its memory.
            if (round == 1) ResetNumberFormatState();
        }
    }
    // A parse the cache does not keep is laid out each time.
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(Narrow(c.code) + " uncached");
        ParseNumberFormat(c.code, false);
        std::u16string out;
        RenderNumber(out, c.value);
        EXPECT_EQ(Narrow(out), Narrow(c.expected));
    }
}

TEST_F(NumberRendererTest, TryParseDoubleFindsTheFirstNumber) {
    struct Case {
        std::u16string_view text;
        bool found;
        double value;
    };
    const Case cases[] = {
        {u"abc12", true, 12},    {u"12abc", true, 12},   {u"12%", true, 0.12}, {u"%12", true, 12},
        {u"  -3.5", true, -3.5}, {u"x1e3y", true, 1000}, {u"1e", true, 1},     {u".5", true, 0.5},
        {u"-.x7", true, 7},      {u"1e999 2", true, 2},  {u"1e-999", true, 0}, {u"", false, 0},
        {u"abc", false, 0},      {u"-", false, 0},       {u"...", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        double value = -99;
        EXPECT_EQ(TryParseDouble(c.text, &value), c.found);
        if (c.found) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    // Long texts without a number cost linear work.
    EXPECT_FALSE(TryParseDouble(std::u16string(1 << 20, u' ') + u"x", nullptr));
    EXPECT_FALSE(TryParseDouble(std::u16string(1 << 20, u'-'), nullptr));
}

TEST_F(NumberRendererTest, FormatValueList) {
    const char16_t texts[] = u"7.5\0x";
    BSTR out = nullptr;
    ASSERT_EQ(FormatValueList(u"0.00", texts, 6, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::u16string(out, SysStringLen(out)), u"7.50");
    SysFreeString(out);

    const char16_t words[] = u"none\0";
    out = nullptr;
    ASSERT_EQ(FormatValueList(nullptr, words, 5, &out), 0);
    EXPECT_EQ(std::u16string(out, SysStringLen(out)), u"none");
    SysFreeString(out);

    out = nullptr;
    EXPECT_EQ(FormatValueList(u"0", texts, 0, &out), 9);
    EXPECT_EQ(FormatValueList(u"0", nullptr, 4, &out), 9);
    EXPECT_EQ(FormatValueList(u"0", texts, 6, nullptr), 9);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace Vexlor::Import::Parsers
