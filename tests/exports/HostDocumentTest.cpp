// Workbooks imported through QV_Import as the host does, and the returned
// host document read back by the independent decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "support/TestPaths.h"
#include "support/TextHelpers.h"
#include "support/WorkbookFixture.h"
#include "tools/HostDocumentDecoder.h"

namespace {

struct Imported {
    // Starts as a value other than 0, the success result, so a result that was not filled in does
    // not pass for a good import.
    std::uint16_t result = 0xFFFF;
    std::vector<std::uint8_t> bytes;
    xfdecode::Result decoded;
    std::uint32_t pageWidth = 0, pageHeight = 0;
};

// Runs one import and gathers all that the tests look at: result, page size, raw bytes and decoded
// document. Decoding errors are reported here, so callers need to check just the result before
// they use the document.
Imported Import(const std::string& package) {
    Imported out;
    FilterParams params{};
    const auto length = static_cast<std::uint32_t>(package.size());
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    HGLOBAL document = nullptr;
    out.result =
        QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()), &document, &params);
    // The import writes the page size back into the same parameter block that carried the input
    // length. It is read before the early return, and stays 0 if the import wrote nothing there.
    std::memcpy(&out.pageWidth, params.bytes + XF_PARAM_PAGE_WIDTH, 4);
    std::memcpy(&out.pageHeight, params.bytes + XF_PARAM_PAGE_HEIGHT, 4);
    if (out.result != 0 || document == nullptr) return out;
    // The bytes are copied before the handle is freed; the decoder then works on the copy, whose
    // size the tests can also check.
    out.bytes.resize(GlobalSize(document));
    const void* data = GlobalLock(document);
    if (data != nullptr) std::memcpy(out.bytes.data(), data, out.bytes.size());
    GlobalUnlock(document);
    GlobalFree(document);
    out.decoded = xfdecode::Decode(out.bytes.data(), out.bytes.size());
    EXPECT_TRUE(out.decoded.ok) << "byte " << out.decoded.offset << ": " << out.decoded.error;
    return out;
}

// The text of a cell of the first block (line feed excluded).
std::u16string CellText(const xfdecode::Block& block, std::size_t column, std::size_t row) {
    const auto& cell = block.cells.at(row * block.columns + column);
    // Either of the low two bits marks a cell hidden under a merge. The cell that starts the merge
    // has the value 4, so it passes this test and its text is read.
    if (cell.merge & 3) return u"<covered>";
    return block.text.substr(cell.first - 1, cell.last - cell.first);
}

xftest::WorkbookFixture SmallSheet() {
    xftest::WorkbookFixture book;
    // Cells of type s refer to these strings by zero-based index: A1 holds 0, the title, and C2
    // holds 3, the string made of two formatted runs.
    book.sharedStrings =
        "<si><t>Quarterly report</t></si><si><t>Item</t></si><si><t>Price</t></si>"
        "<si><r><t>plain </t></r><r><rPr><b/><color rgb=\"FFFF0000\"/></rPr><t>bold red</t></r></si>";
    // A cell's s attribute is a zero-based index into cellXfs. Style 1 is the centred 14 pt title,
    // style 2 has the 0.00 format and the bottom border, and style 3 has a date format and the
    // yellow fill.
    book.styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></numFmts>"
        "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><b/><sz val=\"14\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
        "<borders count=\"2\"><border/><border><bottom style=\"medium\"><color rgb=\"FF0000FF\"/></bottom></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"4\"><xf xfId=\"0\"/>"
        "<xf xfId=\"0\" fontId=\"1\" applyFont=\"1\"><alignment horizontal=\"center\"/></xf>"
        "<xf xfId=\"0\" numFmtId=\"164\" applyNumberFormat=\"1\" borderId=\"1\" applyBorder=\"1\"/>"
        "<xf xfId=\"0\" numFmtId=\"14\" fillId=\"2\" applyFill=\"1\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
    // The hyperlink's r:id must match the Id in the relationships given as the third member. The
    // formula cells carry stored results that agree with their formulas, such as 3 for B3*2 with
    // 1.5 in B3.
    book.sheets.push_back(
        {"Report",
         "<cols><col min=\"1\" max=\"1\" width=\"20\" customWidth=\"1\"/></cols>"
         "<sheetData>"
         "<row r=\"1\" ht=\"24\" customHeight=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>2</v></c><c r=\"C2\" t=\"s\"><v>3</v></c></row>"
         "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Widget</t></is></c><c r=\"B3\" s=\"2\"><v>1.5</v></c>"
         "<c r=\"C3\" s=\"3\"><v>45292</v></c></row>"
         "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>A3&amp;\"!\"</f><v>Widget!</v></c><c r=\"B4\" s=\"2\"><f>B3*2</f><v>3</v></c></row>"
         "</sheetData>"
         "<mergeCells count=\"1\"><mergeCell ref=\"A1:C1\"/></mergeCells>"
         "<hyperlinks><hyperlink ref=\"A3\" r:id=\"rIdL\"/></hyperlinks>"
         "<pageSetup paperSize=\"9\" orientation=\"landscape\"/>",
         "<Relationship Id=\"rIdL\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "hyperlink\" Target=\"https://example.com/widget\" TargetMode=\"External\"/>"});
    return book;
}

