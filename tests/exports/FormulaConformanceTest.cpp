// The formula-service exports checked rule by rule as the host sees them:
// statuses and error positions, input-cell blocks, the A1 and R1C1 texts
// written back, and reference updates at the edges of the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "support/TextHelpers.h"

namespace {

using xftest::Narrow;

// Runs tables of formulas through the input-cell, conversion, validation and update exports and
// compares status, text, position or cell list with the row. Cells are numbered from 1, row by
// row, so a cell's number depends on the column count passed with it. Convert and Update make the
// call and hand the returned string to TakeText, which copies and frees it. A null string is kept
// apart from an empty one, because that is how the tests see whether a text was handed out at all.
struct TextResult {
    uint16_t status;
    bool hasText;
    std::u16string text;
};

// Takes over the string and frees it. The length comes from the string itself and not from a
// search for a NUL.
TextResult TakeText(uint16_t status, BSTR out) {
    TextResult r{status, out != nullptr, {}};
    if (out != nullptr) {
        r.text.assign(out, SysStringLen(out));
        SysFreeString(out);
    }
    return r;
}

// The export gets a pointer without a length, and a view need not end in a NUL, so the formula is
// copied into a string that does.
TextResult Convert(std::u16string_view formula, uint32_t cell, uint32_t columns, uint16_t direction) {
    const std::u16string copy(formula);
    BSTR out = nullptr;
    const uint16_t status = ConvertFormula(copy.c_str(), cell, columns, direction, &out);
    return TakeText(status, out);
}

// A table of 4 columns for the updates.
constexpr uint32_t kColumns = 4;

// Row and column count from 0 and the cell from 1: row 9, column 0 is 9 * 4 + 0 + 1 = 37.
uint32_t CellOf(uint32_t row, uint32_t column) { return row * kColumns + column + 1; }

// The table width is fixed at kColumns, so a case that needs another width has to call the export
// directly.
TextResult Update(std::u16string_view formula, uint32_t cell, uint32_t first, uint32_t last, bool insert) {
    const std::u16string copy(formula);
    BSTR out = nullptr;
    const uint16_t status =
        UpdateCellReferences(copy.c_str(), cell, kColumns, first, last, insert ? 1 : 0, &out);
    return TakeText(status, out);
}

// The formula is R1C1 text and the cell is its place before the update, while the expected text is
// relative to the place it has afterwards.
struct UpdateCase {
    const char* name;
    std::u16string_view formula;
    uint32_t cell;
    uint32_t first;  // first and last selected cell
    uint32_t last;
    bool insert;
    // A status other than success can come with a text: a reference that is lost is written as
    // #REF! and reported as an invalid reference.
    uint16_t status;
    std::u16string_view expected;  // empty: no text handed out
};

// Takes a pair of pointers so that tables of different lengths can share it.
void RunUpdates(const UpdateCase* begin, const UpdateCase* end) {
    for (const UpdateCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string(c->name) + ": " + Narrow(c->formula));
        const TextResult r = Update(c->formula, c->cell, c->first, c->last, c->insert);
        EXPECT_EQ(r.status, c->status);
        EXPECT_EQ(r.text, c->expected);
        EXPECT_EQ(r.hasText, !c->expected.empty());
    }
}

// Whole rows first..last, and whole columns first..last (selected from row
// 0 down to row 3).
uint32_t RowsFirst(uint32_t row) { return CellOf(row, 0); }
// The selection runs from the first cell of the first row to the last cell of the last: rows 2 to
// 3 are cells 9 to 16.
uint32_t RowsLast(uint32_t row) { return CellOf(row, kColumns - 1); }
uint32_t ColumnsFirst(uint32_t column) { return CellOf(0, column); }
// The last cell is in row 3, so columns 1 to 2 are selected as cells 2 to 15.
uint32_t ColumnsLast(uint32_t column) { return CellOf(3, column); }

