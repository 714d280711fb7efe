// The worksheet reader over whole packages: display texts by cell type,
// row and cell placement, merges, hyperlinks, page setup and sheet defaults.
#include "import/WorksheetParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "ImportFixture.h"
#include "import/OutputDocument.h"
#include "platform/MeasuringContext.h"
#include "support/WorkbookFixture.h"

namespace {

using Vexlor::Import::CellType;

class WorksheetReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Vexlor::Import::ResetSheetDefaults();
        Vexlor::Import::SetMeasuringDeviceContext(nullptr);
    }

    // Imports one sheet with the given children of <worksheet>.
    xftest::ImportRun& Import(const std::string& children, int expected = 0) {
        fixture.sheets = {{"Sheet1", children, sheetRelationships}};
        run.bytes = fixture.Build();
        EXPECT_EQ(run.Run(), expected);
        return run;
    }

    xftest::WorkbookFixture fixture;
    std::string sheetRelationships;
    xftest::ImportRun run;
};

// A string item reads alike as a shared string and as a cell's `is`: the
// same text and the same runs, whatever order and nesting its parts have.
TEST_F(WorksheetReaderTest, SharedAndInlineItemsReadAlike) {
    const char* items[] = {
        "<t>plain</t>",
        "<r><t>text before</t><rPr><b/></rPr></r><r><t> its font</t></r>",
        "<r><rPr><i/></rPr><rPr><b/></rPr><t>first props</t><t>second text</t></r>",
        "<t>a<o:x xmlns:o=\"urn:o\">b<t>c</t></o:x>d</t><t>second own text</t>",
        "<r><rPr><o:b xmlns:o=\"urn:o\"/><sz val=\"20\"/><o:w xmlns:o=\"urn:o\"><b/></o:w></rPr><t>sized</t></r>",
        "<o:r xmlns:o=\"urn:o\"><t>foreign run</t></o:r><rPh><t>phonetic</t></rPh><t>own</t>",
        "<r><rPr><u/></rPr></r><r><rPr><u/></rPr><t></t></r><r><t>_x0041__x000D_\nB</t></r>",
        "<r><rPr><vertAlign val=\"superscript\"/></rPr><t>x</t></r><t>2</t><r><rPr><strike/></rPr><t>y</t></r>",
    };
    std::string shared, cells;
    int n = 0;
    for (const char* item : items) {
        shared += std::string("<si>") + item + "</si>";
        const std::string r = std::to_string(++n);
        cells += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(n - 1) +
                 "</v></c><c r=\"B" + r + "\" t=\"inlineStr\"><is>" + item + "</is></c></row>";
    }
    fixture.sharedStrings = shared;
    const xftest::ImportRun& read = Import("<sheetData>" + cells + "</sheetData>");
    for (std::size_t row = 0; row < std::size(items); ++row) {
        SCOPED_TRACE(items[row]);
        const Vexlor::Import::Cell* sharedCell = read.CellAt(0, row);
        const Vexlor::Import::Cell* inlineCell = read.CellAt(1, row);
        ASSERT_TRUE(sharedCell != nullptr && inlineCell != nullptr);
        EXPECT_FALSE(sharedCell->text.empty());
        EXPECT_EQ(sharedCell->text.view(), inlineCell->text.view());
        const auto sharedRuns = read.RunsOf(*sharedCell), inlineRuns = read.RunsOf(*inlineCell);
        ASSERT_EQ(sharedRuns.size(), inlineRuns.size());
        for (std::size_t i = 0; i < sharedRuns.size(); ++i) {
            EXPECT_EQ(sharedRuns[i].start, inlineRuns[i].start);
            EXPECT_EQ(sharedRuns[i].length, inlineRuns[i].length);
            EXPECT_EQ(sharedRuns[i].font, inlineRuns[i].font);
            EXPECT_EQ(sharedRuns[i].verticalPosition, inlineRuns[i].verticalPosition);
        }
    }
    // What each shape shows.
    const std::u16string texts[] = {
        u"plain", u"text before its font", u"first props", u"abcd", u"sized", u"own", u"A\u000BB", u"x2y"};
    for (std::size_t row = 0; row < std::size(texts); ++row)
        EXPECT_EQ(read.CellAt(0, row)->text.view(), texts[row]) << row;
    EXPECT_EQ(read.RunsOf(*read.CellAt(0, 1)).size(), 2u);  // bold, then the cell's font
    EXPECT_EQ(read.RunsOf(*read.CellAt(0, 7)).size(), 3u);
}

