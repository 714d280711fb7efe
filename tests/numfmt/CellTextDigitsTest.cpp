// A cell's value text renders from its own digits where they tell the
// display (see FormatCellText), under its code or a CellNumberFormat made
// from it; the double read from the text, rendered without them, must give
// every displayed text alike. Random texts as
// sheets write them, and texts built to sit next to a rounding halfway
// point, under the codes that take the digit paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "NumberFormatTestSupport.h"
#include "numfmt/NumberRenderer.h"

namespace Vexlor::Import::Parsers {
namespace {

using CellTextDigitsTest = NumberFormatStateTest;

// clang-format off
constexpr std::u16string_view kCodes[] = {
    u"", u"General", u"0", u"0.00", u"#,##0.00", u"\"$\"#,##0.00", u"0.0%", u"0%", u"0.000", u"#,##0",
    u"#,##0.0,,", u"#,##0,", u"000.0##", u".00", u"#.##", u"$#,##0.00_);($#,##0.00)", u"0.00000000000000000000",
    u"#,##0.00 \"EUR\"", u"0.00E+00", u"00000", u"0.0000000000", u"[Red]0.00;0.00", u"\"x\"", u"d mmm yyyy hh:mm",
    u"mm-dd-yy",
};
// clang-format on

// Random value texts: printf forms of random doubles, written digits with
// the point anywhere, and digits that end right at, just below or just
// above a halfway point of 10 or 15 significant digits.
class TextMaker {
public:
    explicit TextMaker(std::uint64_t seed) : random_(seed) {}

    std::string Next() {
        char buffer[96];
        const double magnitude = std::pow(10.0, Uniform(-12, 22)) * Unit();
        const double value = Pick(4) == 0 ? -magnitude : magnitude;
        switch (Pick(9)) {
            case 0: std::snprintf(buffer, sizeof buffer, "%.17g", value); break;
            case 1: std::snprintf(buffer, sizeof buffer, "%.*g", Uniform(1, 16), value); break;
            case 2: std::snprintf(buffer, sizeof buffer, "%.*f", Uniform(0, 6), std::fmod(value, 1e9)); break;
            case 3:
                std::snprintf(buffer, sizeof buffer, "%.17g", Uniform(0, 200000) / double(Uniform(1, 999)));
                break;
            case 4:
                std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(std::fmod(value, 1e15)));
                break;
            case 5: return Digits(Uniform(1, 19));
            case 6: return NearHalf(10);
            case 7: return NearHalf(15);
            default: return NearHalf(Uniform(1, 16));
        }
        return buffer;
    }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    int Pick(int n) { return Uniform(0, n - 1); }
    double Unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

    char Digit() { return static_cast<char>('0' + Pick(10)); }

    // A point somewhere in (or around) the digits, maybe an exponent.
    std::string Place(std::string digits) {
        std::string text = Pick(4) == 0 ? "-" : "";
        const int point = Uniform(0, static_cast<int>(digits.size()));
        if (point == 0) text += "0";
        text += digits.substr(0, static_cast<std::size_t>(point));
        if (point < static_cast<int>(digits.size()))
            text += "." + digits.substr(static_cast<std::size_t>(point));
        if (Pick(5) == 0) text += "e" + std::to_string(Uniform(-30, 30));
        return text;
    }

    std::string Digits(int count) {
        std::string digits(1, static_cast<char>('1' + Pick(9)));
        while (static_cast<int>(digits.size()) < count) digits += Digit();
        return Place(digits);
    }

    // `kept` significant digits, then a 5 followed by zeros, by nines after
    // a 4, or by zeros and a last digit, up to 19 digits in all.
    std::string NearHalf(int kept) {
        std::string digits(1, static_cast<char>('1' + Pick(9)));
        while (static_cast<int>(digits.size()) < kept) digits += Digit();
        const int tail = Uniform(1, 19 - kept);
        switch (Pick(3)) {
            case 0: digits += "5" + std::string(static_cast<std::size_t>(tail - 1), '0'); break;
            case 1: digits += "4" + std::string(static_cast<std::size_t>(tail - 1), '9'); break;
            default:
                digits += "5" + std::string(static_cast<std::size_t>(tail - 1), '0');
                digits.back() = Digit();
                break;
        }
        return Place(digits);
    }

    std::mt19937_64 random_;
};

TEST_F(CellTextDigitsTest, DigitPathsRenderAsTheDouble) {
    std::vector<CellNumberFormat> formats;
    for (std::u16string_view code : kCodes) formats.emplace_back(code);
    TextMaker maker(20261227);
    std::u16string fromText, fromWide, fromFormat, fromValue;
    int mismatches = 0;
    constexpr int kTexts = 2'000'000;
    for (int i = 0; i < kTexts && mismatches < 20; ++i) {
        const std::string text = maker.Next();
        const std::size_t which = static_cast<std::size_t>(i) % std::size(kCodes);
        const std::u16string_view code = kCodes[which];
        const double value = std::strtod(text.c_str(), nullptr);
        if (!std::isfinite(value)) continue;
        FormatCellText(fromText, std::string_view(text), code);
        FormatCellText(fromWide, std::u16string(text.begin(), text.end()), code);
        FormatCellText(fromFormat, std::string_view(text), formats[which]);
        FormatNumber(fromValue, value, code, false);
        if (fromText != fromValue || fromWide != fromValue || fromFormat != fromValue) {
            ++mismatches;
            ADD_FAILURE() << text << " under " << Narrow(code) << ": " << Narrow(fromText) << " / "
                          << Narrow(fromWide) << " / " << Narrow(fromFormat) << ", the double gives "
                          << Narrow(fromValue);
        }
    }
}

// A prepared format renders as its code does, whatever became of the
// parser and the cache since it was made; what does not parse, has no kind
// or is empty is the General form.
TEST_F(CellTextDigitsTest, PreparedFormatsRenderAsTheirCode) {
    struct Case {
        std::u16string_view code;
        std::string_view text;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"#,##0.00", "-1234.565", u"-1,234.57"},
        {u"\"$\"#,##0.00", "0.004", u"$0.00"},
        {u"0.0%", "0.14432989690721648", u"14.4%"},
        {u"#,##0,", "1234567", u"1,235"},
        {u"d mmm yyyy hh:mm", "45292.75", u"1 Jan 2024 18:00"},
        {u"[h]:mm", "-1.5", u"-36:00"},
        {u"0.00", "word", u"word"},
        {u"", "0.33333333333333331", u"0.3333333333"},
        {u"", "-0", u"0"},
        {u"", "007", u"7"},
        {u"\"unterminated", "12.5", u"12.5"},  // does not parse
        {u"\"x\"", "12.5", u"x"},              // literal text only: the text
        {u"\"x\";0.00", "-3", u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " under " + Narrow(c.code));
        const CellNumberFormat format(c.code);
        const CellNumberFormat copy = format;
        ClearNumberFormatCache();
        ParseNumberFormat(u"0.000E+00", false);  // the parser's last result moves on
        std::u16string out = u"left over";
        FormatCellText(out, c.text, copy);
        EXPECT_EQ(Narrow(out), Narrow(c.expected));
        EXPECT_EQ(Narrow(out), Narrow(FormatCellText(std::u16string(c.text.begin(), c.text.end()), c.code)));
        FormatCellText(out, std::u16string(c.text.begin(), c.text.end()), format);
        EXPECT_EQ(Narrow(out), Narrow(c.expected));
    }
}

}  // namespace
}  // namespace Vexlor::Import::Parsers
