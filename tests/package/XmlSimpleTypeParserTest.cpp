/*
 * Checks, with tables of texts and expected results, how attribute texts are turned into bools,
 * numbers and colours. Each parser returns whether the text was read and writes its result through
 * a pointer. The output starts with a value that no failure may leave there, which shows that a
 * failed parse overwrites it with false, 0 or kNoColor. The number readers differ in strictness:
 * ParseDouble wants the whole text to be a number, while the integer and hex readers skip leading
 * blanks and stop at the first character that does not fit. Colours are held as 0x00BBGGRR, so red
 * is 0x000000FF.
 */
#include "package/XmlSimpleTypeParser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "base/Utf.h"
#include "package/XmlNames.h"
#include "support/TextHelpers.h"

namespace {

using namespace Vexlor::Import;
using P = XmlSimpleTypeParser;

using xftest::Narrow;

TEST(XmlSimpleTypeParser, ParseBool) {
    struct Case {
        std::u16string text;
        bool ok, value;
    };
    // Only the six exact lower-case words and digits count. A blank in front, capitals, or a digit
    // from another script make the text invalid.
    const Case cases[] = {
        {u"1", true, true},      {u"true", true, true},     {u"on", true, true},
        {u"0", true, false},     {u"false", true, false},   {u"off", true, false},
        {u"TRUE", false, false}, {u"yes", false, false},    {u"", false, false},
        {u" 1", false, false},   {u"\u0661", false, false}, {u"tru\u00E9", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        // Starts as true so that a refused text must actively set it to false.
        bool value = true;
        EXPECT_EQ(P::ParseBool(c.text, &value), c.ok);
        EXPECT_EQ(value, c.value);
        // The same from UTF-8 bytes.
        value = true;
        // There is an overload for UTF-8 bytes too, and both must agree, also on characters that
        // take several bytes there.
        EXPECT_EQ(P::ParseBool(Vexlor::Platform::ToUtf8(c.text), &value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(XmlSimpleTypeParser, ParseDouble) {
    struct Case {
        std::u16string text;
        double value;
    };
    // A digit is needed on one side of the point only, so .5 and 5. are both read. Too small and
    // too large are treated differently: 1e-400 succeeds as 0, whereas 1e400 is refused.
    const Case good[] = {
        {u"1.5e3", 1500},
        {u"0", 0},
        {u"-2.25", -2.25},
        {u"+7", 7},
        {u".5", 0.5},
        {u"5.", 5},
        {u"1E-2", 0.01},
        {u"1e+2", 100},
        {u"007", 7},
        {u"-0", 0},
        {u"123456789012345678901234567890", 1.2345678901234568e29},
        {u"1e-400", 0},  // too small: reads as it rounds
        {u"0.1", 0.1},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(Narrow(c.text));
        double value = -1;
        EXPECT_TRUE(P::ParseDouble(c.text, &value));
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    // Nothing may stand before or after the number, not even a blank. Names such as inf and nan,
    // hex notation and the exponent letter d are refused, although common library functions accept
    // some of them.
    const std::u16string bad[] = {
        u" 5",    u"5 ",     u"1,5", u"12%",     u"",       u"-",     u"+",   u".",
        u"e5",    u"1e",     u"1e+", u"1.5.2",   u"0x10",   u"inf",   u"nan", u"Infinity",
        u"1e400", u"-1e400", u"--1", u"1\u00A0", u"\uFF11", u"1e5.5", u"1d5",
    };
    for (const std::u16string& text : bad) {
        SCOPED_TRACE(Narrow(text));
        double value = -1;
        EXPECT_FALSE(P::ParseDouble(text, &value));
        // The output held -1 before the call, so the 0 was written by the failing parse.
        EXPECT_EQ(value, 0.0);
    }
    // The output pointer may be null when only the answer matters.
    EXPECT_TRUE(P::ParseDouble(u"1", nullptr));
    // Long texts are read exactly too.
    const std::u16string longText = u"0." + std::u16string(500, u'3');
    double value = 0;
    EXPECT_TRUE(P::ParseDouble(longText, &value));
    EXPECT_DOUBLE_EQ(value, 1.0 / 3);
}

TEST(XmlSimpleTypeParser, ParseDoubleIgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    const std::string saved = previous ? previous : "C";
    // A comma-decimal locale, when the machine has one.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        double value = 0;
        EXPECT_TRUE(P::ParseDouble(u"2.5", &value));
        EXPECT_EQ(value, 2.5);
        // The comma stays invalid even while it is the decimal sign of the process.
        EXPECT_FALSE(P::ParseDouble(u"2,5", &value));
    }
    // The locale belongs to the whole process, so without this line later tests would run under
    // the comma locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(XmlSimpleTypeParser, Integers) {
    struct Case {
        std::u16string text;
        bool ok;
        std::int32_t value;
    };
    // The number ends at the first character that is no digit: 12abc gives 12, and 0x10 gives 0
    // because the read stops at x. At least one digit is needed. The last value in range is read
    // and the next one, 2147483648, fails with 0 instead of wrapping or being clamped.
    const Case ints[] = {
        {u"12abc", true, 12},
        {u"  -42", true, -42},
        {u"+3", true, 3},
        {u"2147483647", true, 2147483647},
        {u"-2147483648", true, -2147483647 - 1},
        {u"abc", false, 0},
        {u"3000000000", false, 0},
        {u"2147483648", false, 0},
        {u"99999999999999999999999", false, 0},
        {u"", false, 0},
        {u"-", false, 0},
        {u"0x10", true, 0},
        {u"7", true, 7},
        {u"000000164", true, 164},
        {u"999999999", true, 999999999},
        {u"1234567890", true, 1234567890},
        {u"12 ", true, 12},
        {u"\uFF11", false, 0},   // a full-width digit is no digit
        {u"\u00A01", false, 0},  // nor is a no-break space a blank
        {u"4\u0662", true, 4},
    };
    for (const Case& c : ints) {
        SCOPED_TRACE(Narrow(c.text));
        // 77 is not an expected value in these tables, so a result that was never written stands
        // out.
        std::int32_t value = 77;
        EXPECT_EQ(P::TryParseInt(c.text, &value), c.ok);
        EXPECT_EQ(value, c.value);
        // The same from UTF-8 bytes.
        value = 77;
        EXPECT_EQ(P::TryParseInt(Vexlor::Platform::ToUtf8(c.text), &value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    struct UCase {
        std::u16string text;
        bool ok;
        std::uint32_t value;
    };
    // A minus sign is accepted and wraps: -1 becomes 2^32 - 1, which is 4294967295. A number that
    // is itself too large, such as 4294967296, is refused.
    const UCase unsigneds[] = {
        {u"4294967295", true, 4294967295u},
        {u"4294967296", false, 0},
        {u"-1", true, 4294967295u},
        {u" 17x", true, 17},
        {u"x", false, 0},
        {u"\uFF11", false, 0},
    };
    for (const UCase& c : unsigneds) {
        SCOPED_TRACE(Narrow(c.text));
        std::uint32_t value = 77;
        EXPECT_EQ(P::TryParseUnsigned(c.text, &value), c.ok);
        EXPECT_EQ(value, c.value);
        value = 77;
        EXPECT_EQ(P::TryParseUnsigned(Vexlor::Platform::ToUtf8(c.text), &value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    // The prefix 0x is optional in either case, and 0x alone reads as 0. A ninth significant digit
    // overflows and fails. In the last row the blanks in front are skipped and the read stops at
    // the inner one, leaving 0xAB.
    const UCase hexes[] = {
        {u"FF", true, 255},       {u"0x1A", true, 26}, {u"0Xff", true, 255}, {u"FFFFFFFF", true, 0xFFFFFFFFu},
        {u"100000000", false, 0}, {u"0x", true, 0},    {u"g1", false, 0},    {u"  ab cd", true, 0xAB},
    };
    for (const UCase& c : hexes) {
        SCOPED_TRACE(Narrow(c.text));
        std::uint32_t value = 77;
        EXPECT_EQ(P::TryParseHex(c.text, &value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(XmlSimpleTypeParser, ParseHexColor) {
    struct Case {
        std::u16string text;
        bool ok;
        std::uint32_t colour;
    };
    // Six digits are RRGGBB, and eight have an alpha pair in front that is dropped, so 80FF0000
    // and FF0000 give the same red. Other lengths fail. The order of bytes is turned round: 0000FF
    // becomes 0x00FF0000. In 00FFZZZZ the read yields 0xFF, which is blue.
    const Case cases[] = {
        {u"FF0000", true, 0x000000FF},
        {u"80FF0000", true, 0x000000FF},
        {u"FF00FF00", true, 0x0000FF00},
        {u"0000FF", true, 0x00FF0000},
        {u"F00", false, kNoColor},
        {u"FF0000FF00", false, kNoColor},
        {u"", false, kNoColor},
        {u"00FFZZZZ", true, 0x00FF0000},  // the hex read stops at "Z"
        // Padded to "FFGGGGGG", whose leading "FF" reads as 0x000000FF.
        {u"GGGGGG", true, 0x00FF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        std::uint32_t colour = 1;
        EXPECT_EQ(P::ParseHexColor(c.text, &colour), c.ok);
        EXPECT_EQ(colour, c.colour);
    }
}

// Builds one attribute for the table below, in the SpreadsheetML namespace unless told otherwise.
std::shared_ptr<DOM::Attribute> Attr(std::int32_t name, std::u16string value,
                                     std::int32_t ns = NamespaceID::SpreadsheetML) {
    return std::make_shared<DOM::Attribute>(ns, -1, name, std::move(value));
}

TEST(XmlSimpleTypeParser, ParseColor) {
    // dk1, lt1, dk2, lt2, accent1 ... as the theme reader stores them.
    const std::vector<std::uint32_t> theme = {kAutoForeground, kAutoBackground, 0x112233, 0x445566, 0x0000FF};
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<DOM::Attribute>> attributes;
        bool ok;
        std::uint32_t colour;
    };
    // A positive tint moves the lightness towards 1 and a negative one towards 0. Red has
    // lightness 0.5; with tint 0.4 it becomes 0.5 * 0.6 + 0.4 = 0.7, so green and blue rise to 0.4
    // * 255 = 102, or 0x66, giving 0x006666FF. Black at 0.5 reaches 127.5, which rounds to 0x80.
    // Indexes 64 and 65 keep their automatic markers until a tint or a theme index needs a real
    // colour.
    const Case cases[] = {
        {"indexed 2 is red", {Attr(AttributeID::indexed, u"2")}, true, 0x000000FF},
        {"indexed 64 is automatic", {Attr(AttributeID::indexed, u"64")}, true, kAutoForeground},
        {"indexed 65", {Attr(AttributeID::indexed, u"65")}, true, kAutoBackground},
        {"indexed 66", {Attr(AttributeID::indexed, u"66")}, false, kNoColor},
        {"indexed 18 (navy)", {Attr(AttributeID::indexed, u"18")}, true, 0x00800000},
        {"theme 0 is lt1", {Attr(AttributeID::theme, u"0")}, true, 0xFFFFFF},
        {"theme 1 is dk1", {Attr(AttributeID::theme, u"1")}, true, 0x000000},
        {"theme 2 is lt2", {Attr(AttributeID::theme, u"2")}, true, 0x445566},
        {"theme 4 stays", {Attr(AttributeID::theme, u"4")}, true, 0x0000FF},
        {"theme beyond the theme", {Attr(AttributeID::theme, u"5")}, false, kNoColor},
        {"rgb", {Attr(AttributeID::rgb, u"FF00FF00")}, true, 0x0000FF00},
        {"black with tint 0.5",
         {Attr(AttributeID::rgb, u"FF000000"), Attr(AttributeID::tint, u"0.5")},
         true,
         0x808080},
        {"white with tint -0.5",
         {Attr(AttributeID::rgb, u"FFFFFFFF"), Attr(AttributeID::tint, u"-0.5")},
         true,
         0x808080},
        {"red lightened",
         {Attr(AttributeID::rgb, u"FFFF0000"), Attr(AttributeID::tint, u"0.4")},
         true,
         0x006666FF},
        {"tint clamped",
         {Attr(AttributeID::rgb, u"FF123456"), Attr(AttributeID::tint, u"5")},
         true,
         0xFFFFFF},
        {"automatic tinted becomes real",
         {Attr(AttributeID::indexed, u"64"), Attr(AttributeID::tint, u"0.5")},
         true,
         0x808080},
        {"strict namespace",
         {Attr(AttributeID::indexed, u"3", NamespaceID::SpreadsheetMLStrict)},
         true,
         0x0000FF00},
        {"other namespace ignored",
         {Attr(AttributeID::indexed, u"3", NamespaceID::DrawingML)},
         false,
         kNoColor},
        {"later overrides earlier",
         {Attr(AttributeID::rgb, u"FF0000FF"), Attr(AttributeID::indexed, u"x")},
         false,
         kNoColor},
        {"no attributes", {}, false, kNoColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1 differs from every expected colour, so a result that was not written fails the check.
        std::uint32_t colour = 1;
        EXPECT_EQ(P::ParseColor(c.attributes, &colour, theme), c.ok);
        EXPECT_EQ(colour, c.colour);
    }
}

TEST(XmlSimpleTypeParser, HslRoundTrip) {
    double h = 0, s = 0, l = 0;
    // The arguments follow the same 0x00BBGGRR order: the low byte is red. Hue, saturation and
    // lightness all run from 0 to 1.
    P::RgbToHsl(0x000000FF, &h, &s, &l);  // red
    EXPECT_DOUBLE_EQ(h, 0);
    EXPECT_DOUBLE_EQ(s, 1);
    EXPECT_DOUBLE_EQ(l, 0.5);
    P::RgbToHsl(0x00FF0000, &h, &s, &l);  // blue
    // Blue lies at 240 of 360 degrees, so its hue is 2/3.
    EXPECT_DOUBLE_EQ(h, 2.0 / 3);
    // A hue above 1 wraps round, so 4/3 must give the same as 1/3.
    EXPECT_DOUBLE_EQ(P::HueToRgb(0, 1, 1.0 / 3 + 1.0), P::HueToRgb(0, 1, 1.0 / 3));
    // The first two arguments are the lowest and highest channel value. Past 2/3 the channel rests
    // at the lowest, and from 1/6 to 1/2 at the highest; 0.5 lies right on the edge of that range.
    EXPECT_DOUBLE_EQ(P::HueToRgb(0.2, 0.8, 0.7), 0.2);
    EXPECT_DOUBLE_EQ(P::HueToRgb(0.2, 0.8, 0.5), 0.8);
    EXPECT_DOUBLE_EQ(P::HueToRgb(0.2, 0.8, 0.25), 0.8);
}

}  // namespace