TEST(FormulaConformance, InputCellsOfReferencesAndDirections) {
    struct Case {
        std::u16string_view formula;
        uint32_t cell;
        uint32_t columns;
        // 0 means that the number of rows is not known. Then BELOW cannot be resolved, and a
        // reference under the last row is not noticed.
        uint32_t rows;
        uint16_t status;
        std::vector<uint32_t> cells;
    };
    // R2C2 in 4 columns is cell (2 - 1) * 4 + 2 = 6. A cell named twice is listed twice, and a
    // range written backwards is listed in ascending order. BELOW in cell 2 of 3 columns and 4
    // rows steps by 3 and gives 5, 8 and 11. R[1]C in cell 10 of 3 columns means cell 13, which is
    // refused with 4 rows and accepted when the row count is 0. A column count of 0 is an error
    // only once a cell reference needs it.
    const Case cases[] = {
        // Row 2, column 1 of a 4-column table.
        {u"R1C1+R2C2", 10, 4, 0, XF_EVAL_SUCCESS, {1, 6}},
        {u"SUM(R1C1:R2C2)", 10, 4, 0, XF_EVAL_SUCCESS, {1, 2, 5, 6}},
        {u"R1C1+R1C1", 10, 4, 0, XF_EVAL_SUCCESS, {1, 1}},
        {u"SUM(R2C3:R1C1)", 5, 3, 0, XF_EVAL_SUCCESS, {1, 2, 3, 4, 5, 6}},
        {u"1+2", 10, 4, 0, XF_EVAL_SUCCESS, {}},
        {u"1+2", 10, 0, 0, XF_EVAL_SUCCESS, {}},
        // Directions in a 3-column, 4-row table.
        {u"SUM(BELOW)", 2, 3, 4, XF_EVAL_SUCCESS, {5, 8, 11}},
        {u"SUM(ABOVE)", 11, 3, 4, XF_EVAL_SUCCESS, {2, 5, 8}},
        {u"SUM(LEFT)", 12, 3, 4, XF_EVAL_SUCCESS, {10, 11}},
        {u"SUM(RIGHT)", 10, 3, 4, XF_EVAL_SUCCESS, {11, 12}},
        {u"SUM(RIGHT)", 10, 3, 0, XF_EVAL_SUCCESS, {11, 12}},
        {u"SUM(BELOW)", 2, 3, 0, XF_EVAL_ROW_COUNT_NEEDED, {}},
        {u"SUM(BELOW)", 1, 0, 0, XF_EVAL_ROW_COUNT_NEEDED, {}},
        {u"SUM(BELOW)", 11, 3, 4, XF_EVAL_INVALID_REFERENCE, {}},
        {u"SUM(BELOW)", 14, 3, 4, XF_EVAL_INVALID_REFERENCE, {}},
        {u"SUM(ABOVE)", 2, 3, 4, XF_EVAL_INVALID_REFERENCE, {}},
        {u"SUM(LEFT)", 4, 3, 4, XF_EVAL_INVALID_REFERENCE, {}},
        {u"SUM(RIGHT)", 6, 3, 4, XF_EVAL_INVALID_REFERENCE, {}},
        // A defined name is found before the BELOW range is asked for rows.
        {u"SUM(BELOW)+Rate", 2, 3, 0, XF_EVAL_NOT_SUPPORTED, {}},
        {u"R1C4", 1, 3, 0, XF_EVAL_INVALID_REFERENCE, {}},
        {u"SUM(R1C1:R1C4)", 1, 3, 0, XF_EVAL_INVALID_REFERENCE, {}},
        {u"R[1]C", 10, 3, 4, XF_EVAL_INVALID_REFERENCE, {}},
        {u"R[1]C", 10, 3, 0, XF_EVAL_SUCCESS, {13}},
        {u"R[-1]C", 1, 3, 0, XF_EVAL_INVALID_REFERENCE, {}},
        {u"R2", 1, 3, 0, XF_EVAL_INVALID_REFERENCE, {}},
        {u"Sheet2!R1C1", 1, 3, 0, XF_EVAL_NOT_SUPPORTED, {}},
        {u"Rate", 1, 3, 0, XF_EVAL_NOT_SUPPORTED, {}},
        {u"R1C1", 1, 0, 0, XF_EVAL_INVALID_ARGUMENT, {}},
        {u"R1C1", 0, 3, 0, XF_EVAL_INVALID_ARGUMENT, {}},
        {u"1+", 1, 3, 0, XF_EVAL_SYNTAX_ERROR, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.formula) + " in cell " + std::to_string(c.cell));
        const std::u16string copy(c.formula);
        // Starts as a non-null value, so the null expected after a failure must have been stored
        // by the call.
        HGLOBAL out = reinterpret_cast<HGLOBAL>(1);
        EXPECT_EQ(GetFormulaInputCells(c.cell, copy.c_str(), c.columns, c.rows, &out), c.status);
        if (c.status != XF_EVAL_SUCCESS) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        // The block holds the cell numbers and a closing 0. Inputs 1 and 6 take 12 bytes, and a
        // formula without references still gets a block of 4.
        ASSERT_EQ(GlobalSize(out), (c.cells.size() + 1) * sizeof(uint32_t));
        const auto* numbers = static_cast<const uint32_t*>(out);
        EXPECT_EQ(std::vector<uint32_t>(numbers, numbers + c.cells.size()), c.cells);
        // 0 can end the list because cell numbers start at 1.
        EXPECT_EQ(numbers[c.cells.size()], 0u);
        GlobalFree(out);
    }
    HGLOBAL out = nullptr;
    EXPECT_EQ(GetFormulaInputCells(1, u"R1C1", 3, 0, nullptr), XF_EVAL_INVALID_ARGUMENT);
    EXPECT_EQ(GetFormulaInputCells(1, nullptr, 3, 0, &out), XF_EVAL_INVALID_ARGUMENT);
}

