#include "base/A1Reference.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TextHelpers.h"

namespace Vexlor::Import {
namespace {

struct CellCase {
    std::u16string text;
    A1Position expected;
};

TEST(ParseCellReference, ReadsLettersThenDigits) {
    const CellCase cases[] = {
        {u"A1", {0, 0}},    {u"AA10", {26, 9}}, {u"XFD1048576", {16383, 1048575}},
        {u"Z99", {25, 98}}, {u"A01", {0, 0}},  // leading zeros are digits like any other
        {u"A", {0, -1}},                       // letters alone: no row
        {u"7", {-1, 6}},                       // digits alone: no column
        {u"A0", {0, -1}},                      // row number 0 is no row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(ParseCellReference(c.text), c.expected);
        EXPECT_EQ(ParseCellReference(xftest::Narrow(c.text)), c.expected);  // as XML gives it
    }
}

TEST(ParseCellReference, RejectsOtherTextAndPositionsBeyondTheSheet) {
    const std::u16string invalid[] = {
        u"",
        u"a1",
        u"$A$1",
        u"A1B",
        u"A 1",
        u"1A",
        u"A-1",
        u"A1:B2",
        u"XFE1",      // column 16385
        u"A1048577",  // row 1048577
        u"XFD1048577",
        u"AAAAAAAAAAAAAAAAAAAAAAAA1",  // would wrap a 32-bit column
        u"A99999999999999999999999",   // would wrap a 32-bit row
        u"XFE",                        // letters alone beyond the sheet
    };
    for (const auto& text : invalid) {
        SCOPED_TRACE(xftest::Narrow(text));
        EXPECT_EQ(ParseCellReference(text), (A1Position{-1, -1}));
        EXPECT_EQ(ParseCellReference(xftest::Narrow(text)), (A1Position{-1, -1}));
    }
    // Bytes of a character beyond ASCII are no letters and no digits.
    EXPECT_EQ(ParseCellReference(std::string_view("A\xC3\x81"
                                                  "1")),
              (A1Position{-1, -1}));
}

TEST(ParseRangeReference, ReadsOneOrTwoReferences) {
    struct Case {
        std::u16string text;
        std::optional<A1Range> expected;
    };
    const Case cases[] = {
        {u"A1", A1Range{0, 0, 0, 0}},
        {u"B2:D7", A1Range{1, 1, 3, 6}},
        {u"D7:B2", A1Range{3, 6, 1, 1}},  // not put in order
        {u"A1:", A1Range{0, 0, 0, 0}},    // empty pieces are dropped
        {u"::A1::B2", A1Range{0, 0, 1, 1}},
        {u"A:C", A1Range{0, -1, 2, -1}},  // only the column is checked
        {u"", std::nullopt},
        {u":", std::nullopt},
        {u"A1:B2:C3", std::nullopt},
        {u"1:2", std::nullopt},
        {u"A1:b2", std::nullopt},
        {u"A1:XFE1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(ParseRangeReference(c.text), c.expected);
    }
}

TEST(ColumnLetters, WritesBijectiveBase26AndReadsBack) {
    const std::pair<std::int32_t, std::u16string> cases[] = {
        {0, u"A"},   {25, u"Z"},   {26, u"AA"},   {27, u"AB"},     {51, u"AZ"},
        {52, u"BA"}, {701, u"ZZ"}, {702, u"AAA"}, {16383, u"XFD"}, {-1, u""},
    };
    for (const auto& [column, letters] : cases) {
        SCOPED_TRACE(column);
        EXPECT_EQ(ColumnLetters(column), letters);
    }
    for (std::int32_t column = 0; column < kMaxSheetColumns; ++column)
        ASSERT_EQ(ParseCellReference(ColumnLetters(column) + u"1").column, column);
}

}  // namespace
}  // namespace Vexlor::Import
