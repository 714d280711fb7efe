// The formula service bodies: statuses, error positions and the memory they
// hand out, allocation failures included.
#include "formula/FormulaService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/EvaluationStatus.h"
#include "platform/TestHooks.h"
#include "support/TextHelpers.h"

namespace {

namespace ef = Vexlor::ExcelFormulas;
namespace hooks = Vexlor::Platform::TestHooks;

using xftest::Narrow;

// Both outputs of one ValidateFormula call, so that a table row can be compared with them.
struct Validation {
    std::uint16_t status;
    std::uint32_t position;
};

// The view is copied because the service takes a bare pointer and so needs a terminating zero. The
// position starts at 12345, so a row that expects 0 passes only when the service has written the
// position itself, on success as well.
Validation Validate(std::u16string_view text, std::uint32_t style) {
    const std::u16string copy(text);
    std::uint32_t position = 12345;
    const std::uint16_t status = ef::ValidateFormula(copy.c_str(), &position, style);
    return {status, position};
}

// Style 0 reads A1 references and 1 reads R1C1, so the other notation is a syntax error in both.
// Positions count from 0. A wrong argument count is reported at the closing parenthesis of the
// call concerned: in "1+ABS(1,2)" that is unit 9, and in "SUM(1,ROUND(1))" the inner one at 13. An
// unclosed "(" is reported where it opens, and a dangling operator at the operator.
TEST(ValidateFormula, StatusesAndPositions) {
    struct Case {
        std::u16string_view text;
        std::uint32_t style;
        std::uint16_t status;
        std::uint32_t position;
    };
    const Case cases[] = {
        {u"SUM(A1:B2)*2", 0, 0, 0},
        {u"SUM(R1C1:R[1]C[1])*2", 1, 0, 0},
        {u"", 0, 0, 0},
        {u"FOO(1)", 0, 0, 0},          // no table row: not checked
        {u"SUMIF(A1:A3,1)", 0, 0, 0},  // limits, but no kernel: passes
        {u"Sheet2!A1+Rate", 0, 0, 0},
        {u"ROUND(1)", 0, 20, 7},
        {u"ABS(1,2)", 0, 20, 7},
        {u"1+ABS(1,2)", 0, 20, 9},
        {u"SUM(1,ROUND(1))", 0, 20, 13},
        {u"HEX2BIN(1)", 0, 20, 9},
        {u"(1", 0, 11, 0},
        {u"1)", 0, 11, 1},
        {u"1*/2", 0, 11, 2},
        {u"=A1", 0, 11, 0},
        {u"A1+", 0, 11, 2},
        {u"{1,2;3}", 0, 11, 5},
        {u"R[1]C", 0, 11, 0},
        {u"$A$1", 1, 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text) + " style " + std::to_string(c.style));
        const Validation v = Validate(c.text, c.style);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.position, c.position);
    }
    std::uint32_t position = 0;
    // Both pointers are required. The valid text in the second call makes the null position the
    // sole reason for its status.
    EXPECT_EQ(ef::ValidateFormula(nullptr, &position, 0), ef::StatusInvalidArgument);
    EXPECT_EQ(ef::ValidateFormula(u"1", nullptr, 0), ef::StatusInvalidArgument);
}

// The handle is read as a pointer without GlobalLock, which works only for fixed global memory,
// where the two are the same value. Cell numbers start at 1, so a 0 can end the list.
std::vector<std::uint32_t> CellsOf(HGLOBAL block) {
    std::vector<std::uint32_t> cells;
    const auto* p = static_cast<const std::uint32_t*>(block);
    while (*p != 0) cells.push_back(*p++);
    return cells;
}

