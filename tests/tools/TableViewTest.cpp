// The host program's table view over small decoded documents made here:
// display widths, merged ranges, wrapping, scaling and the legend.
#include "tools/TableView.h"

#include "base/Utf.h"
#include "support/TextHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Paragraph flags of an alignment.
constexpr std::uint16_t kLeft = 0, kRight = 1 << xfdecode::kAlignShift, kCentre = 2 << xfdecode::kAlignShift;
// Merge flags: a merged range's first cell, the cells right of it, its last
// column, the cells below its first row.
constexpr std::uint16_t kRangeFirst = xfdecode::kMergeLeftOfLast;
// A cell inside the range has neighbours on both sides and carries both bits, so testing for the
// bit of kRangeLast finds the inside cells as well as the last one.
constexpr std::uint16_t kRangeInside = xfdecode::kMergeRightOfFirst | xfdecode::kMergeLeftOfLast;
constexpr std::uint16_t kRangeLast = xfdecode::kMergeRightOfFirst;
constexpr std::uint16_t kRangeBelow = xfdecode::kMergeBelowFirst;

// Filled by position in the tables, so the order of the fields matters. With the text alone it is
// a plain, unmerged, left-aligned cell.
struct CellSpec {
    std::u16string text;
    std::uint16_t merge = 0;
    std::uint16_t align = kLeft;
    bool numeric = false;              // a number
    std::u16string numberFormat = {};  // the cell's number format, if any
};

// A number's or date's cell, right-aligned as the import writes it.
CellSpec Number(std::u16string text) { return {std::move(text), 0, kRight, true, {}}; }

// One block as the writer lays it out: a visible cell's text and its
// paragraph end at a line feed, a covered cell has an empty range at the
// current position, a merged range's first cell is as wide as the range.
xfdecode::Document MakeDocument(const std::vector<std::uint32_t>& widths,
                                const std::vector<std::vector<CellSpec>>& rows) {
    xfdecode::Block block;
    block.rows = static_cast<std::uint16_t>(rows.size());
    block.columns = static_cast<std::uint16_t>(widths.size());
    block.fonts.push_back({-220, 400, 0, 0, 0, 1, u"Calibri"});
    block.cellFormats.push_back({});  // top-aligned
    // The order fixes the one-based numbers used for paragraphs below: 1 left, 2 right, 3 centred.
    for (std::uint16_t flags : {kLeft, kRight, kCentre}) {
        xfdecode::ParagraphFormat format{};
        format.flags = flags;
        block.paragraphFormats.push_back(format);
    }
    // Positions count UTF-16 units from 1 and run on through all cells of the block. A first cell
    // "ab" covers 1 to 3 with its line feed, and the next cell starts at 4.
    std::uint16_t position = 1;
    for (const auto& row : rows) {
        std::uint32_t x = 0;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const CellSpec& spec = row[c];
            xfdecode::TableCell cell{};
            // One-based, naming the single cell format added above.
            cell.format = 1;
            cell.merge = spec.merge;
            cell.numeric = spec.numeric;
            if (!spec.numberFormat.empty()) {
                block.strings.push_back(spec.numberFormat);
                // The size after the push is the one-based index of the new string; 0, left by the
                // value initialisation, stands for no number format.
                cell.numberFormat = static_cast<std::uint16_t>(block.strings.size());
            }
            cell.x = x;
            // A row must not have more cells than there are widths, since this access is
            // unchecked.
            cell.width = widths[c];
            // The width grows over the cells that follow until one lacks the right-of-first bit:
            // three columns of 480 give 1440. x still advances by the cell's own column, so the
            // covered cells keep their places.
            if (spec.merge == kRangeFirst)
                for (std::size_t k = c + 1; k < row.size() && (row[k].merge & kRangeLast); ++k)
                    cell.width += widths[k];
            x += widths[c];
            cell.first = position;
            if (xfdecode::IsCovered(cell)) {
                // last lies one before first, which marks an empty range. The position does not
                // move, and any text given for a covered cell is not written.
                cell.last = static_cast<std::uint16_t>(position - 1);
            } else {
                block.text += spec.text + u'\n';
                // The line feed belongs to the cell, so last is first plus the text's length,
                // without subtracting one.
                cell.last = static_cast<std::uint16_t>(position + spec.text.size());
                const std::uint16_t format = spec.align == kRight ? 2 : spec.align == kCentre ? 3 : 1;
                block.paragraphs.push_back({format, cell.first, cell.last});
                position = static_cast<std::uint16_t>(cell.last + 1);
            }
            block.cells.push_back(cell);
        }
    }
    // A closing paragraph stands after the last cell's text, at the next free position.
    block.paragraphs.push_back({1, position, position});
    // Appended after the number formats, so the indexes already stored in the cells stay correct.
    block.strings.push_back(u"Calibri");
    xfdecode::Document document;
    document.blocks.push_back(std::move(block));
    return document;
}

