// ADDRESS, ROW, COLUMN, ROWS and COLUMNS.
#include <gtest/gtest.h>

#include "FormulaCase.h"

namespace {

using calctest::ExpectValues;

// The third argument chooses what is absolute: 1 both parts, 2 the row, 3 the column, 4 neither;
// left empty it counts as 1. FALSE as the fourth switches to R1C1 notation, with relative parts in
// brackets. Column 703 is the first with three letters, after 26 single and 676 double ones. Bad
// arguments give #NUM!, even a missing column, which elsewhere is status 9.
TEST(ReferenceKernelsTest, Address) {
    ExpectValues({
        {u"ADDRESS(1,1)", {}, "$A$1"},
        {u"ADDRESS(3,4,2)", {}, "D$3"},
        {u"ADDRESS(3,4,3)", {}, "$D3"},
        {u"ADDRESS(3,4,4)", {}, "D3"},
        {u"ADDRESS(2,3,1,FALSE)", {}, "R2C3"},
        {u"ADDRESS(2,3,2,FALSE)", {}, "R2C[3]"},
        {u"ADDRESS(2,3,3,FALSE)", {}, "R[2]C3"},
        {u"ADDRESS(2,3,4,FALSE)", {}, "R[2]C[3]"},
        {u"ADDRESS(1,1,1,TRUE,\"Sheet 1\")", {}, "Sheet 1!$A$1", "own rule: no quotes"},
        {u"ADDRESS(1,1,1,TRUE,\"\")", {}, "$A$1"},
        {u"ADDRESS(1.9,2.9)", {}, "$B$1"},
        {u"ADDRESS(1,1,,FALSE)", {}, "R1C1"},
        {u"ADDRESS(1,703)", {}, "$AAA$1"},
        {u"ADDRESS(0,1)", {}, "#NUM!"},
        {u"ADDRESS(1,1,5)", {}, "#NUM!"},
        {u"ADDRESS(1,1,1,0)", {}, "#NUM!"},
        {u"ADDRESS(1,1,1,TRUE,5)", {}, "#NUM!"},
        {u"ADDRESS(\"1\",1)", {}, "#NUM!", "own rule: #NUM! where a spreadsheet gives #VALUE!"},
        {u"ADDRESS(TRUE,1)", {}, "#NUM!"},
        {u"ADDRESS(1)", {}, "#NUM!"},
        {u"ADDRESS(3E9,1)", {}, "#NUM!", "beyond 32 bits"},
    });
}

// The formula's cell is 0-based row 4, column 2 of an 8 x 8 table.
TEST(ReferenceKernelsTest, RowColumnAndSizes) {
    // Cells are numbered from 1 along the rows, so four full rows of 8, two cells and one more
    // make 35.
    const calctest::Table table{4 * 8 + 2 + 1, 8, 8};
    // The results of ROW and COLUMN count from 1, and relative references start at the formula's
    // cell: R[1]C is row 6, RC[-2] is column 1. Each cell a reference covers needs a text, even an
    // empty one. From row 5, column 3 there are 4 cells above, 2 to the left, 8-5 = 3 below and
    // 8-3 = 5 to the right, which gives the text counts in the direction rows.
    ExpectValues(
        {
            {u"ROW()", {}, "5"},
            {u"COLUMN()", {}, "3"},
            {u"ROW(R7C3)", {u""}, "7"},
            {u"COLUMN(R7C3)", {u""}, "3"},
            {u"ROW(R2C2:R3C4)", {u"", u"", u"", u"", u"", u""}, "2"},
            {u"ROW(R[1]C)", {u""}, "6"},
            {u"COLUMN(RC[-2])", {u""}, "1"},
            {u"ROW(5)", {}, "#REF!"},
            {u"ROW(R1C1,R1C2)", {u"", u""}, "#REF!"},
            {u"ROW(ABOVE)", {u"", u"", u"", u""}, "#REF!", "a direction has no start cell"},
            {u"ROWS(R1C1:R5C3)", std::vector<std::u16string>(15), "5"},
            {u"COLUMNS(R1C1:R5C3)", std::vector<std::u16string>(15), "3"},
            {u"ROWS(R5C3:R1C1)", std::vector<std::u16string>(15), "5"},
            {u"ROWS(R1C1)", {u""}, "#VALUE!", "own rule: a single cell is no array"},
            {u"ROWS({1,2;3,4})", {}, "!8"},
            {u"ROWS()", {}, "!9"},
            {u"ROWS(ABOVE)", {u"", u"", u"", u""}, "4"},
            {u"COLUMNS(ABOVE)", {u"", u"", u"", u""}, "1"},
            {u"COLUMNS(LEFT)", {u"", u""}, "2"},
            {u"ROWS(LEFT)", {u"", u""}, "1"},
            // A direction that runs to the table's edge is as large as the
            // cells bound to it, from the table's row and column counts.
            {u"ROWS(BELOW)", {u"", u"", u""}, "3"},
            {u"COLUMNS(BELOW)", {u"", u"", u""}, "1"},
            {u"COLUMNS(RIGHT)", {u"", u"", u"", u"", u""}, "5"},
            {u"ROWS(RIGHT)", {u"", u"", u"", u"", u""}, "1"},
            {u"ROWS(BELOW)+COLUMNS(RIGHT)", std::vector<std::u16string>(8), "8"},
        },
        table);
}

}  // namespace