// Cells are numbered row by row from 1. With 4 columns, R2C2 is 1 * 4 + 2 = 6, and cell 10 lies in
// row 3, column 2, so ABOVE gives 2 and 6 and LEFT gives 9. BELOW must know where the table ends:
// from cell 2 in 3 columns and 4 rows it gives 5, 8 and 11, but a row count of 0 is status 21. A
// direction with no cells in it is status 18.
TEST(GetFormulaInputCells, BlocksOfCellNumbersEndedByZero) {
    struct Case {
        std::u16string_view text;
        std::uint32_t cell;
        std::uint32_t columns;
        std::uint32_t rows;
        std::uint16_t status;
        std::vector<std::uint32_t> cells;
    };
    const Case cases[] = {
        {u"1+2", 1, 4, 0, 0, {}},
        {u"R1C1+R2C2", 10, 4, 0, 0, {1, 6}},
        {u"SUM(R1C1:R2C2)", 10, 4, 0, 0, {1, 2, 5, 6}},
        {u"SUM(ABOVE)", 10, 4, 0, 0, {2, 6}},
        {u"SUM(LEFT)", 10, 4, 0, 0, {9}},
        {u"SUM(RIGHT)", 10, 4, 0, 0, {11, 12}},
        {u"SUM(BELOW)", 2, 3, 4, 0, {5, 8, 11}},
        {u"SUM(BELOW)", 2, 3, 0, 21, {}},
        {u"SUM(BELOW)", 11, 3, 4, 18, {}},
        {u"SUM(ABOVE)", 2, 3, 4, 18, {}},
        {u"R1C4", 1, 3, 0, 18, {}},
        {u"Sheet2!R1C1", 1, 3, 0, 8, {}},
        {u"Rate", 1, 3, 0, 8, {}},
        {u"R1C1", 1, 0, 0, 9, {}},
        {u"R1C1", 0, 3, 0, 9, {}},
        {u"1+", 1, 3, 0, 11, {}},
        {u"A1", 1, 3, 0, 8, {}},  // a name in the R1C1 style
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text) + " in cell " + std::to_string(c.cell));
        const std::u16string copy(c.text);
        // A non-null start value shows that the failing rows really have their output cleared to
        // null.
        HGLOBAL out = reinterpret_cast<HGLOBAL>(1);
        EXPECT_EQ(ef::GetFormulaInputCells(c.cell, copy.c_str(), c.columns, c.rows, &out), c.status);
        if (c.status == 0) {
            ASSERT_NE(out, nullptr);
            // One 32-bit number per cell plus the ending zero: {1, 6} takes 12 bytes, and a
            // formula without references still gets a block of 4.
            EXPECT_EQ(GlobalSize(out), (c.cells.size() + 1) * 4);
            EXPECT_EQ(CellsOf(out), c.cells);
            // The caller owns the block and has to free it.
            GlobalFree(out);
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST(GetFormulaInputCells, BlockThatCannotBeAllocatedIsAFailure) {
    hooks::ResetGlobalFailures();
    // The next block request fails, so a formula that is otherwise fine reaches the out-of-memory
    // path. The resets on both sides keep an armed failure from leaking in from, or out to,
    // another test.
    hooks::FailNextGlobalAlloc();
    HGLOBAL out = nullptr;
    // Memory running out is a failed calculation, never a bad argument.
    EXPECT_EQ(ef::GetFormulaInputCells(10, u"R1C1", 4, 0, &out), ef::StatusCalculationFailed);
    EXPECT_EQ(out, nullptr);
    hooks::ResetGlobalFailures();
    EXPECT_EQ(ef::GetFormulaInputCells(10, u"R1C1", 4, 0, nullptr), ef::StatusInvalidArgument);
    EXPECT_EQ(ef::GetFormulaInputCells(10, nullptr, 4, 0, &out), ef::StatusInvalidArgument);
}

// The flag keeps a null BSTR apart from an empty one, which the text alone can't show.
struct Conversion {
    std::uint16_t status;
    std::u16string text;
    bool hasText;
};

// The output starts as a non-null dummy, so a null afterwards must come from the service. The call
// runs while the result is being initialised, before the output is looked at. The caller owns the
// string, so it is copied and then freed.
Conversion Convert(std::u16string_view text, std::uint32_t cell, std::uint32_t columns,
                   std::uint16_t direction) {
    const std::u16string copy(text);
    BSTR out = reinterpret_cast<BSTR>(1);
    Conversion result{ef::ConvertFormula(copy.c_str(), cell, columns, direction, &out), {}, false};
    if (out != nullptr) {
        result.text = out;
        result.hasText = true;
        SysFreeString(out);
    }
    return result;
}

// Direction 2 turns A1 text into R1C1 and 1 goes back. Relative references become offsets from the
// given cell: cell 6 of 4 columns is row 2, column 2, so A1 becomes R[-1]C[-1], while $B$2 stays
// the absolute R2C2. R[-1]C seen from cell 1 would lie above the first row, hence status 18.
TEST(ConvertFormula, BothDirectionsAndTheirFailures) {
    struct Case {
        std::u16string_view text;
        std::uint32_t cell;
        std::uint32_t columns;
        std::uint16_t direction;
        std::uint16_t status;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"A1+$B$2", 6, 4, 2, 0, u"R[-1]C[-1]+R2C2"},
        {u"R[-1]C[-1]+R2C2", 6, 4, 1, 0, u"A1+$B$2"},
        {u"SUM(A1:B3)", 1, 4, 2, 0, u"SUM(R[0]C[0]:R[2]C[1])"},
        {u"A1", 1, 4, 3, 8, u""},
        {u"(", 1, 4, 3, 8, u""},  // the direction is checked before parsing
        {u"A1+", 1, 4, 2, 11, u""},
        {u"A1", 1, 0, 2, 9, u""},
        {u"A1", 0, 4, 2, 9, u""},
        {u"R[-1]C", 1, 4, 1, 18, u""},
        {u"", 1, 4, 2, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text) + " direction " + std::to_string(c.direction));
        const Conversion r = Convert(c.text, c.cell, c.columns, c.direction);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.expected);
        EXPECT_EQ(r.hasText, !c.expected.empty()) << "no text is a null BSTR";
    }
}

}  // namespace
