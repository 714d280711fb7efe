// Small workbooks imported through QV_Import whose display texts, formulas
// and layout once came out wrong: each case shows what the file means.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "support/WorkbookFixture.h"
#include "tools/HostDocumentDecoder.h"

namespace {

// What one import gave back, and one-based positions turned into plain lookups. The decoded part
// is filled only when the import returned 0 with a document, so a test asserts the result before
// it calls an accessor; without a block, at(0) throws. Block, Cell, Text and Formula all read the
// first block, and their columns and rows count from zero.
struct Imported {
    // Differs from every code these tests expect (0, 3 and 9), so a value that was not overwritten
    // cannot pass for an outcome.
    std::uint16_t result = 0xFFFF;
    std::string bytes;
    xfdecode::Result decoded;

    [[nodiscard]] const xfdecode::Block& Block() const { return decoded.document.blocks.at(0); }
    // Cells lie row by row. In a block of 3 columns, column 1 of row 1 is at index 1 * 3 + 1 = 4.
    // A column past the width is not caught here: it lands in the next row, and at() throws only
    // past the last cell.
    [[nodiscard]] const xfdecode::TableCell& Cell(std::size_t column, std::size_t row) const {
        const xfdecode::Block& block = Block();
        return block.cells.at(row * block.columns + column);
    }
    // The cell's display text (its closing line feed excluded).
    [[nodiscard]] std::u16string Text(std::size_t column, std::size_t row) const {
        // Both positions count from one, and last is that of the closing line feed. With first 1
        // and last 5 the call is substr(0, 4), the four units before the line feed; an empty cell
        // has first equal to last and gives an empty string.
        const xfdecode::TableCell& cell = Cell(column, row);
        return Block().text.substr(cell.first - 1, cell.last - cell.first);
    }
    // The cell's formula as R1C1 text; empty when it has none.
    [[nodiscard]] std::u16string Formula(std::size_t column, std::size_t row) const {
        // The formula number counts from one into the block's strings, which leaves 0 free to mean
        // no formula.
        const xfdecode::TableCell& cell = Cell(column, row);
        return cell.formula == 0 ? std::u16string() : Block().strings.at(cell.formula - 1);
    }
};

// Runs one import from memory and decodes the document it returns. With measure set, a device
// context is passed along, otherwise a null one; an empty sheet name is passed as a null pointer,
// meaning that no sheet is asked for. The caller must check result, as a refused import comes back
// with no bytes and no blocks.
Imported Import(const std::string& package, bool measure = false, const std::u16string& sheet = u"") {
    Imported out;
    // The parameters are a zeroed byte array with fields at fixed offsets. They are written with
    // memcpy because a field's offset need not suit the alignment of its type.
    FilterParams params{};
    const auto length = static_cast<std::uint32_t>(package.size());
    // The package is handed over as a bare pointer and may contain zero bytes, so its length has
    // to travel in the parameters.
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    HDC dc = measure ? CreateMeasuringDC() : nullptr;
    std::memcpy(params.bytes + XF_PARAM_DEVICE_CONTEXT, &dc, sizeof dc);
    // Points into the caller's string, which outlives the call to QV_Import even when it is a
    // temporary.
    const char16_t* name = sheet.empty() ? nullptr : sheet.c_str();
    std::memcpy(params.bytes + XF_PARAM_SHEET_NAME, &name, sizeof name);
    HGLOBAL document = nullptr;
    out.result =
        QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()), &document, &params);
    // Comes before the early return below, so the context is released whatever the result.
    if (dc != nullptr) DeleteDC(dc);
    if (out.result != 0 || document == nullptr) return out;
    // The bytes are copied out because the global block is freed right after, while tests still
    // compare and decode them later.
    out.bytes.assign(static_cast<const char*>(GlobalLock(document)), GlobalSize(document));
    GlobalUnlock(document);
    GlobalFree(document);
    out.decoded = xfdecode::Decode(reinterpret_cast<const std::uint8_t*>(out.bytes.data()), out.bytes.size());
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns one. A decoding error is therefore recorded here and the test goes
    // on.
    EXPECT_TRUE(out.decoded.ok) << "byte " << out.decoded.offset << ": " << out.decoded.error;
    return out;
}

