// Whole imports checked against the readers' rules where several readers
// meet: theme colours in runs, cell formats resolved from their cell style
// formats, the Normal style's font, date retyping, row heights, hyperlinks
// and the sheet chosen by the host.
#include <gtest/gtest.h>

#include <string>

#include "ImportFixture.h"
#include "import/OutputDocument.h"
#include "platform/MeasuringContext.h"
#include "support/WorkbookFixture.h"

namespace {

using Vexlor::Import::Cell;

// dk1 windowText, lt1 window, dk2 1F497D, lt2 EEECE1, accent1 4F81BD.
const std::string kTheme =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
    "<a:clrScheme name=\"t\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1></a:clrScheme></a:themeElements></a:theme>";

// The strict theme is kTheme with its one DrawingML namespace swapped, so the two differ in
// nothing else. The transitional URI must stay in kTheme: if find() came back with npos, replace()
// would throw std::out_of_range.
std::string StrictTheme() {
    std::string theme = kTheme;
    const std::string transitional = "http://schemas.openxmlformats.org/drawingml/2006/main";
    theme.replace(theme.find(transitional), transitional.size(), "http://purl.oclc.org/ooxml/drawingml/main");
    return theme;
}

// Tests fill fixture and sheetRelationships, call Import, then look at run. gtest makes a new
// object for each test, so these members start afresh. The sheet defaults and the measuring
// context are reached through free functions and outlive the object, which is why SetUp puts them
// back.
class ImportConformanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Vexlor::Import::ResetSheetDefaults();
        // The column widths expected further down hold without a measuring context, so one left
        // set by another test would change them.
        Vexlor::Import::SetMeasuringDeviceContext(nullptr);
    }

    // Builds a one-sheet package around the given worksheet children and runs the steps over it.
    // Theme, styles and shared strings must be in fixture beforehand, since Build is called here.
    // The old run is replaced and its document destroyed, so Cell pointers from an earlier Import
    // are dead afterwards. A wrong result code is an EXPECT failure only, and the test goes on to
    // its later checks.
    xftest::ImportRun& Import(const std::string& children, int expected = 0) {
        fixture.sheets = {{"Sheet1", children, sheetRelationships}};
        run = xftest::ImportRun{};
        // The document is given a pointer into bytes, so they must be stored in the run before Run
        // and stay unchanged while its output is read.
        run.bytes = fixture.Build();
        EXPECT_EQ(run.Run(), expected);
        return run;
    }

    // Font numbers in runs count from 1, so font 1 is fonts[0]. A font number of 0 wraps round in
    // the unsigned subtraction, and at() then throws instead of reading outside the list.
    [[nodiscard]] const Vexlor::Import::QVLogFont& RunFont(const Cell& cell, std::size_t i) const {
        return *run.Output().fonts.at(run.RunsOf(cell).at(i).font - 1u);
    }

    xftest::WorkbookFixture fixture;
    std::string sheetRelationships;
    xftest::ImportRun run;
};

