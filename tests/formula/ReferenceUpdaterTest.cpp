// Reference updates for inserted and deleted rows and columns, through the
// update body the host calls (R1C1 text in, R1C1 text out).
#include "formula/ReferenceUpdater.h"

#include <gtest/gtest.h>

#include <string>

#include "base/EvaluationStatus.h"
#include "formula/FormulaService.h"
#include "support/TextHelpers.h"

namespace {

using namespace Vexlor::ExcelFormulas;

// Width of the sheet in these tests. Cell numbers depend on it, so the same value must go to
// CellOf and to the update call.
constexpr std::uint32_t kColumns = 8;

using xftest::Narrow;

// Cells are numbered along the rows from 1: column 0 of row 9 is 9 * 8 + 0 + 1 = 73. Zero
// therefore names no cell.
std::uint32_t CellOf(std::uint32_t column, std::uint32_t row) { return row * kColumns + column + 1; }

// A status other than 0 does not rule out a text: deletions that lose a reference give 18 together
// with the formula holding "#REF!".
struct Result {
    std::uint16_t status;
    std::u16string text;
};

// Turns zero-based cells into the host's cell numbers and takes over the returned string. The text
// stays empty when the call returns none.
Result Update(std::u16string_view formula, CellPosition cell, CellPosition first, CellPosition last,
              bool insert) {
    // The call takes a bare pointer, and a string_view does not promise a terminating null; the
    // copy does.
    const std::u16string copy(formula);
    BSTR out = nullptr;
    Result result;
    result.status = Vexlor::ExcelFormulas::UpdateCellReferences(
        copy.c_str(), CellOf(cell.column, cell.row), kColumns, CellOf(first.column, first.row),
        CellOf(last.column, last.row), insert ? 1 : 0, &out);
    if (out != nullptr) {
        // Copied before the BSTR is freed, as the caller owns the returned string and must release
        // it.
        result.text = out;
        SysFreeString(out);
    }
    return result;
}

// Whole rows first..last.
Result UpdateRows(std::u16string_view formula, std::uint32_t formulaRow, std::uint32_t first,
                  std::uint32_t last, bool insert) {
    // The selection runs from column 0 to the last column, 7, which is what makes it whole rows.
    // The formula sits in column 0.
    return Update(formula, {0, formulaRow}, {0, first}, {kColumns - 1, last}, insert);
}

// Whole columns first..last (the selection starts in row 0).
Result UpdateColumns(std::u16string_view formula, std::uint32_t formulaColumn, std::uint32_t first,
                     std::uint32_t last, bool insert) {
    // The call gets no row count, so the start in row 0 marks whole columns, and the last row, 5,
    // is just some row further down.
    return Update(formula, {formulaColumn, 0}, {first, 0}, {last, 5}, insert);
}

// The indexes here count from 0 and both block ends are included, while absolute parts in the text
// count from 1: R5C1 is row 4. The expected text is relative to the cell the formula has moved to.
struct Case {
    const char* name;
    std::u16string_view formula;
    std::uint32_t formulaAt;  // row or column of the formula's cell
    std::uint32_t first;
    std::uint32_t last;
    bool insert;
    std::uint16_t status;
    std::u16string_view expected;
};

// Serves columns as well: with rows false, formulaAt, first and last are taken as columns. One
// flag covers the whole table, so the two kinds need separate tables.
void RunRows(const Case* begin, const Case* end, bool rows) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string(c->name) + ": " + Narrow(c->formula));
        const Result r = rows ? UpdateRows(c->formula, c->formulaAt, c->first, c->last, c->insert)
                              : UpdateColumns(c->formula, c->formulaAt, c->first, c->last, c->insert);
        EXPECT_EQ(r.status, c->status);
        EXPECT_EQ(r.text, c->expected);
    }
}

// In the case names, "before" and "after" tell where the block lies as seen from the formula. With
// the formula in row 9 and rows 2 to 3 inserted, R[-5] names row 4; both move down by two and the
// text stays. From row 1, R[2]:R[8] spans rows 3 to 9; rows inserted at 5 push only the far end to
// 11, giving R[10].
TEST(ReferenceUpdater, InsertedRows) {
    const Case cases[] = {
        {"before, relative in the block", u"R[-7]C[0]", 9, 2, 3, true, 0, u"R[-9]C[0]"},
        {"before, relative after the block", u"R[-5]C[0]", 9, 2, 3, true, 0, u"R[-5]C[0]"},
        {"before, absolute above", u"R1C1", 9, 2, 3, true, 0, u"R1C1"},
        {"before, absolute below", u"R5C1", 9, 2, 3, true, 0, u"R7C1"},
        // Written from the formula's new cell, so a reference to row 0 that
        // the formula has moved away from still reads.
        {"before, reference in row 0", u"R[-3]C[0]", 3, 1, 2, true, 0, u"R[-5]C[0]"},
        {"after, relative in the block", u"R[4]C[0]", 1, 5, 6, true, 0, u"R[6]C[0]"},
        {"after, relative above", u"R[2]C[0]", 1, 5, 6, true, 0, u"R[2]C[0]"},
        {"after, range across", u"R[2]C[0]:R[8]C[0]", 1, 5, 6, true, 0, u"R[2]C[0]:R[10]C[0]"},
        {"after, absolute range across", u"SUM(R3C1:R9C1)", 1, 5, 6, true, 0, u"SUM(R3C1:R11C1)"},
        {"functions and constants stay", u"IF(R[1]C>0,\"a\"&R[9]C,-1%)", 0, 5, 5, true, 0,
         u"IF(R[1]C[0]>0,\"a\"&R[10]C[0],-1%)"},
    };
    RunRows(std::begin(cases), std::end(cases), true);
}