// One sheet "S" with the given children of <worksheet>.
xftest::WorkbookFixture OneSheet(const std::string& children) {
    xftest::WorkbookFixture book;
    book.sheets.push_back({"S", children, ""});
    return book;
}

// An import leaves nothing behind that shapes the next one: a workbook in
// Arial 10 with tall default rows and an indent, imported between two
// imports of a plain workbook, changes none of the plain one's bytes.
TEST(ImportResults, EachImportDependsOnlyOnItsInput) {
    // Every setting here differs from what the plain workbook should show: font, default row
    // height, base column width and an indent of 2 against 1. Whatever survived this import would
    // be visible in the next one.
    xftest::WorkbookFixture arial = OneSheet(
        "<sheetFormatPr defaultRowHeight=\"30\" baseColWidth=\"12\"/>"
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row></sheetData>");
    arial.styles =
        "<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
        "<cellStyleXfs><xf fontId=\"0\"/></cellStyleXfs>"
        "<cellXfs><xf xfId=\"0\"/><xf xfId=\"0\"><alignment indent=\"2\"/></xf></cellXfs>"
        "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
    xftest::WorkbookFixture plain = OneSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>bold</t></r></is></c></row></sheetData>");
    // Names no fonts, so the faces checked below can come only from the importer's own default.
    plain.styles = "<cellXfs><xf/><xf><alignment indent=\"1\"/></xf></cellXfs>";
    const std::string plainPackage = plain.Build();
    // Run with and without a device context, since measuring could keep state of its own.
    for (bool measure : {false, true}) {
        SCOPED_TRACE(measure ? "measured" : "not measured");
        const Imported first = Import(plainPackage, measure);
        ASSERT_EQ(first.result, 0);
        ASSERT_EQ(Import(arial.Build(), measure).result, 0);
        const Imported again = Import(plainPackage, measure);
        ASSERT_EQ(again.result, 0);
        // Compared with == inside EXPECT_TRUE so that a failure prints the message and not two
        // binary documents.
        EXPECT_TRUE(again.bytes == first.bytes) << "the earlier import changed the bytes";
        // The byte comparison alone would pass if both plain imports were wrong in the same way;
        // these two loops check the font and the row height by value.
        for (const auto& font : again.Block().fonts) EXPECT_EQ(font.face, u"Calibri");
        for (const auto& format : again.Block().cellFormats) EXPECT_EQ(format.rowHeight, 0xFFFF);
    }
}

// A cell format's own General replaces the format of its cell style.
TEST(ImportResults, GeneralOfTheCellFormatWinsOverItsStyle) {
    xftest::WorkbookFixture book = OneSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>5196483.33</v></c><c r=\"B1\" s=\"2\"><v>5196483.33</v></c>"
        "<c r=\"C1\" s=\"3\"><v>5196483.33</v></c></row></sheetData>");
    // All three cells point to the second cell style, whose code is 164. A1 overrides it with
    // format 0 and applyNumberFormat, B1 with format 0 alone, and C1 gives no format. The trailing
    // comma in the code divides by a thousand: 5196483.33 becomes 5196.48333 and shows as
    // 5,196.48.
    book.styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"#,##0.00,\"/></numFmts>"
        "<cellStyleXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellStyleXfs>"
        "<cellXfs><xf xfId=\"0\"/><xf xfId=\"1\" numFmtId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf xfId=\"1\" numFmtId=\"0\"/><xf xfId=\"1\"/></cellXfs>";
    const Imported imported = Import(book.Build());
    ASSERT_EQ(imported.result, 0);
    EXPECT_EQ(imported.Text(0, 0), u"5196483.33");
    EXPECT_EQ(imported.Text(1, 0), u"5196483.33");
    EXPECT_EQ(imported.Text(2, 0), u"5,196.48");  // no numFmtId of its own: the style's
}

