// Cell formulas of imported worksheets: R1C1 text, shared formulas, result
// types and external workbook names.
#include <gtest/gtest.h>

#include <string>

#include "ImportFixture.h"
#include "import/OutputDocument.h"
#include "package/XmlNodeReceiver.h"
#include "support/WorkbookFixture.h"

namespace {

class WorksheetFormulaTest : public ::testing::Test {
protected:
    void SetUp() override { Vexlor::Import::ResetSheetDefaults(); }

    xftest::ImportRun& Import(const std::string& sheetData) {
        fixture.sheets = {{"Sheet1", "<sheetData>" + sheetData + "</sheetData>", ""}};
        run.bytes = fixture.Build();
        EXPECT_EQ(run.Run(), 0);
        return run;
    }
    std::u16string FormulaAt(std::size_t column, std::size_t row) const {
        const Vexlor::Import::Cell* cell = run.CellAt(column, row);
        return cell ? std::u16string(run.ExtraAt(column, row).formula) : u"<none>";
    }

    xftest::WorkbookFixture fixture;
    xftest::ImportRun run;
};

TEST_F(WorksheetFormulaTest, FormulasAreKeptAsR1C1Text) {
    Import(
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1+1</f><v>2</v></c>"
        "<c r=\"C1\"><f>SUM($A$1:B1)</f><v>3</v></c><c r=\"D1\"><f>1+</f><v>4</v></c>"
        "<c r=\"E1\"><f t=\"normal\"></f><v>5</v></c></row>");
    EXPECT_EQ(FormulaAt(1, 0), u"R[0]C[-1]+1");
    EXPECT_EQ(FormulaAt(2, 0), u"SUM(R1C1:R[0]C[-1])");
    // A formula that does not parse leaves no text; the value still shows.
    EXPECT_EQ(FormulaAt(3, 0), u"");
    EXPECT_EQ(run.TextAt(3, 0), u"4");
    EXPECT_EQ(FormulaAt(4, 0), u"");
}

TEST_F(WorksheetFormulaTest, SharedFormulasGiveEveryCellOfTheRangeTheText) {
    Import(
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f></c>"
        "<c r=\"C1\"><f t=\"shared\" ref=\"C1:C3\" si=\"1\">$A$1+B1</f></c>"
        "<c r=\"D1\"><f t=\"shared\" ref=\"bad:ref:x\" si=\"2\">1</f></c></row>"
        "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/></c><c r=\"C2\"><f t=\"shared\" si=\"1\"/></c>"
        "<c r=\"D2\"><f t=\"shared\" si=\"2\"/></c><c r=\"E2\"><f t=\"shared\" si=\"3\"/></c></row>"
        "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/></c><c r=\"C3\"><f t=\"shared\" si=\"1\"/></c>"
        "<c r=\"E3\"><f t=\"shared\" ref=\"E2:E3\" si=\"3\">A1</f></c></row>"
        "<row r=\"4\"><c r=\"B4\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row>");
    for (std::size_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(FormulaAt(1, row), u"R[0]C[-1]*2");
        // Absolute parts are the same in R1C1 text, so followers share it too.
        EXPECT_EQ(FormulaAt(2, row), u"R1C1+R[0]C[-1]");
    }
    // No registered range holds the cell: the range's ref did not parse, the
    // first cell comes later, or the cell is past the range. Such cells keep
    // no formula, like a first cell that cannot be read.
    EXPECT_EQ(FormulaAt(3, 1), u"");
    EXPECT_EQ(FormulaAt(4, 1), u"");
    EXPECT_EQ(FormulaAt(1, 3), u"");
}

// Kept formula texts count against the document's text budget, a shared
// formula's once for its whole group.
TEST_F(WorksheetFormulaTest, KeptFormulasCountAgainstTheTextBudget) {
    std::string rows =
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B50\" si=\"0\">A1*2</f>"
        "</c></row>";
    for (int r = 2; r <= 50; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"B" + std::to_string(r) +
                "\"><f t=\"shared\" si=\"0\"/></c></row>";
    // "R[0]C[-1]*2" is 11 units and the value 1 one: 50 copies would be 550.
    for (const auto& [budget, expected] : {std::pair{12, 0}, std::pair{11, 3}}) {
        SCOPED_TRACE(budget);
        fixture.sheets = {{"Sheet1", "<sheetData>" + rows + "</sheetData>", ""}};
        run.bytes = fixture.Build();
        run.prepare = [budget = budget](Vexlor::Packaging::ExcelDocument& document) {
            document.output.textBudget = std::uint64_t(budget);
        };
        EXPECT_EQ(run.Run(), expected);
    }
}

TEST_F(WorksheetFormulaTest, FollowersFindTheirGroupBySi) {
    Import(
        "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A10\" si=\"0\">2-1</f><v>1</v></c>"
        "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"2\">SUM(A:A)</f><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>1</v></c><c r=\"B2\"><f t=\"shared\" si=\"2\"/><v>1</v></c></row>"
        "<row r=\"6\"><c r=\"A6\"><f t=\"shared\" ref=\"A6:A8\" si=\"1\">3+3</f><v>1</v></c></row>"
        "<row r=\"7\"><c r=\"A7\"><f t=\"shared\" si=\"1\"/><v>1</v></c></row>"
        "<row r=\"8\"><c r=\"A8\"><f t=\"shared\" si=\"1\"/><v>1</v></c></row>"
        "<row r=\"9\"><c r=\"A9\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row>"
        "<row r=\"10\"><c r=\"A10\"><f t=\"shared\" si=\"1\"/><v>1</v></c></row>"
        // A later first cell of group 0 starts it anew; a follower that names
        // no group has no formula, whatever range holds it.
        "<row r=\"11\"><c r=\"A11\"><f t=\"shared\" ref=\"A11:A12\" si=\"0\">5*5</f><v>1</v></c>"
        "<c r=\"B11\"><f t=\"shared\" ref=\"B11:B12\" si=\"3\">7*7</f><v>1</v></c></row>"
        "<row r=\"12\"><c r=\"A12\"><f t=\"shared\" si=\"0\"/><v>1</v></c>"
        "<c r=\"B12\"><f t=\"shared\"/><v>1</v></c></row>");
    const struct {
        std::size_t column, row;
        const char16_t* formula;
    } cases[] = {
        {0, 1, u"2-1"}, {0, 5, u"3+3"},  {0, 6, u"3+3"},  {0, 7, u"3+3"},
        {0, 8, u"2-1"}, {0, 9, u""},  // group 1 ends at A8: the position is the check
        {1, 0, u""},                  // a whole-column reference is not read, and its followers keep nothing
        {1, 1, u""},    {0, 11, u"5*5"}, {1, 10, u"7*7"}, {1, 11, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        EXPECT_EQ(FormulaAt(c.column, c.row), c.formula);
    }
}

TEST_F(WorksheetFormulaTest, FormulaContentIsKnownByItsNamespace) {
    const std::string other = "xmlns:o=\"urn:other\"";
    const std::string main = std::string("xmlns:x=\"") + xftest::kMainNs + "\"";
    const struct {
        const char* name;
        std::string cell;
        std::string follower;  // the cell below, in row 2
        const char16_t* formula;
        const char16_t* followerFormula;
    } cases[] = {
        {"text in pieces", "<c><f>1<!-- x -->+<![CDATA[2]]>&#x33;</f></c>", "", u"1+23", u""},
        // All the text inside counts, foreign and unknown elements' too; a
        // value inside is no value of the cell.
        {"text of nested elements", "<c><f>1+<o:x " + other + ">2</o:x><extra>+3<v>4</v></extra></f></c>", "",
         u"1+2+34", u""},
        {"prefixed", "<x:c " + main + "><x:f>1+1</x:f></x:c>", "", u"1+1", u""},
        {"strict in a transitional sheet",
         std::string("<c xmlns=\"") + xftest::kStrictMainNs + "\"><f>2+2</f></c>", "", u"2+2", u""},
        {"foreign formula", "<c><o:f " + other + ">1+1</o:f></c>", "", u"", u""},
        {"formula inside an unknown child", "<c><extra><f>1+1</f></extra></c>", "", u"", u""},
        {"attributes in an unknown namespace",
         "<c><f xmlns:u=\"urn:u\" u:t=\"shared\" u:ref=\"G1:G2\" u:si=\"5\">3*3</f></c>",
         "<c r=\"G2\"><f t=\"shared\" si=\"5\"/></c>", u"3*3", u"3*3"},
        {"type in another known namespace",
         "<c><f xmlns:q=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
         "q:t=\"shared\" ref=\"H1:H2\" si=\"6\">4*4</f></c>",
         "<c r=\"H2\"><f t=\"shared\" si=\"6\"/></c>", u"4*4", u""},
        {"last", "<c><f>5+5</f></c>", "", u"5+5", u""},
    };
    std::string first = "<row r=\"1\">", second = "<row r=\"2\">";
    for (const auto& c : cases) {
        first += c.cell;
        second += c.follower;
    }
    Import(first + "</row>" + second + "</row>");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(FormulaAt(i, 0), cases[i].formula);
        EXPECT_EQ(FormulaAt(i, 1), cases[i].followerFormula);
    }
    EXPECT_EQ(run.TextAt(1, 0), u"");
}

TEST_F(WorksheetFormulaTest, EachRunOfAFormulasTextIsHeldToTheTextLimit) {
    constexpr std::size_t kLimit = Vexlor::Import::Parsers::kMaxPendingTextUnits;
    fixture.sheets = {{"Sheet1",
                       "<sheetData><row><c><f>" + std::string(kLimit + 1, '1') + "</f></c></row></sheetData>",
                       ""}};
    run.bytes = fixture.Build();
    EXPECT_EQ(run.Run(), 3);
    // Runs split by a tag are each held to it, not the formula as a whole.
    const std::string run1(kLimit - 1, '1');
    xftest::ImportRun split;
    fixture.sheets = {{"Sheet1",
                       "<sheetData><row><c><f>" + run1 + "<x/>" + run1 + "</f><v>1</v></c></row></sheetData>",
                       ""}};
    split.bytes = fixture.Build();
    ASSERT_EQ(split.Run(), 0);
    EXPECT_EQ(split.TextAt(0, 0), u"1");
}

TEST_F(WorksheetFormulaTest, FormulasDecideOpenResultTypes) {
    Import(
        "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
        "<c r=\"B1\"><f>A1+1</f><v>1</v></c><c r=\"C1\"><f>LEN(A1)</f><v>2</v></c>"
        "<c r=\"D1\" t=\"b\"><f>\"x\"</f><v>1</v></c></row>");
    EXPECT_EQ(run.CellAt(0, 0)->type, Vexlor::Import::CellTypeShared);
    EXPECT_EQ(run.CellAt(0, 0)->text, u"ab");
    EXPECT_EQ(run.CellAt(1, 0)->type, Vexlor::Import::CellTypeNumber);
    EXPECT_EQ(run.CellAt(2, 0)->type, Vexlor::Import::CellTypeNumber);
    // A boolean cell's type is not open: the formula does not change it.
    EXPECT_EQ(run.CellAt(3, 0)->type, Vexlor::Import::CellTypeBoolean);
    EXPECT_EQ(run.CellAt(3, 0)->text, u"TRUE");
}

TEST_F(WorksheetFormulaTest, ExternalWorkbookNumbersBecomeNames) {
    fixture.workbookExtra =
        "<externalReferences><externalReference r:id=\"rIdE1\"/><externalReference r:id=\"rIdE2\"/>"
        "</externalReferences>";
    const std::string linkOpen =
        "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        fixture.workbookRelsExtra += "<Relationship Id=\"rIdE" + n + "\" Type=\"" +
                                     fixture.RelType("externalLink") +
                                     "\" Target=\"externalLinks/externalLink" + n + ".xml\"/>";
    }
    fixture.extraParts = {
        {"xl/externalLinks/externalLink1.xml", linkOpen + "<externalBook/></externalLink>"},
        {"xl/externalLinks/externalLink2.xml", linkOpen + "<externalBook r:id=\"rId1\"/></externalLink>"},
        {"xl/externalLinks/_rels/externalLink2.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             fixture.RelType("externalLinkPath") +
             "\" TargetMode=\"External\" Target=\"Prices%202026.xlsx\"/></Relationships>"},
    };
    Import(
        "<row r=\"1\"><c r=\"A1\"><f>[2]Rates!A1*2</f><v>1</v></c><c r=\"B1\"><f>[3]Rates!A1</f><v>1</v></c>"
        "</row>");
    // [2] names the second external link, whatever the first one holds.
    EXPECT_EQ(FormulaAt(0, 0), u"'[Prices 2026.xlsx]Rates'!R[0]C[0]*2");
    // A number outside the list stays.
    EXPECT_EQ(FormulaAt(1, 0), u"'[3]Rates'!R[0]C[-1]");
}

}  // namespace