TEST(FormulaConformance, ConvertedTexts) {
    struct Case {
        std::u16string_view formula;
        uint32_t cell;
        uint32_t columns;
        uint16_t direction;  // 1: R1C1 to A1, 2: A1 to R1C1
        uint16_t status;
        std::u16string_view expected;
    };
    // Cell 6 of 4 columns is B2, so A1 lies one row up and one column left and becomes R[-1]C[-1],
    // while $B$2 becomes R2C2. The text written is a normal form: zero offsets are spelled
    // R[0]C[0], range ends are ordered and brackets without meaning are dropped. The rows at the
    // end fix the order of the checks: an unknown direction is reported before a syntax error, and
    // a syntax error before a column count of 0.
    const Case cases[] = {
        {u"A1+$B$2", 6, 4, 2, XF_EVAL_SUCCESS, u"R[-1]C[-1]+R2C2"},
        {u"R[-1]C[-1]+R2C2", 6, 4, 1, XF_EVAL_SUCCESS, u"A1+$B$2"},
        // Cell 28 of 26 columns is B2.
        {u"C3", 28, 26, 2, XF_EVAL_SUCCESS, u"R[1]C[1]"},
        {u"$C$3", 28, 26, 2, XF_EVAL_SUCCESS, u"R3C3"},
        {u"B2", 28, 26, 2, XF_EVAL_SUCCESS, u"R[0]C[0]"},
        {u"D5", 28, 26, 2, XF_EVAL_SUCCESS, u"R[3]C[2]"},
        {u"R[3]C[2]", 28, 26, 1, XF_EVAL_SUCCESS, u"D5"},
        {u"$A1+A$1", 28, 26, 2, XF_EVAL_SUCCESS, u"R[-1]C1+R1C[-1]"},
        {u"R1C[1]+R[1]C1+RC", 28, 26, 1, XF_EVAL_SUCCESS, u"C$1+$A3+B2"},
        {u"AA1+XFD1048576", 1, 26, 2, XF_EVAL_SUCCESS, u"R[0]C[26]+R[1048575]C[16383]"},
        {u"R1C27+R1048576C16384", 1, 26, 1, XF_EVAL_SUCCESS, u"$AA$1+$XFD$1048576"},
        {u"SUM(A1,B1)", 3, 26, 2, XF_EVAL_SUCCESS, u"SUM(R[0]C[-2],R[0]C[-1])"},
        // Parentheses only where they carry meaning.
        {u"A1+B1*2", 1, 26, 2, XF_EVAL_SUCCESS, u"R[0]C[0]+R[0]C[1]*2"},
        {u"(A1+B1)*2", 1, 26, 2, XF_EVAL_SUCCESS, u"(R[0]C[0]+R[0]C[1])*2"},
        {u"((A1))", 1, 26, 2, XF_EVAL_SUCCESS, u"R[0]C[0]"},
        {u"(A1+B1)", 1, 26, 2, XF_EVAL_SUCCESS, u"(R[0]C[0]+R[0]C[1])"},
        {u"-(A1)", 1, 26, 2, XF_EVAL_SUCCESS, u"-(R[0]C[0])"},
        {u"(((1+2)))*((3))", 1, 26, 2, XF_EVAL_SUCCESS, u"(1+2)*3"},
        {u"SUM((A1+B1),-(A1+B1),(A1+B1)%)", 1, 26, 2, XF_EVAL_SUCCESS,
         u"SUM(R[0]C[0]+R[0]C[1],-(R[0]C[0]+R[0]C[1]),(R[0]C[0]+R[0]C[1])%)"},
        // Constants as written.
        {u"TRUE()+true", 1, 26, 2, XF_EVAL_SUCCESS, u"TRUE()+true"},
        {u"\"a\"\"b\"", 1, 26, 2, XF_EVAL_SUCCESS, u"\"a\"\"b\""},
        {u"{1,-2;\"a\",TRUE}", 1, 26, 2, XF_EVAL_SUCCESS, u"{1,-2;\"a\",TRUE}"},
        {u"1.50E+3+0.5%+#N/A", 1, 26, 2, XF_EVAL_SUCCESS, u"1.50E+3+0.5%+#N/A"},
        {u"IF(A1,,)", 1, 26, 2, XF_EVAL_SUCCESS, u"IF(R[0]C[0],,)"},
        // Ranges: ordered ends, one blank for an intersection.
        {u"B3:A1", 28, 26, 2, XF_EVAL_SUCCESS, u"R[-1]C[-1]:R[1]C[0]"},
        {u"$B1:A1", 28, 26, 2, XF_EVAL_SUCCESS, u"R[-1]C2:R[-1]C[-1]"},
        {u"A1:B2 B1:C3", 28, 26, 2, XF_EVAL_SUCCESS, u"R[-1]C[-1]:R[0]C[0] R[-1]C[0]:R[1]C[1]"},
        // After the intersection blank only a reference goes without brackets.
        {u"A1 (B1)", 28, 26, 2, XF_EVAL_SUCCESS, u"R[-1]C[-1] R[-1]C[0]"},
        {u"A1 (-2)", 28, 26, 2, XF_EVAL_SUCCESS, u"R[-1]C[-1] (-2)"},
        {u"A1 (2)", 28, 26, 2, XF_EVAL_SUCCESS, u"R[-1]C[-1] (2)"},
        {u"a (b)", 28, 26, 2, XF_EVAL_SUCCESS, u"a (b)"},
        {u"COS (RADIANS(A1))", 28, 26, 2, XF_EVAL_SUCCESS, u"COS (RADIANS(R[-1]C[-1]))"},
        // A blank after ":" reads as one before it.
        {u"SUM(A1: B2)", 28, 26, 2, XF_EVAL_SUCCESS, u"SUM(R[-1]C[-1]:R[0]C[0])"},
        {u"SUM(A1 :B2)", 28, 26, 2, XF_EVAL_SUCCESS, u"SUM(R[-1]C[-1]:R[0]C[0])"},
        {u"SUM(R1C1: R2C2)", 28, 26, 1, XF_EVAL_SUCCESS, u"SUM($A$1:$B$2)"},
        {u"SUM(ABOVE)+BELOW+LEFT+RIGHT", 28, 26, 1, XF_EVAL_SUCCESS, u"SUM(ABOVE)+BELOW+LEFT+RIGHT"},
        {u"SUM(ABOVE)+BELOW+LEFT+RIGHT", 28, 26, 2, XF_EVAL_SUCCESS, u"SUM(ABOVE)+BELOW+LEFT+RIGHT"},
        // Prefixes.
        {u"Sheet1!A1", 1, 26, 2, XF_EVAL_SUCCESS, u"Sheet1!R[0]C[0]"},
        {u"Sheet1!R1C1", 1, 26, 1, XF_EVAL_SUCCESS, u"Sheet1!$A$1"},
        {u"Sheet1:Sheet3!A1:B2", 1, 26, 2, XF_EVAL_SUCCESS, u"Sheet1:Sheet3!R[0]C[0]:R[1]C[1]"},
        {u"[Book]Sheet1!R1C1", 1, 26, 1, XF_EVAL_SUCCESS, u"'[Book]Sheet1'!$A$1"},
        {u"'[2]Data'!A1", 1, 26, 2, XF_EVAL_SUCCESS, u"'[2]Data'!R[0]C[0]"},
        {u"'Sheet 1'!R1C1", 1, 26, 1, XF_EVAL_SUCCESS, u"'Sheet 1'!$A$1"},
        {u"Sheet1!Rate+Rate", 1, 26, 2, XF_EVAL_SUCCESS, u"Sheet1!Rate+Rate"},
        // Failures hand out no text.
        {u"R[-1]C", 1, 26, 1, XF_EVAL_INVALID_REFERENCE, u""},
        {u"RC[-1]", 1, 26, 1, XF_EVAL_INVALID_REFERENCE, u""},
        {u"R2", 1, 26, 1, XF_EVAL_INVALID_REFERENCE, u""},
        {u"A:A", 1, 26, 2, XF_EVAL_INVALID_REFERENCE, u""},
        {u"[Book]!A1", 1, 26, 2, XF_EVAL_SYNTAX_ERROR, u""},
        // A1 names that R1C1 text would read as cells; a "]" that is no "!".
        {u"RC+1", 28, 26, 2, XF_EVAL_SYNTAX_ERROR, u""},
        {u"R2C3", 28, 26, 2, XF_EVAL_SYNTAX_ERROR, u""},
        {u"C", 28, 26, 2, XF_EVAL_SYNTAX_ERROR, u""},
        {u"Sheet1!RC", 28, 26, 2, XF_EVAL_SYNTAX_ERROR, u""},
        {u"Sheet1]A1", 28, 26, 2, XF_EVAL_SYNTAX_ERROR, u""},
        {u"B2", 0, 4, 2, XF_EVAL_INVALID_ARGUMENT, u""},
        {u"B2", 6, 0, 2, XF_EVAL_INVALID_ARGUMENT, u""},
        {u"1+", 6, 0, 2, XF_EVAL_SYNTAX_ERROR, u""},
        {u"1+", 6, 4, 3, XF_EVAL_NOT_SUPPORTED, u""},
        {u"A1", 6, 4, 0, XF_EVAL_NOT_SUPPORTED, u""},
        {u"", 6, 4, 2, XF_EVAL_SUCCESS, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.formula) + " in cell " + std::to_string(c.cell) + " direction " +
                     std::to_string(c.direction));
        const TextResult r = Convert(c.formula, c.cell, c.columns, c.direction);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.expected);
        // An empty formula succeeds and still hands out no string, so a caller has to expect null
        // together with success.
        EXPECT_EQ(r.hasText, !c.expected.empty());
    }
    BSTR out = nullptr;
    EXPECT_EQ(ConvertFormula(u"A1", 1, 4, 2, nullptr), XF_EVAL_INVALID_ARGUMENT);
    EXPECT_EQ(ConvertFormula(nullptr, 1, 4, 2, &out), XF_EVAL_INVALID_ARGUMENT);
    EXPECT_EQ(out, nullptr);
}