// Case i, shared string i and column i belong together: the cells carry no r attribute and so take
// their columns in order, and cell i holds string index i.
TEST_F(ImportConformanceTest, RunColoursFromThemeIndexedRgbAndAutomatic) {
    struct Case {
        const char* color;  // attributes of <color> in a run's rPr
        // Colours are held as 0x00BBGGRR, so the accent 4F81BD is expected as 0xBD814F. 0x40000000
        // is the automatic text colour and not an RGB value.
        std::uint32_t expected;
    };
    // A tint is not a plain scaling of each channel. Half of 4F (79) would be 39 or 40, but the
    // red expected for tint -0.5 is 0x25, which is 37.
    const Case cases[] = {
        {"theme=\"0\"", 0xFFFFFFu},                // swapped to lt1: automatic background is white
        {"theme=\"1\"", 0x000000u},                // swapped to dk1: automatic foreground is black
        {"theme=\"2\"", 0xE1ECEEu},                // swapped to lt2
        {"theme=\"3\"", 0x7D491Fu},                // swapped to dk2
        {"theme=\"4\"", 0xBD814Fu},                // accent1 stays
        {"theme=\"4\" tint=\"-0.5\"", 0x614025u},  // darker by half
        {"theme=\"1\" tint=\"0.5\"", 0x808080u},   // black lightened by half
        {"theme=\"9\"", 0x40000000u},              // outside the list: no colour, the run stays automatic
        {"indexed=\"2\"", 0x0000FFu},
        {"indexed=\"64\"", 0x40000000u},
        {"rgb=\"FF00FF00\"", 0x00FF00u},
        {"auto=\"1\"", 0x40000000u},
    };
    fixture.theme = kTheme;
    std::string strings;
    std::string cells;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        strings += std::string("<si><r><rPr><color ") + cases[i].color + "/></rPr><t>x</t></r></si>";
        cells += "<c t=\"s\"><v>" + std::to_string(i) + "</v></c>";
    }
    fixture.sharedStrings = strings;
    Import("<sheetData><row>" + cells + "</row></sheetData>");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].color);
        const Cell* cell = run.CellAt(i, 0);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(run.RunsOf(*cell).size(), 1u);
        EXPECT_EQ(std::uint32_t(run.RunsOf(*cell)[0].textColor), cases[i].expected);
    }
}

TEST_F(ImportConformanceTest, InlineAndSharedTextsKeepTheirCharacters) {
    fixture.theme = kTheme;
    // The preserved spaces at both ends must survive, and the line feed is expected as a vertical
    // tab in the cell text.
    fixture.sharedStrings = "<si><t xml:space=\"preserve\"> a\nb </t></si>";
    struct Case {
        // The text continues an already opened c tag: attributes, the closing bracket, then the
        // children. The case that starts with the bracket is therefore a cell without attributes,
        // whose value text is read and whose is element is ignored.
        const char* cell;
        const char16_t* text;
        std::size_t runs;
        std::uint32_t lastColor;
    };
    // In the last case the is element holds two t elements and only the first reaches the text,
    // giving "one" and not "onetwo".
    const Case cases[] = {
        {"t=\"s\"><v>0</v>", u" a\vb ", 1, 0x40000000u},
        {"t=\"inlineStr\"><is><r><t>x</t></r><r><rPr><color theme=\"4\"/></rPr><t>y</t></r></is>", u"xy", 2,
         0xBD814Fu},
        {"t=\"inlineStr\"><v>7</v>", u"", 0, 0},     // an inline string has no value text
        {"t=\"str\"><is><t>x</t></is>", u"", 0, 0},  // only an inline string reads its is
        {"><is><t>x</t></is><v>3</v>", u"3", 1, 0x40000000u},
        {"t=\"inlineStr\"><is><t>one</t><t>two</t></is>", u"one", 1, 0x40000000u},
    };
    std::string cells;
    for (const Case& c : cases) cells += std::string("<c ") + c.cell + "</c>";
    Import("<sheetData><row>" + cells + "<c><v>0</v></c></row></sheetData>");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cell);
        const Cell* cell = run.CellAt(i, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text, cases[i].text);
        // RunsOf adds the implied run for a cell that has text but no runs of its own, so plain
        // text counts 1 and a cell without text or runs counts 0.
        ASSERT_EQ(run.RunsOf(*cell).size(), cases[i].runs);
        // With 0 runs expected, runs - 1 would wrap round to a huge index. The lastColor of those
        // cases is not used.
        if (cases[i].runs > 0) {
            EXPECT_EQ(std::uint32_t(run.RunsOf(*cell)[cases[i].runs - 1].textColor), cases[i].lastColor);
        }
    }
}

