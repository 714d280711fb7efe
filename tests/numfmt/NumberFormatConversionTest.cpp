/*
 * Converts number-format codes to their host form and checks codes for validity, comparing each
 * result with a fixed table. Conversion keeps the first section and drops elements without a host
 * equivalent, while the check reports a flag and a zero-based error position. The tests touch
 * process-wide state, the user locale and the parse cache, so one of them counts on a cache that
 * starts empty.
 */
#include "numfmt/NumberFormatConversion.h"

#include <gtest/gtest.h>

#include <string>

#include "NumberFormatTestSupport.h"
#include "numfmt/BuiltinNumberFormats.h"
#include "numfmt/NumberFormatParser.h"
#include "numfmt/UserLocale.h"

namespace Vexlor::Import::Parsers {
namespace {

using NumberFormatConversionTest = NumberFormatStateTest;

TEST_F(NumberFormatConversionTest, HostFormOfTheFirstSection) {
    // In "yyyy b1 ggg e" the calendar and era runs vanish but the three spaces between them stay,
    // giving "yyyy" and three blanks. An empty result means no host form, as for ";0", whose first
    // section is empty.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"#,##0.00", u"#,##0.00"},
        {u"0.00E+00", u"0.00"},
        {u"[Red]#,##0;[Blue]-#,##0", u"#,##0"},
        {u"# ?/?", u"# #/#"},
        {u"@", u""},
        {u"d-mmm-yy", u"d-mmm-yy"},
        {u"h:mm AM/PM", u"h:mm AM/PM"},
        {u"mm:ss", u"mm:ss"},
        {u"[h]:mm:ss", u"[h]:mm:ss"},
        {u"[hh]:mm", u"[hh]:mm"},
        {u"m/d/yy h:mm", u"m/d/yy h:mm"},
        {u"[$\u20AC-407]#,##0.00", u"\"\u20AC\"#,##0.00"},
        {u"[$kr] 0", u"\"kr\" 0"},
        {u"[>100]0.0_);\"x\"", u"0.0"},
        {u"\"Total\"* 0", u"\"Total\"0"},
        {u"yyyy b1 ggg e", u"yyyy   "},
        {u"0 \\k\\g", u"0 \\k\\g"},
        {u"General", u""},
        {u"", u""},
        {u";0", u""},
    };
    for (auto [code, expected] : cases) {
        SCOPED_TRACE(Narrow(code));
        EXPECT_EQ(ConvertNumberFormat(code), expected);
    }
}

// With "." as separator a parsed slash carries "." as its text, yet the host form must still say
// "/".
TEST_F(NumberFormatConversionTest, LocalizedSeparatorConvertsBack) {
    UserLocaleInfo info = ReadLocaleInfo("C");
    info.dateSeparator = u'.';
    SetUserLocale(info);
    EXPECT_EQ(ConvertNumberFormat(u"m/d/yy h:mm"), u"m/d/yy h:mm");
}

TEST_F(NumberFormatConversionTest, CheckReportsErrorPositions) {
    struct Case {
        std::u16string_view code;
        bool valid;
        std::uint32_t position;
    };
    // Positions count from the start of the whole code, not of the section: the "x" in "0;0;x" is
    // 4. Input that ends too early reports the code's length, as "0.0E" does.
    const Case cases[] = {
        {u"", true, 0},         {u"0.00", true, 0},   {u"h:mm", true, 0},   {u"General", false, 0},
        {u"0.0E", false, 4},    {u"[]0", false, 0},   {u"0h", false, 0},    {u"h#", false, 1},
        {u"-[Red]0", false, 2}, {u"yyyyy", false, 0}, {u"0E5", false, 2},   {u"b3", false, 1},
        {u"\"open", false, 5},  {u"0;0;x", false, 4}, {u"[$kr]0", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.code));
        // Starts at a value no row expects, so a valid code passes only if the check writes 0
        // itself.
        std::uint32_t position = 77;
        EXPECT_EQ(CheckNumberFormat(c.code, &position), c.valid);
        EXPECT_EQ(position, c.position);
    }
    EXPECT_TRUE(CheckNumberFormat(u"0", nullptr));
    EXPECT_FALSE(CheckNumberFormat(u"x", nullptr));
}

TEST_F(NumberFormatConversionTest, CheckDoesNotStoreAndTrustsOnlyTheSameText) {
    EXPECT_TRUE(CheckNumberFormat(u"#,##0", nullptr));
    EXPECT_EQ(NumberFormatCache::Instance().Size(), 0u);
    // A cached code with the same key as an invalid one.
    const std::u16string invalid = u"\"Ab\x03";  // an unterminated quote
    // The rest proves something only if the keys collide. Both texts have four characters; the
    // third is one higher and the last 31 lower, which cancels under a factor of 31: 97*31+34 =
    // 98*31+3 = 3041.
    ASSERT_EQ(NumberFormatKey(u"\"Aa\""), NumberFormatKey(invalid));
    ParseNumberFormat(u"\"Aa\"", true);
    std::uint32_t position = 0;
    EXPECT_FALSE(CheckNumberFormat(invalid, &position));
    EXPECT_EQ(position, 4u);
}

TEST_F(NumberFormatConversionTest, EveryBuiltinAndOfferedCodeIsValid) {
    for (const BuiltinNumberFormat& row : BuiltinNumberFormats)
        EXPECT_TRUE(CheckNumberFormat(row.code, nullptr)) << row.numFmtId;
    for (std::u16string_view code : SupportedNumberFormats)
        EXPECT_TRUE(CheckNumberFormat(code, nullptr)) << Narrow(code);
}

}  // namespace
}  // namespace Vexlor::Import::Parsers
