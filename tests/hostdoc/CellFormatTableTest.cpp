#include "hostdoc/CellFormatTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "GridBuilder.h"

namespace hostdoctest {
namespace {

constexpr std::uint32_t kBlue = 0xFF0000, kRed = 0x0000FF;

CellFormat WithBorder(int side, std::uint16_t width, std::uint32_t color) {
    CellFormat format;
    format.cellInfo.borderWidth[side] = width;
    format.cellInfo.borderColor[side] = color;
    return format;
}

TEST(CellFormatTable, BordersMergeFromTheNeighboursFacingSide) {
    struct Case {
        const char* name;
        std::uint16_t ownWidth;
        std::uint32_t ownColor;
        std::uint16_t otherWidth;
        std::uint32_t otherColor;
        std::uint16_t width;
        std::uint32_t color;
    };
    const Case cases[] = {
        {"no own border takes the neighbour's", 0, kAutoForeground, 30, kBlue, 30, kBlue},
        {"different colours keep the own", 15, kRed, 30, kBlue, 15, kRed},
        {"same colour takes the wider", 15, kBlue, 30, kBlue, 30, kBlue},
        {"wider own border stays", 45, kBlue, 15, kBlue, 45, kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridBuilder grid;
        CellFormat own = WithBorder(2, c.ownWidth, c.ownColor);
        CellFormat other = WithBorder(0, c.otherWidth, c.otherColor);
        grid.Put(0, 0, u"a").format = &own;
        grid.Put(1, 0, u"b").format = &other;
        grid.Finish();
        auto result = WriteAndDecode(grid.doc);
        const auto& block = result.document.blocks.at(0);
        const auto& info = block.cellFormats.at(block.cells[0].format - 1);
        EXPECT_EQ(info.borders[2], c.width);
        EXPECT_EQ(info.borderColors[2], c.color);
    }
}

TEST(CellFormatTable, MergedRangesAndBlockEdgesTakeNoBorder) {
    GridBuilder grid;
    CellFormat left = WithBorder(0, 30, kBlue);
    CellFormat top = WithBorder(1, 30, kBlue);
    grid.Put(0, 0, u"first");
    grid.Put(1, 0, u"").format = &left;
    grid.Merge(0, 0, 1, 0);  // A1's right side is interior to the range
    grid.Put(0, 1, u"below");
    grid.Put(0, 2, u"").format = &top;
    grid.Merge(0, 1, 0, 2);  // A2's bottom is interior too
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    const auto& block = result.document.blocks.at(0);
    EXPECT_EQ(block.cellFormats.at(block.cells[0].format - 1).borders[2], 0);
    EXPECT_EQ(block.cellFormats.at(block.cells[2].format - 1).borders[3], 0);
}

TEST(CellFormatTable, FirstRowOfALaterBlockTakesNoTopBorder) {
    GridBuilder grid;
    CellFormat bottom = WithBorder(3, 30, kBlue);
    grid.Put(0, 0, std::u16string(2500, u'x')).format = &bottom;  // closes the first block
    grid.Put(0, 1, u"next");
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    ASSERT_EQ(result.document.blocks.size(), 2u);
    const auto& second = result.document.blocks[1];
    EXPECT_EQ(second.cellFormats.at(second.cells[0].format - 1).borders[1], 0);
}

TEST(CellFormatTable, RowHeightsMakeDistinctEntries) {
    GridBuilder grid;
    CellFormat format;
    for (int r = 0; r < 4; ++r) {
        AppendRow(grid.doc, r != 3, r == 0 ? 300 : r == 1 ? 300 : r == 2 ? 70000 : 0);
        grid.Put(0, r, u"x").format = &format;
    }
    grid.Put(1, 3, u"no format");
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    const auto& block = result.document.blocks.at(0);
    const auto& cells = block.cells;
    EXPECT_EQ(cells[0].format, cells[2].format);  // equal heights share an entry
    auto height = [&](std::size_t i) { return block.cellFormats.at(cells[i].format - 1).rowHeight; };
    EXPECT_EQ(height(0), 300);
    EXPECT_EQ(height(4), 0xFFFE);  // beyond the 16-bit field: saturated, still set
    EXPECT_EQ(height(6), 0xFFFF);  // no custom height, no sheet default
    EXPECT_EQ(height(7), 0xFFFF);
}

TEST(CellFormatTable, SheetDefaultRowHeightFillsUnsetHeights) {
    GridBuilder grid;
    GetSheetDefaults().defaultRowHeight = 360;
    grid.Put(0, 0, u"x");
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    const auto& block = result.document.blocks.at(0);
    EXPECT_EQ(block.cellFormats.at(block.cells[0].format - 1).rowHeight, 360);
    ResetSheetDefaults();
}

// Columns of mostly equal rows: each row still gets what its own height and
// its neighbours give it, at the block's edges, next to a row of another
// format, beside a merged range and after a row of another height.
TEST(CellFormatTable, EqualRowsDifferAtEdgesMergesAndHeights) {
    GridBuilder grid;
    CellFormat top = WithBorder(1, 30, kBlue);     // column A: gives the row above its bottom
    CellFormat bottom = WithBorder(3, 30, kBlue);  // column B: gives the row below its top
    struct Case {
        std::uint16_t aBottom, bTop, bBottom, height;
    };
    const Case rows[] = {
        {30, 0, 30, 0xFFFF},   // first row: nothing above
        {30, 30, 30, 0xFFFF},  // like the rows around it, but not like the first
        {30, 30, 30, 0xFFFF},  // gives the unformatted B below its bottom
        {30, 30, 0, 0xFFFF},   // B has no format of its own
        {30, 0, 30, 0xFFFF},   // nothing from B's unformatted row above
        {0, 30, 30, 0xFFFF},   // A6 starts A6:A7: nothing from the row below
        {30, 30, 30, 0xFFFF},  // A7, merged away
        {30, 30, 30, 0xFFFF},  // like the row after it
        {30, 30, 30, 500},     // its own height
        {30, 30, 30, 0xFFFF},  // after a row of another height
        {0, 30, 30, 0xFFFF},   // last row: nothing below
    };
    const std::int32_t count = std::int32_t(std::size(rows));
    for (std::int32_t r = 0; r < count; ++r) {
        grid.Put(0, r, u"a").format = &top;
        Cell& b = grid.Put(1, r, u"b");
        if (r != 3) b.format = &bottom;
    }
    grid.Merge(0, 5, 0, 6);
    grid.Finish();
    grid.doc.rows.at(8)->customHeight = true;
    grid.doc.rows.at(8)->height = 500;
    auto result = WriteAndDecode(grid.doc);
    ASSERT_EQ(result.document.blocks.size(), 1u);
    const auto& block = result.document.blocks[0];
    auto entry = [&](std::int32_t column, std::int32_t row) {
        return block.cellFormats.at(block.cells.at(std::size_t(2 * row + column)).format - 1);
    };
    for (std::int32_t r = 0; r < count; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(entry(0, r).borders[3], rows[r].aBottom);
        EXPECT_EQ(entry(1, r).borders[1], rows[r].bTop);
        EXPECT_EQ(entry(1, r).borders[3], rows[r].bBottom);
        EXPECT_EQ(entry(0, r).rowHeight, rows[r].height);
        EXPECT_EQ(entry(1, r).rowHeight, rows[r].height);
    }
}

// Every cell a format of its own, as a sheet of many formats has: cells
// whose own and neighbouring records are equal in value share an entry,
// and a byte apart in either they do not, however far apart in value the
// formats met before them lie.
TEST(CellFormatTable, FormatsOfTheirOwnShareEntriesByRecordValue) {
    constexpr std::uint32_t kGreen = 0x00FF00;
    const CellInfo base = CellFormat().cellInfo;
    struct Case {
        const char* name;
        std::uint32_t background;
        std::uint8_t verticalAlign;
        std::uint16_t bottom;  // the own record's
        std::uint16_t top;     // the entry's, taken from the row above
        bool sameAsFirst;      // the entry of the first row
    };
    const Case rows[] = {
        {"first", base.background, base.verticalAlign, 0, 0, true},
        {"a record alike", base.background, base.verticalAlign, 0, 0, true},
        {"a bottom border", base.background, base.verticalAlign, 30, 0, false},
        {"alike, below a border", base.background, base.verticalAlign, 0, 30, false},
        {"another background", kGreen, base.verticalAlign, 0, 0, false},
        {"alike again", base.background, base.verticalAlign, 0, 0, true},
        {"another alignment", base.background, 0, 0, 0, false},
        {"alike, last", base.background, base.verticalAlign, 0, 0, true},
    };
    constexpr std::size_t kRows = std::size(rows);
    // Column B: formats of their own, all alike in value.
    std::vector<CellFormat> formats(2 * kRows);
    GridBuilder grid;
    for (std::size_t r = 0; r < kRows; ++r) {
        CellFormat& a = formats[2 * r];
        a.cellInfo.background = rows[r].background;
        a.cellInfo.verticalAlign = rows[r].verticalAlign;
        a.cellInfo.borderWidth[3] = rows[r].bottom;
        if (rows[r].bottom != 0) a.cellInfo.borderColor[3] = kBlue;
        grid.Put(0, std::int32_t(r), u"a").format = &a;
        grid.Put(1, std::int32_t(r), u"b").format = &formats[2 * r + 1];
    }
    grid.Finish();
    auto result = WriteAndDecode(grid.doc);
    ASSERT_EQ(result.document.blocks.size(), 1u);
    const auto& block = result.document.blocks[0];
    const std::uint16_t first = block.cells.at(0).format;
    for (std::size_t r = 0; r < kRows; ++r) {
        SCOPED_TRACE(rows[r].name);
        const auto& a = block.cells.at(2 * r);
        const auto& entry = block.cellFormats.at(a.format - 1);
        EXPECT_EQ(entry.background, rows[r].background);
        EXPECT_EQ(entry.verticalAlign, rows[r].verticalAlign);
        EXPECT_EQ(entry.borders[3], rows[r].bottom);
        EXPECT_EQ(entry.borders[1], rows[r].top);
        EXPECT_EQ(entry.borderColors[1], rows[r].top != 0 ? kBlue : base.borderColor[1]);
        EXPECT_EQ(a.format == first, rows[r].sameAsFirst);
        EXPECT_EQ(block.cells.at(2 * r + 1).format, first);
    }
}

}  // namespace
}  // namespace hostdoctest
