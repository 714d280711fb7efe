/*
 * Builds small grids with GridBuilder, writes and decodes them with WriteAndDecode, and compares
 * the decoded blocks with values worked out by hand. A few tests call a single step instead:
 * AddParagraphBlock, BuildTextBlocks or DocumentLookups. A typical test puts cells, calls Finish,
 * and then reads the blocks' cells, runs, paragraphs and tables. The references checked here from
 * cells and paragraphs into those tables count from one, hence the "- 1" before each lookup. Cells
 * hold the address of their CellFormat, so a format has to outlive the write.
 */
#include "hostdoc/TextBlock.h"

#include <gtest/gtest.h>

#include "GridBuilder.h"

namespace hostdoctest {
namespace {

// Copies one tab record out by bytes. The records lie three bytes apart, so slot 2 is bytes 6 to
// 8, and memcpy avoids reading a two-byte position at an odd address. The slot is not checked;
// callers pass 0 to 13.
std::uint16_t PositionOfTab(const BigPar& format, int slot) {
    TabStop tab;
    std::memcpy(&tab, reinterpret_cast<const std::uint8_t*>(&format.paragraph.tabs) + 3 * slot, 3);
    return tab.position;
}

TEST(TextBlock, GeneralAlignmentFollowsTheCellType) {
    struct Case {
        std::int32_t type;
        std::uint16_t bits;
    };
    // No cell here gets a format, so the type alone decides. Zero means that no alignment bit is
    // set, which is how left-aligned text reads.
    const Case cases[] = {
        {CellTypeBoolean, kAlignCenter},
        {CellTypeNumber, kAlignRight},
        {CellTypeDate, kAlignRight},
        {CellTypeShared, 0},
        {CellTypeString, 0},
        {CellTypeInlineString, 0},
        {CellTypeError, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        GridBuilder grid;
        grid.Put(0, 0, u"v", c.type);
        grid.Finish();
        auto result = WriteAndDecode(grid.doc);
        ASSERT_EQ(result.document.blocks.size(), 1u);
        // The mask leaves out the other paragraph flags, so a case fails on its alignment alone.
        EXPECT_EQ(result.document.blocks[0].paragraphFormats.at(0).flags & kAlignMask, c.bits);
    }
}

TEST(TextBlock, FormatAlignmentAppliesOnlyWithItsApplyFlag) {
    struct Case {
        HorizontalAlignment alignment;
        std::uint32_t apply;
        std::uint16_t bits;
    };
    // The cells are numbers, whose general alignment is right. A zero for Fill or Left therefore
    // shows that the format's choice replaced the general one, and the last case shows the general
    // one coming back once the apply flag is cleared.
    const Case cases[] = {
        {HorizontalAlignment::Center, kApplyAll, kAlignCenter},
        {HorizontalAlignment::CenterContinuous, kApplyAll, kAlignCenter},
        {HorizontalAlignment::Justify, kApplyAll, kAlignJustify},
        {HorizontalAlignment::Distributed, kApplyAll, kAlignJustify},
        {HorizontalAlignment::Right, kApplyAll, kAlignRight},
        {HorizontalAlignment::Fill, kApplyAll, 0},
        {HorizontalAlignment::Left, kApplyAll, 0},
        {HorizontalAlignment::Center, kApplyAll & ~kApplyAlignment, kAlignRight},  // general for a number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        GridBuilder grid;
        CellFormat format;
        format.horizontal = c.alignment;
        format.applyFlags = c.apply;
        format.paragraph.indent = 300;
        // Put returns the new cell, and the cell keeps only the address of the format. The format
        // is declared in the same loop body, so it is still there when the grid is written.
        grid.Put(0, 0, u"7", CellTypeNumber).format = &format;
        grid.Finish();
        auto result = WriteAndDecode(grid.doc);
        const auto& paragraph = result.document.blocks.at(0).paragraphFormats.at(0);
        EXPECT_EQ(paragraph.flags & kAlignMask, c.bits);
        // The indent does not depend on the alignment flag: the last case clears the flag and
        // still expects 300.
        EXPECT_EQ(paragraph.indent, 300);
    }
}

TEST(TextBlock, TabStopsAreCompletedFromTheDefaults) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> set;
        std::vector<std::uint16_t> expected;  // all 14 slots
    };
    // The defaults are the multiples of 1134, from 1134 to 15876. A free slot takes its own
    // default if that lies beyond the last set tab, as 2268 in the second slot after 500. After
    // 3000 and 4000 the third default, 3402, lies too low, so filling starts at 4536; the eleven
    // defaults left reach the thirteenth slot and 32767 fills the last.
    const Case cases[] = {
        {"none set: all defaults",
         {},
         {1134, 2268, 3402, 4536, 5670, 6804, 7938, 9072, 10206, 11340, 12474, 13608, 14742, 15876}},
        {"one at 500: default k in slot k",
         {500},
         {500, 2268, 3402, 4536, 5670, 6804, 7938, 9072, 10206, 11340, 12474, 13608, 14742, 15876}},
        {"3000 and 4000: the defaults beyond 4000",
         {3000, 4000},
         {3000, 4000, 4536, 5670, 6804, 7938, 9072, 10206, 11340, 12474, 13608, 14742, 15876, 32767}},
        {"beyond the last default: unchanged",
         {16000},
         {16000, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridBuilder grid;
        grid.Put(0, 0, u"x");
        grid.Finish();
        TextBlock block(grid.doc.rows, grid.doc);
        BigPar format = ParagraphTemplate();
        // Only the leading slots are written, with the same three-byte step that PositionOfTab
        // reads. The slots after them keep what ParagraphTemplate put there, which is how the
        // block tells them from set ones.
        for (std::size_t i = 0; i < c.set.size(); ++i) {
            TabStop tab{1, c.set[i]};
            std::memcpy(reinterpret_cast<std::uint8_t*>(&format.paragraph.tabs) + 3 * i, &tab, 3);
        }
        // The tabs are completed in the caller's format, which is why the loop below reads them
        // from there and not from the block.
        AddParagraphBlock(block, format, 0);
        for (int slot = 0; slot < 14; ++slot)
            EXPECT_EQ(PositionOfTab(format, slot), c.expected[slot]) << slot;
    }
}

TEST(TextBlock, RightToLeftOnlyFromTheParagraphsFirstRun) {
    GridBuilder grid;
    QVLogFont arabic = *GetSheetDefaults().defaultFont;
    arabic.charSet = 178;
    // Three cells tell the sources of the direction apart: the first run's font, a later run's
    // font, and the font of the format when the cell has no run of its own. The second is the one
    // that must not count.
    grid.Put(0, 0, u"abc", CellTypeShared, &arabic);  // starts with a right-to-left font
    Cell& later = grid.Put(0, 1, u"x", CellTypeShared);
    // AppendCellText takes no cell and adds to the one put last, so it has to come straight after
    // its Put.
    AppendCellText(grid.doc, u"yz", &arabic);  // right-to-left run later in the cell
    (void)later;
    CellFormat arabicFormat;
    arabicFormat.font = std::make_shared<QVLogFont>(arabic);
    grid.Put(0, 2, u"def", CellTypeShared).format = &arabicFormat;  // its format's font, no run of its own
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    const auto& block = result.document.blocks.at(0);
    const auto& cells = block.cells;
    // Finds a cell's paragraph by its start position, since both begin at the same character. If
    // there is none, the failure is recorded and the first format is returned, so the remaining
    // checks still run.
    auto formatOf = [&](std::size_t cell) {
        for (const auto& p : block.paragraphs)
            if (p.first == cells[cell].first) return block.paragraphFormats.at(p.format - 1);
        ADD_FAILURE() << "no paragraph";
        return block.paragraphFormats.at(0);
    };
    EXPECT_TRUE(formatOf(0).flags & kRightToLeft);
    EXPECT_FALSE(formatOf(1).flags & kRightToLeft);
    EXPECT_TRUE(formatOf(2).flags & kRightToLeft);
}

TEST(TextBlock, EmptyAndCoveredCellsKeepPositionsConsistent) {
    GridBuilder grid;
    // Column 2 gets no Put. The merge of columns 1 and 2 covers it, yet it still has to appear
    // among the decoded cells.
    grid.Put(0, 0, u"");
    grid.Put(1, 0, u"merged");
    grid.Put(3, 0, u"end");
    grid.Merge(1, 0, 2, 0);
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    const auto& block = result.document.blocks.at(0);
    const auto& cells = block.cells;
    // Positions count from one and a cell's range includes its line feed. The empty cell is 1 to
    // 1, and "merged" is six characters and a line feed, 2 to 8. The covered cell adds no text, so
    // its last lies one before its first and the next cell starts at the same 9.
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].first, 1);  // an empty cell is its line feed
    EXPECT_EQ(cells[0].last, 1);
    EXPECT_EQ(cells[1].first, 2);
    EXPECT_EQ(cells[1].last, 8);
    EXPECT_EQ(cells[2].first, 9);  // covered: an empty range at the current position
    EXPECT_EQ(cells[2].last, 8);
    EXPECT_EQ(cells[3].first, 9);
    EXPECT_EQ(block.runs.at(0).length, 1);
    EXPECT_EQ(block.paragraphs.size(), 4u);  // three visible cells and the closing one
    // The closing paragraph starts one past the text. "end" and its line feed take 9 to 12, so it
    // starts at 13.
    EXPECT_EQ(block.paragraphs.back().first, block.text.size() + 1);
}

TEST(TextBlock, RunsCarryColourPositionAndTheirOwnFonts) {
    GridBuilder grid;
    QVLogFont red = *GetSheetDefaults().defaultFont;
    red.color = 0x0000FF;
    QVLogFont super = *GetSheetDefaults().defaultFont;
    super.verticalAlign = 2;
    // The Put makes the first run and each append adds another, all in one cell. The fonts differ
    // from the default in one field each, so a comparison that skipped colour or vertical
    // alignment would merge two of them.
    grid.Put(0, 0, u"plain ");
    AppendCellText(grid.doc, u"red", &red);
    AppendCellText(grid.doc, u"2", &super);
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    const auto& runs = result.document.blocks.at(0).runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].color, 0x0000FFu);
    // The font's verticalAlign of 2 arrives as position 1 in the run, so the value is translated
    // and not copied.
    EXPECT_EQ(runs[2].position, 1);                         // superscript
    EXPECT_EQ(runs[2].length, 2);                           // the last run takes the line feed
    EXPECT_EQ(result.document.blocks[0].fonts.size(), 3u);  // fonts compare with colour and position
}