TEST(FormulaConformance, ConversionsReadBack) {
    // A1 -> R1C1 -> A1 gives the text back, at cells far from A1 too.
    const std::u16string_view formulas[] = {
        u"$A1+A$1+$A$1+A1",       u"SUM(A1:C3,(B2,C4))", u"'My ''x'''!B2+'2024'!C3", u"Sheet1:Sheet3!D4",
        u"'[My book]Sheet 1'!A1", u"-{1,2}%&\"x\"",      u"ROUND(-(A1+B1)%,2)",      u"A1 (-2)",
        u"COS (RADIANS(A1))",     u"Rate (Sheet1!Tax)",
    };
    for (const auto formula : formulas) {
        // In 26 columns these are A1, A2, X27 and V1154. From the last of them, the relative
        // reference A1 is R[-1153]C[-21].
        for (const uint32_t cell : {1u, 27u, 700u, 30000u}) {
            // The texts come back unchanged only because they are already in the form the
            // conversion writes. A formula such as ((A1)) would lose its brackets and fail the
            // comparison.
            SCOPED_TRACE(Narrow(formula) + " in cell " + std::to_string(cell));
            const TextResult r1c1 = Convert(formula, cell, 26, 2);
            // Fatal, because the way back needs the text from this step.
            ASSERT_EQ(r1c1.status, XF_EVAL_SUCCESS);
            const TextResult back = Convert(r1c1.text, cell, 26, 1);
            ASSERT_EQ(back.status, XF_EVAL_SUCCESS);
            EXPECT_EQ(back.text, formula);
        }
    }
}