TEST_F(WorksheetReaderTest, DisplayTextFollowsTheCellType) {
    fixture.sharedStrings = "<si><t>shared</t></si><si><r><t>rich </t></r><r><t>text</t></r></si>";
    struct Case {
        const char* name;
        const char* cell;  // attributes and children of <c>
        const char16_t* text;
        std::int32_t type;
    };
    const Case cases[] = {
        {"boolean true", "t=\"b\"><v>1</v>", u"TRUE", 0},
        {"boolean false", "t=\"b\"><v>false</v>", u"FALSE", 0},
        {"boolean that is none", "t=\"b\"><v>yes</v>", u"", 0},
        // Error values, and ISO 8601 dates without a date code, show their text as written.
        {"error", "t=\"e\"><v>#DIV/0!</v>", u"#DIV/0!", 2},
        {"iso date", "t=\"d\"><v>2026-01-05T10:00:00</v>", u"2026-01-05T10:00:00", 1},
        {"formula string", "t=\"str\"><v>a &amp; b</v>", u"a & b", 6},
        {"formula string with escaped units", "t=\"str\"><v>p_x0041_q _x005F_x0042_</v>", u"pAq _x0042_", 6},
        {"shared string", "t=\"s\"><v>0</v>", u"shared", 5},
        {"rich shared string", "t=\"s\"><v>1</v>", u"rich text", 5},
        {"shared index past the end", "t=\"s\"><v>2</v>", u"", 5},
        {"shared index negative", "t=\"s\"><v>-1</v>", u"", 5},
        {"inline string", "t=\"inlineStr\"><is><t>inline</t></is>", u"inline", 3},
        {"inline runs", "t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is>", u"inline", 3},
        {"inline string on a number cell", "><is><t>ignored</t></is>", u"", 4},
        {"number without format", "><v>1.5</v>", u"1.5", 4},
        {"unknown type is a number", "t=\"x\"><v>2</v>", u"2", 4},
        {"value on an inline string cell", "t=\"inlineStr\"><v>7</v>", u"", 3},
    };
    std::string row = "<sheetData><row r=\"1\">";
    for (const Case& c : cases) row += std::string("<c ") + c.cell + "</c>";
    row += "<c><v>end</v></c></row></sheetData>";  // keeps every column in the trimmed grid
    Import(row);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Vexlor::Import::Cell* cell = run.CellAt(i, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text, cases[i].text);
        EXPECT_EQ(cell->type, cases[i].type);
    }
}

TEST_F(WorksheetReaderTest, RunsCarryTheirFontsAndColours) {
    fixture.styles =
        "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><b/><sz val=\"11\"/><color rgb=\"FFFF0000\"/><name val=\"Calibri\"/></font></fonts>"
        "<cellXfs><xf fontId=\"0\"/><xf fontId=\"1\" applyFont=\"1\"/><xf fontId=\"1\" applyFont=\"0\"/></cellXfs>";
    fixture.sharedStrings =
        "<si><r><t xml:space=\"preserve\">plain </t></r>"
        "<r><rPr><i/><color indexed=\"3\"/><vertAlign val=\"superscript\"/></rPr><t>green</t></r></si>";
    Import(
        "<sheetData><row><c t=\"s\"><v>0</v></c><c s=\"1\"><v>2</v></c><c s=\"2\"><v>3</v></c></row></sheetData>");
    const Vexlor::Import::Cell* a1 = run.CellAt(0, 0);
    ASSERT_EQ(run.RunsOf(*a1).size(), 2u);
    EXPECT_EQ(run.RunsOf(*a1)[0].start, 0);
    EXPECT_EQ(run.RunsOf(*a1)[0].length, 6);
    EXPECT_EQ(std::uint32_t(run.RunsOf(*a1)[0].textColor), 0x40000000u);
    EXPECT_EQ(run.RunsOf(*a1)[1].start, 6);
    EXPECT_EQ(run.RunsOf(*a1)[1].length, 5);
    EXPECT_EQ(std::uint32_t(run.RunsOf(*a1)[1].textColor), 0x00FF00u);
    EXPECT_EQ(run.RunsOf(*a1)[1].verticalPosition, 0x01);
    // The bold red font of style 1 applies; style 2 does not apply its font.
    const Vexlor::Import::Cell* b1 = run.CellAt(1, 0);
    ASSERT_EQ(run.RunsOf(*b1).size(), 1u);
    EXPECT_EQ(std::uint32_t(run.RunsOf(*b1)[0].textColor), 0x0000FFu);
    const auto& fonts = run.Output().fonts;
    ASSERT_GE(run.RunsOf(*b1)[0].font, 1);
    EXPECT_EQ(std::int16_t(fonts[run.RunsOf(*b1)[0].font - 1]->weight), 700);
    const Vexlor::Import::Cell* c1 = run.CellAt(2, 0);
    EXPECT_EQ(std::uint32_t(run.RunsOf(*c1)[0].textColor), 0x40000000u);
    EXPECT_EQ(run.RunsOf(*c1)[0].font, run.RunsOf(*a1)[0].font);
}