// Zip writers on Unix put their host system into the high byte of the
// version needed to extract.
TEST(ImportResults, VersionNeededIsItsLowByte) {
    xftest::WorkbookFixture book = OneSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>unix</t></is></c></row></sheetData>");
    const std::string sound = book.Build();
    // Rewrite every header's version field: local headers at +4, central ones at +6.
    std::string unix = sound;
    // Each replacement keeps the length, so the offsets stored in the archive stay right. The
    // search moves on by 2, past the "PK" just found, or it would find the same one forever. The
    // bytes 14 03 read as 0x0314: low byte 20 for version 2.0, high byte 3 for Unix.
    for (std::size_t at = 0; (at = unix.find("PK", at)) != std::string::npos; at += 2) {
        if (unix.compare(at, 4, "PK\x03\x04") == 0) unix.replace(at + 4, 2, "\x14\x03", 2);
        if (unix.compare(at, 4, "PK\x01\x02") == 0) unix.replace(at + 6, 2, "\x14\x03", 2);
    }
    // Makes sure that at least one header was changed; otherwise the import below would prove
    // nothing.
    ASSERT_NE(unix, sound);
    const Imported imported = Import(unix);
    ASSERT_EQ(imported.result, 0);
    EXPECT_EQ(imported.Text(0, 0), u"unix");
}

// Overlapping shared ranges: followers take their own group's formula; a
// group whose first formula cannot be read leaves its followers without one.
TEST(ImportResults, SharedFormulaFollowersKeepTheirGroup) {
    // A8 lies inside both A1:A10 and A6:A8 but names group 0, so it must take 2-1 and not the 3+3
    // of the nearer group. The formulas of these two groups are constants, so the text shows which
    // group was used without any shift of references.
    const Imported imported = Import(
        OneSheet(
            "<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A10\" si=\"0\">2-1</f><v>1</v></c>"
            "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B2\" si=\"1\">SUM(A:A)</f><v>1</v></c></row>"
            "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"1\"/><v>1</v></c></row>"
            "<row r=\"6\"><c r=\"A6\"><f t=\"shared\" ref=\"A6:A8\" si=\"2\">3+3</f><v>6</v></c></row>"
            "<row r=\"7\"><c r=\"A7\"><f t=\"shared\" si=\"2\"/><v>6</v></c></row>"
            "<row r=\"8\"><c r=\"A8\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row></sheetData>")
            .Build());
    ASSERT_EQ(imported.result, 0);
    // Rows count from zero here: row 6 is A7 and row 7 is A8.
    EXPECT_EQ(imported.Formula(0, 6), u"3+3");
    EXPECT_EQ(imported.Formula(0, 7), u"2-1");
    // SUM(A:A) is the formula that is not read. B1 loses it, and so does its follower B2, while
    // the groups in column A keep theirs.
    EXPECT_EQ(imported.Formula(1, 0), u"");
    EXPECT_EQ(imported.Formula(1, 1), u"");
}