// The sample text of the last check is 1 + 2 + 1 + 2 = 6 columns wide, though it has five UTF-16
// units.
TEST(CodePointWidth, NarrowWideAndZeroWidthCharacters) {
    struct Case {
        char32_t c;
        int width;
    } cases[] = {
        {U'A', 1},      {U'\u00E9', 1},     {U'\u0416', 1},  // Latin, Cyrillic
        {U'\u0301', 0}, {U'\u200B', 0},     {U'\uFE0F', 0},  // combining acute, zero-width space, selector
        {U'\u6F22', 2}, {U'\uAC00', 2},     {U'\uFF21', 2},  // CJK, Hangul, fullwidth A
        {U'\u3042', 2}, {U'\U0001F600', 2}, {U'\U00020000', 2},
        {U'\uFF61', 1},  // halfwidth katakana punctuation
    };
    for (const Case& c : cases) {
        // Traced as a number, because a combining or zero-width character would not be visible in
        // the message.
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(xftool::CodePointWidth(c.c), c.width);
    }
    // A surrogate pair is one character.
    EXPECT_EQ(xftool::DisplayWidth(u"a\U0001F600b\u6F22"), 6u);
}

// One input table with the exact text expected for it; the legend is cut off before the
// comparison, so a change of its wording does not touch these cases.
struct LayoutCase {
    const char* name;
    std::vector<std::uint32_t> widths;  // twips
    std::vector<std::vector<CellSpec>> rows;
    std::size_t terminal;
    const char* table;  // without the legend
};