TEST_F(WorksheetReaderTest, ColumnFormatsGiveTheirColumnsWidths) {
    fixture.styles =
        "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><cellXfs><xf/></cellXfs>";
    Import(
        "<cols><col min=\"1\" max=\"1\" width=\"20\" customWidth=\"1\"/><col min=\"3\"/>"
        "<col max=\"4\" width=\"5\"/></cols>"
        "<sheetData><row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row></sheetData>");
    // Without a measuring context a measured width is 960, the default 1005.
    ASSERT_EQ(run.Output().columnFormats.size(), 1u);  // the others lack min or max
    EXPECT_EQ(run.PlacementAt(0, 0).width, 960u);
    EXPECT_EQ(run.PlacementAt(1, 0).width, 1005u);
    EXPECT_EQ(run.PlacementAt(1, 0).x, 960u);
}

TEST_F(WorksheetReaderTest, ColumnWidthsAreMeasuredOnTheHostsContext) {
    if (!Vexlor::Platform::ResolveFontFamily(u"Calibri"))
        GTEST_SKIP() << "no Calibri or substitute installed";
    HDC dc = CreateMeasuringDC();
    ASSERT_NE(dc, nullptr);
    // The host hands its measuring context in the parameter block.
    std::memcpy(run.params.bytes + XF_PARAM_DEVICE_CONTEXT, &dc, sizeof dc);
    fixture.styles =
        "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><cellXfs><xf/></cellXfs>";
    Import(
        "<cols><col min=\"1\" max=\"1\" width=\"20\"/></cols>"
        "<sheetData><row><c><v>1</v></c><c><v>2</v></c></row></sheetData>");
    const std::uint32_t measured =
        std::uint32_t(Vexlor::Import::ColumnWidthFromCharacters(20, u"Calibri", 11));
    const std::uint32_t standard =
        std::uint32_t(Vexlor::Import::ColumnWidthFromCharacters(8.09, u"Calibri", 11) + 45);
    Vexlor::Import::SetMeasuringDeviceContext(nullptr);
    DeleteDC(dc);
    EXPECT_NE(measured, 960u);
    EXPECT_EQ(run.PlacementAt(0, 0).width, measured);
    EXPECT_EQ(run.PlacementAt(1, 0).width, standard);
}

TEST_F(WorksheetReaderTest, RowsAndCellsArePlacedByTheirNumbers) {
    Import(
        "<sheetData>"
        "<row r=\"3\" ht=\"30\" customHeight=\"1\"><c r=\"B3\"><v>1</v></c></row>"
        "<row r=\"3\"><c><v>2</v></c><c><v>3</v></c><c r=\"A4\"><v>4</v></c></row>"  // repeated number: next row
        "<row r=\"6\"><c r=\"C7\"><v>5</v></c></row>"  // the cell moves the row on
        "</sheetData>");
    const auto& rows = run.Output().rows;
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(run.TextAt(1, 2), u"1");
    // Rows skipped over keep the default height; the written row has its own.
    EXPECT_FALSE(rows[0]->customHeight);
    EXPECT_EQ(rows[0]->height, 0u);
    EXPECT_TRUE(rows[2]->customHeight);
    EXPECT_EQ(rows[2]->height, 600u);
    EXPECT_EQ(run.TextAt(0, 3), u"2");
    EXPECT_EQ(run.TextAt(1, 3), u"3");
    EXPECT_EQ(run.TextAt(2, 3), u"4");  // left of the previous cell: next column
    EXPECT_EQ(run.TextAt(2, 6), u"5");
    EXPECT_EQ(run.TextAt(2, 5), u"");
}

TEST_F(WorksheetReaderTest, RowsReadOnlyTheirOwnCellsAndValues) {
    // Every element is a level of its row, foreign ones too: cells, values,
    // formulas and inline strings count only as direct children of their
    // row and cell; a value's text is all of its text, nested elements'
    // included.
    Import(
        "<sheetData xmlns:x=\"urn:other\">"
        "<row r=\"1\"><c><v>1<x:b>2</x:b>3</v></c>"
        "<c><v>4<v>5</v>6</v><v>7</v></c>"
        "<c><x:c><v>8</v></x:c></c>"
        "<c><extLst><v>9</v></extLst></c>"
        "<x:wrap><c><v>10</v></c></x:wrap>"
        "<c t=\"inlineStr\">skipped<is><t>in</t></is></c>"
        "<c><f>1+1</f><v>2</v></c></row>"
        "<row><c><v>last</v></c><c/><c/><c/><c/><c/></row>"
        "</sheetData>");
    EXPECT_EQ(run.TextAt(0, 0), u"123");
    EXPECT_EQ(run.TextAt(1, 0),
              u"456"
              u"7");  // two values, one after the other
    EXPECT_EQ(run.TextAt(2, 0), u"");
    EXPECT_EQ(run.TextAt(3, 0), u"");
    EXPECT_EQ(run.TextAt(4, 0), u"in");  // the wrapped cell is none of the row's
    EXPECT_EQ(run.TextAt(5, 0), u"2");
    const Vexlor::Import::Cell* formula = run.CellAt(5, 0);
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(run.ExtraAt(5, 0).formula, u"1+1");
    EXPECT_EQ(run.TextAt(0, 1), u"last");
}

