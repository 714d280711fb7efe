/*
 * Checks the grid that an import fills cell by cell and then closes. Tests make a cell current,
 * append or share text, set merge flags, formulas or links, and mostly read the result back
 * through the cell, its runs and the document's font list. FinishSheet comes last where it is
 * used: it trims empty edges, makes the rows equally long and drops the current cell, after which
 * PlaceCell gives positions and widths. Failures arrive as thrown int codes, 9 for a bad position
 * or no current cell and 3 for a spent budget.
 */
#include "import/OutputDocument.h"

#include <gtest/gtest.h>

#include "import/CellFormat.h"

namespace Vexlor::Import {
namespace {

// Makes (column, row) the current cell, as the worksheet reader does.
Cell& MakeCurrent(OutputDocument& document, std::int32_t column, std::int32_t row) {
    // Both indexes must be set before the grid grows, because GrowGridToCell takes the position
    // from the document. The reference returned to the caller holds only until the row grows and
    // moves its cells.
    document.currentRowIndex = row;
    document.currentColumnIndex = column;
    GrowGridToCell(document);
    return *document.currentCell;
}

class OutputDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The defaults are reached without a document, so they are shared by all tests in the
        // process and have to be put back before each one.
        ResetSheetDefaults();
        SetMeasuringDeviceContext(nullptr);
    }

    Cell& Goto(std::int32_t column, std::int32_t row) { return MakeCurrent(doc, column, row); }
    // Appends rather than replaces: a second Put on the same cell adds to its text. The null font
    // leaves the choice to the cell's format or the sheet default.
    void Put(std::int32_t column, std::int32_t row, std::u16string_view text) {
        Goto(column, row);
        AppendCellText(doc, text, nullptr);
    }
    // Looks up without creating: at() throws std::out_of_range for a cell that is not there,
    // whereas CellAt makes cells inside the extent.
    Cell& At(std::size_t column, std::size_t row) { return doc.rows.at(row)->cells.at(column); }

    OutputDocument doc;
};

// Turns a thrown int into a return value, with 0 for an action that ends normally. Exceptions of
// other types pass through and fail the test.
int ThrownResult(const std::function<void()>& action) {
    try {
        action();
    } catch (int result) {
        return result;
    }
    return 0;
}

TEST_F(OutputDocumentTest, AppendCellTextFiltersUnitsAndCoversTheTextWithItsImpliedRun) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string expected;
    };
    // Some literals are split because a hex escape takes every hex digit after it: "\x0Bb" would
    // be one unit, not two. Texts holding unit 0 are built with an explicit length, since a plain
    // literal would end at that unit.
    const Case cases[] = {
        {"line feed becomes 0x0B", u"a\nb",
         u"a\x0B"
         u"b"},
        {"units 0 and 1 are dropped", std::u16string(u"x\0y\1", 4), u"xy"},
        {"surrogate pair kept", u"\xD83D\xDE00", u"\xD83D\xDE00"},
        {"lone low surrogate dropped",
         u"a\xDE00"
         u"b",
         u"ab"},
        {"high surrogate without low dropped",
         u"a\xD83D"
         u"b",
         u"ab"},
        {"high surrogate at the end dropped", u"a\xD83D", u"a"},
        {"other controls and the units beside the surrogates kept", u"\t\x0B\x1F \xD7FF\xE000\xFFFF",
         u"\t\x0B\x1F \xD7FF\xE000\xFFFF"},
        // Long texts are scanned a block at a time.
        {"line feed past a block of plain units", std::u16string(20, u'a') + u"\nb",
         std::u16string(20, u'a') + u"\x0B" + u"b"},
        {"pair across two blocks", std::u16string(15, u'a') + u"\xD83D\xDE00z",
         std::u16string(15, u'a') + u"\xD83D\xDE00z"},
        {"dropped unit that ends two blocks", std::u16string(31, u'b') + std::u16string(1, u'\1'),
         std::u16string(31, u'b')},
        {"line feed in a short text", std::u16string(5, u'a') + u"\nbbbb",
         std::u16string(5, u'a') + u"\x0B" + u"bbbb"},
        {"dropped unit after eight plain units", std::u16string(8, u'a') + std::u16string(1, u'\1') + u"zz",
         std::u16string(8, u'a') + u"zz"},
        {"lone surrogate in a later block", std::u16string(40, u'c') + u"\xDC00" + std::u16string(3, u'd'),
         std::u16string(40, u'c') + std::u16string(3, u'd')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutputDocument d;
        MakeCurrent(d, 0, 0);
        // The result counts units kept, not units given: the four units x, 0, y, 1 return 2.
        EXPECT_EQ(AppendCellText(d, c.text, nullptr), c.expected.size());
        const Cell& cell = *d.currentCell;
        EXPECT_EQ(cell.text, c.expected);
        EXPECT_TRUE(CellRuns(d, cell).empty());  // all in the format's font
        // Text in the format's font stores no run, so the run that covers it is worked out on
        // request and must span the whole filtered text.
        const QVFontBlock run = ImpliedRun(d, cell);
        EXPECT_EQ(run.start, 0);
        EXPECT_EQ(run.length, c.expected.size());
    }
}

