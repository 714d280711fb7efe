// The reference machine in both styles, its qualifier machines, driven
// directly from a given start state.
#include <gtest/gtest.h>

#include <string>

#include "formula/CellReferenceTokenizer.h"
#include "support/TextHelpers.h"

namespace {

using xftest::Narrow;

struct ReferenceCase {
    const char* text;
    ReferenceStartState start;
    const char* fields;  // "column|row|endColumn|endRow" with "$" marks; nullptr: rejected
    std::int32_t cursor;
};

std::string Fields(const CellReferenceTokenizer& m) {
    auto mark = [](bool absolute, const std::u16string& s) { return (absolute ? "$" : "") + Narrow(s); };
    return mark(m.columnAbsolute, m.column) + "|" + mark(m.rowAbsolute, m.row) + "|" +
           mark(m.endColumnAbsolute, m.endColumn) + "|" + mark(m.endRowAbsolute, m.endRow);
}

void RunReferenceCases(const ReferenceCase* begin, const ReferenceCase* end, bool r1c1) {
    for (auto c = begin; c != end; ++c) {
        SCOPED_TRACE(c->text);
        const std::u16string text(c->text, c->text + std::char_traits<char>::length(c->text));
        std::uint32_t position = kNoErrorPosition;
        CellReferenceTokenizer m(text, 0, static_cast<std::int32_t>(text.size()) - 1, &position, r1c1,
                                 c->start);
        m.Run();
        if (!c->fields) {
            EXPECT_FALSE(m.Accepted()) << Fields(m);
            continue;
        }
        ASSERT_TRUE(m.Accepted());
        EXPECT_EQ(Fields(m), c->fields);
        EXPECT_EQ(m.cursor, c->cursor);
    }
}

constexpr auto kDollar = ReferenceStartState::A1Dollar;
constexpr auto kColumn = ReferenceStartState::A1Column;
constexpr auto kRow = ReferenceStartState::A1Row;
constexpr auto kPart = ReferenceStartState::R1C1Part;

}  // namespace

TEST(ReferenceMachine, A1Style) {
    const ReferenceCase cases[] = {
        {"A1", kColumn, "A|1||", 1},
        {"$A$1", kDollar, "$A|$1||", 3},
        {"A$1", kColumn, "A|$1||", 2},
        {"XFD1048576", kColumn, "XFD|1048576||", 9},
        {"AB12:CD34", kColumn, "AB|12|CD|34", 8},
        {"$A$1:$B$2", kDollar, "$A|$1|$B|$2", 8},
        {"A:C", kColumn, "A||C|", 2},
        {"$A:$C", kDollar, "$A||$C|", 4},
        {"1:3", kRow, "|1||3", 2},
        {"$1:$3", kDollar, "|$1||$3", 4},
        {"A1+", kColumn, "A|1||", 1},  // a terminator ends it, the cursor on its last character
        {"A1%", kColumn, "A|1||", 1},
        {"A1:", kColumn, "A|1||", 1},  // ":" at the end finishes the part
        {"A1:B2:C3", kColumn, "A|1|B|2", 4},
        // Rejected.
        {"a1", kColumn, nullptr, 0},  // upper case only
        {"A0", kColumn, nullptr, 0},  // a row starts with 1-9
        {"A01", kColumn, nullptr, 0},
        {"$", kDollar, nullptr, 0},
        {"$+", kDollar, nullptr, 0},
        {"A", kColumn, nullptr, 0},
        {"A$", kColumn, nullptr, 0},
        {"A$B", kColumn, nullptr, 0},
        {"A1:B", kColumn, nullptr, 0},  // a full first part needs a full second part
        {"A:C3", kColumn, nullptr, 0},
        {"1:A", kRow, nullptr, 0},
        {"1:", kRow, nullptr, 0},
        {"12", kRow, nullptr, 0},      // a row alone is no reference
        {"A1B", kColumn, nullptr, 0},  // followed by a non-terminator
        {"A1.", kColumn, nullptr, 0},
        {"A1:+", kColumn, nullptr, 0},
    };
    RunReferenceCases(std::begin(cases), std::end(cases), false);
}