// Letters of a 0-based column, as a cell reference writes them.
std::string ColumnName(int column) {
    std::string letters;
    for (int n = column; n >= 0; n = n / 26 - 1) letters.insert(letters.begin(), char('A' + n % 26));
    return letters;
}

// Where each cell with text is ("row column text"), row by row, and the
// grid's extent.
std::vector<std::string> GridTexts(const xftest::ImportRun& run) {
    const auto& rows = run.Output().rows;
    std::vector<std::string> texts{std::to_string(rows.size()) + " rows"};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        texts.push_back(std::to_string(rows[r]->cells.size()) + " cells");
        for (std::size_t c = 0; c < rows[r]->cells.size(); ++c) {
            const std::u16string_view text = rows[r]->cells[c].text;
            if (!text.empty())
                texts.push_back(std::to_string(r) + " " + std::to_string(c) + " " +
                                std::string(text.begin(), text.end()));
        }
    }
    return texts;
}

TEST_F(WorksheetReaderTest, CellsComparedWithTheNextCellsTextArePlacedAsParsed) {
    // A cell's reference is first compared with the text of the cell after
    // the one placed last: over letters that carry (Z, AZ, ZZ), references
    // that repeat, skip, go back, change the row, are not references or
    // are missing, every cell lands where its parsed reference puts it,
    // with the comparison on and off.
    std::string first = "<row r=\"1\">";
    int value = 0;
    const auto cell = [&](const std::string& reference) {
        const std::string r = reference.empty() ? "" : " r=\"" + reference + "\"";
        return "<c" + r + "><v>" + std::to_string(++value) + "</v></c>";
    };
    for (int column = 0; column < 60; ++column) first += cell(ColumnName(column) + "1");
    for (int column : {700, 701, 702, 703, 16381, 16382, 16383}) first += cell(ColumnName(column) + "1");
    first += "</row>";
    // Row numbers that carry (9, 99, 999), rows without a number and a
    // row that goes back.
    std::string carried;
    for (int row = 1; row <= 1002; ++row) {
        const std::string number = std::to_string(row);
        carried += (row % 7 == 0 ? "<row>" : "<row r=\"" + number + "\">") + cell("A" + number) +
                   cell("B" + number) + "</row>";
    }
    carried += "<row r=\"5\">" + cell("A1003") + cell("B1003") + "</row>";
    // Rows of references near the cell after the last: the next cell
    // mostly, else a column or a row on either side, around the rows and
    // columns where a digit or a letter carries.
    std::mt19937 random(7);
    std::string near;
    int column = 0;
    int row = 1;
    // Numbers three apart, so that a cell two rows on never passes the next.
    for (int r = 0; r < 99; ++r) {
        row = std::array{0, 97, 997}[std::size_t(r / 33)] + 1 + 3 * (r % 33);
        column = std::array{0, 24, 25, 26, 700, 701, 702}[random() % 7];
        near += "<row r=\"" + std::to_string(row) + "\">";
        for (int c = 0; c < 24; ++c) {
            // The next column mostly, else one skipped, the same or the one
            // before; the same row mostly, else one on either side or two on.
            const int step = int(random() % 10);
            const int at = column + std::array{1, 1, 1, 1, 2, 0, -1, 1, 1, 2}[std::size_t(step)];
            const int rowAt = row + std::array{0, 0, 0, 0, 0, 0, 0, 1, 2, -1}[std::size_t(step)];
            column = std::max(at, 0);
            near += cell(ColumnName(column) + std::to_string(std::max(rowAt, 1)));
        }
        near += "</row>";
    }
    struct Case {
        const char* name;
        std::string rows;
        int expected;
    };
    const Case cases[] = {
        {"letters that carry", first, 0},
        {"rows that carry", carried, 0},
        {"references near the next cell", near, 0},
        {"repeated, skipped, back, leading zeros, other rows",
         "<row r=\"2\">" + cell("B2") + cell("B2") + cell("D02") + cell("A2") + cell("F3") + cell("G3") +
             cell("G2") + cell("") + cell("J3") + cell("d3") + cell("L3") + cell("M03") + "</row>" + "<row>" +
             cell("") + cell("B4") + cell("") + cell("D4") + cell("E5") + "</row>",
         0},
        {"skips after the next cell",
         "<row r=\"1\">" + cell("B1") + cell("C1") + cell("E1") + cell("F1") + cell("H1") + cell("H2") +
             cell("I2") + cell("K3") + "</row>",
         0},
        {"a row number that gains a digit",
         "<row r=\"99\">" + cell("A99") + "</row><row>" + cell("A200") + "</row><row r=\"999\">" +
             cell("A999") + "</row><row>" + cell("A1000") + "</row>",
         0},
        {"no reference is the next column",
         "<row r=\"9\">" + cell("A9") + cell("A9B") + cell("C9") + cell("") + cell("E10") + cell("$F$10") +
             cell("G10") + "</row>",
         0},
        {"past the last column", "<row r=\"1\">" + cell("XFC1") + cell("XFD1") + cell("XFE1") + "</row>", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sheet = "<sheetData>" + c.rows + "</sheetData>";
        const bool was = Vexlor::Import::Parsers::SetNextCellReferences(false);
        Import(sheet, c.expected);
        const auto parsed = GridTexts(run);
        Vexlor::Import::Parsers::SetNextCellReferences(true);
        Import(sheet, c.expected);
        const auto compared = GridTexts(run);
        Vexlor::Import::Parsers::SetNextCellReferences(was);
        EXPECT_EQ(compared, parsed);
    }
    // The comparison's own placement of the first sheet.
    Import("<sheetData>" + first + "</sheetData>");
    EXPECT_EQ(run.TextAt(0, 0), u"1");
    EXPECT_EQ(run.TextAt(26, 0), u"27");   // AA1
    EXPECT_EQ(run.TextAt(52, 0), u"53");   // BA1
    EXPECT_EQ(run.TextAt(702, 0), u"63");  // AAA1
    EXPECT_EQ(run.TextAt(16383, 0), u"67");
}

TEST_F(WorksheetReaderTest, FarAwayEmptyCellsBuildNoHugeGrid) {
    // An empty cell at the sheet's far corner is trimmed away; a reference
    // beyond the sheet is no reference and goes to the next column.
    Import(
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"XFE2\"><v>2</v></c><c r=\"A1048577\"><v>3</v></c></row>"
        "<row r=\"1048576\"><c r=\"XFD1048576\"/></row></sheetData>");
    ASSERT_EQ(run.Output().rows.size(), 2u);
    EXPECT_EQ(run.Output().rows[0]->cells.size(), 2u);
    EXPECT_EQ(run.TextAt(0, 1), u"2");
    EXPECT_EQ(run.TextAt(1, 1), u"3");
}

TEST_F(WorksheetReaderTest, OneLargeSharedStringCannotExhaustMemory) {
    // A small file whose one string many cells name: the text budget ends
    // the import with 3 (out of memory) instead of growing without bound.
    fixture.sharedStrings = "<si><t>" + std::string(1000, 'x') + "</t></si>";
    std::string cells;
    for (int i = 0; i < 50; ++i) cells += "<c t=\"s\"><v>0</v></c>";
    run.prepare = [](Vexlor::Packaging::ExcelDocument& document) { document.output.textBudget = 20000; };
    Import("<sheetData><row>" + cells + "</row></sheetData>", 3);
}

TEST_F(WorksheetReaderTest, AMergeOfTheWholeSheetIsOutOfMemoryAtOnce) {
    Import(
        "<sheetData><row><c><v>1</v></c></row></sheetData>"
        "<mergeCells><mergeCell ref=\"A1:XFD1048576\"/></mergeCells>",
        3);
    EXPECT_LT(run.Output().cellCount, 1000u);  // refused before the cells were made
}

TEST_F(WorksheetReaderTest, OverlappingMergesCannotCostMoreThanTheGridHolds) {
    std::string merges;
    for (int i = 0; i < 10; ++i) merges += "<mergeCell ref=\"A1:B1000\"/>";
    run.prepare = [](Vexlor::Packaging::ExcelDocument& document) { document.output.cellBudget = 10000; };
    Import("<sheetData><row><c><v>1</v></c></row></sheetData><mergeCells>" + merges + "</mergeCells>", 3);
}

TEST_F(WorksheetReaderTest, ASheetPastTheCellBudgetIsRefusedAsItsCellsArrive) {
    // The budget is counted as each cell is made: the refusal comes in the
    // row that passes it, with no more cells made than the budget holds.
    std::string rows = "<sheetData>";
    for (int r = 1; r <= 200; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 25; ++c) rows += "<c><v>1</v></c>";
        rows += "</row>";
    }
    run.prepare = [](Vexlor::Packaging::ExcelDocument& document) { document.output.cellBudget = 1000; };
    Import(rows + "</sheetData>", 3);
    EXPECT_LE(run.Output().cellCount, 1000u + 25u);
    EXPECT_EQ(run.Output().rows.size(), 41u);  // the 41st row passes the budget
}

