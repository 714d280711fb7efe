#include "numfmt/NumberFormatParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NumberFormatTestSupport.h"
#include "numfmt/UserLocale.h"

namespace Vexlor::Import::Parsers {
namespace {

// One line per parse: the kind, then the fragments in format-code syntax
// separated by "|" and the sections by " ; "; minutes are marked "min:".
std::string Describe(const ParsedNumberFormat& parsed) {
    std::string out = std::to_string(static_cast<unsigned>(parsed.kind)) + ":";
    for (std::size_t s = 0; s < parsed.sections.size(); ++s) {
        if (s) out += " ;";
        for (std::size_t f = 0; f < parsed.sections[s].size(); ++f) {
            const NumberFormatFragment& fragment = *parsed.sections[s][f];
            out += f ? "|" : " ";
            if (fragment.type == FragmentType::TimeFormat &&
                static_cast<const TimeFormatFragment&>(fragment).kind == TimeFormatKind::Minute)
                out += "min:";
            out += Narrow(fragment.ToFormatString());
        }
    }
    return out;
}

class NumberFormatParserTest : public NumberFormatStateTest {
protected:
    UserLocaleInfo Locale() const override {
        UserLocaleInfo info = ReadLocaleInfo("C");
        info.dateSeparator = u'/';
        return info;
    }
};

TEST_F(NumberFormatParserTest, ParsesCodesIntoSectionsOfFragments) {
    struct Case {
        std::u16string_view code;
        const char* expected;
    };
    const Case cases[] = {
        // Numbers.
        {u"0", "1: 0"},
        {u"#,##0.00", "1: #|,|##|0|.|00"},
        {u"#,##0.00;[Red]-#,##0.00", "1: #|,|##|0|.|00 ; [Red]|-|#|,|##|0|.|00"},
        {u"0;", "1: 0"},
        {u"0;;0", "1: 0 ; ; 0"},
        {u"0.00E+00", "1: 0|.|00|E+00"},
        {u"0.0e+0", "1: 0|.|0|E+0"},
        {u"# ?\?/??", "1: #| |?\?|/|??"},
        {u"0%", "1: 0|%"},
        {u"0,,\"M\"", "1: 0|,|,|\"M\""},
        {u"_(0_)", "1: _(|0|_)"},
        {u"*-0", "1: *-|0"},
        {u"\\a0", "1: \\a|0"},
        {u"\"a\\\"b\"0", "1: \"a\\\"b\"|0"},
        {u"[>100]0", "1: [>100]|0"},
        {u"[>=100]0", "1: [>=100]|0"},
        {u"[<]", "0:"},
        // Text placeholder and brackets alone leave the kind undetermined,
        // except an elapsed field.
        {u"@", "0: @"},
        {u"[h]", "2: [h]"},
        {u"[Red]", "0: [Red]"},
        {u"[blue]0", "1: 0"},
        {u"[$\u20AC-407]#,##0", "1: [$?-407]|#|,|##|0"},
        {u"[$-409]h:mm", "2: [$-409]|h|:|min:mm"},
        // Short currency symbols are kept.
        {u"[$$]0", "1: [$$]|0"},
        {u"[$kr] 0", "1: [$kr]| |0"},
        // Dates and times; minutes next to hours or seconds.
        {u"h:mm", "2: h|:|min:mm"},
        {u"[h]:mm:ss", "2: [h]|:|min:mm|:|ss"},
        {u"mm-dd-yy", "2: mm|-|dd|-|yy"},
        {u"mmss.0", "2: min:mm|ss|.|0"},
        {u"mmm:ss", "2: mmm|:|ss"},
        {u"h mmm", "2: h| |mmm"},
        {u"h.mm", "2: h|.|min:mm"},  // "." between fields too
        {u"s:m", "2: s|:|min:m"},
        {u"dd.mm.yyyy", "2: dd|.|mm|.|yyyy"},
        {u"h AM/PM", "2: h| |AM/PM"},
        {u"h A/P", "2: h| |A/P"},
        {u"AM/PM", "2: AM/PM"},
        {u"yyyy b1", "2: yyyy| |b1"},
        {u"b", "2:"},
        {u"e", "2: e"},
        {u"ggg", "2: ggg"},
        // Elapsed brackets take a run of one letter.
        {u"[hh]:mm", "2: [hh]|:|min:mm"},
        {u"[m]:ss", "2: min:[m]|:|ss"},
        {u"[s]", "2: [s]"},
        {u"[mm]:ss", "2: min:[mm]|:|ss"},
        {u"[ss].000", "2: [ss]|.|000"},
        {u"[H]:MM", "2: [h]|:|min:mm"},
        // Letters in either case; "M" next to hours is minutes too.
        {u"HH:MM:SS", "2: hh|:|min:mm|:|ss"},
        {u"DD-MM-YYYY", "2: dd|-|mm|-|yyyy"},
        {u"D-M-Y", "2: d|-|m|-|y"},
        {u"h:mm am/pm", "2: h|:|min:mm| |AM/PM"},  // shown in upper case
        {u"h A/p", "2: h| |A/p"},
        // "," is text in a date code, a separator in a number code.
        {u"dddd, mmmm dd, yyyy", "2: dddd|\\, |mmmm| |dd|\\, |yyyy"},
        {u"[$-F800]dddd, mmmm", "2: [$-F800]|dddd|\\, |mmmm"},
        {u"#,##0", "1: #|,|##|0"},
        // Characters outside ASCII are text in any code.
        {u"\u00A3#,##0", "1: \\?|#|,|##|0"},
        {u"d\u65E5", "2: d|\\?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.code));
        try {
            EXPECT_EQ(Describe(ParseNumberFormat(c.code, false)), c.expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(NumberFormatParserTest, FragmentFieldsOfTypicalCodes) {
    const ParsedNumberFormat& zero = ParseNumberFormat(u"0", false);
    ASSERT_EQ(zero.sections.size(), 1u);
    ASSERT_EQ(zero.sections[0].size(), 1u);
    auto& digit = static_cast<const DigitPlaceholderFragment&>(*zero.sections[0][0]);
    EXPECT_EQ(digit.type, FragmentType::DigitPlaceholder);
    EXPECT_EQ(digit.kind, DigitKind::Zero);
    EXPECT_EQ(digit.count, 1u);

    const ParsedNumberFormat& red = ParseNumberFormat(u"#,##0.00;[Red]-#,##0.00", false);
    ASSERT_EQ(red.sections.size(), 2u);
    ASSERT_EQ(red.sections[1][0]->type, FragmentType::Color);
    EXPECT_EQ(static_cast<const ColorFragment&>(*red.sections[1][0]).color, 0x0000FFu);
    ASSERT_EQ(red.sections[1][1]->type, FragmentType::Text);
    EXPECT_EQ(static_cast<const TextFragment&>(*red.sections[1][1]).text, u"-");

    const ParsedNumberFormat& currency = ParseNumberFormat(u"[$\u20AC-407]#,##0", false);
    auto& symbol = static_cast<const CurrencyFormatFragment&>(*currency.sections[0][0]);
    EXPECT_EQ(symbol.symbol, u"\u20AC");
    EXPECT_EQ(symbol.locale, u"407");

    const ParsedNumberFormat& condition = ParseNumberFormat(u"[>=100]0", false);
    auto& cond = static_cast<const ConditionFragment&>(*condition.sections[0][0]);
    EXPECT_EQ(cond.op, 14u);
    EXPECT_EQ(cond.value, u"100");
}

TEST_F(NumberFormatParserTest, SyntaxErrorsWithTheirPositions) {
    ExpectParseErrors({
        {u"", "Unexpected end of input.", 0},
        {u"\\", "Unexpected end of input.", 1},
        {u"0*", "Unexpected end of input.", 2},
        {u"0_", "Unexpected end of input.", 2},
        {u"\"abc", "Unexpected end of input.", 4},
        {u"[Red", "Unexpected end of input.", 4},
        {u"0.0E", "Unexpected end of input.", 4},
        {u"h AM", "Unexpected end of input.", 2},
        {u"h A/", "Unexpected end of input.", 2},
        {u"General", "Unexpected token in generic state.", 0},
        {u"h am/pp", "Unexpected tokens in AM/PM state.", 2},
        {u"05", "Unexpected token in generic state.", 1},
        {u"0E5", "Unexpected token in exponent state.", 2},
        {u"0E+", "Missing zero(s) after scientific format placeholder.", 1},
        {u"0E+#", "Missing zero(s) after scientific format placeholder.", 1},
        {u"h#", "Number formatting symbol encountered in date / time format.", 1},
        {u"d%", "Number formatting symbol encountered in date / time format.", 1},
        {u"0h", "Date / time formatting symbol encountered in number format.", 0},
        {u"[]0", "Empty square bracket content.", 0},
        {u"-[Red]0", "Color is not the first element in this section.", 2},
        {u"h AX/PM", "Unexpected tokens in AM/PM state.", 2},
        {u"b3", "Unexpected token in Japanese calendar ID state.", 1},
        {u"yyyyy", "Invalid date / time placeholder length.", 0},
        {u"d yyyyy", "Invalid date / time placeholder length.", 2},
        {u"mmmmmm", "Invalid date / time placeholder length.", 0},
        {u"ddddd", "Invalid date / time placeholder length.", 0},
        {u"hhh", "Invalid date / time placeholder length.", 0},
        // A "," before any date letter makes a number code.
        {u",d", "Date / time formatting symbol encountered in number format.", 0},
        {u"0 a", "Date / time formatting symbol encountered in number format.", 1},
        {u"[h]#", "Number formatting symbol encountered in date / time format.", 3},
        {u"General", "Unexpected token in generic state.", 0},
    });
}

TEST_F(NumberFormatParserTest, LocalizesDateSeparatorsAfterDateParts) {
    UserLocaleInfo info = ReadLocaleInfo("C");
    info.dateSeparator = u'.';
    SetUserLocale(info);
    const ParsedNumberFormat& parsed = ParseNumberFormat(u"d/m/yy h/m \"/\"", false);
    std::u16string texts;
    for (const FragmentPtr& f : parsed.sections[0])
        if (f->type == FragmentType::Text) {
            auto& t = static_cast<const TextFragment&>(*f);
            texts += t.text;
            texts += t.localizedSeparator ? u"L" : u"-";
            EXPECT_EQ(t.ToFormatString(), t.localizedSeparator ? u"/" : t.ToFormatString());
        }
    // d . m . yy, then a blank, the "/" after an hour, a blank and a quoted "/".
    EXPECT_EQ(texts, u".L.L -/- -/-");
}

TEST_F(NumberFormatParserTest, CacheIsKeyedByTextAndSharesFragments) {
    const ParsedNumberFormat& first = ParseNumberFormat(u"0.00", true);
    const NumberFormatFragment* fragment = first.sections[0][0].get();
    EXPECT_EQ(NumberFormatCache::Instance().Size(), 1u);
    const ParsedNumberFormat& again = ParseNumberFormat(u"0.00", true);
    EXPECT_EQ(again.sections[0][0].get(), fragment);
    // A check does not store its parse.
    ParseNumberFormat(u"#,##0", false);
    EXPECT_EQ(NumberFormatCache::Instance().Size(), 1u);

    // "Aa" and "BB" have the same key; each keeps its own parse, and the
    // invalid one stays invalid.
    static_assert(u'A' * 31 + u'a' == u'B' * 31 + u'B');
    ASSERT_EQ(NumberFormatKey(u"0Aa"), NumberFormatKey(u"0BB"));
    ASSERT_EQ(NumberFormatKey(u"\"Aa\""), NumberFormatKey(u"\"BB\""));
    ParseNumberFormat(u"\"Aa\"", true);
    const ParsedNumberFormat& other = ParseNumberFormat(u"\"BB\"", true);
    EXPECT_EQ(static_cast<const TextFragment&>(*other.sections[0][0]).text, u"BB");
    EXPECT_THROW(ParseNumberFormat(u"0BB", true), NumberFormatError);
    ClearNumberFormatCache();
    EXPECT_EQ(NumberFormatCache::Instance().Size(), 0u);
}

// A code asked again answers at once while the cache is unchanged; a
// failure, another result, a clear or a store in between each mean asking
// the cache again.
TEST_F(NumberFormatParserTest, RepeatedCodeAnswersAsTheCacheWould) {
    const ParsedNumberFormat* first = &ParseNumberFormat(u"0.00", true);
    EXPECT_EQ(&ParseNumberFormat(u"0.00", true), first);
    EXPECT_EQ(NumberFormatParserPosition(), 0);

    EXPECT_THROW(ParseNumberFormat(u"0.00\"", true), NumberFormatError);
    EXPECT_EQ(NumberFormatParserPosition(), 5);
    EXPECT_EQ(&ParseNumberFormat(u"0.00", true), first);
    EXPECT_EQ(NumberFormatParserPosition(), 0);
    EXPECT_EQ(&CurrentNumberFormat(), first);

    ParseNumberFormat(u"#,##0", false);  // a result the cache does not hold
    EXPECT_EQ(&ParseNumberFormat(u"0.00", true), first);

    // After a clear the code is parsed and stored again.
    ClearNumberFormatCache();
    const ParsedNumberFormat& fresh = ParseNumberFormat(u"0.00", true);
    EXPECT_EQ(NumberFormatCache::Instance().Size(), 1u);
    EXPECT_EQ(&ParseNumberFormat(u"0.00", true), &fresh);

    // A parse the cache does not keep, then the same code to be kept: it
    // is parsed again and stored.
    NumberFormatCache::Instance().Clear();
    ParseNumberFormat(u"0.00", false);
    EXPECT_EQ(NumberFormatCache::Instance().Size(), 0u);
    const ParsedNumberFormat* stored = &ParseNumberFormat(u"0.00", true);
    EXPECT_EQ(NumberFormatCache::Instance().Size(), 1u);
    EXPECT_EQ(&ParseNumberFormat(u"0.00", true), stored);

    // Codes taking turns, more of them than are remembered: each answer is
    // the cache's parse of that code.
    std::vector<std::u16string> codes;
    for (int i = 0; i < 12; ++i) codes.push_back(u"0." + std::u16string(std::size_t(i), u'0'));
    for (int round = 0; round < 3; ++round) {
        for (const std::u16string& code : codes) {
            SCOPED_TRACE(Narrow(code));
            const ParsedNumberFormat& parsed = ParseNumberFormat(code, true);
            EXPECT_EQ(&parsed, NumberFormatCache::Instance().Find(code).get());
            EXPECT_EQ(&CurrentNumberFormat(), &parsed);
            EXPECT_EQ(parsed.sections[0].size(), code.size() == 2 ? 2u : 3u);
        }
        if (round == 1) ClearNumberFormatCache();
    }

    // Codes longer than what is remembered still come from the cache.
    const std::u16string longCode = u"0.00\"" + std::u16string(200, u'x') + u"\"";
    const ParsedNumberFormat* longParse = &ParseNumberFormat(longCode, true);
    EXPECT_EQ(&ParseNumberFormat(longCode, true), longParse);
}

// A recent answer after a failure starts from a clean state, as a full
// parse does; an empty code is never an answer.
TEST_F(NumberFormatParserTest, RecentAnswersAfterFailuresAndEmptyCodes) {
    const ParsedNumberFormat* money = &ParseNumberFormat(u"\"$\"#,##0.00", true);
    const ParsedNumberFormat* date = &ParseNumberFormat(u"d mmm yyyy", true);
    // Each failure leaves a different half-built state behind.
    for (std::u16string_view bad : {u"0.00\"abc", u"[Red", u"0.0;yy#", u"\"x\"E+", u"y\\"}) {
        SCOPED_TRACE(Narrow(bad));
        EXPECT_THROW(ParseNumberFormat(bad, true), NumberFormatError);
        EXPECT_EQ(&ParseNumberFormat(u"\"$\"#,##0.00", true), money);
        EXPECT_EQ(NumberFormatParserPosition(), 0);
        EXPECT_THROW(ParseNumberFormat(bad, false), NumberFormatError);
        EXPECT_EQ(&ParseNumberFormat(u"d mmm yyyy", false), date);
        EXPECT_EQ(Describe(CurrentNumberFormat()), "2: d| |mmm| |yyyy");
    }
    EXPECT_THROW(ParseNumberFormat(u"", true), NumberFormatError);
    EXPECT_TRUE(CurrentNumberFormat().sections.empty());
    EXPECT_EQ(&ParseNumberFormat(u"d mmm yyyy", true), date);
}

TEST_F(NumberFormatParserTest, CacheStaysBounded) {
    for (int i = 0; i < int(NumberFormatCache::kMaxEntries) + 10; ++i) {
        std::u16string code = u"0\"";
        for (char c : std::to_string(i)) code.push_back(static_cast<char16_t>(c));
        code += u"\"";
        ParseNumberFormat(code, true);
        ASSERT_LE(NumberFormatCache::Instance().Size(), NumberFormatCache::kMaxEntries);
    }
    std::u16string huge(NumberFormatCache::kMaxTotalUnits + 1, u'0');
    ParseNumberFormat(huge, true);
    EXPECT_LE(NumberFormatCache::Instance().Size(), NumberFormatCache::kMaxEntries);
}

TEST_F(NumberFormatParserTest, LongHostileCodesParseInLinearTime) {
    // Each would be slow if any step rescanned the code.
    const std::size_t n = 1 << 20;
    std::u16string runs;
    for (std::size_t i = 0; i < n / 2; ++i) runs += u"0#";
    EXPECT_EQ(ParseNumberFormat(runs, false).sections[0].size(), n);
    EXPECT_NO_THROW(ParseNumberFormat(std::u16string(n, u'0'), false));
    EXPECT_NO_THROW(ParseNumberFormat(u"\"" + std::u16string(n, u'x') + u"\"", false));
    EXPECT_NO_THROW(ParseNumberFormat(std::u16string(n, u';'), false));
    EXPECT_EQ(CurrentNumberFormat().sections.size(), n);
    std::u16string brackets;
    for (std::size_t i = 0; i < n / 4; ++i) brackets += u"[<1]";
    EXPECT_NO_THROW(ParseNumberFormat(brackets, false));
    EXPECT_THROW(ParseNumberFormat(std::u16string(n, u'y'), false), NumberFormatError);
    EXPECT_EQ(NumberFormatParserPosition(), 0);
}

}  // namespace
}  // namespace Vexlor::Import::Parsers
