// Lookups in the attribute value tables of the import readers.
#include "import/ValueTables.h"

#include <gtest/gtest.h>

namespace {

using namespace Vexlor::Import;

// Checks FindValue against the constant tables that translate attribute texts into ids, densities
// and widths. Looking up each row by its own name must return a row with the same id, which also
// exposes a name listed twice with different ids. The other tests cover misses, which return null,
// and a few values that fill and border results depend on.
TEST(ValueTablesTest, EveryRowFindsItself) {
    for (const auto& row : kCellTypeValues) EXPECT_EQ(FindValue(kCellTypeValues, row.name)->id, row.id);
    for (const auto& row : kFormulaTypeValues) EXPECT_EQ(FindValue(kFormulaTypeValues, row.name)->id, row.id);
    for (const auto& row : kPatternTypeValues) EXPECT_EQ(FindValue(kPatternTypeValues, row.name)->id, row.id);
    for (const auto& row : kBorderStyleValues) EXPECT_EQ(FindValue(kBorderStyleValues, row.name)->id, row.id);
}

TEST(ValueTablesTest, MissesAreCaseSensitiveAndExact) {
    // The near misses st and strx surround a valid name, so neither a prefix nor a longer text may
    // match.
    for (const std::u16string_view text : {u"", u"B", u"string", u"st", u"strx", u"inlinestr"}) {
        EXPECT_EQ(FindValue(kCellTypeValues, text), nullptr);
    }
    EXPECT_EQ(FindValue(kBorderStyleValues, u"Thin"), nullptr);
    EXPECT_EQ(FindValue(kPatternTypeValues, u"gray"), nullptr);
}

TEST(ValueTablesTest, PatternDensitiesAndBorderWidths) {
    // Both densities are exact binary fractions, so comparing doubles for equality holds.
    EXPECT_EQ(FindValue(kPatternTypeValues, u"gray125")->density, 0.125);
    EXPECT_EQ(FindValue(kPatternTypeValues, u"darkTrellis")->density, 0.75);
    EXPECT_EQ(FindValue(kPatternTypeValues, u"none")->result, PatternResult::Background);
    EXPECT_EQ(FindValue(kBorderStyleValues, u"mediumDashDot")->width, 30);
    EXPECT_EQ(FindValue(kBorderStyleValues, u"hair")->width, 15);
    // A none border is a row of its own with width 0, not a miss.
    EXPECT_EQ(FindValue(kBorderStyleValues, u"none")->width, 0);
}

}  // namespace