TEST(FormulaConformance, ValidationStatusesAndPositions) {
    struct Case {
        std::u16string_view formula;
        uint32_t style;  // 1: R1C1, anything else: A1
        uint16_t status;
        // Counted from 0 in characters of the formula, and 0 on success.
        DWORD position;
    };
    // A wrong number of arguments is reported at the closing bracket of the call: in ROUND(1) that
    // is index 7. In ABS(ROUND(1),2) both calls are wrong and the outer one is reported, at 14 and
    // not at 11. Among calls side by side the first wrong one counts, here ABS at 18. Unknown
    // functions and names pass, since only the form is checked.
    const Case cases[] = {
        {u"ROUND(1)", 0, XF_EVAL_ARGUMENT_COUNT, 7},
        {u"ABS(1,2)", 0, XF_EVAL_ARGUMENT_COUNT, 7},
        {u"PI(1)", 0, XF_EVAL_ARGUMENT_COUNT, 4},
        {u"ROUND(R1C1)", 1, XF_EVAL_ARGUMENT_COUNT, 10},
        // The outer call is checked before the calls in its arguments.
        {u"ABS(ROUND(1),2)", 0, XF_EVAL_ARGUMENT_COUNT, 14},
        {u"ROUND(1,2)+ABS(1,2)+ROUND(1)", 0, XF_EVAL_ARGUMENT_COUNT, 18},
        // Computability is not asked.
        {u"FOO(1)", 0, XF_EVAL_SUCCESS, 0},
        {u"Rate+[Book]S!A1+Sheet1!Name", 0, XF_EVAL_SUCCESS, 0},
        {u"SUM(R[1]C:R[2]C,ABOVE)", 1, XF_EVAL_SUCCESS, 0},
        {u"", 0, XF_EVAL_SUCCESS, 0},
        {u"1+", 0, XF_EVAL_SYNTAX_ERROR, 1},
        {u"1+*2", 2, XF_EVAL_SYNTAX_ERROR, 2},
        {u"RC+1", 0, XF_EVAL_SYNTAX_ERROR, 0},
        {u"RC+1", 1, XF_EVAL_SUCCESS, 0},
        {u"Sheet1]A1", 0, XF_EVAL_SYNTAX_ERROR, 0},
        {u"A1 (-2)", 0, XF_EVAL_SUCCESS, 0},
        {u"}", 1, XF_EVAL_SYNTAX_ERROR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.formula) + " style " + std::to_string(c.style));
        const std::u16string copy(c.formula);
        // A value that no case expects, so the call must also write the position on success, where
        // it is 0.
        DWORD position = 777;
        EXPECT_EQ(ValidateFormula(copy.c_str(), &position, c.style), c.status);
        EXPECT_EQ(position, c.position);
    }
}