TEST_F(ImportConformanceTest, CellFormatsStartFromTheirCellStyleFormat) {
    fixture.styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.000;-0\"/></numFmts>"
        "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><b/><sz val=\"14\"/><color rgb=\"FFFF0000\"/><name val=\"Arial\"/></font></fonts>"
        "<fills><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF00FF00\"/></patternFill></fill></fills>"
        "<borders><border/><border><left style=\"thick\"/></border></borders>"
        "<cellStyleXfs><xf fontId=\"0\"/>"
        "<xf fontId=\"1\" numFmtId=\"164\" fillId=\"1\" borderId=\"1\" applyFont=\"0\"/></cellStyleXfs>"
        "<cellXfs><xf xfId=\"0\"/>"
        "<xf xfId=\"1\"/>"                                   // 1: inherits, its font does not apply
        "<xf xfId=\"1\" applyFont=\"1\"/>"                   // 2: the font applies again
        "<xf xfId=\"1\" fontId=\"0\" applyFill=\"0\"/>"      // 3: own font, no fill
        "<xf xfId=\"7\" applyBorder=\"0\" borderId=\"1\"/>"  // 4: no such base: all apply bits, but not border
        "</cellXfs>"
        "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
    Import(
        "<sheetData><row><c s=\"1\"><v>2</v></c><c s=\"2\"><v>2</v></c><c s=\"3\"><v>2</v></c>"
        "<c s=\"4\"><v>2</v></c></row></sheetData>");
    const auto& formats = run.document->cellFormats;
    // The five cellXfs entries are counted here; the two cellStyleXfs entries serve as their bases
    // and add nothing to the list.
    ASSERT_EQ(formats.size(), 5u);
    struct Case {
        // Column n uses format s = n + 1, as no cell in the sheet names format 0.
        std::size_t column;
        const char16_t* text;
        // 63 has all six apply bits set; the cases show 8 for the font, 4 for the fill and 2 for
        // the border. Base 1 turns its font off, so format 1 inherits 63 - 8 = 55. Format 3 turns
        // off the fill as well and gets 55 - 4 = 51.
        std::uint32_t applyFlags;
        std::uint32_t background;
        std::uint16_t leftBorder;
        std::int16_t runWeight;
    };
    // The last case has no base to inherit from: its number shows as 2 and not 2.000, and its
    // background is the automatic 0x50000000. It names the thick border but does not apply it, so
    // the left width is 0 where the others have 45.
    const Case cases[] = {
        {0, u"2.000", 63u & ~8u, 0x00FF00u, 45, 400},
        {1, u"2.000", 63u, 0x00FF00u, 45, 700},
        {2, u"2.000", 63u & ~8u & ~4u, 0x00FF00u, 45, 400},  // the base's fill came with its cell info,
        {3, u"2", 63u & ~2u, 0x50000000u, 0, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const Cell* cell = run.CellAt(c.column, 0);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->format, nullptr);
        EXPECT_EQ(cell->text, c.text);
        EXPECT_EQ(cell->format->applyFlags, c.applyFlags);
        EXPECT_EQ(std::uint32_t(cell->format->cellInfo.background), c.background);
        EXPECT_EQ(cell->format->cellInfo.borderWidth[0], c.leftBorder);
        ASSERT_EQ(run.RunsOf(*cell).size(), 1u);
        // Font 1 is bold, weight 700. Columns 0 and 2 have the font bit clear and show 400, while
        // column 1 sets the bit again and gets the bold font of its base.
        EXPECT_EQ(RunFont(*cell, 0).weight, c.runWeight);
    }
}