// String items, shared and inline alike: their own text before or among the
// runs, escaped units decoded, phonetic runs left out.
TEST(ImportResults, StringItemsShowAllTheirTextAndNothingElse) {
    const std::string mixed = "<t>ARREST BOOKINGS for </t><r><rPr><b/></rPr><t>01/30/17</t></r>";
    // The first and third runs hold U+8AB2 and U+6BDB in UTF-8. The phonetic parts contain runs
    // and text elements of their own, so a reader that collected every text element would add
    // their characters.
    const std::string phonetic =
        "<r><t>\xE8\xAA\xB2</t></r><rPh sb=\"0\" eb=\"1\"><r><t>\xE3\x82\xAB</t></r></rPh>"
        "<r><t>\xE6\xAF\x9B</t></r><rPh sb=\"1\" eb=\"2\"><r><t>\xE3\x82\xB1</t></r></rPh>"
        "<phoneticPr fontId=\"1\" type=\"noConversion\"/>";
    // The carriage return written as _x000D_ and the line feed after it end up as a single 0x0B.
    // _x005F_ stands for an underscore, which leaves _x0041_ as literal text; decoding a second
    // time would wrongly turn it into A.
    const std::string escaped = "<t>ABC_x000D_\nDEF _x005F_x0041_</t>";
    xftest::WorkbookFixture book = OneSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is>" +
        mixed + "</is></c><c r=\"B2\" t=\"inlineStr\"><is>" + phonetic +
        "</is></c><c r=\"C2\" t=\"inlineStr\"><is>" + escaped + "</is></c></row></sheetData>");
    // The same three items in the same order as the inline cells of row 2, so both rows must show
    // the same texts.
    book.sharedStrings = "<si>" + mixed + "</si><si>" + phonetic + "</si><si>" + escaped + "</si>";
    const Imported imported = Import(book.Build());
    ASSERT_EQ(imported.result, 0);
    for (std::size_t row : {0u, 1u}) {
        SCOPED_TRACE(row == 0 ? "shared" : "inline");
        EXPECT_EQ(imported.Text(0, row), u"ARREST BOOKINGS for 01/30/17");
        EXPECT_EQ(imported.Text(1, row), u"\u8AB2\u6BDB");
        EXPECT_EQ(imported.Text(2, row),
                  u"ABC\x0B"
                  u"DEF _x0041_");  // a line feed in a cell is 0x0B
        // The own text in the cell's font, the run in its bold one.
        const xfdecode::Block& block = imported.Block();
        const xfdecode::TableCell& cell = imported.Cell(0, row);
        // Each run that starts in the cell adds a digit by weight: 1 for 400, 10 for 700, 100 for
        // anything else. One regular and one bold run make 11; losing the bold one would leave 1,
        // and an unexpected weight would push the sum past 100.
        int weights = 0;
        for (const auto& run : block.runs) {
            // Runs carry the same one-based positions as cells, so a run that starts at the
            // closing line feed is left out.
            if (run.first < cell.first || run.first >= cell.last) continue;
            // Font numbers count from one as well.
            const std::int16_t weight = block.fonts.at(run.font - 1).weight;
            weights += weight == 700 ? 10 : weight == 400 ? 1 : 100;
        }
        EXPECT_EQ(weights, 11);
    }
}

