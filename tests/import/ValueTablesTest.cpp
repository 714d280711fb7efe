// Lookups in the attribute value tables of the import readers.
#include "import/ValueTables.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace Vexlor::Import;

// Checks by id, so a name that another row answers with a different id fails here. The byte test
// below is stricter and compares row addresses.
TEST(ValueTablesTest, EveryRowFindsItself) {
    for (const auto& row : kCellTypeValues) EXPECT_EQ(FindValue(kCellTypeValues, row.name)->id, row.id);
    for (const auto& row : kFormulaTypeValues) EXPECT_EQ(FindValue(kFormulaTypeValues, row.name)->id, row.id);
    for (const auto& row : kPatternTypeValues) EXPECT_EQ(FindValue(kPatternTypeValues, row.name)->id, row.id);
    for (const auto& row : kBorderStyleValues) EXPECT_EQ(FindValue(kBorderStyleValues, row.name)->id, row.id);
}

// The bytes XML gives find the same rows as their units do.
TEST(ValueTablesTest, BytesFindWhatUnitsFind) {
    // Turns each UTF-16 unit into one byte, which keeps a name intact only while all its units are
    // ASCII.
    const auto narrow = [](std::u16string_view name) { return std::string(name.begin(), name.end()); };
    // The row is bound by reference because its address is compared: the lookup has to return a
    // pointer into the table, not to an equal row elsewhere.
    for (const auto& row : kCellTypeValues) EXPECT_EQ(FindValue(kCellTypeValues, narrow(row.name)), &row);
    for (const auto& row : kFormulaTypeValues)
        EXPECT_EQ(FindValue(kFormulaTypeValues, narrow(row.name)), &row);
    for (const auto& row : kPatternTypeValues)
        EXPECT_EQ(FindValue(kPatternTypeValues, narrow(row.name)), &row);
    for (const auto& row : kBorderStyleValues)
        EXPECT_EQ(FindValue(kBorderStyleValues, narrow(row.name)), &row);
    // A byte above 0x7F, as UTF-8 gives, is no unit of a name.
    for (const std::string_view text : {"", "sharedx", "share", "Shared", "shar\xC3\xA9", "\xC3\xA9"})
        EXPECT_EQ(FindValue(kFormulaTypeValues, text), nullptr) << text;
}

// Near misses: "st" stops short of "str", "strx" runs past it, and "inlinestr" differs from
// "inlineStr" in case alone.
TEST(ValueTablesTest, MissesAreCaseSensitiveAndExact) {
    for (const std::u16string_view text : {u"", u"B", u"string", u"st", u"strx", u"inlinestr"}) {
        EXPECT_EQ(FindValue(kCellTypeValues, text), nullptr);
    }
    EXPECT_EQ(FindValue(kBorderStyleValues, u"Thin"), nullptr);
    // A mere prefix of "gray125", so matching only the start of a name would fail here.
    EXPECT_EQ(FindValue(kPatternTypeValues, u"gray"), nullptr);
}

TEST(ValueTablesTest, PatternDensitiesAndBorderWidths) {
    // 0.125 and 0.75 are exact in binary, so plain equality works. A density of 0.125 takes white
    // from 255 to about 223, the 0xDF that the style tests expect.
    EXPECT_EQ(FindValue(kPatternTypeValues, u"gray125")->density, 0.125);
    EXPECT_EQ(FindValue(kPatternTypeValues, u"darkTrellis")->density, 0.75);
    EXPECT_EQ(FindValue(kPatternTypeValues, u"none")->result, PatternResult::Background);
    EXPECT_EQ(FindValue(kBorderStyleValues, u"mediumDashDot")->width, 30);
    EXPECT_EQ(FindValue(kBorderStyleValues, u"hair")->width, 15);
    EXPECT_EQ(FindValue(kBorderStyleValues, u"none")->width, 0);
}

}  // namespace
