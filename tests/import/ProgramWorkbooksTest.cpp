// Workbooks written by spreadsheet libraries (tests/data, made by
// make-import-workbooks.py) import with the texts those programs show.
#include <gtest/gtest.h>

#include <string>

#include "ImportFixture.h"
#include "import/OutputDocument.h"
#include "numfmt/NumberFormatParser.h"
#include "support/TestPaths.h"

namespace {

struct Expected {
    std::size_t column, row;
    std::u16string text;
    std::u16string formula;
};

class ProgramWorkbooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier import may have left in the shared defaults and number format
        // state, so each workbook is read from the same start.
        Vexlor::Import::ResetSheetDefaults();
        Vexlor::Import::SetMeasuringDeviceContext(nullptr);
        Vexlor::Import::Parsers::ResetNumberFormatState();
    }

    void Import(const std::string& file) {
        run.bytes = xftest::ReadFileBytes(xftest::SourceDir() + "/tests/data/" + file);
        // A fatal failure here leaves only this helper; the calling test still runs on to its
        // checks.
        ASSERT_EQ(run.Run(), 0);
    }

    void Check(const std::vector<Expected>& cells) {
        for (const Expected& e : cells) {
            SCOPED_TRACE(std::to_string(e.column) + "," + std::to_string(e.row));
            const Vexlor::Import::Cell* cell = run.CellAt(e.column, e.row);
            // A missing cell ends the whole check, so later entries in the list go untested. The
            // trace names the position that stopped it.
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->text, e.text);
            EXPECT_EQ(run.ExtraAt(e.column, e.row).formula, e.formula);
        }
    }

    xftest::ImportRun run;
};

TEST_F(ProgramWorkbooksTest, XlsxWriterWorkbook) {
    Import("xlsxwriter-formats.xlsx");
    // Formulas come back in relative R1C1 form: in B6, R[-3]C[0] is B3, and twice $1,234.50 gives
    // $2,469.00. In B7, R[-6]C[-1] is A1, which makes "xLabel".
    Check({
        {0, 0, u"Label", u""},
        {1, 1, u"2026-01-05", u""},
        {1, 2, u"$1,234.50", u""},
        {1, 3, u"12.50%", u""},
        {1, 4, u"1234.5", u""},
        {1, 5, u"$2,469.00", u"R[-3]C[0]*2"},
        {1, 6, u"xLabel", u"\"x\"&R[-6]C[-1]"},
        {1, 7, u"TRUE", u""},
        {0, 8, u"plain red italic", u""},
        {0, 9, u"merged", u""},
        {0, 10, u"link", u""},
    });
    EXPECT_EQ(run.CellAt(1, 1)->type, Vexlor::Import::CellTypeShared);  // a date is text
    EXPECT_EQ(run.CellAt(1, 6)->type, Vexlor::Import::CellTypeShared);
    EXPECT_EQ(run.RunsOf(*run.CellAt(0, 8)).size(), 2u);
    // A merge of two cells in one row: the first is left of the last (4), the second right of the
    // first (1).
    EXPECT_EQ(run.CellAt(0, 9)->mergeFlags, 4);
    EXPECT_EQ(run.CellAt(1, 9)->mergeFlags, 1);
    EXPECT_EQ(run.ExtraAt(0, 10).hyperlinkTarget, u"https://example.com/");
    EXPECT_EQ(run.Output().orientation, 1u);
    EXPECT_EQ(run.ParamU32(20), 16838u);
    EXPECT_TRUE(run.Output().rows[0]->customHeight);
    EXPECT_EQ(run.Output().rows[0]->height, 480u);
}

TEST_F(ProgramWorkbooksTest, OpenpyxlWorkbook) {
    Import("openpyxl-formats.xlsx");
    // In B5 the sum covers B2 and B3, yet its text stays empty: the import shows stored results
    // and does not calculate.
    Check({
        {0, 0, u"Name", u""},  // openpyxl writes inline strings
        {1, 1, u"10.25", u""},
        {1, 2, u"2,000.00", u""},
        {1, 3, u"05/01/2026", u""},
        // A formula without a cached value shows nothing but keeps its text.
        {1, 4, u"", u"SUM(R[-3]C[0]:R[-2]C[0])"},
        {1, 5, u"50%", u""},
        {0, 7, u"note", u""},
    });
    EXPECT_EQ(run.CellAt(0, 0)->type, Vexlor::Import::CellTypeInlineString);
    // The last cell listed sits at row index 7, so rows in between that hold nothing still count
    // towards the 8.
    EXPECT_EQ(run.Output().rows.size(), 8u);
}

}  // namespace