// A DDE link names no workbook: references through it stay external.
TEST(ImportResults, LinksWithoutAWorkbookKeepTheirNumber) {
    // The number in brackets is a place in the list of external references, not the number of a
    // part. Places 1 and 4 lead to the DDE link, 2 and 3 to the link to Book.xlsx, and 5 lies past
    // the end of the list.
    xftest::WorkbookFixture book = OneSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>[1]S!A1</f><v>1</v></c>"
        "<c r=\"C1\"><f>[2]S!A1+[3]S!A1</f><v>1</v></c><c r=\"D1\"><f>[4]S!A1+[5]S!A1</f><v>1</v></c>"
        "</row></sheetData>");
    // The fourth link is the first part again.
    book.workbookExtra =
        "<externalReferences><externalReference r:id=\"rIdE1\"/><externalReference r:id=\"rIdE2\"/>"
        "<externalReference r:id=\"rIdE3\"/><externalReference r:id=\"rIdE1\"/></externalReferences>";
    // Assigned before the loop, which appends; the other way round, this would wipe out the first
    // two relationships.
    book.workbookRelsExtra = "<Relationship Id=\"rIdE3\" Type=\"" + book.RelType("externalLink") +
                             "\" Target=\"externalLinks/externalLink2.xml\"/>";
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        book.workbookRelsExtra += "<Relationship Id=\"rIdE" + n + "\" Type=\"" +
                                  book.RelType("externalLink") + "\" Target=\"externalLinks/externalLink" +
                                  n + ".xml\"/>";
    }
    const std::string linkOpen =
        std::string("<externalLink xmlns=\"") + book.MainNs() + "\" xmlns:r=\"" + book.RelNs() + "\">";
    book.extraParts = {
        {"xl/externalLinks/externalLink1.xml",
         linkOpen + "<ddeLink ddeService=\"Excel\" ddeTopic=\"Other\"><ddeItems/></ddeLink></externalLink>"},
        {"xl/externalLinks/externalLink2.xml", linkOpen + "<externalBook r:id=\"rId1\"/></externalLink>"},
        {"xl/externalLinks/_rels/externalLink2.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             book.RelType("externalLinkPath") +
             "\" TargetMode=\"External\" Target=\"Book.xlsx\"/></Relationships>"},
    };
    const Imported imported = Import(book.Build());
    ASSERT_EQ(imported.result, 0);
    // B1 refers to A1, one column to the left, hence C[-1]. The link has no workbook name to put
    // in, so its number stays.
    EXPECT_EQ(imported.Formula(1, 0), u"'[1]S'!R[0]C[-1]");
    EXPECT_EQ(imported.Formula(2, 0), u"'[Book.xlsx]S'!R[0]C[-2]+'[Book.xlsx]S'!R[0]C[-2]");
    // The DDE part reached through the fourth place keeps the number 4 written in the formula, not
    // the 1 of its first place. A number without any entry is kept the same way.
    EXPECT_EQ(imported.Formula(3, 0), u"'[4]S'!R[0]C[-3]+'[5]S'!R[0]C[-3]");
}

// A link whose externalBook names a relationship its part lacks (or has no
// relationships at all) costs only the formulas that refer to it.
TEST(ImportResults, AnExternalBookWithoutItsRelationshipLosesOnlyItsFormulas) {
    // Link 1 asks for rId7 while its relationships hold rId1, link 2 has no relationships part,
    // and link 3 is complete. F1 and G1 add a shared group built on link 1, so the follower has to
    // lose its formula along with the first cell.
    xftest::WorkbookFixture book = OneSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>[1]S!A1+1</f><v>2</v></c>"
        "<c r=\"C1\"><f>A1+[2]S!A1</f><v>3</v></c><c r=\"D1\"><f>SUM([3]S!A1:B2)</f><v>4</v></c>"
        "<c r=\"E1\"><f>(A1+1)*2</f><v>4</v></c>"
        "<c r=\"F1\"><f t=\"shared\" ref=\"F1:G1\" si=\"0\">[1]S!B1</f><v>6</v></c>"
        "<c r=\"G1\"><f t=\"shared\" si=\"0\"/><v>7</v></c></row></sheetData>");
    book.workbookExtra = "<externalReferences>";
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        book.workbookExtra += "<externalReference r:id=\"rIdE" + n + "\"/>";
        book.workbookRelsExtra += "<Relationship Id=\"rIdE" + n + "\" Type=\"" +
                                  book.RelType("externalLink") + "\" Target=\"externalLinks/externalLink" +
                                  n + ".xml\"/>";
    }
    book.workbookExtra += "</externalReferences>";
    const std::string linkOpen =
        std::string("<externalLink xmlns=\"") + book.MainNs() + "\" xmlns:r=\"" + book.RelNs() + "\">";
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        book.RelType("externalLinkPath") +
        "\" TargetMode=\"External\" Target=\"Book.xlsx\"/></Relationships>";
    book.extraParts = {
        {"xl/externalLinks/externalLink1.xml", linkOpen + "<externalBook r:id=\"rId7\"/></externalLink>"},
        {"xl/externalLinks/_rels/externalLink1.xml.rels", rels},
        {"xl/externalLinks/externalLink2.xml", linkOpen + "<externalBook r:id=\"rId1\"/></externalLink>"},
        {"xl/externalLinks/externalLink3.xml", linkOpen + "<externalBook r:id=\"rId1\"/></externalLink>"},
        {"xl/externalLinks/_rels/externalLink3.xml.rels", rels},
    };
    const Imported imported = Import(book.Build());
    ASSERT_EQ(imported.result, 0);
    // Columns B, C, F and G, the cells whose formulas go through link 1 or 2.
    for (std::size_t column : {1u, 2u, 5u, 6u}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(imported.Formula(column, 0), u"");
        // The stored value must still show without the formula. Each of these cells holds its
        // column index plus one: column 1 gives '1' + 1, the text "2".
        EXPECT_EQ(imported.Text(column, 0), std::u16string(1, char16_t(u'1' + column)));
    }
    // From D1, A1 is three columns to the left, and B2 is one row down and two columns to the
    // left.
    EXPECT_EQ(imported.Formula(3, 0), u"SUM('[Book.xlsx]S'!R[0]C[-3]:R[1]C[-2])");
    // A formula without any link, to show that its neighbours' loss does not reach it.
    EXPECT_EQ(imported.Formula(4, 0), u"(R[0]C[-4]+1)*2");
}