TEST_F(OutputDocumentTest, TextOfOnlyDroppedUnitsAddsNoRun) {
    Goto(0, 0);
    // Nothing survives the filter, so the font must not be registered either. Otherwise the font
    // list would number a font that no text uses.
    EXPECT_EQ(AppendCellText(doc, std::u16string(u"\0\1\1", 3), nullptr), 0u);
    EXPECT_EQ(AppendCellText(doc, u"", nullptr), 0u);
    EXPECT_TRUE(CellRuns(doc, *doc.currentCell).empty());
    EXPECT_TRUE(doc.fonts.empty());
}

TEST_F(OutputDocumentTest, SharedTextIsShownInPlaceOnlyWhenItNeedsNoChange) {
    struct Case {
        const char* name;
        std::u16string text;
        bool cellHasText;
        bool inPlace;
        std::u16string expected;
    };
    // The inPlace column tells whether the cell may point straight at the source units. That needs
    // an empty cell and a text the filter leaves alone; the other cases must be copied.
    const Case cases[] = {
        {"plain", u"item 7", false, true, u"item 7"},
        {"line feed", u"a\nb", false, false,
         u"a\x0B"
         u"b"},
        {"dropped unit", std::u16string(u"a\1b", 3), false, false, u"ab"},
        {"lone surrogate", u"a\xD800", false, false, u"a"},
        {"after text", u"tail", true, false, u"headtail"},
    };
    for (const Case& c : cases) {
        // The same whether the text is checked here or was checked before.
        for (const bool checkedBefore : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (checkedBefore ? ", checked before" : ""));
            // Declared inside the loop so that it ends before the case texts do. A cell shown in
            // place only views the units of c.text and does not own them.
            OutputDocument d;
            MakeCurrent(d, 0, 0);
            if (c.cellHasText) AppendCellText(d, u"head", nullptr);
            // Taken after "head" is written, so the difference below counts the shared text alone.
            const std::uint64_t before = d.textUnits;
            if (checkedBefore)
                ShareCellText(d, c.text, KeepsUnchanged(c.text));
            else
                ShareCellText(d, c.text);
            const Cell& cell = *d.currentCell;
            EXPECT_EQ(cell.text, c.expected);
            // Comparing addresses, not contents, is what tells sharing from copying.
            EXPECT_EQ(cell.text.data() == c.text.data(), c.inPlace);
            // Units shown in place count towards the total just like copied ones: "item 7" adds 6.
            // For "headtail" the 4 units of "head" are taken off the 8, leaving 4.
            EXPECT_EQ(d.textUnits - before, c.expected.size() - (c.cellHasText ? 4 : 0));
            EXPECT_TRUE(CellRuns(d, cell).empty());
        }
    }
    OutputDocument small;
    small.textBudget = 3;
    MakeCurrent(small, 0, 0);
    // Four units against a budget of three. The 3 expected here is the out-of-memory code, not the
    // budget.
    EXPECT_EQ(ThrownResult([&] { ShareCellText(small, u"four"); }), 3);
}

TEST_F(OutputDocumentTest, AppendCellTextWithoutCurrentCellFails) {
    // No Goto came before, so the document has no current cell to write to.
    EXPECT_EQ(ThrownResult([&] { AppendCellText(doc, u"x", nullptr); }), 9);
}

