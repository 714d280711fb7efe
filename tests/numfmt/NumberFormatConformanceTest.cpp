// Rules of the number-format language that show only where elements meet:
// sections that share the minute and date-separator passes, error positions
// of runs ended in unusual places, the span that the number replaces, and
// the decimal point after seconds. Each row pins one rule.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "NumberFormatTestSupport.h"
#include "numfmt/NumberFormatConversion.h"
#include "numfmt/NumberFormatFragment.h"
#include "numfmt/NumberFormatParser.h"
#include "numfmt/NumberRenderer.h"
#include "numfmt/UserLocale.h"

namespace Vexlor::Import::Parsers {
namespace {

class NumberFormatConformanceTest : public NumberFormatStateTest {
protected:
    UserLocaleInfo Locale() const override {
        UserLocaleInfo info = ReadLocaleInfo("C");
        info.dateSeparator = u'.';
        info.decimalPoint = u',';
        return info;
    }
};

// Fragments are polymorphic and the base class is instantiated itself, so
// only a virtual destructor makes destruction through the base sound.
TEST(NumberFormatFragmentLifetimeTest, DestructionThroughTheBaseIsVirtual) {
    EXPECT_TRUE(std::has_virtual_destructor_v<NumberFormatFragment>);
}

TEST_F(NumberFormatConformanceTest, ErrorPositionsWhereRunsEndUnusually) {
    ExpectParseErrors({
        // A run ended by "b" is measured from after the "b": one later.
        {u"yyyyyb1", "Invalid date / time placeholder length.", 1},
        // A run ended by the end of the code.
        {u"d h:mm:sss", "Invalid date / time placeholder length.", 7},
        // The index of the character before the letter.
        {u"0E+00 h", "Date / time formatting symbol encountered in number format.", 5},
        {u"0 A/P", "Date / time formatting symbol encountered in number format.", 1},
        {u"h:mm E+00", "Number formatting symbol encountered in date / time format.", 5},
        {u"[Red][Blue]0", "Color is not the first element in this section.", 6},
        {u"0;[Red]0;-[Green]", "Color is not the first element in this section.", 11},
        {u"\"a\\", "Unexpected end of input.", 3},
        {u"yyyy b", nullptr, 0},  // a "b" at the very end is no error
        {u"0E+0", nullptr, 0},    // the code may end in the exponent digits
    });
}

TEST_F(NumberFormatConformanceTest, MinuteAndSeparatorPassesRunAcrossSections) {
    // Both passes read all sections as one sequence.
    const ParsedNumberFormat& minutes = ParseNumberFormat(u"h;mm", false);
    ASSERT_EQ(minutes.sections.size(), 2u);
    EXPECT_EQ(static_cast<const TimeFormatFragment&>(*minutes.sections[1][0]).kind, TimeFormatKind::Minute);

    const ParsedNumberFormat& separator = ParseNumberFormat(u"d;/", false);
    ASSERT_EQ(separator.sections.size(), 2u);
    auto& slash = static_cast<const TextFragment&>(*separator.sections[1][0]);
    EXPECT_TRUE(slash.localizedSeparator);
    EXPECT_EQ(slash.text, u".");

    // Literal text between the hour and the "m" run is skipped by the
    // minute pass; any other fragment in between keeps the month.
    const ParsedNumberFormat& quoted = ParseNumberFormat(u"h\" at \"mm", false);
    EXPECT_EQ(static_cast<const TimeFormatFragment&>(*quoted.sections[0][2]).kind, TimeFormatKind::Minute);
    const ParsedNumberFormat& bracket = ParseNumberFormat(u"h[$-409]mm", false);
    EXPECT_EQ(static_cast<const TimeFormatFragment&>(*bracket.sections[0][2]).kind, TimeFormatKind::Month);
}

TEST_F(NumberFormatConformanceTest, NumberSpanScalingAndGrouping) {
    ExpectRenders({
        {u"0%0", 0.5, u"50"},                // a percent inside the span scales but is not written
        {u"0\"x\"0", 12, u"12"},             // so is literal text inside the span
        {u"\"(\"0\")\"%", 0.25, u"(25)%"},   // outside the span everything is written
        {u",0", 1234, u"1,234"},             // a separator before the placeholders groups
        {u"0 ,", 1234, u"1,234 "},           // one not directly after the last placeholder groups too
        {u"0.0,", 1500, u"1.5"},             // scaling after a fraction placeholder
        {u"#,##0,,", 1234567890, u"1,235"},  // grouping and scaling together
        {u",,\"M\"", 5, u"M"},               // no placeholder: the number does not appear
        {u"[$kr-41D]0", 5, u"kr5"},          // the currency symbol without its locale
        {u"[Green]0;[Red]-0", -7, u"-7"},    // the first section for every sign
    });
}

TEST_F(NumberFormatConformanceTest, DateSectionsDecimalPointAndAmPm) {
    constexpr double kNoon = 45292.5;            // 2024-01-01 12:00
    constexpr double kHalfSecond = 0.5 / 86400;  // 500 ms
    ExpectRenders({
        // The user's decimal point only directly after seconds.
        {u"ss.0", kNoon + 12 * 2 * kHalfSecond + kHalfSecond, u"12,5"},
        {u"[h]:mm:ss.00", 1.5 + 12 * 2 * kHalfSecond + kHalfSecond, u"36:00:12,50"},
        {u"h.0", kNoon + kHalfSecond, u"12.5"},
        // AM/PM of another section does not make the hour a 12-hour one.
        {u"h;AM/PM", kNoon + 0.125, u"15"},
        {u"hh AM/PM", kNoon + 0.125, u"03 PM"},
        // A localized separator renders as the user's separator.
        {u"d/m/yy", kNoon, u"1.1.24"},
        // Bracket elements add nothing to a date; a colour after another
        // element is an error, so the value shows in the General form.
        {u"[Red][$-409]d", kNoon, u"1"},
        {u"[$-409][Red]d", kNoon, u"45292.5"},
    });
}

TEST_F(NumberFormatConformanceTest, HostFormAcrossElements) {
    struct Case {
        std::u16string_view code;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"[$-409]h:mm;@", u"h:mm"},       // locale codes and later sections vanish
        {u"d/m/yy", u"d/m/yy"},            // localized separators convert back
        {u"\"a\\\"b\"0", u"\"a\\\"b\"0"},  // quotes and backslashes inside quotes escaped
        {u"0 kg\\.", u""},                 // "k" is no format symbol: no host form
        {u"\\k\\g 0", u"\\k\\g 0"},        // escaped letters stay escaped
        {u"[Red][>=100]0", u"0"},          // a colour first, then a condition
        {u"[>=100][Red]0", u""},           // a colour after a condition does not parse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.code));
        EXPECT_EQ(Narrow(ConvertNumberFormat(c.code)), Narrow(c.expected));
    }
}

}  // namespace
}  // namespace Vexlor::Import::Parsers