TEST(FormulaConformance, UpdatesOfRowsAndColumns) {
    // In the case that inserts rows 5 and 6 below a formula in row 1, R[4] means row 5, which
    // moves to row 7 and becomes R[6], while R[2] means row 3 and stays. In the first deletion the
    // formula moves from row 9 to row 7: R[-8] means row 1, which stays, so it becomes R[-6], and
    // R[-7] means row 2, which is gone, so it becomes #REF!. A range whose end is deleted shrinks
    // to the cells that are left.
    const UpdateCase cases[] = {
        {"insert rows before", u"R[-7]C[0]+R[-5]C[0]+R1C1+R5C1", CellOf(9, 0), RowsFirst(2), RowsLast(3),
         true, 0, u"R[-9]C[0]+R[-5]C[0]+R1C1+R7C1"},
        {"insert rows after", u"R[4]C[0]+R[2]C[0]+SUM(R[2]C[0]:R[8]C[0])", CellOf(1, 0), RowsFirst(5),
         RowsLast(6), true, 0, u"R[6]C[0]+R[2]C[0]+SUM(R[2]C[0]:R[10]C[0])"},
        {"delete rows before", u"R[-7]C[0]+R[-8]C[0]+R[-5]C[0]", CellOf(9, 0), RowsFirst(2), RowsLast(3),
         false, XF_EVAL_INVALID_REFERENCE, u"#REF!+R[-6]C[0]+R[-5]C[0]"},
        {"delete rows after", u"R[6]C[0]+SUM(R[2]C[0]:R[8]C[0])+SUM(R[2]C[0]:R[4]C[0])", CellOf(1, 0),
         RowsFirst(5), RowsLast(6), false, 0, u"R[4]C[0]+SUM(R[2]C[0]:R[6]C[0])+SUM(R[2]C[0]:R[3]C[0])"},
        {"delete rows before, range across the formula", u"SUM(R[-8]C:R[2]C)", CellOf(9, 0), RowsFirst(2),
         RowsLast(3), false, 0, u"SUM(R[-6]C[0]:R[2]C[0])"},
        {"delete one row after, absolute range end", u"R[1]C+R[2]C+R2C1:R3C1", CellOf(0, 0), RowsFirst(1),
         RowsLast(1), false, XF_EVAL_INVALID_REFERENCE, u"#REF!+R[1]C[0]+R2C1:R2C1"},
        {"insert columns after", u"RC[1]+R1C4+RC[-2]", CellOf(0, 2), ColumnsFirst(3), ColumnsLast(3), true, 0,
         u"R[0]C[2]+R1C5+R[0]C[-2]"},
        {"delete columns after", u"RC[1]+R1C4+R1C3:R1C4+RC[-2]", CellOf(0, 2), ColumnsFirst(3),
         ColumnsLast(3), false, XF_EVAL_INVALID_REFERENCE, u"#REF!+#REF!+R1C3:R1C3+R[0]C[-2]"},
        {"functions, constants and directions stay", u"IF(R[1]C>0,\"a\"&ABOVE,-1%)", CellOf(1, 0),
         RowsFirst(2), RowsLast(2), true, 0, u"IF(R[2]C[0]>0,\"a\"&ABOVE,-1%)"},
    };
    RunUpdates(std::begin(cases), std::end(cases));
    // Columns 1 to 2 deleted before a formula in column 6: needs 8 columns.
    const std::u16string formula = u"SUM(R[0]C[-6]:R[0]C[-5])+SUM(R[0]C[-6]:R[0]C[-4])";
    BSTR out = nullptr;
    // Cell 7 is row 0, column 6, and cells 2 to 3 are columns 1 and 2 of the same row. The formula
    // moves to column 4, and of both ranges only column 0 is left, which is now C[-4].
    EXPECT_EQ(UpdateCellReferences(formula.c_str(), 7, 8, 2, 3, 0, &out), XF_EVAL_SUCCESS);
    // The status is already checked; this call only reads and frees the string.
    const TextResult r = TakeText(XF_EVAL_SUCCESS, out);
    EXPECT_EQ(r.text, u"SUM(R[0]C[-4]:R[0]C[-4])+SUM(R[0]C[-4]:R[0]C[-4])");
}