// A date cell holds ISO 8601 text. Under a date or time code it shows the
// date it names, in either date system; under any other code, or when it
// names no day the calendar holds, it shows as written.
TEST(ImportResults, DateCellsShowTheirDateUnderDateCodes) {
    struct Case {
        const char* code;
        const char* value;
        const char16_t* shown;
        const char16_t* shown1904;  // when it differs
    };
    // 1899-12-31T12:00 is day 1.5 in the 1900 system, so [h] gives 36 hours; in the 1904 system it
    // lies before the first day and shows as written. 1899-12-29 is too early for both. The last
    // cases are each one detail away from an accepted form: hour 24, a month of one digit, a
    // trailing space, a Z without a time, an offset, a trailing colon. Digits past the
    // milliseconds are cut off.
    const Case cases[] = {
        {"dd/mm/yyyy", "2024-01-15", u"15/01/2024", nullptr},
        {"yyyy-mm-dd hh:mm", "2024-01-15T10:30:00", u"2024-01-15 10:30", nullptr},
        {"yyyy-mm-dd hh:mm:ss.000", "2024-02-29T23:59:59.1234567891Z", u"2024-02-29 23:59:59.123", nullptr},
        {"yyyy-mm-dd hh:mm", "1904-01-01T06:00", u"1904-01-01 06:00", nullptr},
        {"h:mm:ss", "00:00:01", u"0:00:01", nullptr},
        {"[h]:mm", "1899-12-31T12:00", u"36:00", u"1899-12-31T12:00"},
        {"d-mmm-yy", "9999-12-31", u"31-Dec-99", nullptr},
        {"General", "2024-01-15", u"2024-01-15", nullptr},
        {"0.00", "2024-01-15", u"2024-01-15", nullptr},
        {"dd/mm/yyyy", "1899-12-29", u"1899-12-29", nullptr},
        {"dd/mm/yyyy", "2023-02-29", u"2023-02-29", nullptr},
        {"dd/mm/yyyy", "2024-01-15T24:00:00", u"2024-01-15T24:00:00", nullptr},
        {"dd/mm/yyyy", "2024-1-15", u"2024-1-15", nullptr},
        {"dd/mm/yyyy", "2024-01-15 ", u"2024-01-15 ", nullptr},
        {"dd/mm/yyyy", "2024-01-15Z", u"2024-01-15Z", nullptr},
        {"dd/mm/yyyy", "2024-01-15T10:30+01:00", u"2024-01-15T10:30+01:00", nullptr},
        {"h:mm", "10:30:", u"10:30:", nullptr},
    };
    // The list starts with a plain format at index 0, so case i uses style i + 1 and number format
    // 164 + i: the first case has style 1 and format 164.
    std::string formats, xfs = "<xf/>", row;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = std::to_string(164 + i);
        formats += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + cases[i].code + "\"/>";
        xfs += "<xf numFmtId=\"" + id + "\" applyNumberFormat=\"1\"/>";
        // The cells carry no reference and take the next column in turn, which puts case i in
        // column i.
        row += "<c s=\"" + std::to_string(i + 1) + "\" t=\"d\"><v>" + cases[i].value + "</v></c>";
    }
    for (const bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904 ? "1904" : "1900");
        xftest::WorkbookFixture book = OneSheet("<sheetData><row r=\"1\">" + row + "</row></sheetData>");
        book.styles = "<numFmts>" + formats + "</numFmts><cellXfs>" + xfs + "</cellXfs>";
        if (date1904) book.workbookExtra = "<workbookPr date1904=\"1\"/>";
        const Imported imported = Import(book.Build());
        ASSERT_EQ(imported.result, 0);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].code) + " of " + cases[i].value);
            // The 1904 text is used only where a case has one; elsewhere both date systems must
            // show the same.
            const char16_t* shown = date1904 && cases[i].shown1904 ? cases[i].shown1904 : cases[i].shown;
            EXPECT_EQ(imported.Text(i, 0), shown);
        }
    }
}

