// A whole import of the bundled example workbook, sheet by sheet.
#include <gtest/gtest.h>

#include <string>

#include "ImportFixture.h"
#include "import/OutputDocument.h"
#include "import/StringItem.h"
#include "numfmt/NumberFormatParser.h"
#include "support/TestPaths.h"

namespace {

class ExampleImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sheet defaults and the number format state live outside the run object, so without
        // these resets a test could see what an earlier one left behind.
        Vexlor::Import::ResetSheetDefaults();
        Vexlor::Import::SetMeasuringDeviceContext(nullptr);
        Vexlor::Import::Parsers::ResetNumberFormatState();
    }

    // Returns a reference, so it cannot use ASSERT_EQ, which needs a void function. A failed run
    // is recorded, yet the calling test goes on.
    xftest::ImportRun& Import(const std::u16string& sheet) {
        run.bytes = xftest::ReadFileBytes(xftest::SourceDir() + "/examples/sales.xlsx");
        run.sheetName = sheet;
        EXPECT_EQ(run.Run(), 0);
        return run;
    }

    xftest::ImportRun run;
};

TEST_F(ExampleImportTest, SalesSheetShowsFormattedValues) {
    Import(u"Sales");
    const auto& output = run.Output();
    // Stops the test on a wrong row count, since the lines below index rows[0].
    ASSERT_EQ(output.rows.size(), 10u);
    EXPECT_EQ(output.rows[0]->cells.size(), 7u);
    EXPECT_EQ(run.TextAt(0, 0), u"Quarterly sales by region");
    EXPECT_EQ(run.RunsOf(*run.CellAt(0, 0)).size(), 2u);  // bold and italic runs
    // The title is merged across seven columns: bit 4 says more merged cells follow to the right,
    // bit 1 that some precede, so the first cell holds 4 and the last holds 1.
    EXPECT_EQ(run.CellAt(0, 0)->mergeFlags, 4);
    EXPECT_EQ(run.CellAt(6, 0)->mergeFlags, 1);
    struct Case {
        std::size_t column, row;
        std::u16string text;
    };
    // Column and row count from zero, so {5, 2} is F3: 120 pieces at $9.50 give $1,140.00, and
    // that over the $4,360.00 total is the 26.15% in G3.
    const Case cases[] = {
        {0, 1, u"Date"},       {6, 1, u"Share"},
        {0, 2, u"2026-01-05"}, {1, 2, u"North"},
        {3, 2, u"120"},        {4, 2, u"$9.50"},
        {5, 2, u"$1,140.00"},  {6, 2, u"26.15%"},
        {4, 3, u"$24.00"},     {5, 5, u"$570.00"},
        {0, 6, u"Total"},      {3, 6, u"455"},
        {5, 6, u"$4,360.00"},  {6, 6, u"100.00%"},
        {0, 9, u"Price list"}, {0, 8, u"Prices include VAT.\u000BFigures for January 2026."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        EXPECT_EQ(run.TextAt(c.column, c.row), c.text);
    }
    // A formatted date is text for the host.
    EXPECT_EQ(run.CellAt(0, 2)->type, Vexlor::Import::CellTypeShared);
    EXPECT_EQ(run.ExtraAt(0, 9).hyperlinkTarget, u"https://example.com/prices?region=all");
    EXPECT_EQ(output.orientation, 1u);
    EXPECT_EQ(run.ParamU32(20), 16838u);
    EXPECT_EQ(run.ParamU32(24), 11906u);
    EXPECT_EQ(output.margins[0], 1008);
    EXPECT_EQ(output.margins[1], 1080);
    EXPECT_EQ(output.columnFormats.size(), 5u);
    EXPECT_TRUE(output.rows[0]->customHeight);
    EXPECT_EQ(output.rows[0]->height, 480u);
}

TEST_F(ExampleImportTest, SummaryAndNotesSheets) {
    Import(u"Summary");
    EXPECT_EQ(run.TextAt(1, 1), u"$1,140.00");
    EXPECT_EQ(run.TextAt(0, 6), u"Checked");
    EXPECT_EQ(run.TextAt(1, 6), u"TRUE");
    EXPECT_EQ(run.ParamU32(20), 12240u);

    // A second run object reuses the bytes already read and leaves the Summary results in the
    // fixture untouched. The resets in SetUp are not repeated between the two imports.
    xftest::ImportRun notes;
    notes.bytes = run.bytes;
    notes.sheetName = u"Notes";
    ASSERT_EQ(notes.Run(), 0);
    EXPECT_EQ(notes.TextAt(0, 1), u"Units are pieces, prices in dollars.");
    EXPECT_EQ(notes.RunsOf(*notes.CellAt(0, 1)).size(), 3u);
    EXPECT_EQ(notes.TextAt(0, 2), u"Rows: 4");
}

}  // namespace