// Document fonts of one value are one font of the block, whichever of
// them a run names; fonts that differ stay apart.
TEST(TextBlock, DocumentFontsAlikeInValueAreOneBlockFont) {
    GridBuilder grid;
    QVLogFont red = *GetSheetDefaults().defaultFont;
    red.color = 0x0000FF;
    grid.Put(0, 0, u"a", CellTypeShared, &red);
    grid.Put(1, 0, u"b", CellTypeShared, &red);
    grid.Put(2, 0, u"c");  // the default font
    // A run names its document font by a number that counts from one, so font - 1 is the entry in
    // the list.
    const std::uint16_t font = CellRuns(grid.doc, grid.At(0, 0))[0].font;
    // The copy has the same value at another address. The second cell's run is then pointed at it:
    // after the push, the size of the list is the number of the new last entry. Fonts told apart
    // by number or address would give three block fonts, not two.
    grid.doc.fonts.push_back(std::make_shared<QVLogFont>(*grid.doc.fonts.at(font - 1)));
    CellRuns(grid.doc, grid.At(1, 0))[0].font =
        static_cast<std::uint16_t>(grid.doc.fonts.size());  // the twin
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    const auto& block = result.document.blocks.at(0);
    // Runs are not joined across cells, even when their fonts are alike.
    ASSERT_EQ(block.runs.size(), 3u);
    EXPECT_EQ(block.runs[0].font, block.runs[1].font);
    EXPECT_NE(block.runs[0].font, block.runs[2].font);
    EXPECT_EQ(block.fonts.size(), 2u);
}