TEST_F(WorksheetReaderTest, ARowTooLargeForAnySheetIsRefusedWhileItIsRead) {
    // The row's elements are counted as they arrive, before the row ends.
    std::string row = "<sheetData><row>";
    for (std::size_t i = 0; i <= Vexlor::Import::kMaxFragmentElements; ++i) row += "<v/>";
    Import(row + "</row></sheetData>", 3);
}

TEST_F(WorksheetReaderTest, AValueLongerThanAnyTextIsRefusedWhileItIsRead) {
    const std::string value(Vexlor::Import::Parsers::kMaxPendingTextUnits + 1, '1');
    Import("<sheetData><row><c><v>" + value + "</v></c></row></sheetData>", 3);
}

TEST_F(WorksheetReaderTest, ASheetWithoutContentEndsWithNoRows) {
    // Row 2 keeps a merge flag, but its column holds no text: the trim takes
    // every column, and rows without cells are no rows.
    Import(
        "<sheetData><row r=\"3\"><c r=\"B3\" s=\"7\"/></row></sheetData>"
        "<mergeCells><mergeCell ref=\"A1:A2\"/></mergeCells>");
    EXPECT_TRUE(run.Output().rows.empty());
}

TEST_F(WorksheetReaderTest, StyleIndexesOutsideTheTableGiveNoFormat) {
    fixture.styles = "<cellXfs><xf/><xf numFmtId=\"10\"/></cellXfs>";
    Import(
        "<sheetData><row><c s=\"1\"><v>0.5</v></c><c s=\"2\"><v>0.5</v></c><c s=\"-1\"><v>0.5</v></c>"
        "<c s=\"x\"><v>0.5</v></c></row></sheetData>");
    EXPECT_EQ(run.TextAt(0, 0), u"50.00%");
    EXPECT_EQ(run.CellAt(1, 0)->format, nullptr);
    EXPECT_EQ(run.TextAt(1, 0), u"0.5");
    EXPECT_EQ(run.CellAt(2, 0)->format, nullptr);
    EXPECT_EQ(run.CellAt(3, 0)->format, run.document->cellFormats[0].get());  // no number: style 0
}