TEST_F(OutputDocumentTest, RunsMergeForEqualFontsAndTileTheTextOtherwise) {
    // A copy of the default font, so the shared defaults stay as they are while the copy is
    // changed.
    QVLogFont bold = *GetSheetDefaults().defaultFont;
    bold.weight = 700;
    bold.color = 0x0000FF;
    QVLogFont sub = *GetSheetDefaults().defaultFont;
    sub.verticalAlign = 1;

    Goto(0, 0);
    AppendCellText(doc, u"ab", nullptr);
    AppendCellText(doc, u"c", nullptr);  // same default font: one run
    AppendCellText(doc, u"DE", &bold);
    AppendCellText(doc, u"f", &sub);
    AppendCellText(doc, u"g", &bold);
    const RunList runs = CellRuns(doc, *doc.currentCell);
    ASSERT_EQ(runs.size(), 4u);
    // The text is "abcDEfg": the default font covers 0 to 2, bold 3 and 4, sub 5, bold again 6.
    // Font numbers start at 1, and the last run reuses number 2 instead of adding a fourth font.
    const std::uint16_t starts[] = {0, 3, 5, 6}, lengths[] = {3, 2, 1, 1}, fonts[] = {1, 2, 3, 2};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].start, starts[i]);
        EXPECT_EQ(runs[i].length, lengths[i]);
        EXPECT_EQ(runs[i].font, fonts[i]);
    }
    EXPECT_EQ(runs[0].textColor, kAutoForeground);
    EXPECT_EQ(runs[1].textColor, 0x0000FFu);
    EXPECT_EQ(runs[2].verticalPosition, 0x02);
    EXPECT_EQ(doc.fonts.size(), 3u);  // the list holds each font once
}

TEST_F(OutputDocumentTest, RunFontFallsBackToTheFormatFontOnlyWhenItApplies) {
    CellFormat format;
    format.font->weight = 700;
    Cell& cell = Goto(0, 0);
    cell.format = &format;
    AppendCellText(doc, u"x", nullptr);
    // Run font numbers are one more than the index in doc.fonts, so number 1 is doc.fonts[0].
    EXPECT_EQ(ImpliedRun(doc, cell).font, 1);
    ASSERT_EQ(doc.fonts.size(), 1u);
    EXPECT_EQ(doc.fonts[0]->weight, 700);

    // With the flag cleared the format stays attached but its font no longer counts, and the sheet
    // default becomes font 2.
    format.applyFlags &= ~kApplyFont;
    Cell& other = Goto(1, 0);
    other.format = &format;
    AppendCellText(doc, u"y", nullptr);
    EXPECT_EQ(ImpliedRun(doc, other).font, 2);
    ASSERT_EQ(doc.fonts.size(), 2u);
    EXPECT_TRUE(SameBytes(*doc.fonts[1], *GetSheetDefaults().defaultFont));

    // A later run in another font keeps the text before it in the format's font.
    format.applyFlags |= kApplyFont;
    QVLogFont italic = *GetSheetDefaults().defaultFont;
    italic.italic = 1;
    // The flag is set again before this append on purpose. "y" had resolved to font 2, but its run
    // is stored only now that a second font arrives, so it takes the format's font as it applies
    // at this moment, number 1. The italic font follows as number 3.
    AppendCellText(doc, u"z", &italic);
    const RunList runs = CellRuns(doc, other);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].font, 1);
    EXPECT_EQ(runs[0].length, 1);
    EXPECT_EQ(runs[1].font, 3);
    EXPECT_EQ(runs[1].start, 1);
}