TEST(ReferenceMachine, R1C1Style) {
    const ReferenceCase cases[] = {
        {"R1C1", kPart, "$C1|$R1||", 3},
        {"RC", kPart, "C|R||", 1},
        {"R", kPart, "|R||", 0},
        {"C", kPart, "C|||", 0},
        {"R[-1]C[2]", kPart, "C2|R-1||", 8},
        {"R[+-1]C", kPart, "C|R+-1||", 6},  // the row text holds both signs
        {"R[0]C[0]", kPart, "C0|R0||", 7},
        {"R2", kPart, "|$R2||", 1},
        {"C3", kPart, "$C3|||", 1},
        {"R10C20", kPart, "$C20|$R10||", 5},
        {"R[1]", kPart, "|R1||", 3},
        {"C[-3]", kPart, "C-3|||", 4},
        {"R1C1:R2C2", kPart, "$C1|$R1|$C2|$R2", 8},
        {"R1:R3", kPart, "|$R1||$R3", 4},
        {"C1:C3", kPart, "$C1||$C3|", 4},
        {"R[1]C:RC[1]", kPart, "C|R1|C1|R", 10},
        {"RC+1", kPart, "C|R||", 1},
        {"RC:", kPart, "C|R||", 1},
        {"RC[1]:RC[-2]", kPart, "C1|R|C-2|R", 11},
        {"R[2]:R[3]", kPart, "|R2||R3", 8},
        {"RC[1]:", kPart, "C1|R||", 4},
        // Rejected.
        {"C1R1", kPart, nullptr, 0},
        {"R[1", kPart, nullptr, 0},  // R[1 ending the stretch
        {"R[", kPart, nullptr, 0},
        {"R[]C", kPart, nullptr, 0},
        {"R[x]", kPart, nullptr, 0},
        {"R1:C1", kPart, nullptr, 0},  // a row-only first part needs R after the colon
        {"C1:R1", kPart, nullptr, 0},
        {"R1X", kPart, nullptr, 0},
        {"R01", kPart, nullptr, 0},
        {"X", kPart, nullptr, 0},
        {"R1C1:R2", kPart, nullptr, 0},  // both parts of a full first part
        {"RC[1]x", kPart, nullptr, 0},
        {"RC[", kPart, nullptr, 0},
        {"RC[+]", kPart, nullptr, 0},
        {"RC[1", kPart, nullptr, 0},
        {"R[1]]", kPart, nullptr, 0},
        {"C:R1", kPart, nullptr, 0},  // a column-only first part needs C after the colon
    };
    RunReferenceCases(std::begin(cases), std::end(cases), true);
}

TEST(ReferenceMachine, Qualifiers) {
    const struct {
        const char* text;
        bool r1c1;
        const char* qualifier;  // "workbook|sheet|secondSheet"; nullptr: rejected
        const char* fields;
    } cases[] = {
        {"Sheet1!A1", false, "|Sheet1|", "A|1||"},
        {"Sheet1!$A$1:B2", false, "|Sheet1|", "$A|$1|B|2"},
        {"Sheet1:Sheet3!A1", false, "|Sheet1|Sheet3", "A|1||"},
        {"[Book]Sheet1!A1", false, "Book|Sheet1|", "A|1||"},
        {"[2]Data!1:2", false, "2|Data|", "|1||2"},
        {"'Sheet 1'!A1", false, "|Sheet 1|", "A|1||"},
        {"'My ''x'''!A1", false, "|My 'x'|", "A|1||"},
        {"'It''s'!A1", false, "|It's|", "A|1||"},  // a doubled quote in a name without operators
        {"'[My book]Sheet 1'!A1", false, "My book|Sheet 1|", "A|1||"},
        {"'[Book]Sheet1'!A1", false, "Book|Sheet1|", "A|1||"},
        {"'Jan 1:Mar 1'!A1", false, "|Jan 1|Mar 1", "A|1||"},
        {"Sheet1!RC[1]", true, "|Sheet1|", "C1|R||"},
        {"'a b'!R1C1", true, "|a b|", "$C1|$R1||"},
        // Rejected.
        {"Sheet 1!A1", false, nullptr, nullptr},  // a blank without quotes
        {"'A*B'!A1", false, nullptr, nullptr},
        {"Sheet1!a1", false, nullptr, nullptr},
        {"Sheet1!", false, nullptr, nullptr},
        {"Rate/Sheet2!B1", false, nullptr, nullptr},     // an unquoted name holds no "/"
        {"Sheet1:Sheet 3!A1", false, nullptr, nullptr},  // nor, in its second half, a blank
        {"[Bo-ok]Sheet1!A1", false, nullptr, nullptr},
        {"[Book]'Sheet1'!A1", false, nullptr, nullptr},
        {"'Sheet1!A1", false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string text(c.text, c.text + std::char_traits<char>::length(c.text));
        std::uint32_t position = kNoErrorPosition;
        CellReferenceTokenizer m(text, 0, static_cast<std::int32_t>(text.size()) - 1, &position, c.r1c1,
                                 ReferenceStartState::QualifierFirst);
        m.Run();
        if (!c.qualifier) {
            EXPECT_FALSE(m.Accepted()) << Fields(m);
            continue;
        }
        ASSERT_TRUE(m.Accepted());
        EXPECT_EQ(Narrow(m.workbook) + "|" + Narrow(m.sheet) + "|" + Narrow(m.secondSheet), c.qualifier);
        EXPECT_EQ(Fields(m), c.fields);
        EXPECT_EQ(m.cursor, static_cast<std::int32_t>(text.size()) - 1);
    }
}

TEST(ReferenceMachine, StaysInsideItsStretch) {
    // The stretch ends at the "1" of A1: B2 beyond it is not read.
    const std::u16string text = u"A1:B2";
    std::uint32_t position = kNoErrorPosition;
    CellReferenceTokenizer m(text, 0, 1, &position, false, kColumn);
    m.Run();
    ASSERT_TRUE(m.Accepted());
    EXPECT_EQ(Fields(m), "A|1||");
    EXPECT_EQ(m.cursor, 1);
}
