/*
 * Checks the building blocks of a parsed format one at a time, without running the parser.
 * Fragments are built directly, written back in both the number-format syntax and the host syntax,
 * and tested for legal run lengths. The remaining tests pin the character classification and the
 * built-in format and colour tables, whose colour values must agree with what a colour fragment
 * writes.
 */
#include "numfmt/NumberFormatFragment.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "numfmt/BuiltinNumberFormats.h"

namespace Vexlor::Import::Parsers {
namespace {

// One fragment with its expected text in each syntax. An empty host text means that the fragment
// adds nothing to the host form; the name only labels a failure.
struct TextCase {
    const char* name;
    FragmentPtr fragment;
    std::u16string_view format;
    std::u16string_view host;
};

TEST(NumberFormatFragmentTest, TextsInBothSyntaxes) {
    // The flag outweighs the stored text: the fragment holds "." but both syntaxes must give "/",
    // so a code does not change with the user's locale.
    auto localized = std::make_shared<TextFragment>(u".");
    localized->localizedSeparator = true;
    const TextCase cases[] = {
        {"decimal point", std::make_shared<NumberFormatFragment>(FragmentType::DecimalPoint), u".", u"."},
        {"text placeholder", std::make_shared<NumberFormatFragment>(FragmentType::TextPlaceholder), u"@",
         u""},
        {"percent", std::make_shared<NumberFormatFragment>(FragmentType::Percent), u"%", u"%"},
        {"literal", std::make_shared<TextFragment>(u"("), u"(", u"("},
        {"letters", std::make_shared<TextFragment>(u"abcde"), u"\\a\\b\\c\\d\\e", u"\\a\\b\\c\\d\\e"},
        {"quoted", std::make_shared<TextFragment>(u"a\"b", true), u"\"a\\\"b\"", u"\"a\\\"b\""},
        {"quoted backslash", std::make_shared<TextFragment>(u"\\", true), u"\"\\\\\"", u"\"\\\\\""},
        {"empty quoted", std::make_shared<TextFragment>(u"", true), u"\"\"", u"\"\""},
        {"localized separator", localized, u"/", u"/"},
        {"exponent",
         [] {
             // The constructor takes only the sign style, so the digit count is set afterwards; 2
             // gives the two zeros of "E-00".
             auto e = std::make_shared<ExponentFragment>(true);
             e->digitCount = 2;
             return e;
         }(),
         u"E-00", u""},
        {"colour", std::make_shared<ColorFragment>(0xFF0000), u"[Blue]", u""},
        {"unknown colour", std::make_shared<ColorFragment>(0x123456), u"[UNKNOWN COLOR]", u""},
        {"locale code", std::make_shared<LocaleCodeFragment>(u"409"), u"[$-409]", u""},
        {"currency and locale", std::make_shared<CurrencyFormatFragment>(u"\u20AC", u"407"), u"[$\u20AC-407]",
         u"\"\u20AC\""},
        {"currency", std::make_shared<CurrencyFormatFragment>(u"kr", u""), u"[$kr]", u"\"kr\""},
        {"condition", std::make_shared<ConditionFragment>(14, u"100"), u"[>=100]", u""},
        {"unknown operator", std::make_shared<ConditionFragment>(16, u"1"), u"[UNKNOWN OPERATOR1]", u""},
        {"elapsed minutes", std::make_shared<TimeFormatFragment>(TimeFormatKind::Minute, 2, true), u"[mm]",
         u"[mm]"},
        {"months", std::make_shared<TimeFormatFragment>(TimeFormatKind::Month, 4, false), u"mmmm", u"mmmm"},
        {"era", std::make_shared<TimeFormatFragment>(TimeFormatKind::G, 2, false), u"gg", u""},
        {"calendar id", std::make_shared<TimeFormatFragment>(TimeFormatKind::B2, 1, false), u"b2", u""},
        {"questions", std::make_shared<DigitPlaceholderFragment>(DigitKind::Question, 3), u"???", u"###"},
        {"zeros", std::make_shared<DigitPlaceholderFragment>(DigitKind::Zero, 2), u"00", u"00"},
        {"separator", std::make_shared<ThousandsSeparatorFragment>(), u",", u","},
        {"fill", std::make_shared<RepeatNextCharFragment>(u'-'), u"*-", u""},
        {"am/pm", std::make_shared<AMPMFragment>(false), u"AM/PM", u"AM/PM"},
        {"a/p", std::make_shared<AMPMFragment>(true), u"A/P", u"A/P"},
        {"width", std::make_shared<NextCharWidthFragment>(u')'), u"_)", u""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fragment->ToFormatString(), c.format);
        EXPECT_EQ(c.fragment->ToHostFormatString(), c.host);
    }
    // The base class can write types whose text is fixed, such as the percent sign. A colour needs
    // the value held by its derived class, so a bare base object of that type throws.
    EXPECT_THROW((void)NumberFormatFragment(FragmentType::Color).ToFormatString(), std::logic_error);
}

TEST(NumberFormatFragmentTest, RunLengthChecks) {
    struct Case {
        TimeFormatKind kind;
        std::uint32_t count;
        bool valid;
    };
    // Rows sit on both sides of a limit where there is one: five month letters pass and six fail,
    // four day letters pass and five fail. Calendar runs such as B1 accept even a count of 9.
    const Case cases[] = {
        {TimeFormatKind::Year, 1, true},   {TimeFormatKind::Year, 2, true},
        {TimeFormatKind::Year, 3, true},   {TimeFormatKind::Year, 4, true},
        {TimeFormatKind::Year, 5, false},  {TimeFormatKind::Month, 5, true},
        {TimeFormatKind::Month, 6, false}, {TimeFormatKind::Day, 4, true},
        {TimeFormatKind::Day, 5, false},   {TimeFormatKind::Hour, 2, true},
        {TimeFormatKind::Hour, 3, false},  {TimeFormatKind::Minute, 3, false},
        {TimeFormatKind::Second, 2, true}, {TimeFormatKind::E, 3, false},
        {TimeFormatKind::G, 3, true},      {TimeFormatKind::G, 4, false},
        {TimeFormatKind::B1, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<unsigned>(c.kind)) + "x" + std::to_string(c.count));
        EXPECT_EQ(TimeFormatFragment(c.kind, c.count, false).IsValid(), c.valid);
    }
    // An exponent is invalid until it has at least one digit, which is its state right after
    // construction.
    ExponentFragment exponent(false);
    EXPECT_FALSE(exponent.IsValid());
    exponent.digitCount = 1;
    EXPECT_TRUE(exponent.IsValid());
    // Digit runs are not held to the short limits of date runs.
    EXPECT_TRUE(DigitPlaceholderFragment(DigitKind::Hash, 1000).IsValid());
}

TEST(NumberFormatFragmentTest, LiteralCharacters) {
    // Collected in ascending code order, so the expected string must be sorted the same way.
    // Letters, digits and syntax characters such as "#", "%" and "@" must be absent, and a single
    // extra or lost character fails the comparison. Only ASCII is covered.
    std::u16string literal;
    for (char16_t c = 0; c < 0x80; ++c)
        if (IsLiteralChar(c)) literal.push_back(c);
    EXPECT_EQ(literal, u" !$&'()+-/:<=>^{}~");
}

TEST(BuiltinNumberFormatsTest, LookupsByIdAndName) {
    // The assertion ends the test before the next line would dereference a null result.
    ASSERT_NE(FindBuiltinNumberFormat(14), nullptr);
    EXPECT_EQ(FindBuiltinNumberFormat(14)->code, u"mm-dd-yy");
    // Ids 37 and 38 share one code, as do 39 and 40, so a code does not identify its id.
    EXPECT_EQ(FindBuiltinNumberFormat(37)->code, u"#,##0 ");
    EXPECT_EQ(FindBuiltinNumberFormat(38)->code, u"#,##0 ");
    EXPECT_EQ(FindBuiltinNumberFormat(39)->code, u"#,##0.00");
    EXPECT_EQ(FindBuiltinNumberFormat(40)->code, u"#,##0.00");
    EXPECT_EQ(FindBuiltinNumberFormat(49)->code, u"@");
    // Every other built-in code, as spreadsheets define it.
    const BuiltinNumberFormat builtins[] = {
        {1, u"0"},
        {2, u"0.00"},
        {3, u"#,##0"},
        {4, u"#,##0.00"},
        {9, u"0%"},
        {10, u"0.00%"},
        {11, u"0.00E+00"},
        {12, u"# ?/?"},
        {13, u"# ?\?/??"},
        {15, u"d-mmm-yy"},
        {16, u"d-mmm"},
        {17, u"mmm-yy"},
        {18, u"h:mm AM/PM"},
        {19, u"h:mm:ss AM/PM"},
        {20, u"h:mm"},
        {21, u"h:mm:ss"},
        {22, u"m/d/yy h:mm"},
        {45, u"mm:ss"},
        {46, u"[h]:mm:ss"},
        {47, u"mmss.0"},
        {48, u"##0.0E+0"},
    };
    for (const BuiltinNumberFormat& row : builtins) {
        SCOPED_TRACE(row.numFmtId);
        const BuiltinNumberFormat* found = FindBuiltinNumberFormat(row.numFmtId);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->code, row.code);
    }
    // Covers ids below, between and above the table's ranges as well as a negative one; each must
    // give null, not a neighbouring row.
    for (std::int32_t missing : {0, 5, 8, 23, 36, 41, 44, 50, -1})
        EXPECT_EQ(FindBuiltinNumberFormat(missing), nullptr) << missing;