TEST_F(OutputDocumentTest, MergedRangeGetsItsWidthOnTheFirstCellOnly) {
    // B2:D3 in a grid of four columns, flags as the worksheet reader sets them.
    Put(3, 0, u"top right");
    // With the text in D1 this spans a grid of four columns and three rows. Content at both far
    // edges keeps FinishSheet from trimming away part of the merged range.
    Put(0, 2, u"x");
    // The bits add up: 4 for a cell before the range's last column, 1 for one after its first
    // column, 2 for one below its first row. C3 is all three, hence 7.
    const std::uint16_t flags[2][3] = {{4, 5, 1}, {6, 7, 3}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) CellAt(doc, c + 1, r + 1)->mergeFlags = flags[r][c];
    auto wide = std::make_shared<ColumnFormat>();
    // Column numbers count from zero and both ends belong to the range, so 2 to 3 means C and D.
    wide->firstColumn = 2;
    wide->lastColumn = 3;
    wide->width = 2000;
    wide->valid = true;
    auto shadowed = std::make_shared<ColumnFormat>(*wide);  // a later format for column C loses
    shadowed->lastColumn = 2;
    shadowed->width = 50;
    // The order decides: for a column covered twice the earlier format wins, so C gets 2000 and
    // not 50.
    doc.columnFormats = {wide, shadowed};
    FinishSheet(doc);

    ASSERT_EQ(doc.rows.size(), 3u);
    EXPECT_EQ(doc.currentCell, nullptr);
    EXPECT_EQ(doc.currentRow, nullptr);
    for (const auto& row : doc.rows) ASSERT_EQ(row->cells.size(), 4u);
    // A and B have no format and take the default of 1005.
    const std::uint32_t colWidths[] = {1005, 1005, 2000, 2000};
    EXPECT_EQ(PlaceCell(doc, 1, 1).width, 1005u + 2000 + 2000);  // B2 spans B..D
    EXPECT_EQ(PlaceCell(doc, 1, 2).width, 1005u);                // B3 keeps column B
    EXPECT_EQ(PlaceCell(doc, 2, 1).width, 2000u);
    for (std::int32_t r = 0; r < 3; ++r) {
        // The left edge adds up single column widths, 0, 1005, 2010 and 4010, in each row. The
        // 5005 of merged B2 must not push C2 or D2 to the right.
        std::uint32_t x = 0;
        for (std::int32_t c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_EQ(PlaceCell(doc, c, r).x, x);
            x += colWidths[c];
        }
    }
    // D2 ends the range, so it never had the left-of-last bit and the trim has nothing to clear.
    EXPECT_EQ(At(3, 1).mergeFlags, 1);
}

TEST_F(OutputDocumentTest, TrimKeepsMergeOnlyRowsButNotMergeOnlyColumns) {
    Put(0, 0, u"a");
    // The touch at row index 3 makes four rows. The rows between hold nothing, but they stay
    // because a later row is kept.
    Goto(2, 3).mergeFlags = kMergeBelowFirst | kMergeLeftOfLast;  // a row held by a merge
    // Unlike a row, a column needs content to stay: B goes although it carries a merge flag, as do
    // the columns after it.
    Goto(1, 0).mergeFlags = kMergeLeftOfLast;
    Goto(4, 0);  // an empty cell further right
    FinishSheet(doc);
    ASSERT_EQ(doc.rows.size(), 4u);
    for (const auto& row : doc.rows) ASSERT_EQ(row->cells.size(), 1u);
    EXPECT_EQ(ColumnCount(doc), 1);
}

TEST_F(OutputDocumentTest, TrimClearsTheLastColumnsLeftOfLastFlag) {
    Put(0, 0, u"a");
    Put(1, 0, u"b");
    // Goto leaves the text "b" in place, so column B survives the trim. Being the last column, it
    // has no cell to its right to join with, so only the right-of-first bit may remain.
    Goto(1, 0).mergeFlags = kMergeLeftOfLast | kMergeRightOfFirst;
    FinishSheet(doc);
    EXPECT_EQ(At(1, 0).mergeFlags, kMergeRightOfFirst);
}