// A terminal column is 120 twips and neighbouring columns have a gap of two. The merged title
// spans 4 + 2 + 4 + 2 + 4 = 16 columns, so five spaces centre its five letters. The wrapping case
// has a terminal of 12, just 6 + 2 + 4, and nothing to spare; the same cells at 80 let the first
// column grow to the 13 of "one two three".
TEST(LayOutTable, RowsInColumnsOfTheImportedWidths) {
    // Numbers take precedence when space is short. With 30 columns, 4 go to gaps and 6 to
    // "-42.50", which leaves 10 for each of the other two. In the case with 28 columns, four of
    // width 8 need 38 with their gaps and a fifth would need 48, more than the 40 there are, so 24
    // are left out. A lone number of 7 digits in a terminal of 5 turns into #s, as a cut number
    // would read as a different one.
    const LayoutCase cases[] = {
        // 480 twips are four terminal columns.
        {"wide and combining characters pad by their display width",
         {480, 480},
         {{{u"\u6F22\u5B57"}, {u"x"}}, {{u"ab"}, {u"y"}}, {{u"e\u0301te\u0301"}, {u"z"}}},
         80,
         "\u6F22\u5B57  x\n"
         "ab    y\n"
         "e\u0301te\u0301   z\n"},
        {"a merged range spans its columns and the gaps between them",
         {480, 480, 480},
         {{{u"Title", kRangeFirst, kCentre}, {u"", kRangeInside}, {u"", kRangeLast}},
          {{u"a"}, {u"b"}, {u"c", 0, kRight}}},
         80,
         "     Title\n"
         "a     b        c\n"},
        {"cells below a merged range's first row stay blank",
         {480, 480},
         {{{u"v"}, {u"x"}}, {{u"", kRangeBelow}, {u"y"}}},
         80,
         "v     x\n"
         "      y\n"},
        {"texts wrap at spaces inside their column, long words break",
         {720, 480},
         {{{u"one two three"}, {u"x"}}, {{u"abcdefgh"}, {u"y"}}},
         12,
         "one     x\n"
         "two\n"
         "three\n"
         "abcdef  y\n"
         "gh\n"},
        // 54 columns at the imported widths; 26 are left after the gaps.
        {"a table wider than the terminal scales down to fit",
         {2400, 2400, 1200},
         {{{u"left"}, {u"right", 0, kRight}, {u"c"}}},
         30,
         "left              right  c\n"},
        {"a wide character in a one-column cell still shows",
         {120, 120},
         {{{u"\u6F22\u5B57"}, {u"x"}}},
         5,
         "\u6F22  x\n"
         "\u5B57\n"},
        {"free width goes to the columns whose texts wrap",
         {720, 480},
         {{{u"one two three"}, {u"x"}}, {{u"abcdefgh"}, {u"y"}}},
         80,
         "one two three  x\n"
         "abcdefgh       y\n"},
        {"a number or date widens its column, never splits",
         {480, 480},
         {{Number(u"-42.50"), {u"x"}}, {Number(u"$1,234,567.89"), {u"y"}}, {Number(u"2026-01-05"), {u"z"}}},
         80,
         "       -42.50  x\n"
         "$1,234,567.89  y\n"
         "   2026-01-05  z\n"},
        {"a date under its number format is never split, a text without digits under one wraps",
         {480, 720},
         {{{u"2026-01-05", 0, kLeft, false, u"yyyy-mm-dd"}, {u"x"}},
          {{u"Total sum of all", 0, kLeft, false, u"0.00"}, {u"y"}}},
         16,
         "2026-01-05  x\n"
         "Total sum   y\n"
         "of all\n"},
        {"a number with no room shows as #s",
         {480},
         {{Number(u"1234567")}, {Number(u"12")}},
         5,
         "#####\n"
         "   12\n"},
        {"scaled columns keep their numbers' width",
         {2400, 2400, 960},
         {{{u"left"}, Number(u"1,234,567.89"), {u"c"}}},
         31,
         "left         1,234,567.89  c\n"},
        {"a narrow column keeps its number's width, the others share the rest",
         {2400, 2400, 480},
         {{{u"left"}, {u"right", 0, kRight}, Number(u"-42.50")}},
         30,
         "left             right  -42.50\n"},
        {"columns that do not fit are left out and named",
         {960, 960, 960, 960, 960, 960, 960, 960, 960, 960, 960, 960, 960, 960,
          960, 960, 960, 960, 960, 960, 960, 960, 960, 960, 960, 960, 960, 960},
         {{{u"a"}, {u"b"}, {u"c"}, {u"d"}, {u"e"}, {u"f"},  {u"g"},
           {u"h"}, {u"i"}, {u"j"}, {u"k"}, {u"l"}, {u"m"},  {u"n"},
           {u"o"}, {u"p"}, {u"q"}, {u"r"}, {u"s"}, {u"t"},  {u"u"},
           {u"v"}, {u"w"}, {u"x"}, {u"y"}, {u"z"}, {u"aa"}, {u"ab", 0, kRight}}},
         40,
         "a         b         c         d\n"
         "(24 columns of 28 left out, E to AB:\n"
         "they do not fit in the terminal's 40\n"
         "columns)\n"},
        {"control characters show as spaces, bidirectional controls are dropped",
         {960, 480},
         {{{u"a\u202Eb\u2066c\u2069"}, {u"x\u009B2Jy"}}},
         80,
         "abc       x 2Jy\n"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = xftool::LayOutTable(MakeDocument(c.widths, c.rows), c.terminal);
        // The search starts in front of the final line feed and so finds the one that ends the
        // table, just before the legend.
        const std::size_t legend = out.rfind('\n', out.size() - 2);
        // npos + 1 would wrap to 0 and make the table below empty, so the test stops here.
        ASSERT_NE(legend, std::string::npos);
        EXPECT_EQ(out.substr(0, legend + 1), c.table);
        std::size_t start = 0;
        // Measured as display width after conversion back to UTF-16, because byte counts mislead:
        // a CJK character takes three bytes in UTF-8 and two columns on the terminal.
        for (std::size_t end; (end = out.find('\n', start)) < legend; start = end + 1)
            EXPECT_LE(xftool::DisplayWidth(Vexlor::Platform::ToUtf16(out.substr(start, end - start))),
                      c.terminal);
    }
}

// A bounded table shows its first rows and says how many are left out, and
// a cell's first lines; unbounded, every row and line.
TEST(LayOutTable, RowsAndCellLinesAreBoundedUnlessAllAreAsked) {
    std::vector<std::vector<CellSpec>> rows;
    for (int r = 0; r < 100; ++r) rows.push_back({{u"row" + Vexlor::Platform::ToUtf16(std::to_string(r))}});
    // A line of 21 columns holds seven copies of "ab", 20 columns without the trailing space, so
    // 80 copies need 12 lines.
    rows[1][0].text = xftest::Repeat(u"ab ", 80);  // 12 lines of 21 columns
    // The column is one terminal column wide by its twips and reaches 21 through the free width.
    const xfdecode::Document document = MakeDocument({120}, rows);
    // With three rows, the count is one line for row0, the limited lines of the long cell, one for
    // row2 and four for the note, which names 100 - 3 = 97 rows. A maxRows of 0 lifts both limits:
    // 99 rows of one line and one of 12.
    struct Case {
        std::size_t maxRows;
        std::size_t lines;  // the table's, notes included, legend not
        const char* tail;
    } cases[] = {
        {3, 1 + xftool::kMaxCellLines + 1 + 4, "row2\n(97 more rows not\nshown: --rows N shows\n"},
        {0, 99 + 12, "row98\nrow99\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxRows);
        xftool::TableOptions options;
        options.width = 21;
        options.maxRows = c.maxRows;
        const std::string out = xftool::LayOutTable(document, options);
        const std::string table = out.substr(0, out.rfind('\n', out.size() - 2) + 1);
        EXPECT_EQ(static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')), c.lines) << table;
        EXPECT_NE(table.find(c.tail), std::string::npos) << table;
        // The ellipsis marks a cell whose further lines were dropped, so it is looked for just in
        // the bounded run.
        if (c.maxRows != 0) {
            EXPECT_NE(table.find("ab ab\u2026\n"), std::string::npos) << table;
        }
    }
}

// Covers both singular and plural forms, with zero taking the plural, and then how the counts
// combine over two blocks.
TEST(LayOutTable, LegendCountsRowsColumnsFontsFormulasAndHyperlinks) {
    xfdecode::Document document = MakeDocument({960, 960}, {{{u"a"}, {u"b"}}});
    EXPECT_EQ(xftool::LayOutTable(document, 80),
              "a         b\n1 row, 2 columns, 1 font, 0 formulas, 0 hyperlinks\n");

    // A second block repeats the first's font and adds one of its own.
    xfdecode::Block second = document.blocks[0];
    // Differs from the copied font in its second value alone, which is enough to count as another
    // font. The two blocks list three fonts, of which two are distinct.
    second.fonts.push_back({-220, 700, 0, 0, 0, 1, u"Calibri"});
    // Both cells hold the same formula value, yet the legend must report two: it counts cells with
    // a formula, not different formulas.
    second.cells[0].formula = 1;
    second.cells[1].formula = 1;
    second.fields.push_back({1, 1, u"https://example.com/"});
    document.blocks.push_back(second);
    const std::string out = xftool::LayOutTable(document, 80);
    // Rows add up over the blocks while the columns stay at 2 and do not become 4.
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1),
              "2 rows, 2 columns, 2 fonts, 2 formulas, 1 hyperlink\n");
}

}  // namespace
