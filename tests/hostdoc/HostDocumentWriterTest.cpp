/*
 * Checks the host document writer both as raw bytes at fixed offsets and as the structure the
 * independent decoder reads back. A test fills a GridBuilder, calls Finish and then writes;
 * writing empties the grid's rows, so each write needs a grid of its own. The writer reports
 * failure by throwing an int, which ThrownResult turns into a value, with 0 for no throw. The
 * failure tests arm a platform hook just before the call under test, reset it afterwards, and
 * compare the count of live global handles to show that nothing was left allocated.
 */
#include "hostdoc/HostDocumentWriter.h"

#include <gtest/gtest.h>

#include "GridBuilder.h"
#include "platform/TestHooks.h"

namespace hostdoctest {
namespace {

namespace Hooks = Vexlor::Platform::TestHooks;

TEST(HostDocumentWriter, EmptyGridIsHeaderAndTrailer) {
    GridBuilder grid;
    grid.Finish();
    std::vector<std::uint8_t> bytes;
    auto result = WriteAndDecode(grid.doc, &bytes);
    // With no blocks the trailer follows the 14-byte header directly, so it takes 194 - 14 = 180
    // bytes.
    ASSERT_EQ(bytes.size(), 194u);
    EXPECT_EQ(U16At(bytes, 0), 1800);
    EXPECT_EQ(U16At(bytes, 2), 0);
    EXPECT_EQ(U32At(bytes, 4), 14u);
    EXPECT_TRUE(result.document.blocks.empty());
}

TEST(HostDocumentWriter, TrailerCarriesPageSizeOrientationAndMargins) {
    struct Case {
        std::uint32_t orientation;
        std::uint32_t first, second, word;
    };
    const Case cases[] = {
        {0, 11906, 16838, 0x803F0A20},
        {1, 16838, 11906, 0x403F0A20},  // landscape exchanges width and height
        {2, 11906, 16838, 0x803F0A20},  // any other value is portrait
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        GridBuilder grid;
        grid.doc.orientation = c.orientation;
        grid.doc.margins = {100, 200, 300, 400};
        grid.Finish();
        std::vector<std::uint8_t> bytes;
        WriteAndDecode(grid.doc, &bytes);
        ASSERT_EQ(bytes.size(), 194u);
        // The page size is stored twice in the trailer, at 12 and at 80, and landscape has to
        // exchange both copies.
        const std::size_t t = 14;
        EXPECT_EQ(U32At(bytes, t + 12), c.first);
        EXPECT_EQ(U32At(bytes, t + 16), c.second);
        EXPECT_EQ(U32At(bytes, t + 80), c.first);
        EXPECT_EQ(U32At(bytes, t + 84), c.second);
        // The two words differ in their top two bits alone: portrait sets bit 31 and landscape bit
        // 30.
        EXPECT_EQ(U32At(bytes, t + 96), c.word);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(U16At(bytes, t + 20 + 2 * i), 1134);  // constants, not the margins
            // Four different margins make a swapped pair visible. They keep their order in
            // landscape, unlike the page size.
            EXPECT_EQ(U16At(bytes, t + 88 + 2 * i), 100 * (i + 1));
        }
    }
}

// One cell "ab": every group at its offset, sizes as the layout defines.
TEST(HostDocumentWriter, OneCellBlockLayout) {
    GridBuilder grid;
    grid.Put(0, 0, u"ab");
    grid.Finish();
    std::vector<std::uint8_t> bytes;
    auto result = WriteAndDecode(grid.doc, &bytes);
    // Taking off the 14-byte header and the 180-byte trailer leaves 520 bytes for the block, which
    // is 16 more than the S checked below.
    ASSERT_EQ(bytes.size(), 714u);
    EXPECT_EQ(U16At(bytes, 2), 1);
    // L counts the two letters and the cell's line feed. The text starts at 18 with two bytes a
    // unit, which puts the line feed at 22.
    EXPECT_EQ(U32At(bytes, 14), 0x00020003u);  // L = 3 with bit 17
    EXPECT_EQ(U16At(bytes, 22), 10);           // the cell's line feed
    EXPECT_EQ(U32At(bytes, 26), 504u);         // S
    EXPECT_EQ(U16At(bytes, 30), 1);            // runs
    EXPECT_EQ(U16At(bytes, 32), 1);            // fonts
    EXPECT_EQ(U16At(bytes, 34), 2);            // paragraphs: the cell and the closing one
    EXPECT_EQ(U16At(bytes, 36), 1);            // paragraph formats
    EXPECT_EQ(U16At(bytes, 42), 1);            // cell formats
    EXPECT_EQ(U16At(bytes, 46), 0x8D9D);
    EXPECT_EQ(U16At(bytes, 48 + 4), 3);               // the run covers text and line feed
    // U16At returns an unsigned value, so without the cast the height would read as 65316.
    EXPECT_EQ(std::int16_t(U16At(bytes, 68)), -220);  // font height
    // Text positions count from 1: the cell takes 1 to 3, and the closing paragraph starts at 4.
    // Paragraph records are 6 bytes long, so 118 + 6 is the second one.
    EXPECT_EQ(U16At(bytes, 118 + 6 + 2), 4);          // closing paragraph first = L + 1
    // The field lies at the odd offset 151. U16At puts it together from single bytes, so alignment
    // does not matter.
    EXPECT_EQ(U16At(bytes, 130 + 20 + 1), 1134);      // first default tab stop
    EXPECT_EQ(U16At(bytes, 220 + 16), u'C');          // face in font part B
    EXPECT_EQ(U16At(bytes, 386 + 6), 4);              // text record ends with L + 1
    EXPECT_EQ(U16At(bytes, 410), 1);                  // one string: the default face
    EXPECT_EQ(U16At(bytes, 480 + 2), 1);              // rows
    EXPECT_EQ(U16At(bytes, 480 + 4), 1);              // cells of the first row
    EXPECT_EQ(U32At(bytes, 494 + 8), 1005u);          // the cell's width
    EXPECT_EQ(U16At(bytes, 512), 1);
    ASSERT_EQ(result.document.blocks.size(), 1u);
    EXPECT_EQ(result.document.blocks[0].strings.at(0), u"Calibri");
}

TEST(HostDocumentWriter, MergesFieldsFormulasAndStrings) {
    GridBuilder grid;
    grid.Put(0, 0, u"Title");
    grid.Merge(0, 0, 2, 0);
    CellExtra& link = CellExtraOf(grid.doc, grid.Put(1, 1, u"site", CellTypeString));
    link.hyperlinkColumn = 1;
    link.hyperlinkRow = 1;
    link.hyperlinkTarget = u"https://example.com/";
    SetCellFormula(grid.doc, grid.Put(0, 1, u"1", CellTypeNumber), u"Aa");
    SetCellFormula(grid.doc, grid.Put(2, 1, u"2", CellTypeNumber), u"BB");  // same hash as "Aa"
    SetCellFormula(grid.doc, grid.Put(0, 2, u"3", CellTypeNumber), u"Aa");
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    ASSERT_EQ(result.document.blocks.size(), 1u);
    const auto& block = result.document.blocks[0];
    ASSERT_EQ(block.rows, 3);
    ASSERT_EQ(block.columns, 3);
    // Cells are stored row by row, three to a row: 3, 4 and 5 are A2, B2 and C2, and 6 is A3.
    const auto& cells = block.cells;
    EXPECT_EQ(cells[0].width, 3 * 1005u);  // the title spans A..C
    // B1 lies right of the range's first column and left of its last, giving 1 + 4 = 5. C1 is in
    // the last column and keeps just the 1.
    EXPECT_EQ(cells[1].merge, 5);
    EXPECT_EQ(cells[2].merge, 1);
    ASSERT_EQ(block.fields.size(), 1u);
    EXPECT_EQ(block.fields[0].text, u"https://example.com/");
    // The link in B2 is field 1, and 0 means no field. A run may therefore not reach across the
    // edge of the link's cell.
    for (const auto& run : block.runs)
        EXPECT_EQ(run.fieldId, run.first >= cells[4].first && run.first <= cells[4].last ? 1 : 0);
    // Formula numbers are places in the block's string table, counted from 1. The default face
    // holds 1, "Aa" gets 2 and "BB" gets 3; A3 repeats "Aa" and shares its 2, so the table ends
    // with three strings.
    EXPECT_EQ(cells[3].formula, 2);
    EXPECT_EQ(cells[5].formula, 3);  // a different text, however equal its hash
    EXPECT_EQ(cells[6].formula, 2);
    EXPECT_EQ(cells[3].numeric, 1);
    EXPECT_EQ(cells[4].numeric, 1);  // str
    EXPECT_EQ(cells[0].numeric, 0);
    EXPECT_EQ(block.strings.size(), 3u);
}

TEST(HostDocumentWriter, RowsAreCutIntoBlocksOfAboutTwoThousandUnits) {
    GridBuilder grid;
    for (int r = 0; r < 7; ++r) grid.Put(0, r, std::u16string(899, u'x'));  // 900 with the line feed
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    // Two rows come to 1800 units, which leaves the block open. The third brings it to 2700 and
    // closes it, so seven rows split as 3, 3 and 1.
    ASSERT_EQ(result.document.blocks.size(), 3u);
    EXPECT_EQ(result.document.blocks[0].rows, 3);
    EXPECT_EQ(result.document.blocks[1].rows, 3);
    EXPECT_EQ(result.document.blocks[2].rows, 1);
}

TEST(HostDocumentWriter, VerticalMergesKeepTheirRowsInOneBlock) {
    GridBuilder grid;
    grid.Put(0, 0, std::u16string(2500, u'x'));  // passes 2000 alone
    grid.Put(1, 1, u"b2");
    grid.Put(1, 2, u"b3");
    grid.Put(1, 3, u"b4");
    grid.Merge(0, 0, 0, 2);  // rows 1-3 are tied
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    // The first row alone would close a block, but the cut has to wait until the merge ends with
    // the third row. The fourth row then opens the second block.
    ASSERT_EQ(result.document.blocks.size(), 2u);
    EXPECT_EQ(result.document.blocks[0].rows, 3);
    EXPECT_EQ(result.document.blocks[1].rows, 1);
}

TEST(HostDocumentWriter, BlockTextLimit) {
    {
        SCOPED_TRACE("a large row after a small one starts its own block");
        GridBuilder grid;
        grid.Put(0, 0, u"small");
        grid.Put(0, 1, std::u16string(65530, u'y'));
        grid.Finish();
        auto result = WriteAndDecode(grid.doc);
        // The first row's 6 units are far below the usual cut, but 6 + 65531 = 65537 would pass
        // the limit of 65534, so the block is closed early.
        ASSERT_EQ(result.document.blocks.size(), 2u);
        EXPECT_EQ(result.document.blocks[1].text.size(), 65531u);
    }
    {
        SCOPED_TRACE("65534 units fit, one past the end still has a 16-bit position");
        GridBuilder grid;
        grid.Put(0, 0, std::u16string(65533, u'z'));
        grid.Finish();
        auto result = WriteAndDecode(grid.doc);
        ASSERT_EQ(result.document.blocks.size(), 1u);
        // The closing paragraph starts one past the text, at 65535, the largest value 16 bits
        // hold.
        EXPECT_EQ(result.document.blocks[0].text.size(), 65534u);
    }
    {
        SCOPED_TRACE("a row needing 65535 units cannot be held: out of memory");
        GridBuilder grid;
        grid.Put(0, 0, std::u16string(65534, u'z'));
        grid.Finish();
        const std::size_t live = Hooks::LiveGlobalHandleCount();
        // The line feed makes 65535 units, and the closing position would then be 65536.
        // GridBuilder lifts the cell text limit, so the long cell gets as far as the writer.
        EXPECT_EQ(ThrownResult([&] { (void)WriteHostDocument(grid.doc); }), 3);
        EXPECT_EQ(Hooks::LiveGlobalHandleCount(), live);
    }
    {
        SCOPED_TRACE("rows tied by a vertical merge stay together and are refused together");
        GridBuilder grid;
        // Either row would fit a block by itself; tied together they need more than 80000 units.
        grid.Put(0, 0, std::u16string(40000, u'a'));
        grid.Put(1, 1, std::u16string(40000, u'b'));
        grid.Merge(0, 0, 0, 1);
        grid.Finish();
        EXPECT_EQ(ThrownResult([&] { (void)WriteHostDocument(grid.doc); }), 3);
    }
}

// The grid's rows go as their blocks are written, and on a failure too.
TEST(HostDocumentWriter, TheDocumentKeepsNoRows) {
    struct Case {
        const char* name;
        std::size_t lastUnits;  // of the last row's one cell
        int result;
    };
    // The first three rows, 3 * 901 = 2703 units, make up a block ahead of the last row, so the
    // failing case also covers rows that come before the one refused.
    const Case cases[] = {{"written", 10, 0}, {"too long a row", 65534, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridBuilder grid;
        for (std::int32_t r = 0; r < 5; ++r) grid.Put(0, r, std::u16string(900, u'x'));
        grid.Put(0, 5, std::u16string(c.lastUnits, u'z'));
        grid.Finish();
        // The handle is freed inside the lambda because ThrownResult passes on no return value.
        // When the writer throws, there is no handle to free.
        EXPECT_EQ(ThrownResult([&] { GlobalFree(WriteHostDocument(grid.doc)); }), c.result);
        EXPECT_TRUE(grid.doc.rows.empty());
    }
}

TEST(HostDocumentWriter, AllocationFailuresFreeTheOutput) {
    struct Case {
        const char* name;
        void (*arm)();
        int expected;
    };
    const Case cases[] = {
        {"first allocation", &Hooks::FailNextGlobalAlloc, 3},
        {"header lock", &Hooks::FailNextGlobalLock, 3},
        {"block growth", &Hooks::FailNextGlobalReAlloc, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridBuilder grid;
        grid.Put(0, 0, u"cell");
        grid.Finish();
        // Counted before the hook is armed, so that the comparison covers just what the writer
        // itself allocates.
        const std::size_t live = Hooks::LiveGlobalHandleCount();
        c.arm();
        EXPECT_EQ(ThrownResult([&] { (void)WriteHostDocument(grid.doc); }), c.expected);
        // Clears a hook the writer may not have used up, so it cannot fail an allocation in a
        // later case.
        Hooks::ResetGlobalFailures();
        EXPECT_EQ(Hooks::LiveGlobalHandleCount(), live);
    }
}

TEST(HostDocumentWriter, ALargeReservationThatFailsFallsBackToGrowingTheOutput) {
    // Large enough that the output's reservation is not all but required.
    auto fill = [](GridBuilder& grid) {
        for (std::int32_t row = 0; row < 500; ++row)
            for (std::int32_t column = 0; column < 100; ++column)
                grid.Put(column, row,
                         std::u16string(std::size_t(1 + (row + column) % 5), u'a' + char16_t(column % 26)));
        grid.Finish();
    };
    GridBuilder reserved, grown;
    fill(reserved);
    fill(grown);
    const std::vector<std::uint8_t> expected = TakeBytes(WriteHostDocument(reserved.doc));
    // Armed after the first document is written, so the failure meets the second one alone. In a
    // small document the same failure ends in result 3, as the test above shows.
    Hooks::FailNextGlobalAlloc();
    const std::vector<std::uint8_t> bytes = TakeBytes(WriteHostDocument(grown.doc));
    Hooks::ResetGlobalFailures();
    EXPECT_GT(expected.size(), 1000000u);
    // Both grids hold the same cells, so the way the buffer got its memory must not show in a
    // single byte. The size check above keeps the sample from shrinking until it no longer reaches
    // the fallback.
    EXPECT_TRUE(bytes == expected);
    const auto decoded = xfdecode::Decode(bytes.data(), bytes.size());
    EXPECT_TRUE(decoded.ok) << decoded.error;
}

TEST(HostDocumentWriter, LockFailureOfAGrownBlockIsAFailure) {
    GridBuilder grid;
    grid.Put(0, 0, u"cell");
    grid.Finish();
    // The block is built and written by hand because through WriteHostDocument the next lock to
    // fail would be the header's.
    auto blocks = BuildTextBlocks(grid.doc);
    ASSERT_EQ(blocks.size(), 1u);
    const std::size_t live = Hooks::LiveGlobalHandleCount();
    {
        HostBuffer output;
        output.Resize(kHostHeaderSize);
        std::uint64_t size = kHostHeaderSize;
        Hooks::FailNextGlobalLock();
        EXPECT_EQ(ThrownResult([&] { WriteTextBlock(*blocks[0], output, size); }), 9);
        Hooks::ResetGlobalFailures();
        // The size is passed by reference and must stay at the end of the header when the block
        // fails.
        EXPECT_EQ(size, kHostHeaderSize);
    }
    EXPECT_EQ(Hooks::LiveGlobalHandleCount(), live);  // the guard freed it
}

TEST(HostDocumentWriter, OutputBeyondFourGibibytesIsRefused) {
    HostBuffer output;
    output.Resize(100);
    // 2^32 is one more than a 32-bit size can hold, and the cast keeps the shift itself from
    // overflowing.
    EXPECT_EQ(ThrownResult([&] { output.Resize(std::uint64_t(1) << 32); }), 9);
    EXPECT_EQ(output.Size(), 100u);  // the old block stays
    EXPECT_NE(output.Handle(), nullptr);
}

TEST(HostDocumentWriter, StringTableRefusesSixteenBitOverflow) {
    GridBuilder grid;
    grid.Put(0, 0, u"x");
    grid.Finish();
    TextBlock block(grid.doc.rows, grid.doc);
    // The new block already holds the default face, so 65534 added texts bring the table to 65535,
    // the highest number a 16-bit field can carry. The loop starts at 1, and each first character
    // differs, so no text repeats.
    for (int i = 1; i < 0xFFFF; ++i) (void)AddUniqueString(block, std::u16string(1, char16_t(i)) + u"#");
    EXPECT_EQ(block.strings.size(), 0xFFFFu);
    EXPECT_EQ(ThrownResult([&] { (void)AddUniqueString(block, u"one too many"); }), 3);
    // A full table must still look a text up before it refuses; the default face keeps number 1.
    EXPECT_EQ(AddUniqueString(block, u"Calibri"), 1);  // existing texts still resolve
}

}  // namespace
}  // namespace hostdoctest