TEST(HostDocument, SmallSheetImportsEndToEnd) {
    Imported imported = Import(SmallSheet().Build());
    ASSERT_EQ(imported.result, 0);
    const auto& doc = imported.decoded.document;
    // Must stop the test on failure, because the first block is used from here on.
    ASSERT_EQ(doc.blocks.size(), 1u);
    EXPECT_TRUE(doc.landscape);
    EXPECT_EQ(doc.width, 16838u);  // A4 exchanged for landscape
    EXPECT_EQ(doc.height, 11906u);
    // The page size is reported twice, in the document and in the parameter block, and the two
    // must agree. The unit is the twip, 1440 to the inch, so the 297 mm side of A4 is 16838.
    EXPECT_EQ(imported.pageWidth, 16838u);

    const auto& block = doc.blocks[0];
    ASSERT_EQ(block.rows, 4);
    ASSERT_EQ(block.columns, 3);
    struct Expected {
        // Zero-based, with the column first: {1, 2} is B3, whose 1.5 appears as 1.50 through its
        // number format.
        std::size_t column, row;
        std::u16string text;
    };
    const Expected texts[] = {
        {0, 0, u"Quarterly report"},
        {1, 0, u"<covered>"},
        {2, 0, u"<covered>"},
        {0, 1, u"Item"},
        {1, 1, u"Price"},
        {2, 1, u"plain bold red"},
        {0, 2, u"Widget"},
        {1, 2, u"1.50"},
        {0, 3, u"Widget!"},
        {1, 3, u"3.00"},
    };
    for (const auto& e : texts) {
        SCOPED_TRACE(xfdecode::Utf8(e.text));
        EXPECT_EQ(CellText(block, e.column, e.row), e.text);
    }
    // With 3 columns, cells 0 to 2 are the title row, 3 to 5 the second row, 7 is B3, and 9 and 10
    // are the formula cells A4 and B4.
    const auto& cells = block.cells;
    // The merged title spans the three columns; column A has its own width.
    EXPECT_EQ(cells[0].merge, 4);
    EXPECT_EQ(cells[0].width, cells[3].width + cells[4].width + cells[5].width);
    EXPECT_EQ(cells[4].x, cells[3].width);
    // The title's format: centred paragraph and a 14 pt bold font.
    const auto& title = block.paragraphs.at(0);
    // Format numbers are one-based, here and for fonts and cell formats below. The mask takes the
    // two alignment bits out of the flags, so other flags do not disturb the comparison.
    EXPECT_EQ(block.paragraphFormats.at(title.format - 1).flags & 0xC000, 0x8000);
    const auto& titleFont = block.fonts.at(block.runs.at(0).font - 1);
    // Font heights are in twentieths of a point and negative, as Windows writes a character
    // height: 14 pt gives -280. The row height below uses the same unit, so 24 pt gives 480.
    EXPECT_EQ(titleFont.height, -280);
    EXPECT_EQ(titleFont.weight, 700);
    EXPECT_EQ(block.cellFormats.at(cells[0].format - 1).rowHeight, 480);
    // Numbers carry the host number format; the formula cells their R1C1 text.
    ASSERT_NE(cells[7].numberFormat, 0);
    EXPECT_EQ(block.strings.at(cells[7].numberFormat - 1), u"0.00");
    EXPECT_EQ(cells[7].numeric, 1);
    // The style sets just a bottom border, so index 3 is the bottom edge.
    EXPECT_EQ(block.cellFormats.at(cells[7].format - 1).borders[3], 30);
    EXPECT_NE(cells[9].formula, 0);
    EXPECT_NE(cells[10].formula, 0);
    // The hyperlink is a field on the linked cell's runs.
    ASSERT_EQ(block.fields.size(), 1u);
    EXPECT_EQ(block.fields[0].text, u"https://example.com/widget");
    // The rich string has a red bold run.
    bool redRun = false;
    // Colours have red in the lowest byte, so the workbook's FFFF0000 (alpha, red, green, blue)
    // appears here as 0x0000FF.
    for (const auto& run : block.runs) redRun = redRun || run.color == 0x0000FF;
    EXPECT_TRUE(redRun);
    // Rendering the document never fails on a valid one.
    EXPECT_NE(xfdecode::Render(doc).find("Quarterly report"), std::string::npos);
}