// Each cell format shows its own number format, however many formats share
// a code or an id, and a date/time code makes the cell's number text.
TEST_F(WorksheetReaderTest, EveryCellFormatShowsItsOwnNumberFormat) {
    fixture.styles =
        "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"0.0\"/><numFmt numFmtId=\"166\" formatCode=\"yyyy\"/></numFmts>"
        "<cellXfs><xf/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>"
        "<xf numFmtId=\"10\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/><xf numFmtId=\"166\"/></cellXfs>";
    struct Case {
        const char16_t* text;
        std::int32_t type;
    };
    const Case cases[] = {
        {u"45000.25", 4},    {u"45000.3", 4}, {u"45000.3", 4},  {u"2023", 5},
        {u"4500025.00%", 4}, {u"45000.3", 4}, {u"03-15-23", 5}, {u"2023", 5},
    };
    std::string row = "<sheetData><row r=\"1\">";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        row += "<c s=\"" + std::to_string(i) + "\"><v>45000.25</v></c>";
    Import(row + "</row></sheetData>");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("cell format " + std::to_string(i));
        EXPECT_EQ(run.TextAt(i, 0), cases[i].text);
        EXPECT_EQ(run.CellAt(i, 0)->type, cases[i].type);
    }
}

TEST_F(WorksheetReaderTest, MergedRangesSetFlagsAndMayGrowTheGrid) {
    Import(
        "<sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>a</v></c><c r=\"D1\"><v>d</v></c></row>"
        "<row r=\"2\"><c r=\"B2\"><v>b</v></c></row>"
        "</sheetData>"
        "<mergeCells><mergeCell ref=\"B2:D3\"/><mergeCell ref=\"D1:C1\"/><mergeCell ref=\"bad\"/>"
        "<mergeCell ref=\"A:B\"/><mergeCell ref=\"A1:XFE1\"/><mergeCell ref=\"A1:B1\"/></mergeCells>");
    const auto flags = [&](std::size_t column, std::size_t row) {
        const Vexlor::Import::Cell* cell = run.CellAt(column, row);
        return cell ? cell->mergeFlags : 0xFFFF;
    };
    // Row 3 was never written: the range grows the grid to cover it.
    ASSERT_EQ(run.Output().rows.size(), 3u);
    EXPECT_EQ(flags(1, 1), 4);
    EXPECT_EQ(flags(2, 1), 5);
    EXPECT_EQ(flags(3, 1), 1);
    EXPECT_EQ(flags(1, 2), 6);
    EXPECT_EQ(flags(2, 2), 7);
    EXPECT_EQ(flags(3, 2), 3);
    // A reversed range sets nothing.
    EXPECT_EQ(flags(2, 0), 0);
    EXPECT_EQ(flags(3, 0), 0);
    // A1:B1 ends before a column of the grid: A1 spans A and B, C1 keeps
    // its own place.
    EXPECT_EQ(flags(0, 0), 4);
    EXPECT_EQ(flags(1, 0), 1);
    EXPECT_EQ(run.PlacementAt(0, 0).width, 2 * 1005u);
    EXPECT_EQ(run.PlacementAt(2, 0).x, 2 * 1005u);
    EXPECT_EQ(run.PlacementAt(2, 0).width, 1005u);
}