TEST_F(ImportConformanceTest, RunsStartFromCalibriInEveryImportWhateverTheLastNormalFont) {
    // Normal is Arial 10 here, unlike the Calibri 11 that runs start from, so face and height tell
    // which of the two a font came from.
    fixture.styles =
        "<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
        "<cellStyleXfs><xf fontId=\"0\"/></cellStyleXfs><cellXfs><xf xfId=\"0\" applyFont=\"0\"/></cellXfs>"
        "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
    fixture.sharedStrings = "<si><r><rPr><b/></rPr><t>run</t></r></si>";
    const std::string sheet =
        "<sheetData><row><c t=\"s\"><v>0</v></c><c s=\"0\"><v>1</v></c></row></sheetData>";
    struct Case {
        const char* name;
        // Heights are negative and in twips, 20 to the point: 11 points give -220 and 10 points
        // give -200.
        std::int16_t runHeight;
        const char16_t* runFace;
    };
    // Shared strings are read before the styles, so runs start from Calibri
    // 11; the Normal font an import leaves does not reach the next import.
    const Case cases[] = {{"first import", -220, u"Calibri"}, {"second import", -220, u"Calibri"}};
    // SetUp does not run between the passes, so the second import begins with whatever sheet
    // defaults the first one left. If shared strings picked up that Normal font, A1 would show
    // Arial and -200 in the second pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Import(sheet);
        const Cell* a1 = run.CellAt(0, 0);
        ASSERT_NE(a1, nullptr);
        EXPECT_EQ(RunFont(*a1, 0).height, c.runHeight);
        EXPECT_EQ(RunFont(*a1, 0).FaceName(), c.runFace);
        // Bold comes from the run's own rPr, laid over the starting font that supplies face and
        // height.
        EXPECT_EQ(RunFont(*a1, 0).weight, 700);
        // A cell whose format does not apply its font takes the Normal font.
        const Cell* b1 = run.CellAt(1, 0);
        ASSERT_NE(b1, nullptr);
        EXPECT_EQ(RunFont(*b1, 0).height, -200);
        EXPECT_EQ(RunFont(*b1, 0).FaceName(), u"Arial");
        EXPECT_EQ(Vexlor::Import::GetSheetDefaults().defaultFontSize, 10);
    }
}

TEST_F(ImportConformanceTest, DateFormatsRetypeNumbersDatesAndFormulaStrings) {
    // Only format 165 is declared; 10 and 14 are built in and need no numFmt. The s values count
    // the xf entries from 0, so s 4 and 5 repeat formats 10 and 14 with the apply attribute off,
    // written once as 0 and once as false.
    fixture.styles =
        "<numFmts><numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"165\"/><xf numFmtId=\"10\"/>"
        "<xf numFmtId=\"10\" applyNumberFormat=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"false\"/></cellXfs>";
    fixture.sharedStrings = "<si><t>s</t></si>";
    struct Case {
        const char* cell;
        const char16_t* text;
        std::int32_t type;
    };
    // Under a date format, numbers, formula strings, ISO dates and shared strings get type 5, but
    // a boolean stays 0 and an error stays 2. Serial 45000 is a day count in the 1900 date system
    // and falls on 2023-03-15.
    const Case cases[] = {
        {"s=\"2\"><v>45000</v>", u"2023-03-15", 5},
        {"s=\"2\" t=\"str\"><v>x</v>", u"x", 5},
        {"s=\"2\" t=\"d\"><v>2023-03-15</v>", u"2023-03-15", 5},
        {"s=\"0\" t=\"d\"><v>2023-03-15</v>", u"2023-03-15", 1},
        {"s=\"3\"><v>0.25</v>", u"25.00%", 4},
        {"s=\"2\" t=\"b\"><v>1</v>", u"TRUE", 0},
        {"s=\"2\" t=\"e\"><v>#N/A</v>", u"#N/A", 2},
        {"s=\"2\" t=\"s\"><v>0</v>", u"s", 5},
        // The number format renders and retypes whatever applyNumberFormat says.
        {"s=\"4\"><v>0.5</v>", u"50.00%", 4},
        {"s=\"5\"><v>45000</v>", u"03-15-23", 5},
    };
    std::string cells;
    for (const Case& c : cases) cells += std::string("<c ") + c.cell + "</c>";
    Import("<sheetData><row>" + cells + "</row></sheetData>");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cell);
        const Cell* cell = run.CellAt(i, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text, cases[i].text);
        EXPECT_EQ(cell->type, cases[i].type);
    }
}