TEST(TextBlock, NumberFormatStringIsAddedForEveryCodedFormat) {
    GridBuilder grid;
    CellFormat format;
    // Both cells name the same string. The first entry of the block's strings is the default face,
    // so the first code becomes number 2, found at index 1.
    format.numberFormat = NumberFormatEntry{164, u"0.00"};
    grid.Put(0, 0, u"1.50", CellTypeNumber).format = &format;
    grid.Put(1, 0, u"2.00", CellTypeNumber).format = &format;
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    const auto& block = result.document.blocks.at(0);
    EXPECT_EQ(block.cells[0].numberFormat, 2);
    EXPECT_EQ(block.cells[1].numberFormat, 2);
    EXPECT_EQ(block.strings.at(1), u"0.00");
}

TEST(TextBlock, CodeConvertingToNothingStillGetsAString) {
    GridBuilder grid;
    CellFormat format;
    // This code converts to an empty string. The cell must still refer to an entry of its own,
    // number 2, and that entry must exist though it is empty.
    format.numberFormat = NumberFormatEntry{49, u"@"};
    grid.Put(0, 0, u"text").format = &format;
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    const auto& block = result.document.blocks.at(0);
    EXPECT_EQ(block.cells[0].numberFormat, 2);
    EXPECT_EQ(block.strings.at(1), u"");
}