TEST_F(WorksheetReaderTest, ExternalHyperlinksMarkTheFirstCellOfTheirRange) {
    sheetRelationships = "<Relationship Id=\"rIdH1\" Type=\"" + fixture.RelType("hyperlink") +
                         "\" Target=\"https://example.com/a?b=1\" TargetMode=\"External\"/>"
                         "<Relationship Id=\"rIdH2\" Type=\"" +
                         fixture.RelType("hyperlink") + "\" Target=\"other.xml\"/>";
    Import(
        "<sheetData><row r=\"1\"><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>"
        "<row r=\"2\"><c><v>4</v></c><c><v>5</v></c><c><v>6</v></c></row></sheetData>"
        "<hyperlinks><hyperlink ref=\"A1:B2\" r:id=\"rIdH1\"/><hyperlink ref=\"C1\" r:id=\"rIdH2\"/>"
        "<hyperlink ref=\"C2\" location=\"Sheet1!A1\"/><hyperlink ref=\"Z9\" r:id=\"rIdH1\"/></hyperlinks>");
    const Vexlor::Import::Cell* a1 = run.CellAt(0, 0);
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(run.ExtraAt(0, 0).hyperlinkTarget, u"https://example.com/a?b=1");
    EXPECT_EQ(run.ExtraAt(0, 0).hyperlinkColumn, 0);
    EXPECT_EQ(run.ExtraAt(0, 0).hyperlinkRow, 0);
    for (const auto& [column, row] : {std::pair{1, 1}, {2, 0}, {2, 1}}) {
        ASSERT_NE(run.CellAt(column, row), nullptr);
        EXPECT_TRUE(run.ExtraAt(column, row).hyperlinkTarget.empty());
        EXPECT_EQ(run.ExtraAt(column, row).hyperlinkColumn, -1);
    }
}

TEST_F(WorksheetReaderTest, PageSetupAndMarginsAreWrittenBack) {
    struct Case {
        const char* name;
        const char* elements;
        std::uint32_t width, height, orientation;
        std::uint32_t param20, param24;
    };
    const Case cases[] = {
        {"default A4", "", 11906, 16838, 0, 11906, 16838},
        {"letter", "<pageSetup paperSize=\"1\"/>", 12240, 15840, 0, 12240, 15840},
        {"landscape A4 swaps only in the block", "<pageSetup paperSize=\"9\" orientation=\"landscape\"/>",
         11906, 16838, 1, 16838, 11906},
        {"paper size 0 and 67 are none", "<pageSetup paperSize=\"0\"/><pageSetup paperSize=\"67\"/>", 11906,
         16838, 0, 11906, 16838},
        {"unknown orientation", "<pageSetup orientation=\"sideways\" paperSize=\"8\"/>", 16838, 23811, 0,
         16838, 23811},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run = xftest::ImportRun{};
        Import(std::string("<sheetData><row><c><v>1</v></c></row></sheetData>") + c.elements);
        EXPECT_EQ(run.Output().pageWidth, c.width);
        EXPECT_EQ(run.Output().pageHeight, c.height);
        EXPECT_EQ(run.Output().orientation, c.orientation);
        EXPECT_EQ(run.ParamU32(20), c.param20);
        EXPECT_EQ(run.ParamU32(24), c.param24);
    }
    run = xftest::ImportRun{};
    Import("<sheetData/><pageMargins left=\"0.7\" right=\"-1\" top=\"1e300\" bottom=\"0\" header=\"0.3\"/>");
    // Negative and oversized margins are skipped like values that do not parse.
    const std::array<std::uint16_t, 4> margins{1008, 1134, 1134, 0};
    EXPECT_EQ(run.Output().margins, margins);
}