TEST_F(ImportConformanceTest, SheetFormatAttributesTakeEffectInDocumentOrder) {
    struct Case {
        const char* attributes;
        double characters;
        std::uint16_t rowHeight;
    };
    // Both width attributes set the same default, so the later one wins: baseColWidth 10 gives 10,
    // while defaultColWidth 8.43 is scaled by 59 / 64 to about 7.77. Widths of 0 and -1 are
    // ignored and leave 8.09. Row heights go from points to twips, 12.5 * 20 = 250; a height of 0
    // is ignored and leaves 0xFFFF.
    const Case cases[] = {
        {"defaultColWidth=\"8.43\" baseColWidth=\"10\"", 10, 0xFFFF},
        {"baseColWidth=\"10\" defaultColWidth=\"8.43\"", 59 * 8.43 / 64, 0xFFFF},
        {"baseColWidth=\"0\" defaultColWidth=\"-1\" defaultRowHeight=\"12.5\"", 8.09, 250},
        {"defaultRowHeight=\"0\"", 8.09, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // SetUp runs once for the whole loop, so without this reset a case that sets nothing could
        // see the width or row height of the case before it.
        Vexlor::Import::ResetSheetDefaults();
        Import(std::string("<sheetFormatPr ") + c.attributes + "/><sheetData/>");
        EXPECT_DOUBLE_EQ(Vexlor::Import::GetSheetDefaults().defaultWidthInCharacters, c.characters);
        EXPECT_EQ(Vexlor::Import::GetSheetDefaults().defaultRowHeight, c.rowHeight);
    }
}

TEST_F(ImportConformanceTest, RowHeightsAndCustomFlags) {
    // The r attribute counts from 1 and the grid from 0: r 4 lands at index 3 and leaves a gap at
    // 1 and 2, and the row without r follows at index 4.
    Import(
        "<sheetData><row r=\"1\" ht=\"30\" customHeight=\"1\"><c><v>1</v></c></row>"
        "<row r=\"4\" ht=\"12.75\" customHeight=\"true\"><c><v>2</v></c></row>"
        "<row ht=\"bad\" customHeight=\"maybe\"><c><v>3</v></c></row>"
        "<row r=\"2\" ht=\"9\" customHeight=\"0\" hidden=\"1\"><c><v>4</v></c></row></sheetData>");
    struct Case {
        std::size_t row;
        bool custom;
        std::uint32_t height;
        const char16_t* text;
    };
    // Heights are ht * 20, so 12.75 points become 255. An unreadable ht or customHeight gives 0 or
    // false and does not fail the import, and a hidden row keeps its height.
    const Case cases[] = {
        {0, true, 600, u"1"}, {1, false, 0, u""},  {2, false, 0, u""},
        {3, true, 255, u"2"}, {4, false, 0, u"3"}, {5, false, 180, u"4"},  // 2 is not above 5: the next row
    };
    const auto& rows = run.Output().rows;
    ASSERT_EQ(rows.size(), 6u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(rows[c.row]->customHeight, c.custom);
        EXPECT_EQ(rows[c.row]->height, c.height);
        // TextAt returns a marker text where there is no cell, so the empty string expected in the
        // gap rows means that a blank cell was made there.
        EXPECT_EQ(run.TextAt(0, c.row), c.text);
    }
}

TEST_F(ImportConformanceTest, HyperlinksNeedAnExternalRelationship) {
    // This must be set before Import, which copies it into the sheet. The second relationship has
    // no TargetMode, which makes it internal.
    sheetRelationships =
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "hyperlink\" Target=\"https://example.org/a\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "hyperlink\" Target=\"other.xml\"/>";
    Import(
        "<sheetData><row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c><c><v>4</v></c></row></sheetData>"
        "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\"/><hyperlink ref=\"B1\" r:id=\"rId2\"/>"
        "<hyperlink ref=\"C1\" location=\"Sheet1!A1\"/><hyperlink ref=\"D1\" r:id=\"rId9\"/>"
        "<hyperlink ref=\"E1\" r:id=\"rId1\"/></hyperlinks>");
    struct Case {
        std::size_t column;
        const char16_t* target;
        std::int32_t linkColumn;
    };
    // Only A1 gets a link: B1 points to the internal relationship, C1 has just a location, and D1
    // names an id that is not declared. No link shows as an empty target and column -1.
    const Case cases[] = {{0, u"https://example.org/a", 0}, {1, u"", -1}, {2, u"", -1}, {3, u"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const Cell* cell = run.CellAt(c.column, 0);
        ASSERT_NE(cell, nullptr);
        const Vexlor::Import::CellExtra extra = run.ExtraAt(c.column, 0);
        EXPECT_EQ(extra.hyperlinkTarget, c.target);
        EXPECT_EQ(extra.hyperlinkColumn, c.linkColumn);
    }
    EXPECT_EQ(run.CellAt(4, 0), nullptr);  // a link beyond the grid makes no cell
}

TEST_F(ImportConformanceTest, ColumnStyleFontMeasuresItsWidth) {
    fixture.styles =
        "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<cellXfs><xf fontId=\"0\"/></cellXfs>";
    Import(
        "<cols><col min=\"2\" max=\"3\" width=\"12\"/><col min=\"3\" max=\"3\" width=\"30\"/></cols>"
        "<sheetData><row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c><c><v>4</v></c></row></sheetData>");
    // Without a measuring context: measured 960, default 1005.
    const std::uint32_t widths[] = {1005, 960, 960, 1005};
    // Each cell must start where the one before it ends: 0, 1005, 1965, 2925. Column numbers in
    // cols count from 1, so min 2 and max 3 mean indexes 1 and 2.
    std::uint32_t x = 0;
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(run.PlacementAt(c, 0).width, widths[c]);
        EXPECT_EQ(run.PlacementAt(c, 0).x, x);
        x += widths[c];
    }
}

TEST_F(ImportConformanceTest, StrictWorkbookResolvesStylesAndThemeTheSame) {
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        // Both passes share one test object, so the fixture is made anew to keep the first pass's
        // parts out of the strict package.
        fixture = xftest::WorkbookFixture{};
        fixture.strict = strict;
        // A strict workbook carries a strict theme.
        fixture.theme = strict ? StrictTheme() : kTheme;
        fixture.styles =
            "<fonts><font><sz val=\"12\"/><color theme=\"4\"/><name val=\"Calibri\"/></font></fonts>"
            "<fills><fill><patternFill/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<cellXfs><xf fontId=\"0\" fillId=\"1\" numFmtId=\"14\"/></cellXfs>";
        Import(
            "<sheetFormatPr defaultRowHeight=\"15\"/><pageSetup orientation=\"landscape\" paperSize=\"1\"/>"
            "<sheetData><row><c s=\"0\"><v>1</v></c></row></sheetData>");
        const Cell* a1 = run.CellAt(0, 0);
        ASSERT_NE(a1, nullptr);
        EXPECT_EQ(a1->type, 5);
        EXPECT_EQ(std::uint32_t(run.RunsOf(*a1)[0].textColor), 0xBD814Fu);
        // The gray125 pattern is one eighth dark on white: 255 * 7 / 8 is about 223, or 0xDF in
        // each channel.
        EXPECT_EQ(std::uint32_t(a1->format->cellInfo.background), 0xDFDFDFu);
        // Paper size 1 is Letter, 8.5 by 11 inches at 1440 twips to the inch. Landscape puts the
        // long side first: 11 * 1440 = 15840, then 8.5 * 1440 = 12240.
        EXPECT_EQ(run.ParamU32(20), 15840u);
        EXPECT_EQ(run.ParamU32(24), 12240u);
    }
}

}  // namespace