// Cells that share a format still differ in what their type, their own runs
// and their links give them, wherever they stand in the block.
TEST(TextBlock, CellsOfOneFormatDifferByTypeRunsAndLinks) {
    GridBuilder grid;
    CellFormat format;
    format.numberFormat = NumberFormatEntry{164, u"0.00"};
    QVLogFont red = *GetSheetDefaults().defaultFont;
    red.color = 0x0000FF;
    struct Case {
        std::int32_t type;
        const QVLogFont* font;  // a run of its own
        bool link;
        std::uint16_t alignment;
    };
    const Case cases[] = {
        {CellTypeNumber, nullptr, false, kAlignRight},
        {CellTypeShared, nullptr, false, 0},
        {CellTypeBoolean, nullptr, false, kAlignCenter},
        {CellTypeNumber, nullptr, false, kAlignRight},
        {CellTypeShared, &red, false, 0},
        {CellTypeShared, nullptr, true, 0},
        {CellTypeShared, nullptr, false, 0},
        {CellTypeBoolean, nullptr, false, kAlignCenter},
    };
    // Along the first row, then down the first column of the rows below.
    const std::size_t n = std::size(cases);
    // The first eight turns fill row 0, columns 0 to 7. The next eight fill column 0 from row 1
    // down: i = 8 gives row 1 and i = 15 gives row 8. Each case so appears twice with different
    // neighbours, though all cells share one format.
    for (std::size_t i = 0; i < 2 * n; ++i) {
        const Case& c = cases[i % n];
        const auto column = std::int32_t(i < n ? i : 0), row = std::int32_t(i < n ? 0 : i - n + 1);
        Cell& cell = grid.Put(column, row, u"v", c.type, c.font);
        cell.format = &format;
        // The link's column and row name the cell that carries it.
        if (c.link) {
            CellExtra& link = CellExtraOf(grid.doc, cell);
            link.hyperlinkColumn = column;
            link.hyperlinkRow = row;
            link.hyperlinkTarget = u"https://example.com/";
        }
    }
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    ASSERT_EQ(result.document.blocks.size(), 1u);
    const auto& block = result.document.blocks[0];
    // The cells of the first row, then one a row below it (the rest are empty).
    std::vector<std::size_t> visible;
    // The grid spans eight columns and nine rows but only sixteen cells hold text. Their indices
    // are collected in block order, so visible[v] belongs to case v % n.
    for (std::size_t i = 0; i < block.cells.size(); ++i)
        if (!xfdecode::CellText(block, block.cells[i]).empty()) visible.push_back(i);
    ASSERT_EQ(visible.size(), 2 * n);
    // An empty cell has a run too, for its line feed. With one run and one paragraph a cell, the
    // cell's index also finds its run and its paragraph below.
    ASSERT_EQ(block.runs.size(), block.cells.size());
    std::uint16_t fields = 0;
    for (std::size_t v = 0; v < 2 * n; ++v) {
        SCOPED_TRACE(v);
        const Case& c = cases[v % n];
        const std::size_t i = visible[v];
        const auto& cell = block.cells[i];
        const auto& run = block.runs[i];
        EXPECT_EQ(run.first, cell.first);
        EXPECT_EQ(run.color, c.font != nullptr ? 0x0000FFu : kAutoForeground);
        // Fields are numbered from one in the order of the links, and the counter moves only at a
        // linked cell: v = 5 expects 1 and v = 13 expects 2.
        EXPECT_EQ(run.fieldId, c.link ? ++fields : 0);
        EXPECT_EQ(block.strings.at(cell.numberFormat - 1), u"0.00");
        EXPECT_EQ(block.paragraphs.at(i).first, cell.first);
        EXPECT_EQ(block.paragraphFormats.at(block.paragraphs[i].format - 1).flags & kAlignMask, c.alignment);
    }
}