TEST(FormulaConformance, UpdatesAtTheTableEdges) {
    // A range and a single reference part ways when their cells are deleted. With rows 0 and 1
    // gone and the formula moved from row 9 to row 7, SUM(R[-9]C:R[-7]C) keeps old row 2, now row
    // 0, and becomes R[-7] at both ends, but R[-9]C alone becomes #REF!. ABOVE and LEFT become
    // #REF! too once no row or column is left on their side. For another sheet only the formula's
    // own move counts: row 0 is R[-9] from row 9 and R[-7] from row 7.
    const UpdateCase cases[] = {
        // Rows before the inserted block keep their cells, row 0 included;
        // the formula itself moves down.
        {"insert rows 0-1 before", u"R[-9]C+SUM(R[-8]C:R[5]C)+R[-7]C+R1C1+R2C1", CellOf(9, 0), RowsFirst(0),
         RowsLast(1), true, 0, u"R[-11]C[0]+SUM(R[-10]C[0]:R[5]C[0])+R[-7]C[0]+R3C1+R4C1"},
        {"insert rows 2-3, row 1 before them", u"R[-8]C+SUM(R[-8]C:R[5]C)", CellOf(9, 0), RowsFirst(2),
         RowsLast(3), true, 0, u"R[-10]C[0]+SUM(R[-10]C[0]:R[5]C[0])"},
        {"insert columns 0-1 before", u"LEFT+RC[-3]+RC[-1]+R1C1", CellOf(0, 3), ColumnsFirst(0),
         ColumnsLast(1), true, 0, u"LEFT+R[0]C[-5]+R[0]C[-1]+R1C3"},
        {"insert row 0 above row 1", u"ABOVE+R[-1]C", CellOf(1, 0), RowsFirst(0), RowsLast(0), true, 0,
         u"ABOVE+R[-2]C[0]"},
        // Deleting from row 0 or column 0.
        {"delete rows 0-1 before", u"SUM(R[-9]C:R[-7]C)+SUM(R1C1:R3C1)+R[-9]C", CellOf(9, 0), RowsFirst(0),
         RowsLast(1), false, XF_EVAL_INVALID_REFERENCE, u"SUM(R[-7]C[0]:R[-7]C[0])+SUM(R1C1:R1C1)+#REF!"},
        {"delete row 0 under a range", u"R[-1]C:R[1]C+ABOVE", CellOf(1, 0), RowsFirst(0), RowsLast(0), false,
         XF_EVAL_INVALID_REFERENCE, u"R[0]C[0]:R[1]C[0]+#REF!"},
        {"delete every row above", u"ABOVE+R[-9]C+R[0]C", CellOf(9, 0), RowsFirst(0), RowsLast(8), false,
         XF_EVAL_INVALID_REFERENCE, u"#REF!+#REF!+R[0]C[0]"},
        {"delete every column to the left", u"LEFT+RC[-3]+RC", CellOf(0, 3), ColumnsFirst(0), ColumnsLast(2),
         false, XF_EVAL_INVALID_REFERENCE, u"#REF!+#REF!+R[0]C[0]"},
        {"delete the columns to the right", u"RIGHT+RC[1]+RC[2]+SUM(RC[-1]:RC[2])", CellOf(0, 1),
         ColumnsFirst(2), ColumnsLast(3), false, XF_EVAL_INVALID_REFERENCE,
         u"RIGHT+#REF!+#REF!+SUM(R[0]C[-1]:R[0]C[0])"},
        // Another sheet's cells do not move, also when the formula does.
        {"another sheet's row 0", u"Sheet2!R[-9]C+R[-9]C", CellOf(9, 0), RowsFirst(2), RowsLast(3), false, 0,
         u"Sheet2!R[-7]C[0]+R[-7]C[0]"},
        {"another sheet's column 0", u"Sheet2!RC[-3]", CellOf(0, 3), ColumnsFirst(1), ColumnsLast(2), false,
         0, u"Sheet2!R[0]C[-1]"},
    };
    RunUpdates(std::begin(cases), std::end(cases));
}