// A broken entry of another sheet neither stops the import nor the names query.
TEST(ImportResults, ABrokenSheetEntryBlocksOnlyItself) {
    xftest::WorkbookFixture book =
        OneSheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c></row></sheetData>");
    // A second sheets element whose entry has an empty relationship id, so its name can be read
    // but no part can be found for it.
    book.workbookExtra = "<sheets><sheet name=\"Broken\" sheetId=\"2\" r:id=\"\"/></sheets>";
    const std::string package = book.Build();
    const Imported first = Import(package);
    ASSERT_EQ(first.result, 0);
    EXPECT_EQ(first.Text(0, 0), u"7");
    EXPECT_EQ(Import(package, false, u"S").result, 0);
    // Asked for by name, the broken sheet does fail, with 9; the two imports above must not.
    EXPECT_EQ(Import(package, false, u"Broken").result, 9);
    // Here the length is an argument of its own, unlike in QV_Import.
    HGLOBAL names = GetDocumentPartNames(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()),
                                         DWORD(package.size()));
    ASSERT_NE(names, nullptr);
    // The whole block is compared, so its size must be exactly 20 bytes: ten units, with a zero
    // after each name and one more at the end. The expected string is given its length because it
    // would otherwise stop at the first zero.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(names)), GlobalSize(names) / 2),
              std::u16string(u"S\0Broken\0\0", 10));
    GlobalUnlock(names);
    GlobalFree(names);
}

// Widths whose twips do not fit a column are skipped like unreadable ones,
// measured or not, and the x positions of a row always add up.
TEST(ImportResults, OversizedColumnWidthsAreSkipped) {
    // XFD is column 16384, the last one of a sheet, so the table has the full width and the sums
    // below run over the longest possible row.
    const std::string row =
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c><c r=\"C1\"><v>3</v></c>"
        "<c r=\"XFD1\"><v>4</v></c></row></sheetData>";
    for (bool measure : {false, true}) {
        SCOPED_TRACE(measure ? "measured" : "not measured");
        // The same cells without any width settings. Since the oversized ones are to be skipped,
        // every column must come out as wide as here, in the same measuring mode.
        const Imported plain = Import(OneSheet(row).Build(), measure);
        ASSERT_EQ(plain.result, 0);
        for (const char* format :
             {"<sheetFormatPr defaultColWidth=\"30000000\"/>", "<sheetFormatPr baseColWidth=\"1e9\"/>",
              "<sheetFormatPr defaultColWidth=\"1e300\" baseColWidth=\"30000000\"/>"}) {
            SCOPED_TRACE(format);
            // Besides the default under test, columns B and C get explicit widths that are too
            // large, one of them far beyond any integer type.
            const Imported imported = Import(OneSheet(std::string(format) +
                                                      "<cols><col min=\"2\" max=\"2\" width=\"1e7\"/>"
                                                      "<col min=\"3\" max=\"3\" width=\"1e300\"/></cols>" +
                                                      row)
                                                 .Build(),
                                             measure);
            ASSERT_EQ(imported.result, 0);
            const xfdecode::Block& block = imported.Block();
            ASSERT_EQ(block.columns, 16384);
            // Each cell must start where the one before it ends. The sum is kept in 64 bits so
            // that it cannot wrap over 16384 columns.
            std::uint64_t x = 0;
            for (std::size_t column = 0; column < block.columns; ++column) {
                const xfdecode::TableCell& cell = imported.Cell(column, 0);
                // Fatal, so that one wrong width does not report a failure for each of the columns
                // after it.
                ASSERT_EQ(cell.x, x) << column;
                ASSERT_EQ(cell.width, plain.Cell(column, 0).width) << column;
                x += cell.width;
            }
        }
    }
}