// More formats in a block than the writer keeps at hand: each cell still
// gets its own format's string and alignment.
TEST(TextBlock, ManyFormatsInOneBlockKeepTheirOwn) {
    constexpr std::size_t kFormats = 80;
    const HorizontalAlignment alignments[] = {HorizontalAlignment::Center, HorizontalAlignment::Right,
                                              HorizontalAlignment::Left};
    const std::uint16_t bits[] = {kAlignCenter, kAlignRight, 0};
    // Sized once, before any address is taken, so that the pointers kept in the cells stay good.
    std::vector<CellFormat> formats(kFormats);
    std::vector<std::u16string> hosts;
    for (std::size_t k = 0; k < kFormats; ++k) {
        // Each code has one more zero than the one before, so all eighty strings differ and a
        // mixed-up format shows.
        formats[k].numberFormat =
            NumberFormatEntry{std::int32_t(164 + k), u"0." + std::u16string(k + 1, u'0')};
        formats[k].horizontal = alignments[k % 3];
        hosts.push_back(HostNumberFormat(formats[k].numberFormat->code));
    }
    GridBuilder grid;
    // The second row meets the formats shifted by seven: its column 0 has format 7 and its column
    // 79 has format 6. A column therefore has different formats in the two rows.
    for (std::int32_t r = 0; r < 2; ++r)
        for (std::size_t k = 0; k < kFormats; ++k)
            grid.Put(std::int32_t(k), r, u"1", CellTypeNumber).format =
                &formats[(k + std::size_t(r) * 7) % kFormats];
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    ASSERT_EQ(result.document.blocks.size(), 1u);
    const auto& block = result.document.blocks[0];
    ASSERT_EQ(block.cells.size(), 2 * kFormats);
    for (std::size_t i = 0; i < block.cells.size(); ++i) {
        SCOPED_TRACE(i);
        // The same shift worked back from the cell's index. Cell 80 is row 1, column 0, which
        // gives format 7.
        const std::size_t k = (i % kFormats + (i / kFormats) * 7) % kFormats;
        EXPECT_EQ(block.strings.at(block.cells[i].numberFormat - 1), hosts[k]);
        EXPECT_EQ(block.paragraphFormats.at(block.paragraphs.at(i).format - 1).flags & kAlignMask,
                  bits[k % 3]);
    }
}

// Far more formats than a block holds cells, met again in another order
// over later blocks: each cell still gets its own format's string and
// alignment, however many formats the document met before it.
TEST(TextBlock, TensOfThousandsOfFormatsKeepTheirOwnAcrossBlocks) {
    // Two passes over the formats make 40000 cells in 4000 rows of ten.
    constexpr std::size_t kFormats = 20000, kColumns = 10, kCodes = 7;
    const HorizontalAlignment alignments[] = {HorizontalAlignment::Center, HorizontalAlignment::Right,
                                              HorizontalAlignment::Left};
    const std::uint16_t bits[] = {kAlignCenter, kAlignRight, 0};
    std::vector<CellFormat> formats(kFormats);
    std::vector<std::u16string> hosts;
    for (std::size_t c = 0; c < kCodes; ++c)
        hosts.push_back(HostNumberFormat(u"0." + std::u16string(c + 1, u'0')));
    // Codes repeat after seven formats and alignments after three, so a format and its neighbour
    // differ in both.
    for (std::size_t k = 0; k < kFormats; ++k) {
        formats[k].numberFormat =
            NumberFormatEntry{std::int32_t(164 + k % kCodes), u"0." + std::u16string(k % kCodes + 1, u'0')};
        formats[k].horizontal = alignments[k % 3];
    }
    // The second pass meets the formats from the last to the first.
    auto formatOf = [&](std::size_t i) { return i < kFormats ? i : 2 * kFormats - 1 - i; };
    GridBuilder grid;
    // The first 20000 cells use formats 0 to 19999 and the rest go back down: cell 20000 has
    // format 19999 and cell 39999 has format 0.
    for (std::size_t i = 0; i < 2 * kFormats; ++i)
        grid.Put(std::int32_t(i % kColumns), std::int32_t(i / kColumns), u"1", CellTypeNumber).format =
            &formats[formatOf(i)];
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    ASSERT_GT(result.document.blocks.size(), 2u);
    // i counts cells over the whole document, while c starts again in each block, as do the
    // block's own tables and their numbering.
    std::size_t i = 0;
    for (const auto& block : result.document.blocks)
        for (std::size_t c = 0; c < block.cells.size(); ++c, ++i) {
            const std::size_t k = formatOf(i);
            // One plain test for each cell instead of several expectations, as there are 40000 of
            // them. FAIL leaves the test at the first wrong cell and names it.
            if (block.strings.at(block.cells[c].numberFormat - 1) != hosts[k % kCodes] ||
                (block.paragraphFormats.at(block.paragraphs.at(c).format - 1).flags & kAlignMask) !=
                    bits[k % 3])
                FAIL() << "cell " << i << " of format " << k;
        }
    // Shows that cutting into blocks neither dropped nor repeated a cell.
    EXPECT_EQ(i, 2 * kFormats);
}