// A range that loses one end shrinks to the nearest row left. From row 1 with rows 5 to 6 deleted,
// R[2]:R[4] is rows 3 to 5 and ends at 4 afterwards, R[3]; R[5]:R[8] is rows 6 to 9 and becomes 5
// to 7, R[4]:R[6]. Only a reference wholly inside the block turns into "#REF!", and the rest of
// the formula is still updated.
TEST(ReferenceUpdater, DeletedRows) {
    const Case cases[] = {
        {"before, in the block", u"R[-7]C[0]", 9, 2, 3, false, 18, u"#REF!"},
        {"before, above the block", u"R[-8]C[0]", 9, 2, 3, false, 0, u"R[-6]C[0]"},
        {"before, after the block", u"R[-5]C[0]", 9, 2, 3, false, 0, u"R[-5]C[0]"},
        {"after, below the block", u"R[6]C[0]", 1, 5, 6, false, 0, u"R[4]C[0]"},
        {"after, range across", u"R[2]C[0]:R[8]C[0]", 1, 5, 6, false, 0, u"R[2]C[0]:R[6]C[0]"},
        {"after, range end in the block", u"R[2]C[0]:R[4]C[0]", 1, 5, 6, false, 0, u"R[2]C[0]:R[3]C[0]"},
        {"after, range start in the block", u"R[5]C[0]:R[8]C[0]", 1, 5, 6, false, 0, u"R[4]C[0]:R[6]C[0]"},
        {"after, range inside", u"SUM(R[4]C[0]:R[5]C[0])+1", 1, 5, 6, false, 18, u"SUM(#REF!)+1"},
        {"absolute in the block", u"R6C1+R8C1", 1, 5, 6, false, 18, u"#REF!+R6C1"},
        {"absolute range end in the block", u"R2C1:R6C1", 9, 5, 6, false, 0, u"R2C1:R5C1"},
    };
    RunRows(std::begin(cases), std::end(cases), true);
}

// Columns 0 to 1 lose column 1, and the formula moves from column 6 to 4, so both ends read C[-4].
// A range shrunk to one column is still written with two ends.
TEST(ReferenceUpdater, DeletedAndInsertedColumns) {
    const Case cases[] = {
        {"before, range end in the block", u"R[0]C[-6]:R[0]C[-5]", 6, 1, 2, false, 0, u"R[0]C[-4]:R[0]C[-4]"},
        {"before, range across to the block's end", u"R[0]C[-6]:R[0]C[-4]", 6, 1, 2, false, 0,
         u"R[0]C[-4]:R[0]C[-4]"},
        {"before, inserted", u"R[0]C[-6]+R[0]C[-1]", 6, 1, 2, true, 0, u"R[0]C[-8]+R[0]C[-1]"},
        {"after, absolute", u"R1C5", 0, 2, 3, true, 0, u"R1C7"},
    };
    RunRows(std::begin(cases), std::end(cases), false);
}

// The ends keep their written order. In the third case R[3] from row 1 is row 4, inside the
// deleted rows 3 to 4, so the end falls back to row 2, R[1], while R1C1 stays.
TEST(ReferenceUpdater, RangesWithOneAbsoluteAndOneRelativeEnd) {
    // Each end moves by its own kind, whichever end is written first.
    const Case cases[] = {
        {"relative high end written first, rows deleted before", u"R[-1]C[0]:R2C1", 9, 2, 3, false, 0,
         u"R[-1]C[0]:R2C1"},
        {"relative high end written first, rows inserted after", u"R[5]C[0]:R1C1", 0, 2, 3, true, 0,
         u"R[7]C[0]:R1C1"},
        {"absolute low end, relative high end, deleted after", u"R1C1:R[3]C[0]", 1, 3, 4, false, 0,
         u"R1C1:R[1]C[0]"},
        {"relative low end, absolute high end, deleted after", u"R[-4]C[0]:R10C1", 5, 7, 8, false, 0,
         u"R[-4]C[0]:R8C1"},
    };
    RunRows(std::begin(cases), std::end(cases), true);
}