TEST_F(WorksheetReaderTest, SheetFormatSetsTheDefaults) {
    Import("<sheetFormatPr defaultColWidth=\"8.43\" defaultRowHeight=\"15\"/><sheetData/>");
    const Vexlor::Import::SheetDefaults& defaults = Vexlor::Import::GetSheetDefaults();
    // Without a measuring context: t = 960, p = 64.
    EXPECT_DOUBLE_EQ(defaults.defaultWidthInCharacters, 59 * 8.43 / 64);
    EXPECT_EQ(defaults.defaultRowHeight, 300);
    EXPECT_EQ(Vexlor::Import::DefaultColumnWidth(), 1005u);

    run = xftest::ImportRun{};
    Vexlor::Import::ResetSheetDefaults();
    Import("<sheetFormatPr baseColWidth=\"10\" defaultRowHeight=\"1e300\"/><sheetData/>");
    EXPECT_DOUBLE_EQ(Vexlor::Import::GetSheetDefaults().defaultWidthInCharacters, 10);
    EXPECT_EQ(Vexlor::Import::GetSheetDefaults().defaultRowHeight, 0xFFFF);  // too large: skipped
}

TEST_F(WorksheetReaderTest, StrictSheetsReadTheSame) {
    fixture.strict = true;
    fixture.sharedStrings = "<si><t>strict</t></si>";
    Import(
        "<sheetData><row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c></row></sheetData>"
        "<mergeCells><mergeCell ref=\"B2:C2\"/></mergeCells>");
    EXPECT_EQ(run.TextAt(1, 1), u"strict");
    EXPECT_EQ(run.CellAt(1, 1)->mergeFlags, 0);  // the last column loses bit 2 in the trim
}

// Rows and their content are read by namespace URI, whatever the prefix; a
// sheet may mix the strict and transitional spreadsheet namespaces.
TEST_F(WorksheetReaderTest, RowContentIsKnownByItsNamespace) {
    const std::string other = "xmlns:o=\"urn:other\"";
    const struct {
        const char* name;
        std::string cell;
        const char16_t* text;
    } cases[] = {
        {"prefixed", std::string("<x:c xmlns:x=\"") + xftest::kMainNs + "\" r=\"A1\"><x:v>1</x:v></x:c>",
         u"1"},
        {"strict in a transitional sheet",
         std::string("<c xmlns=\"") + xftest::kStrictMainNs + "\" r=\"B1\"><v>2</v></c>", u"2"},
        {"foreign cell", "<o:c " + other + " r=\"C1\"><v>3</v></o:c>", u""},
        {"foreign value", "<c r=\"D1\"><o:v " + other + ">4</o:v></c>", u""},
        {"value inside an unknown child", "<c r=\"E1\"><extra><v>5</v></extra><v>6</v></c>", u"6"},
        {"type in an unknown namespace", "<c r=\"F1\" xmlns:u=\"urn:u\" u:t=\"b\"><v>1</v></c>", u"TRUE"},
        {"type in another known namespace",
         "<c r=\"G1\" xmlns:q=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
         "q:t=\"b\"><v>1</v></c>",
         u"1"},
        {"value in pieces", "<c r=\"H1\"><v>1<!-- x -->2<![CDATA[3]]></v></c>", u"123"},
        {"inline string", "<c r=\"I1\" t=\"inlineStr\"><is><t>in</t></is></c>", u"in"},
        {"formula and value", "<c r=\"J1\"><f>1+1</f><v>2</v></c>", u"2"},
        {"last", "<c r=\"K1\"><v>7</v></c>", u"7"},
    };
    // A row in another namespace is no row: its cells are not read.
    std::string row = "<sheetData><o:row " + other + " r=\"1\"><c><v>9</v></c></o:row>";
    row += std::string("<x:row xmlns:x=\"") + xftest::kMainNs + "\" r=\"1\">";
    for (const auto& c : cases) row += c.cell;
    row += "</x:row></sheetData>";
    Import(row);
    EXPECT_EQ(run.Output().rows.size(), 1u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(run.TextAt(i, 0), cases[i].text);
    }
    EXPECT_EQ(run.ExtraAt(9, 0).formula, u"1+1");
}

TEST_F(WorksheetReaderTest, TheHostChoosesTheSheetByExactName) {
    fixture.sheets = {
        {"First", "<sheetData><row><c><v>1</v></c></row></sheetData>", ""},
        {"Second", "<sheetData><row><c><v>2</v></c></row></sheetData><pageSetup paperSize=\"1\"/>", ""}};
    run.bytes = fixture.Build();
    run.sheetName = u"Second";
    ASSERT_EQ(run.Run(), 0);
    EXPECT_EQ(run.TextAt(0, 0), u"2");
    EXPECT_EQ(run.ParamU32(20), 12240u);

    xftest::ImportRun other;
    other.bytes = run.bytes;
    other.sheetName = u"second";  // case differs: no such sheet
    EXPECT_EQ(other.Run(), 9);

    xftest::ImportRun none;
    none.bytes = xftest::WorkbookFixture{}.Build();
    EXPECT_EQ(none.Run(), 1);
}

}  // namespace