// What the host document cannot hold (a cell's text past one block, more
// rows than a block can count, more blocks than the document can count) is
// out of memory, 3, never a failure; what it can hold is written.
TEST(ImportResults, WhatTheHostCannotHoldIsOutOfMemory) {
    auto inlineCell = [](std::size_t units) {
        return "<sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>" + std::string(units, 'y') +
               "</t></is></c></row></sheetData>";
    };
    // The second argument is the row number of the single cell that has a value; the height of the
    // table comes from the merged ranges.
    auto mergedColumn = [](const std::string& ranges, int rows) {
        return "<sheetData><row r=\"" + std::to_string(rows) +
               "\"><c><v>1</v></c></row></sheetData><mergeCells>" + ranges + "</mergeCells>";
    };
    // 100,000 rows of ten 226-unit shared strings: more than 65,535 blocks.
    xftest::WorkbookFixture strings;
    std::string data = "<sheetData>";
    for (int r = 1; r <= 100000; ++r) {
        data += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 10; ++c) data += "<c t=\"s\"><v>" + std::to_string(c) + "</v></c>";
        data += "</row>";
    }
    strings.sheets = {{"S", data + "</sheetData>", ""}};
    // 225 letters and a digit make 226 units, and the digit keeps the ten strings distinct. The
    // cells refer to them by index, so the package stays far smaller than the text it stands for.
    for (int i = 0; i < 10; ++i)
        strings.sharedStrings += "<si><t>" + std::string(225, 'x') + char('0' + i) + "</t></si>";
    struct Case {
        const char* name;
        std::string package;
        int result;
        std::size_t blocks;  // when written
    };
    // The closing line feed counts towards a cell's text, so 65,533 units still fit and 65,534 do
    // not. A merged range cannot be divided between blocks, so 70,000 rows in one range fail,
    // while 80,000 rows in two ranges can be split after row 40,000 and give two blocks.
    const Case cases[] = {
        {"one cell text of 4,194,303 units", OneSheet(inlineCell(4194303)).Build(), 3, 0},
        {"one cell text of 65,534 units", OneSheet(inlineCell(65534)).Build(), 3, 0},
        {"one cell text of 65,533 units", OneSheet(inlineCell(65533)).Build(), 0, 1},
        {"a merged range of 70,000 rows", OneSheet(mergedColumn("<mergeCell ref=\"A1:A70000\"/>", 1)).Build(),
         3, 0},
        {"two merged ranges of 40,000 rows each",
         OneSheet(mergedColumn("<mergeCell ref=\"A1:A40000\"/><mergeCell ref=\"A40001:A80000\"/>", 1))
             .Build(),
         0, 2},
        {"a million cells of 226-unit shared strings", strings.Build(), 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported imported = Import(c.package);
        // Not fatal, so the remaining cases still run. The block count is compared only for a
        // written document, as a refused one has no blocks to count.
        EXPECT_EQ(imported.result, c.result);
        if (imported.result == 0) {
            EXPECT_EQ(imported.decoded.document.blocks.size(), c.blocks);
        }
    }
}

}  // namespace
