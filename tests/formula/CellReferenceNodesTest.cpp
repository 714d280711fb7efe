// Reference nodes built by hand: reading and resolving both notations,
// rectangles, reference text, evaluation of bound texts, shifts and the
// ordering of a range's ends.
#include "formula/CellReferenceNodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/EvaluationStatus.h"
#include "calc/CalculationResult.h"
#include "formula/FormulaTables.h"
#include "support/TextHelpers.h"

namespace {

using namespace Vexlor::ExcelFormulas;
using Calculation::CalculationResult;
using Calculation::ResultKind;

using xftest::Narrow;

// Turns a thrown std::uint16_t status into a return value, so a throwing call can be compared like
// one that returns its status. Gives 0 when nothing is thrown; an exception of another type passes
// through and fails the test.
template <typename F>
std::uint16_t StatusOf(F&& f) {
    try {
        f();
    } catch (std::uint16_t status) {
        return status;
    }
    return 0;
}

// Builds an A1 reference from its column letters and row digits. The constructor takes no absolute
// flags, so they are set afterwards; without them both parts are relative.
SingleCellRef A1(std::u16string_view column, std::u16string_view row, bool columnAbsolute = false,
                 bool rowAbsolute = false) {
    SingleCellRef ref(column, row, ReferenceStyleA1, 0);
    ref.SetColumnAbsolute(columnAbsolute);
    ref.SetRowAbsolute(rowAbsolute);
    return ref;
}

// R1C1 parts as the parser stores them: "R5" absolute, "R-2" relative.
SingleCellRef R1C1(std::u16string_view row, std::u16string_view column, bool rowAbsolute,
                   bool columnAbsolute) {
    // The constructor wants the column first in either style, while this helper takes the row
    // first, as R1C1 text is read. Swapping the two here would put "R5" into the column part.
    SingleCellRef ref(column, row, ReferenceStyleR1C1, 0);
    ref.SetColumnAbsolute(columnAbsolute);
    ref.SetRowAbsolute(rowAbsolute);
    return ref;
}

// Copies both ends into an explicit range and only then orders them, since OrderEnds needs both.
// Range(B3, A1) therefore comes back as A1:B3, while ends whose absolute flags differ keep the
// order given.
std::shared_ptr<RangeCellRef> Range(const SingleCellRef& start, const SingleCellRef& end) {
    auto range = std::make_shared<RangeCellRef>(RangeDirection::Explicit, 0);
    range->Start() = start;
    range->End() = end;
    range->OrderEnds();
    return range;
}

std::u16string Text(const CellReference& ref, CellPosition current, ReferenceStyle style) {
    std::u16string out;
    ref.GetReferenceText(out, current, style);
    return out;
}

// Letters count in base 26 with A as 1, and the result is zero-based: AB is 1*26+2 = 28, so column
// 27, and row "12" becomes 11. XFD is 24*676+6*26+4 = 16384, so column 16383. Lower case, an empty
// part and row 0 are refused.
TEST(SingleCellRef, ParseA1ReadsLettersAndRowWithinTheBound) {
    struct Case {
        std::u16string_view column;
        std::u16string_view row;
        // Number of columns, so the largest index allowed is one less: with 28, AB (index 27)
        // passes and AC (index 28) fails.
        std::uint32_t bound;
        bool ok;
        CellPosition expected;
    };
    const Case cases[] = {
        {u"AB", u"12", kNoColumnBound, true, {27, 11}},
        {u"A", u"1", kNoColumnBound, true, {0, 0}},
        {u"XFD", u"1048576", kNoColumnBound, true, {16383, 1048575}},
        {u"ab", u"12", kNoColumnBound, false, {}},
        {u"A", u"0", kNoColumnBound, false, {}},
        {u"", u"1", kNoColumnBound, false, {}},
        {u"A", u"", kNoColumnBound, false, {}},
        {u"AB", u"1", 28, true, {27, 0}},
        {u"AC", u"1", 28, false, {}},
        // Overlong input fails instead of wrapping.
        {u"ZZZZZZZZZZZZZZZZ", u"1", kNoColumnBound, false, {}},
        {u"A", u"4294967296", kNoColumnBound, false, {}},
        {u"A", u"2147483647", kNoColumnBound, true, {0, 0x7FFFFFFE}},
        {u"A", u"2147483648", kNoColumnBound, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.column) + Narrow(c.row));
        // Starts at a position that no case expects, so a successful parse that left a field
        // unwritten would show up.
        CellPosition out{9, 9};
        const bool ok = A1(c.column, c.row).ParseA1(out, c.bound);
        EXPECT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

// Positions are {column, row}, so R5C4 is {3, 4}. Absolute parts are one-based numbers, relative
// parts are offsets added to the current cell: from B2, {1, 1}, R3C2 gives row 1+3 = 4 and column
// 1+2 = 3. That is why R0 is valid as an offset but not as an absolute row. A sum below 0 or past
// the last row fails, as in 5+2147483647.
TEST(SingleCellRef, ResolveR1C1AgainstTheCurrentCell) {
    struct Case {
        const char* name;
        SingleCellRef ref;
        CellPosition current;
        bool ok;
        CellPosition expected;
    };
    const Case cases[] = {
        {"absolute R5C4", R1C1(u"R5", u"C4", true, true), {7, 7}, true, {3, 4}},
        {"relative R3C2 from B2", R1C1(u"R3", u"C2", false, false), {1, 1}, true, {3, 4}},
        {"own cell R0C0", R1C1(u"R0", u"C0", false, false), {2, 3}, true, {2, 3}},
        {"R-1 in row 0", R1C1(u"R-1", u"C0", false, false), {0, 0}, false, {}},
        {"missing column part", R1C1(u"R2", u"", true, true), {0, 0}, false, {}},
        {"row part only a letter", R1C1(u"R", u"C1", true, true), {0, 0}, false, {}},
        {"absolute row 0", R1C1(u"R0", u"C1", true, true), {0, 0}, false, {}},
        {"offset beyond 32 bits", R1C1(u"R4294967296", u"C0", false, false), {0, 0}, false, {}},
        {"offset past the last row", R1C1(u"R2147483647", u"C0", false, false), {0, 5}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellPosition out;
        EXPECT_EQ(c.ref.ResolveR1C1(out, c.current, kNoColumnBound), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

// Relative parts are written in R1C1 as the distance from the current cell, always in brackets,
// even when it is 0. D5 read in B2 has row 4-1 = 3 and column 3-1 = 2, hence R[3]C[2]. Each part
// follows its own flag: A$1 from C3 mixes the fixed R1 with C[-2]. A reference stored in R1C1
// needs the current cell to get its A1 text.
TEST(SingleCellRef, ReferenceTextInBothNotations) {
    struct Case {
        const char* name;
        SingleCellRef ref;
        CellPosition current;
        std::u16string_view a1;
        std::u16string_view r1c1;
    };
    const Case cases[] = {
        {"D5 read in B2", A1(u"D", u"5"), {1, 1}, u"D5", u"R[3]C[2]"},
        {"$D$5", A1(u"D", u"5", true, true), {1, 1}, u"$D$5", u"R5C4"},
        {"C3 in B2", A1(u"C", u"3"), {1, 1}, u"C3", u"R[1]C[1]"},
        {"$C$3", A1(u"C", u"3", true, true), {1, 1}, u"$C$3", u"R3C3"},
        {"the current cell", A1(u"B", u"2"), {1, 1}, u"B2", u"R[0]C[0]"},
        {"A$1 from C3", A1(u"A", u"1", false, true), {2, 2}, u"A$1", u"R1C[-2]"},
        {"R[3]C[2] in B2", R1C1(u"R3", u"C2", false, false), {1, 1}, u"D5", u"R[3]C[2]"},
        {"R5C4", R1C1(u"R5", u"C4", true, true), {1, 1}, u"$D$5", u"R5C4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.ref, c.current, ReferenceStyleA1), c.a1);
        EXPECT_EQ(Text(c.ref, c.current, ReferenceStyleR1C1), c.r1c1);
    }
    // Text that cannot be written is reported by a thrown status, not by an empty string: an
    // unknown style, a reference without a column part, and an offset that leads from row 0 to row
    // -1.
    EXPECT_EQ(StatusOf([] { (void)Text(A1(u"A", u"1"), {}, ReferenceStyle(3)); }), StatusInvalidArgument);
    EXPECT_EQ(StatusOf([] { (void)Text(R1C1(u"R2", u"", true, true), {}, ReferenceStyleA1); }),
              StatusInvalidReference);
    EXPECT_EQ(StatusOf([] { (void)Text(R1C1(u"R-1", u"C0", false, false), {}, ReferenceStyleA1); }),
              StatusInvalidReference);
}

// One pair of quotes encloses the whole qualifier, workbook and both sheet names together, and a
// quote inside a name is doubled: My 'x' becomes 'My ''x'''. In the cases here a workbook brings
// quotes even around plain names, and one sheet name that needs them is enough to quote the pair.
TEST(CellReference, PrefixIsWrittenSoThatItReadsBack) {
    struct Case {
        std::u16string_view workbook;
        std::u16string_view sheet;
        std::u16string_view second;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"", u"Sheet1", u"", u"Sheet1!A1"},
        {u"", u"Sheet1", u"Sheet3", u"Sheet1:Sheet3!A1"},
        {u"2", u"Data", u"", u"'[2]Data'!A1"},
        {u"Book", u"Sheet1", u"Sheet3", u"'[Book]Sheet1:Sheet3'!A1"},
        // Names that would not read back unquoted get quotes.
        {u"", u"Sheet 1", u"", u"'Sheet 1'!A1"},
        {u"", u"My 'x'", u"", u"'My ''x'''!A1"},
        {u"", u"2020", u"", u"'2020'!A1"},
        {u"", u"a-b", u"", u"'a-b'!A1"},
        {u"", u"Q1 (old)", u"", u"'Q1 (old)'!A1"},
        {u"", u"A 1", u"B 2", u"'A 1:B 2'!A1"},
        {u"", u"Sales_2024.v2", u"", u"Sales_2024.v2!A1"},
        // The unquoted reader starts a name only at an ASCII letter or "_",
        // and stops at "/".
        {u"", u"Лист1", u"", u"'Лист1'!A1"},
        {u"", u"Café", u"", u"Café!A1"},
        {u"", u"Лист1", u"Лист2", u"'Лист1:Лист2'!A1"},
        {u"", u"a/b", u"", u"'a/b'!A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.expected));
        SingleCellRef ref = A1(u"A", u"1");
        ref.SetPrefix(c.workbook, c.sheet, c.second);
        EXPECT_EQ(ref.ToString({}, ReferenceStyleA1, false), c.expected);
    }
    // A workbook without a sheet has no valid written form, so ToString throws.
    SingleCellRef bookOnly = A1(u"A", u"1");
    bookOnly.SetPrefix(u"Book", u"", u"");
    EXPECT_EQ(StatusOf([&] { (void)bookOnly.ToString({}, ReferenceStyleA1, false); }), StatusSyntaxError);
    // The deleted mark wins over the prefix: the same reference that threw a moment ago now gives
    // #REF!, with no qualifier.
    bookOnly.SetDeleted(true);
    EXPECT_EQ(bookOnly.ToString({}, ReferenceStyleR1C1, false), u"#REF!");
}

// Rectangles are {first column, first row, last column, last row}, zero-based with both ends
// included. A direction range runs from the cell next to the current one to the table's edge:
// ABOVE in {1, 3} covers rows 0 to 2 of column 1, and RIGHT in {0, 1} with 3 columns covers
// columns 1 to 2 of row 1. When no cell lies that way the status is 18.
TEST(RangeCellRef, RectanglesOfExplicitAndDirectionRanges) {
    struct Case {
        const char* name;
        std::shared_ptr<RangeCellRef> range;
        CellPosition current;
        std::uint32_t columns;
        // 0 stands for a row count that is not known. Explicit ranges and ABOVE can do without it,
        // but BELOW has no last row then and returns 21.
        std::uint32_t rows;
        std::uint16_t status;
        CellRectangle expected;
    };
    const auto direction = [](RangeDirection d) { return std::make_shared<RangeCellRef>(d, 0); };
    const Case cases[] = {
        {"B3:A1", Range(A1(u"B", u"3"), A1(u"A", u"1")), {}, kNoColumnBound, 0, 0, {0, 0, 1, 2}},
        {"beyond the column count", Range(A1(u"A", u"1"), A1(u"D", u"1")), {}, 3, 0, 18, {}},
        {"ABOVE", direction(RangeDirection::Above), {1, 3}, 3, 4, 0, {1, 0, 1, 2}},
        {"ABOVE in row 0", direction(RangeDirection::Above), {1, 0}, 3, 4, 18, {}},
        {"BELOW", direction(RangeDirection::Below), {1, 0}, 3, 4, 0, {1, 1, 1, 3}},
        {"BELOW without rows", direction(RangeDirection::Below), {1, 0}, 3, 0, 21, {}},
        {"BELOW in the last row", direction(RangeDirection::Below), {1, 3}, 3, 4, 18, {}},
        // A current row past the table is no garbage range.
        {"BELOW past the last row", direction(RangeDirection::Below), {1, 9}, 3, 4, 18, {}},
        {"LEFT", direction(RangeDirection::Left), {2, 1}, 3, 4, 0, {0, 1, 1, 1}},
        {"LEFT in column 0", direction(RangeDirection::Left), {0, 1}, 3, 4, 18, {}},
        {"RIGHT", direction(RangeDirection::Right), {0, 1}, 3, 4, 0, {1, 1, 2, 1}},
        {"RIGHT in the last column", direction(RangeDirection::Right), {2, 1}, 3, 4, 18, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellRectangle out{7, 7, 7, 7};
        EXPECT_EQ(c.range->GetRectangle(out, c.current, c.columns, c.rows), c.status);
        if (c.status == 0) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

// Ends are swapped only if their absolute flags match. In $B1:A1 one column is fixed and the other
// moves with the current cell, so the stored parts alone don't settle which is the left one. A
// direction range has no ends to order and is written as its keyword.
TEST(RangeCellRef, OrderEndsOnlyWhereBothEndsAgree) {
    auto ordered = Range(A1(u"B", u"3"), A1(u"A", u"1"));
    EXPECT_EQ(Text(*ordered, {}, ReferenceStyleA1), u"A1:B3");
    auto mixed = Range(A1(u"B", u"1", true, false), A1(u"A", u"1"));
    EXPECT_EQ(Text(*mixed, {}, ReferenceStyleA1), u"$B1:A1") << "column flags differ";
    auto r1c1 = Range(R1C1(u"R3", u"C2", true, true), R1C1(u"R1", u"C1", true, true));
    EXPECT_EQ(Text(*r1c1, {}, ReferenceStyleR1C1), u"R1C1:R3C2");
    auto below = std::make_shared<RangeCellRef>(RangeDirection::Below, 0);
    EXPECT_EQ(Text(*below, {}, ReferenceStyleR1C1), u"BELOW");
}

// A sign can come from the bound text or from a prefix operator, and the two combine: text "-5"
// under a prefix "-" gives 5. A percent operator divides by 100, so 50 becomes 0.5. Text that is
// not a number stays a string and a prefix minus leaves it alone. A null text evaluates to an
// empty string.
TEST(SingleCellRef, EvaluatesItsBoundTextWithSignsAndPercents) {
    struct Case {
        const char16_t* text;
        std::u16string_view prefix;
        std::u16string_view postfix;
        ResultKind kind;
        double number;
        std::u16string_view string;
    };
    const Case cases[] = {
        {u"-5", u"", u"", ResultKind::Number, -5, u""},
        {u"--5", u"", u"", ResultKind::Number, 5, u""},
        {u"5", u"-", u"", ResultKind::Number, -5, u""},
        {u"-5", u"-", u"", ResultKind::Number, 5, u""},
        {u"50", u"", u"%", ResultKind::Number, 0.5, u""},
        {u"TRUE", u"", u"", ResultKind::Logical, 1, u""},
        {u"abc", u"-", u"", ResultKind::String, 0, u"abc"},
        // The text's own minus stays when the rest is no number.
        {u"-abc", u"", u"", ResultKind::String, 0, u"-abc"},
        {nullptr, u"", u"", ResultKind::String, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? Narrow(c.text) : "null");
        SingleCellRef ref = A1(u"A", u"1");
        for (char16_t op : c.prefix) ref.PrefixOperators().emplace_back(std::u16string(1, op), 0);
        for (char16_t op : c.postfix) ref.PostfixOperators().emplace_back(std::u16string(1, op), 0);
        ref.SetBoundText(c.text);
        CalculationResult value;
        ASSERT_EQ(ref.Evaluate(value), StatusSuccess);
        EXPECT_EQ(value.Source(), &ref);
        ASSERT_EQ(value.Kind(), c.kind);
        if (c.kind == ResultKind::Number) {
            EXPECT_DOUBLE_EQ(value.Number(), c.number);
        }
        if (c.kind == ResultKind::String) {
            EXPECT_EQ(value.GetString(), c.string);
        }
    }
    // A reference into another sheet is not evaluated from bound text; the status is returned, not
    // thrown.
    SingleCellRef other = A1(u"A", u"1");
    other.SetPrefix(u"", u"Sheet2", u"");
    CalculationResult value;
    EXPECT_EQ(other.Evaluate(value), StatusNotSupported);
}

// Bound values are stored row by row, so the outer index is the row: "x" belongs to B1 and "TRUE"
// to A2. Each element gets its own kind, a null text becomes an empty string, and all of them name
// the range as their source.
TEST(RangeCellRef, EvaluatesToAnArrayOfFlaggedElements) {
    auto range = Range(A1(u"A", u"1"), A1(u"B", u"2"));
    range->BoundValues() = {{u"1", u"x"}, {u"TRUE", nullptr}};
    CalculationResult value;
    ASSERT_EQ(range->Evaluate(value), StatusSuccess);
    ASSERT_EQ(value.ElementCount(), 4u);
    const auto& rows = value.GetArray();
    EXPECT_EQ(rows[0][0]->Number(), 1.0);
    EXPECT_EQ(rows[0][1]->GetString(), u"x");
    EXPECT_TRUE(rows[1][0]->GetLogical());
    EXPECT_EQ(rows[1][1]->GetString(), u"");
    for (const auto& row : rows)
        for (const auto& e : row) {
            EXPECT_TRUE(e->IsRangeElement());
            EXPECT_EQ(e->Source(), range.get());
        }
    // A sign applied to a whole range is an error in the value, not a failed call: Evaluate still
    // returns success. It also replaces the array in value, so the rows reference taken above must
    // not be used from here on.
    range->PrefixOperators().emplace_back(u"-", 0);
    ASSERT_EQ(range->Evaluate(value), StatusSuccess);
    EXPECT_EQ(value.GetError(), ErrorValue);
}

// Deltas are {columns, rows}. A3 moved by two rows has row index 4, which from current row 9 reads
// 4-9 = -5. A relative R1C1 part stores an offset, so the delta is added to that: R-7 moved by -2
// is R-9.
TEST(SingleCellRef, ShiftMovesOnlyPartsOfTheAskedKind) {
    struct Case {
        const char* name;
        SingleCellRef ref;
        CellDelta delta;
        // Chooses the parts to move: true for the absolute ones, false for the relative ones. The
        // others keep their place, so $A$3 stays R3C1 in the relative pass.
        bool absoluteParts;
        std::uint16_t status;
        std::u16string_view r1c1;  // written from the current cell (1, 9)
    };
    const Case cases[] = {
        {"relative A1 row", A1(u"A", u"3"), {0, 2}, false, 0, u"R[-5]C[-1]"},
        {"relative pass skips $A$3", A1(u"A", u"3", true, true), {0, 2}, false, 0, u"R3C1"},
        {"absolute pass", A1(u"A", u"3", true, true), {1, 2}, true, 0, u"R5C2"},
        {"before row 0", A1(u"A", u"3"), {0, -3}, false, 18, u"R[-7]C[-1]"},
        {"relative R1C1", R1C1(u"R-7", u"C0", false, false), {0, -2}, false, 0, u"R[-9]C[0]"},
        {"absolute R1C1", R1C1(u"R5", u"C1", true, true), {0, 2}, true, 0, u"R7C1"},
        {"R1C1 before row 0", R1C1(u"R1", u"C1", true, true), {0, -1}, true, 18, u"R1C1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SingleCellRef ref = c.ref;
        EXPECT_EQ(ref.Shift(c.delta, {1, 9}, c.absoluteParts), c.status);
        // Compared after a failed shift too, because such a reference must keep its old parts: A3
        // moved by -3 would land in row -1, so it still reads 2-9 = -7.
        EXPECT_EQ(Text(ref, {1, 9}, ReferenceStyleR1C1), c.r1c1);
    }
    SingleCellRef end(u"", u"", 0, kNoPosition);
    EXPECT_EQ(end.Shift({0, 1}, {}, false), StatusInvalidArgument);
}

// Cells are numbered from 1, row by row: row * columns + column + 1. R2C2 with 4 columns is
// 1*4+1+1 = 6. Cell 2 of a 3-column table is column 1 in row 0, so BELOW with 4 rows collects 5, 8
// and 11. B2000000000 would be 1999999999*4+1+1 = 7999999998, which does not fit 32 bits and fails
// instead of wrapping.
TEST(CellReference, InputCellsOfReferencesInATable) {
    struct Case {
        const char* name;
        std::shared_ptr<CellReference> ref;
        // One-based number of the cell that holds the reference; 0 is invalid and gives 9, as does
        // a table without columns.
        std::uint32_t cell;
        std::uint32_t columns;
        std::uint32_t rows;
        std::uint16_t status;
        std::vector<std::uint32_t> cells;
    };
    const auto single = [](SingleCellRef ref) { return std::make_shared<SingleCellRef>(ref); };
    const auto direction = [](RangeDirection d) { return std::make_shared<RangeCellRef>(d, 0); };
    const Case cases[] = {
        {"R2C2 in a 4-column table", single(R1C1(u"R2", u"C2", true, true)), 10, 4, 0, 0, {6}},
        {"R1C1:R2C2",
         Range(R1C1(u"R1", u"C1", true, true), R1C1(u"R2", u"C2", true, true)),
         10,
         4,
         0,
         0,
         {1, 2, 5, 6}},
        {"BELOW in cell 2 of 3x4", direction(RangeDirection::Below), 2, 3, 4, 0, {5, 8, 11}},
        {"BELOW without rows", direction(RangeDirection::Below), 2, 3, 0, 21, {}},
        {"R1C4 beyond 3 columns", single(R1C1(u"R1", u"C4", true, true)), 1, 3, 0, 18, {}},
        {"no columns", single(R1C1(u"R1", u"C1", true, true)), 1, 0, 0, 9, {}},
        {"cell number 0", single(R1C1(u"R1", u"C1", true, true)), 0, 3, 0, 9, {}},
        {"range without columns", Range(A1(u"A", u"1"), A1(u"B", u"2")), 1, 0, 0, 9, {}},
        {"range in cell number 0", Range(A1(u"A", u"1"), A1(u"B", u"2")), 0, 3, 0, 9, {}},
        {"row at the row count", single(R1C1(u"R5", u"C1", true, true)), 1, 3, 4, 18, {}},
        {"range past the row count", Range(A1(u"A", u"1"), A1(u"A", u"5")), 1, 3, 4, 18, {}},
        // Counted before anything is allocated.
        {"range beyond the cap", Range(A1(u"A", u"1"), A1(u"D", u"9000000")), 1, 4, 0, 18, {}},
        {"cell number beyond 32 bits", single(A1(u"B", u"2000000000")), 1, 4, 0, 18, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a stray entry, so the comparison proves that the list is replaced and not
        // appended to.
        std::vector<std::uint32_t> cells{99};
        EXPECT_EQ(c.ref->CollectInputCells(cells, c.cell, c.columns, c.rows), c.status);
        if (c.status == 0) {
            EXPECT_EQ(cells, c.cells);
        }
    }
    auto prefixed = single(A1(u"A", u"1"));
    prefixed->SetPrefix(u"", u"Sheet2", u"");
    std::vector<std::uint32_t> cells;
    EXPECT_EQ(prefixed->CollectInputCells(cells, 1, 4, 0), StatusNotSupported);
}

}  // namespace