// From row 9, R[-5] names row 4. Inserting two rows moves the formula to row 11: the other sheet's
// row 4 is now R[-7], while this sheet's cell moved along and stays R[-5]. A deleted block takes
// nothing from another sheet, so the status there is 0.
TEST(ReferenceUpdater, OtherSheetsAndWorkbooksStay) {
    // Their cells stay where they are: relative parts follow the formula's
    // move so that they still name the same cells, absolute parts stay.
    const Case cases[] = {
        {"another sheet after the inserted block", u"Sheet2!R[-5]C[0]+R[-5]C[0]", 9, 2, 3, true, 0,
         u"Sheet2!R[-7]C[0]+R[-5]C[0]"},
        {"another sheet in the deleted block", u"Sheet2!R[-7]C[0]", 9, 2, 3, false, 0, u"Sheet2!R[-5]C[0]"},
        {"another sheet's row 0, formula moved up", u"Sheet2!R[-9]C[0]+R[-9]C[0]", 9, 2, 3, false, 0,
         u"Sheet2!R[-7]C[0]+R[-7]C[0]"},
        {"another sheet, formula not moved", u"Sheet2!R[4]C[0]", 1, 5, 6, false, 0, u"Sheet2!R[4]C[0]"},
        {"another workbook", u"[Book]S!R5C1", 9, 2, 3, true, 0, u"'[Book]S'!R5C1"},
    };
    RunRows(std::begin(cases), std::end(cases), true);
    // A table of its own because the direction is chosen for a whole run. Column 3 of the other
    // workbook is C[-3] from column 6 and C[-5] from column 8.
    const Case columnCases[] = {
        {"another workbook, columns inserted", u"[Book]S!R[0]C[-3]", 6, 1, 2, true, 0,
         u"'[Book]S'!R[0]C[-5]"},
    };
    RunRows(std::begin(columnCases), std::end(columnCases), false);
}

TEST(ReferenceUpdater, RejectedChanges) {
    EXPECT_EQ(UpdateRows(u"R1C1", 3, 2, 5, true).status, StatusInvalidArgument)
        << "the formula's cell inside the block";
    EXPECT_EQ(Update(u"R1C1", {0, 9}, {1, 1}, {3, 2}, true).status, StatusInvalidArgument)
        << "neither whole rows nor starting in row 0";
    EXPECT_EQ(UpdateRows(u"R1C1", 9, 5, 2, true).status, StatusInvalidArgument)
        << "the last cell before the first";
    // BELOW depends on where the sheet ends, and the call is given a column count but no row
    // count. ABOVE, at the end of this test, needs none and comes back unchanged.
    EXPECT_EQ(UpdateRows(u"SUM(BELOW)", 9, 2, 3, true).status, StatusRowCountNeeded);
    EXPECT_EQ(UpdateRows(u"Rate+1", 9, 2, 3, true).status, StatusNotSupported);
    EXPECT_EQ(UpdateRows(u"1+", 9, 2, 3, true).status, StatusSyntaxError);
    // From row 0 and column 0 these offsets point outside the sheet.
    EXPECT_EQ(UpdateRows(u"R[-1]C[-1]", 0, 2, 3, true).status, StatusInvalidReference);
    const Result unchanged = UpdateRows(u"SUM(ABOVE)", 9, 2, 3, false);
    EXPECT_EQ(unchanged.status, 0);
    EXPECT_EQ(unchanged.text, u"SUM(ABOVE)");
}

TEST(ReferenceUpdater, SelectionOfAnotherModeOrCellZero) {
    Formula root(kNoPosition);
    // Mode 2 is neither delete, 0, nor insert, 1. The rows and the formula's cell are fine, so the
    // mode alone causes the refusal.
    EXPECT_EQ(ShiftCellReferences(root, {0, 9}, {0, 2, kColumns - 1, 3}, kColumns, 2), StatusInvalidArgument);
    BSTR out = nullptr;
    // Called without the helper, since CellOf adds 1 and cannot give cell 0. The three calls put a
    // zero in turn into the formula's cell, the first selected cell and the column count; 80 is
    // column 7 of row 9.
    EXPECT_EQ(Vexlor::ExcelFormulas::UpdateCellReferences(u"R1C1", 0, kColumns, 1, 8, 1, &out),
              StatusInvalidArgument);
    EXPECT_EQ(Vexlor::ExcelFormulas::UpdateCellReferences(u"R1C1", 80, kColumns, 0, 8, 1, &out),
              StatusInvalidArgument);
    EXPECT_EQ(Vexlor::ExcelFormulas::UpdateCellReferences(u"R1C1", 80, 0, 1, 8, 1, &out),
              StatusInvalidArgument);
    // One pointer is shared by the three calls, so a string handed out by a refused call would
    // show here.
    EXPECT_EQ(out, nullptr);
}

}  // namespace