TEST(HostDocument, EmptyAndFarAwayCellsGiveSmallDocuments) {
    struct Case {
        const char* name;
        std::string sheetData;
        // Cells without content must not stretch the table. In the last case the empty cell is the
        // sheet's final one, and a table reaching it would need 1048576 * 16384 cells, over 17
        // thousand million.
        std::size_t blocks;
    };
    const Case cases[] = {
        {"no rows", "<sheetData/>", 0},
        {"only empty cells", "<sheetData><row r=\"3\"><c r=\"C3\"/></row></sheetData>", 0},
        {"one far-away empty cell",
         "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
         "<row r=\"1048576\"><c r=\"XFD1048576\"/></row></sheetData>",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xftest::WorkbookFixture book;
        book.sheets.push_back({"S", c.sheetData, ""});
        Imported imported = Import(book.Build());
        ASSERT_EQ(imported.result, 0);
        EXPECT_EQ(imported.decoded.document.blocks.size(), c.blocks);
        if (c.blocks == 0) {
            // Both cases without a block must give exactly this size, so empty cells leave no
            // trace in the document.
            EXPECT_EQ(imported.bytes.size(), 194u);
        } else {
            EXPECT_EQ(imported.decoded.document.blocks[0].rows, 1);
            EXPECT_EQ(imported.decoded.document.blocks[0].columns, 1);
        }
    }
}

TEST(HostDocument, ManyRowsSplitIntoBlocksInOrder) {
    std::string rows;
    for (int r = 1; r <= 3000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"inlineStr\"><is><t>row " + std::to_string(r) +
                "</t></is></c><c><v>" + std::to_string(r) + "</v></c></row>";
    xftest::WorkbookFixture book;
    book.sheets.push_back({"S", "<sheetData>" + rows + "</sheetData>", ""});
    Imported imported = Import(book.Build());
    ASSERT_EQ(imported.result, 0);
    const auto& blocks = imported.decoded.document.blocks;
    // With a single block the loop below would say nothing about rows that continue from one block
    // to the next.
    ASSERT_GT(blocks.size(), 1u);
    std::size_t row = 0;
    for (const auto& block : blocks) {
        EXPECT_LE(block.text.size(), 65534u);
        // The index r restarts in each block while row runs on through the document. A row lost,
        // repeated or swapped at a block boundary therefore shows up as a wrong text.
        for (std::size_t r = 0; r < block.rows; ++r, ++row) {
            const std::string n = std::to_string(row + 1);
            ASSERT_EQ(CellText(block, 0, r), u"row " + xftest::Widen(n));
            ASSERT_EQ(CellText(block, 1, r), xftest::Widen(n));
        }
    }
    // Rows missing at the very end would pass the loop unnoticed; the total catches them.
    EXPECT_EQ(row, 3000u);
}

// Every workbook of the repository (the example and tests/data) imports into
// a document the decoder accepts, with every sheet named in turn.
TEST(HostDocument, RepositoryWorkbooksImportIntoValidDocuments) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const char* folder : {"examples", "tests/data"}) {
        const fs::path dir = fs::path(xftest::SourceDir()) / folder;
        // A folder that does not exist is skipped, but the check after the loop still demands at
        // least one workbook, so the test cannot pass without importing anything.
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.path().extension() == ".xlsx") files.push_back(entry.path());
    }
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const std::string package = xftest::ReadFileBytes(file.string());
        Imported imported = Import(package);
        if (imported.result != 0) {
            // A failed import is recorded and the loop goes on, so one run names each workbook
            // that does not import.
            ADD_FAILURE() << "result " << imported.result;
            continue;
        }
        EXPECT_FALSE(xfdecode::Render(imported.decoded.document).empty());
    }
}

}  // namespace