TEST_F(OutputDocumentTest, GridWithoutContentEndsWithNoRows) {
    struct Case {
        const char* name;
        std::function<void(OutputDocument&)> fill;
    };
    // Merge flags can keep a row only while some column has content. Here none has, so no columns
    // are left and the rows go too, whether empty, appended or flagged.
    const Case cases[] = {
        {"empty cells", [](OutputDocument& d) { MakeCurrent(d, 2, 4); }},
        {"rows only",
         [](OutputDocument& d) {
             AppendRow(d, true, 400);
             AppendRow(d, false, 0);
         }},
        {"merge flags only",
         [](OutputDocument& d) {
             MakeCurrent(d, 1, 1);
             d.currentCell->mergeFlags = kMergeBelowFirst;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutputDocument d;
        c.fill(d);
        FinishSheet(d);
        EXPECT_TRUE(d.rows.empty());
        EXPECT_EQ(ColumnCount(d), 0);
    }
}

TEST_F(OutputDocumentTest, FarAwayEmptyCellBuildsNoHugeGrid) {
    Put(0, 0, u"a");
    // The furthest position allowed. The count may reach one cell for A1 plus one full row, never
    // columns times rows.
    Goto(kMaxSheetColumns - 1, kMaxSheetRows - 1);
    // Only the touched row holds cells while the sheet is read.
    EXPECT_LE(doc.cellCount, std::uint64_t(kMaxSheetColumns) + 1);
    // Trimming has to come before the rows are evened out, or this call would fill the whole sheet
    // only to drop it again.
    FinishSheet(doc);
    ASSERT_EQ(doc.rows.size(), 1u);
    EXPECT_EQ(doc.rows[0]->cells.size(), 1u);
}

TEST_F(OutputDocumentTest, CurrentCellFollowsItsRowWhenTheRowGrows) {
    // A row's cells move when it grows past its room: the current cell must
    // still be the same cell afterwards, whichever way the row grew.
    Put(1, 0, u"a");
    ASSERT_NE(CellAt(doc, 0, 0), nullptr);
    // Widens the extent without making cells, so that CellAt may then create column index 599 in
    // rows 0 and 1.
    GrowGridExtent(doc, 600, 2);
    ASSERT_NE(CellAt(doc, 599, 0), nullptr);  // row 0 grows while B1 is current
    // Writes through the current cell. Had it kept pointing at the old storage, "b" would be lost
    // and B1 would still read "a".
    AppendCellText(doc, u"b", nullptr);
    EXPECT_EQ(At(1, 0).text, u"ab");
    EXPECT_EQ(doc.currentCell, &At(1, 0));
    ASSERT_NE(CellAt(doc, 599, 1), nullptr);  // another row leaves it alone
    AppendCellText(doc, u"c", nullptr);
    EXPECT_EQ(At(1, 0).text, u"abc");
}

TEST_F(OutputDocumentTest, TextsKeepTheirUnitsWhileOthersGrowPastTheirChunks) {
    // Texts share growing chunks: the last one grows in place, a long one
    // moves to a chunk of its own, and a text written again later moves to
    // the end; none overwrites another.
    OutputDocument local;
    // The default limit for one cell would refuse the long text before it could outgrow a chunk.
    local.cellTextLimit = UINT32_MAX;  // one text grows past a chunk
    auto put = [&](std::int32_t column, std::u16string_view text) {
        MakeCurrent(local, column, 0);
        AppendCellText(local, text, nullptr);
    };
    put(0, u"first");
    std::u16string expected;
    // Every seventh piece has 7 units and the others 3, so 7143 and 42857 pieces make 178572
    // units. The line feeds also send some pieces through the filter's replacing path.
    for (int i = 0; i < 50000; ++i) {
        const std::u16string piece = i % 7 == 0 ? u"abc\ndef" : u"xyz";
        put(1, piece);
        for (char16_t c : piece) expected.push_back(c == u'\n' ? u'\x0B' : c);
    }
    put(2, u"third");
    // The first cell is written again after two others stored text behind it, so it cannot grow in
    // place and has to move.
    put(0, u" again");
    EXPECT_EQ(local.rows[0]->cells[0].text, u"first again");
    EXPECT_EQ(local.rows[0]->cells[1].text, expected);
    EXPECT_EQ(local.rows[0]->cells[2].text, u"third");
    // The 16 are "first", "third" and " again", 5 + 5 + 6. Moving a text must not count its units
    // twice.
    EXPECT_EQ(local.textUnits, expected.size() + 16);
}

TEST_F(OutputDocumentTest, RunListsKeepTheirRunsWhileOthersGrow) {
    // Runs share growing chunks like texts: a cell written again after
    // another cell got runs moves its list to the end, and many runs grow
    // past a chunk; no list overwrites another.
    QVLogFont fonts[2] = {*GetSheetDefaults().defaultFont, *GetSheetDefaults().defaultFont};
    fonts[1].weight = 700;
    // A round ends in the second font and the next begins in the first, so no run merges across
    // rounds and each cell ends with twice its count: 4 and 18000.
    const int counts[] = {2, 9000};  // even: each round starts in the other font
    for (int round = 0; round < 2; ++round)
        for (std::int32_t column = 0; column < 2; ++column) {
            // In the second round this returns to a cell whose run list is no longer the last one
            // stored, which forces the list to move.
            Goto(column, 0);
            for (int i = 0; i < counts[column]; ++i)
                AppendCellText(doc, column == 0 ? u"a" : u"bb", &fonts[i % 2]);
        }
    for (std::int32_t column = 0; column < 2; ++column) {
        SCOPED_TRACE(column);
        const RunList runs = CellRuns(doc, At(std::size_t(column), 0));
        const std::size_t expected = 2 * std::size_t(counts[column]);
        ASSERT_EQ(runs.size(), expected);
        const std::uint16_t length = column == 0 ? 1 : 2;
        for (std::size_t i = 0; i < expected; ++i) {
            // Two units a run put the last start of the long cell at 35998, still within 16 bits.
            EXPECT_EQ(runs[i].start, i * length);
            EXPECT_EQ(runs[i].length, length);
            EXPECT_EQ(runs[i].font, i % 2 + 1);
        }
    }
}

TEST_F(OutputDocumentTest, FormulaAndLinkAreKeptBesideTheCell) {
    Cell& cell = Goto(0, 0);
    // Only looks: a cell without a formula or link has no extra record, and asking must not make
    // one.
    EXPECT_EQ(FindCellExtra(doc, cell), nullptr);
    EXPECT_EQ(CellFormula(doc, cell), u"");
    SetCellFormula(doc, cell, u"SUM(R1C1)");
    CellExtraOf(doc, cell).hyperlinkTarget = u"https://example.com/";
    EXPECT_EQ(CellFormula(doc, cell), u"SUM(R1C1)");
    EXPECT_FALSE(cell.IsBlank());
    // The row may move its cells here, so the earlier reference is not used again and A1 is
    // fetched anew through At.
    Cell& other = Goto(1, 0);
    SetCellFormula(doc, other, u"R1C1");
    EXPECT_EQ(CellFormula(doc, At(0, 0)), u"SUM(R1C1)");  // the row grew; the cell kept its own
    EXPECT_EQ(CellFormula(doc, other), u"R1C1");
    // Setting an empty formula undoes the first one: with no text or link either, the cell counts
    // as blank again.
    SetCellFormula(doc, other, u"");
    EXPECT_TRUE(other.IsBlank());
    EXPECT_EQ(FindCellExtra(doc, At(0, 0))->hyperlinkTarget, u"https://example.com/");
}

TEST_F(OutputDocumentTest, PositionsOutsideTheSheetFail) {
    // Positions count from zero, so the two maximums are themselves the first invalid index in
    // each direction.
    const std::pair<std::int32_t, std::int32_t> outside[] = {
        {kMaxSheetColumns, 0}, {0, kMaxSheetRows}, {-1, 0}, {0, -1}};
    for (auto [column, row] : outside) {
        SCOPED_TRACE(testing::Message() << column << "," << row);
        OutputDocument d;
        d.currentColumnIndex = column;
        d.currentRowIndex = row;
        EXPECT_EQ(ThrownResult([&] { GrowGridToCell(d); }), 9);
    }
    // This call takes counts and not indexes, so the limit is passed only at one more than
    // kMaxSheetRows.
    EXPECT_EQ(ThrownResult([&] { GrowGridExtent(doc, 1, kMaxSheetRows + 1); }), 9);
}

TEST_F(OutputDocumentTest, BudgetsAnswerOutOfMemory) {
    doc.cellBudget = 100;
    // Column index 100 needs 101 cells in the row, one over the budget.
    EXPECT_EQ(ThrownResult([&] { Goto(100, 0); }), 3);

    OutputDocument wide;
    wide.cellBudget = 100;
    // Row 0 takes 60 cells and row 1 takes one. Both fit while reading, but evening the rows out
    // needs 2 × 60.
    MakeCurrent(wide, 59, 0);
    AppendCellText(wide, u"x", nullptr);
    MakeCurrent(wide, 0, 1);
    AppendCellText(wide, u"y", nullptr);
    // 61 cells held, but the rectangular grid would need 120.
    EXPECT_EQ(ThrownResult([&] { FinishSheet(wide); }), 3);

    OutputDocument text;
    text.textBudget = 10;
    MakeCurrent(text, 0, 0);
    // Fills the budget exactly, which is allowed; the next unit is the one that fails.
    AppendCellText(text, u"0123456789", nullptr);
    EXPECT_EQ(ThrownResult([&] { AppendCellText(text, u"x", nullptr); }), 3);

    // One cell's text, and its line feed, must fit a block of the host
    // document: past that the cell is refused as it grows, appended or shown
    // from a shared string, counting the units kept.
    const std::u16string most(kMaxCellTextUnits, u'c');
    OutputDocument cell;
    MakeCurrent(cell, 0, 0);
    // One unit short of the limit, so the next kept unit fits and the one after it does not.
    EXPECT_EQ(AppendCellText(cell, most.substr(1), nullptr), kMaxCellTextUnits - 1);
    EXPECT_EQ(AppendCellText(cell, u"\x01d", nullptr), 1u);
    EXPECT_EQ(ThrownResult([&] { AppendCellText(cell, u"e", nullptr); }), 3);
    OutputDocument shared;
    MakeCurrent(shared, 0, 0);
    // A shared text of exactly the limit is accepted, so the bound is inclusive here as well.
    EXPECT_EQ(ShareCellText(shared, most), kMaxCellTextUnits);
    MakeCurrent(shared, 1, 0);
    EXPECT_EQ(ThrownResult([&] { (void)ShareCellText(shared, most + u"c"); }), 3);
}

TEST_F(OutputDocumentTest, DocumentFontListHasSixteenBitIndexes) {
    doc.cellTextLimit = UINT32_MAX;  // every font in one cell
    Goto(0, 0);
    QVLogFont font = *GetSheetDefaults().defaultFont;
    for (int i = 0; i < 0xFFFF; ++i) {
        // Each pass makes a font not seen before: the low 15 bits of i give heights from -1 to
        // -32768, and the bit above changes the weight from 100 to 101. Index 32768 starts again
        // at height -1 with the other weight.
        font.height = std::int16_t(-1 - (i & 0x7FFF));
        font.weight = std::int16_t(100 + (i >> 15));
        AppendCellText(doc, u"x", &font);
    }
    EXPECT_EQ(doc.fonts.size(), 0xFFFFu);
    // A weight the loop never used, so the font cannot be found in the list and needs a new
    // number.
    font.weight = 900;
    // One more than the host can number: out of memory, as it is added.
    EXPECT_EQ(ThrownResult([&] { AppendCellText(doc, u"x", &font); }), 3);
}

TEST_F(OutputDocumentTest, CellAtMakesCellsInsideTheExtentOnly) {
    Put(2, 0, u"x");
    GrowGridExtent(doc, 5, 3);  // a merged range reaching past the written cells
    EXPECT_EQ(RowCount(doc), 3);
    EXPECT_EQ(ColumnCount(doc), 5);
    // Nothing was written at this position; the cell is made on request because it lies inside the
    // extent of 5 by 3.
    ASSERT_NE(CellAt(doc, 4, 2), nullptr);
    // One past the extent gives null instead of growing the grid or throwing, so callers must
    // check the result.
    EXPECT_EQ(CellAt(doc, 5, 0), nullptr);
    EXPECT_EQ(CellAt(doc, 0, 3), nullptr);
}

TEST_F(OutputDocumentTest, WidthsWithoutMeasuringContext) {
    // SetUp left the measuring context null, which is why the expected width can be a fixed
    // number.
    EXPECT_EQ(ColumnWidthFromCharacters(8.43, u"Calibri", 11), 960);
    EXPECT_EQ(ColumnWidthFromCharacters(8.43, u"", 11), 960);
    EXPECT_EQ(DefaultColumnWidth(), 1005u);  // 960 + 45, the 45 counted once more
}

}  // namespace
}  // namespace Vexlor::Import