// A format of its own for every cell, the formats alike in value: cells
// whose formats have the same code share its string, cells whose formats
// have the same paragraph record share its paragraph format, and each cell
// still gets what its own format's values give it.
TEST(TextBlock, FormatsAlikeInValueShareTheirStringsAndParagraphs) {
    constexpr std::size_t kFormats = 120;  // more than any block keeps at hand by address
    const std::u16string codes[] = {u"0.00", u"#,##0", u"0.0%"};
    const std::uint16_t indents[] = {0, 300, 600, 900};
    const HorizontalAlignment alignments[] = {HorizontalAlignment::Right, HorizontalAlignment::Center};
    const std::uint16_t bits[] = {kAlignRight, kAlignCenter};
    std::vector<CellFormat> formats(kFormats);
    // The 120 formats have only 24 different values, so five formats share each. Format 13, for
    // example, has code 1, indent 300 and centre alignment.
    for (std::size_t k = 0; k < kFormats; ++k) {
        formats[k].numberFormat = NumberFormatEntry{std::int32_t(164 + k % 3), codes[k % 3]};
        formats[k].paragraph.indent = indents[k % 4];
        // Dividing by four first makes the alignment independent of the indent. With k % 2 each
        // indent would meet just one alignment, and four of the eight pairs would be missing.
        formats[k].horizontal = alignments[k / 4 % 2];
    }
    GridBuilder grid;
    for (std::size_t k = 0; k < kFormats; ++k)
        grid.Put(std::int32_t(k % 10), std::int32_t(k / 10), u"1", CellTypeNumber).format = &formats[k];
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    ASSERT_EQ(result.document.blocks.size(), 1u);
    const auto& block = result.document.blocks[0];
    ASSERT_EQ(block.cells.size(), kFormats);
    EXPECT_EQ(block.strings.size(), 1 + std::size(codes));  // the default face and one string a code
    // Four indents with two alignments give eight paragraph formats, however many CellFormat
    // objects carry them.
    EXPECT_EQ(block.paragraphFormats.size(), std::size(indents) * std::size(alignments));
    for (std::size_t k = 0; k < kFormats; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(block.strings.at(block.cells[k].numberFormat - 1), HostNumberFormat(codes[k % 3]));
        const auto& paragraph = block.paragraphFormats.at(block.paragraphs.at(k).format - 1);
        EXPECT_EQ(paragraph.indent, indents[k % 4]);
        EXPECT_EQ(paragraph.flags & kAlignMask, bits[k / 4 % 2]);
    }
}

// Rows are placed like the row before only when their merge flags match.
TEST(TextBlock, AMergedRowAmongPlainRowsSpansItsRange) {
    GridBuilder grid;
    for (std::int32_t r = 0; r < 5; ++r)
        for (std::int32_t c = 0; c < 3; ++c) grid.Put(c, r, u"x");
    // Covers columns 0 and 1 of row 2 only. The rows above and below stay plain, so a placement
    // reused across the change would show in row 2 or in row 3.
    grid.Merge(0, 2, 1, 2);
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    const auto& cells = result.document.blocks.at(0).cells;
    ASSERT_EQ(cells.size(), 15u);
    const std::uint32_t w = cells[0].width;
    struct Case {
        std::size_t cell;
        std::uint32_t x, width;
    };
    // With three columns, cell 6 is row 2, column 0, and takes both widths. Cell 7 is covered but
    // keeps its own place and width. Cells 9 and 12 begin the rows after the merge and must be
    // back to a single width.
    const Case cases[] = {{3, 0, w}, {6, 0, 2 * w}, {7, w, w}, {8, 2 * w, w}, {9, 0, w}, {12, 0, w}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(cells[c.cell].x, c.x);
        EXPECT_EQ(cells[c.cell].width, c.width);
    }
}