// Here the update does not take place at all. That differs from a reference lost through a
// deletion, which has the same invalid-reference status but comes with a text.
TEST(FormulaConformance, RejectedUpdatesHandOutNoText) {
    // The selection must be whole rows or start in row 0, must not run backwards and must not
    // contain the formula's cell. Cells 6 to 12 start in row 1, column 1 and so are neither rows
    // nor columns. BELOW is refused even where the deleted rows lie above the formula, because the
    // call has no argument for the number of rows. A reference that already points outside the
    // table, such as R[-1]C in row 0, is refused before anything is moved.
    const UpdateCase cases[] = {
        {"the formula's cell in the block", u"R1C1", CellOf(3, 0), RowsFirst(2), RowsLast(5), true,
         XF_EVAL_INVALID_ARGUMENT, u""},
        {"the formula's cell in deleted columns", u"R1C1", CellOf(0, 2), ColumnsFirst(1), ColumnsLast(2),
         false, XF_EVAL_INVALID_ARGUMENT, u""},
        {"neither whole rows nor from row 0", u"R1C1", CellOf(9, 0), CellOf(1, 1), CellOf(2, 3), true,
         XF_EVAL_INVALID_ARGUMENT, u""},
        {"last cell before the first", u"R1C1", CellOf(9, 0), RowsFirst(5), RowsLast(2), true,
         XF_EVAL_INVALID_ARGUMENT, u""},
        {"cell 0", u"R1C1", 0, RowsFirst(2), RowsLast(3), true, XF_EVAL_INVALID_ARGUMENT, u""},
        {"BELOW anywhere", u"1+SUM(BELOW)", CellOf(9, 0), RowsFirst(2), RowsLast(3), false,
         XF_EVAL_ROW_COUNT_NEEDED, u""},
        {"a defined name", u"Rate+R1C1", CellOf(9, 0), RowsFirst(2), RowsLast(3), true, XF_EVAL_NOT_SUPPORTED,
         u""},
        {"syntax error", u"R1C1+", CellOf(9, 0), RowsFirst(2), RowsLast(3), true, XF_EVAL_SYNTAX_ERROR, u""},
        {"a reference outside the table", u"R[-1]C+R1C1", CellOf(0, 0), RowsFirst(2), RowsLast(3), true,
         XF_EVAL_INVALID_REFERENCE, u""},
        {"ABOVE in row 0", u"SUM(ABOVE)", CellOf(0, 0), RowsFirst(2), RowsLast(3), true,
         XF_EVAL_INVALID_REFERENCE, u""},
    };
    RunUpdates(std::begin(cases), std::end(cases));
    // Non-null at the start, so that the call has to clear it when it fails.
    BSTR out = reinterpret_cast<BSTR>(1);
    // Cell 37 and the block 9 to 16 are valid in a table of 4 columns, so the column count of 0 is
    // the only thing wrong.
    EXPECT_EQ(UpdateCellReferences(u"R1C1", 37, 0, 9, 16, 1, &out), XF_EVAL_INVALID_ARGUMENT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(UpdateCellReferences(nullptr, 37, 4, 9, 16, 1, &out), XF_EVAL_INVALID_ARGUMENT);
    EXPECT_EQ(UpdateCellReferences(u"R1C1", 37, 4, 9, 16, 1, nullptr), XF_EVAL_INVALID_ARGUMENT);
}

}  // namespace