    // Colours keep red in the lowest byte: red is 0x0000FF, yellow adds green to make 0x00FFFF,
    // and 0xFF0000 is blue. Names match by exact case.
    EXPECT_EQ(FindNumberFormatColor(u"Red"), 0x0000FFu);
    EXPECT_EQ(FindNumberFormatColor(u"Yellow"), 0x00FFFFu);
    EXPECT_EQ(FindNumberFormatColor(u"red"), std::nullopt);
    EXPECT_EQ(FindNumberFormatColor(u"RED"), std::nullopt);
    EXPECT_EQ(FindNumberFormatColor(u""), std::nullopt);
    // Writing a colour looks its name up by value, so two rows with the same value would make one
    // of them come back under the wrong name.
    for (const NumberFormatColor& row : NumberFormatColors)
        EXPECT_EQ(ColorFragment(row.color).ToFormatString(), u"[" + std::u16string(row.name) + u"]");

    // Size and fixed indexes together pin the order: index 16 is the last of 17, so inserting or
    // moving an entry shows up here.
    EXPECT_EQ(SupportedNumberFormats.size(), 17u);
    EXPECT_EQ(SupportedNumberFormats[10], u"#,##0 \"\u20AC\"");
    EXPECT_EQ(SupportedNumberFormats[16], u"0,,,\"B\"");
}

}  // namespace
}  // namespace Vexlor::Import::Parsers