// A block written after a busier one starts its fonts, strings, formats
// and fields afresh: it reads as the same rows written alone do, a format
// the busier block used too included.
TEST(TextBlock, ALaterBlockReadsAsItsRowsAlone) {
    CellFormat coded;
    coded.numberFormat = NumberFormatEntry{164, u"0.00"};
    CellFormat bordered;
    bordered.cellInfo.borderWidth[1] = 30;
    QVLogFont red = *GetSheetDefaults().defaultFont;
    red.color = 0x0000FF;
    // Puts the row under test, so that both grids get exactly the same four cells, whichever row
    // they stand in.
    auto putLater = [&](GridBuilder& grid, std::int32_t row) {
        grid.Put(0, row, u"1.50", CellTypeNumber).format = &coded;
        grid.Put(1, row, u"x").format = &bordered;
        grid.Put(2, row, u"z");
        grid.Put(3, row, u"w");
    };
    GridBuilder busy;
    busy.Put(0, 0, std::u16string(2500, u'a'), CellTypeShared, &red);  // closes the first block
    // From here to the second row, the first block collects what could leak into the next one:
    // another font, a link, a formula, a second code and a centred paragraph.
    AppendCellText(busy.doc, u"b", nullptr);
    Cell& linked = busy.Put(1, 0, u"site");
    CellExtra& link = CellExtraOf(busy.doc, linked);
    link.hyperlinkColumn = 1;
    link.hyperlinkRow = 0;
    link.hyperlinkTarget = u"https://example.com/";
    SetCellFormula(busy.doc, linked, u"R1C1");
    CellFormat other;
    other.numberFormat = NumberFormatEntry{165, u"0.000"};
    other.horizontal = HorizontalAlignment::Center;
    busy.Put(2, 0, u"2.000", CellTypeNumber).format = &other;
    // The later row uses this format again. What was remembered of it in the first block is a
    // number in that block's tables, so the second block has to add the string anew.
    busy.Put(3, 0, u"3.25", CellTypeNumber).format = &coded;
    putLater(busy, 1);
    busy.Finish();
    GridBuilder alone;
    putLater(alone, 0);
    alone.Finish();

    auto written = WriteAndDecode(busy.doc);
    auto single = WriteAndDecode(alone.doc);
    ASSERT_EQ(written.document.blocks.size(), 2u);
    ASSERT_EQ(single.document.blocks.size(), 1u);
    // Block 1 holds only the later row, so it can be compared entry by entry with the grid that
    // has nothing else.
    const auto& later = written.document.blocks[1];
    const auto& first = single.document.blocks[0];
    EXPECT_EQ(later.text, first.text);
    EXPECT_EQ(later.strings, first.strings);
    EXPECT_EQ(later.fonts.size(), first.fonts.size());
    EXPECT_TRUE(later.fields.empty());
    ASSERT_EQ(later.paragraphFormats.size(), first.paragraphFormats.size());
    for (std::size_t i = 0; i < later.paragraphFormats.size(); ++i)
        EXPECT_EQ(later.paragraphFormats[i].flags, first.paragraphFormats[i].flags) << i;
    ASSERT_EQ(later.cellFormats.size(), first.cellFormats.size());
    for (std::size_t i = 0; i < later.cellFormats.size(); ++i)
        EXPECT_EQ(later.cellFormats[i].borders, first.cellFormats[i].borders) << i;
    ASSERT_EQ(later.runs.size(), first.runs.size());
    for (std::size_t i = 0; i < later.runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(later.runs[i].font, first.runs[i].font);
        EXPECT_EQ(later.runs[i].color, first.runs[i].color);
        EXPECT_EQ(later.runs[i].fieldId, 0);
    }
    ASSERT_EQ(later.cells.size(), first.cells.size());
    for (std::size_t i = 0; i < later.cells.size(); ++i) {
        SCOPED_TRACE(i);
        // These are numbers into the block's tables, so they agree only if the tables were also
        // filled in the same order.
        EXPECT_EQ(later.cells[i].format, first.cells[i].format);
        EXPECT_EQ(later.cells[i].numberFormat, first.cells[i].numberFormat);
        EXPECT_EQ(later.cells[i].formula, 0);
    }
}

// Cutting that fails leaves the grid its rows, every one of them.
TEST(TextBlock, AFailedCutKeepsTheRows) {
    GridBuilder grid;
    // The four rows that fit stand before the one that does not, so a cut working down from the
    // top already has rows in hand when it fails.
    for (std::int32_t r = 0; r < 4; ++r) grid.Put(0, r, std::u16string(900, u'x'));
    grid.Put(0, 4, std::u16string(65534, u'z'));  // more than a block can take
    grid.Finish();
    std::vector<const Row*> before;
    // Plain addresses are noted without sharing ownership. The check at the end compares them slot
    // by slot, so a copied, emptied or reordered row would be noticed, not just a missing one.
    for (const auto& row : grid.doc.rows) before.push_back(row.get());
    EXPECT_EQ(ThrownResult([&] { (void)BuildTextBlocks(grid.doc); }), 3);
    ASSERT_EQ(grid.doc.rows.size(), before.size());
    for (std::size_t r = 0; r < before.size(); ++r) EXPECT_EQ(grid.doc.rows[r].get(), before[r]) << r;
}

// The document's paragraphs and cell records are kept by value: one a byte
// apart from the one looked up last is its own, and one alike in value is
// the entry already kept, at whatever byte they differ.
TEST(TextBlock, DocumentLookupsTellValuesApartAtEveryByte) {
    DocumentLookups lookups;
    const QVParagraph paragraph;
    const std::uint32_t first = lookups.ParagraphOf(paragraph);
    // RecordLike hands back the address of the record it was given when the value is new, so the
    // records must not move. The vector has its full size at once: one base record and one for
    // each byte of a CellInfo.
    std::vector<CellInfo> records(1 + sizeof(CellInfo));  // kept where they are
    const CellInfo* firstRecord = lookups.RecordLike(records[0]);
    for (std::size_t at = 0; at < sizeof(QVParagraph); ++at) {
        SCOPED_TRACE(at);
        QVParagraph other = paragraph;
        // Flipping one bit of one byte gives a value unlike the base and unlike those of the other
        // turns, which differ at another byte. Each turn so expects a new entry.
        reinterpret_cast<std::uint8_t*>(&other)[at] ^= 0x40;
        const std::uint32_t found = lookups.ParagraphOf(other);
        EXPECT_NE(found, first);
        EXPECT_TRUE(SameBytes(lookups.paragraphs.at(found - 1).paragraph, other));
        // Also makes the base the value looked up last, so the next turn's paragraph is compared
        // with one that differs in a single byte.
        EXPECT_EQ(lookups.ParagraphOf(paragraph), first);
    }
    for (std::size_t at = 0; at < sizeof(CellInfo); ++at) {
        SCOPED_TRACE(at);
        CellInfo& other = records[1 + at];
        reinterpret_cast<std::uint8_t*>(&other)[at] ^= 0x40;
        const CellInfo* found = lookups.RecordLike(other);
        EXPECT_EQ(found, &other);
        // The temporary equals the first record, so the address that comes back is the kept one
        // and not the temporary's.
        EXPECT_EQ(lookups.RecordLike(CellInfo{}), firstRecord);
    }
    // Runs of one font that differ in their last fields, and a run of
    // another font between them, so that the second is looked up by hash.
    QVFontBlock high, low, other;
    high.font = low.font = 1;
    other.font = 2;
    high.reserved2 = 0x0100;
    low.verticalPosition = 1;
    const std::uint32_t highRun = lookups.RunOf(high);
    (void)lookups.RunOf(other);
    (void)lookups.RunOf(low);
    EXPECT_EQ(lookups.RunOf(high), highRun);
    const std::uint32_t lowRun = lookups.RunOf(low);
    EXPECT_NE(lowRun, highRun);
    // Reads the entry back to show that the number leads to the values of low and not to those of
    // high.
    EXPECT_EQ(lookups.runs.at(lowRun - 1).verticalPosition, 1);
}

}  // namespace
}  // namespace hostdoctest
