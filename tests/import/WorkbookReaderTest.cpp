// The workbook and external-link readers, and the sheet-name query over whole
// packages built by the tests' zip writer.
#include "import/ExcelDocument.h"
#include "import/WorkbookParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImportFixture.h"
#include "base/Utf.h"
#include "package/XMLParser.h"
#include "support/WorkbookFixture.h"

namespace {

using Vexlor::Packaging::ExcelDocument;
using Vexlor::Packaging::SheetEntry;

// Only the opening tag: callers append their Relationship elements and the closing tag.
const char* kPackageRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// Hands over a document that has not been opened: CollectWorksheetNames opens the package and
// reads what it needs. Tests that look at the document's fields keep one of their own, since this
// one is gone on return.
std::vector<std::u16string> Names(const std::string& bytes) {
    ExcelDocument document(reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<std::uint32_t>(bytes.size()));
    return Vexlor::Packaging::CollectWorksheetNames(document);
}

// The result code a call throws, or -1 when it returns.
template <class F>
int ThrownCode(F&& call) {
    // Only int exceptions count as result codes; one of another type passes through and fails the
    // test. Returning normally gives -1, so it cannot be mistaken for a code of 0.
    try {
        call();
    } catch (int code) {
        return code;
    }
    return -1;
}

// The names are chosen to show changes: one ends in a blank, and two differ only in case, so
// trimming, folding or removing duplicates would alter the list.
xftest::WorkbookFixture ThreeSheets(bool strict) {
    xftest::WorkbookFixture fixture;
    fixture.strict = strict;
    fixture.sheets = {
        {"Sales", "<sheetData/>", ""}, {"Q1 2026 ", "<sheetData/>", ""}, {"sales", "<sheetData/>", ""}};
    return fixture;
}

TEST(WorkbookReaderTest, ListsSheetsInWorkbookOrderTransitionalAndStrict) {
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "transitional");
        // Names are kept exactly: blanks, case and repeats.
        EXPECT_EQ(Names(ThreeSheets(strict).Build()),
                  (std::vector<std::u16string>{u"Sales", u"Q1 2026 ", u"sales"}));
    }
}

TEST(WorkbookReaderTest, SheetEntriesCarryTheirResolvedParts) {
    const std::string bytes = ThreeSheets(false).Build();
    ExcelDocument document(reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<std::uint32_t>(bytes.size()));
    // The steps build on each other: the package has to be open before its parts can be read, the
    // package relationships lead to the main part, and ReadWorkbook reads that part.
    ASSERT_TRUE(document.package.Open(document.data, document.size));
    Vexlor::Packaging::ReadContentTypes(document);
    Vexlor::Packaging::ReadPackageRelationships(document);
    // Part paths begin with a slash, unlike the entry names in the zip, such as "xl/workbook.xml".
    EXPECT_EQ(Vexlor::Packaging::GetMainPartPath(document), u"/xl/workbook.xml");
    Vexlor::Packaging::ReadWorkbook(document, false);
    ASSERT_EQ(document.sheets.size(), 3u);
    EXPECT_EQ(document.sheets[0].partPath, u"/xl/worksheets/sheet1.xml");
    EXPECT_EQ(document.sheets[2].partPath, u"/xl/worksheets/sheet3.xml");
}

// workbookPr's date1904 chooses the date system of the import; the sheet
// names query does not read it.
TEST(WorkbookReaderTest, ReadsTheDateSystem) {
    // The extra XML goes into the workbook part, and expected is the date system of a full import.
    // A names-only read is expected to leave date1904 false in every case.
    struct Case {
        const char* extra;
        bool strict;
        bool expected;
    };
    // Both boolean spellings appear in both values. The last case has the right local name in
    // another namespace, so a reader that matched local names alone would wrongly switch to the
    // 1904 system.
    const Case cases[] = {
        {"", false, false},
        {"<workbookPr/>", false, false},
        {"<workbookPr date1904=\"1\"/>", false, true},
        {"<workbookPr date1904=\"true\" defaultThemeVersion=\"124226\"/>", false, true},
        {"<workbookPr date1904=\"0\"/>", false, false},
        {"<workbookPr date1904=\"false\"/>", false, false},
        {"<workbookPr date1904=\"yes\"/>", false, false},  // no boolean: unchanged
        {"<workbookPr date1904=\"1\"/>", true, true},
        {"<x:workbookPr xmlns:x=\"urn:other\" date1904=\"1\"/>", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        xftest::WorkbookFixture fixture = ThreeSheets(c.strict);
        fixture.workbookExtra = c.extra;
        const std::string bytes = fixture.Build();
        for (const bool namesOnly : {false, true}) {
            // Each mode gets a new document, so neither date1904 nor the sheets of the first read
            // can carry over into the second.
            ExcelDocument document(reinterpret_cast<const BYTE*>(bytes.data()),
                                   static_cast<std::uint32_t>(bytes.size()));
            ASSERT_TRUE(document.package.Open(document.data, document.size));
            Vexlor::Packaging::ReadContentTypes(document);
            Vexlor::Packaging::ReadPackageRelationships(document);
            Vexlor::Packaging::ReadWorkbook(document, namesOnly);
            // With date1904="1" the import gives true and the names query false, while both list
            // the same three sheets.
            EXPECT_EQ(document.date1904, c.expected && !namesOnly) << (namesOnly ? "names only" : "import");
            EXPECT_EQ(document.sheets.size(), 3u);
        }
    }
}

// Bytes that are no zip give an empty list and throw nothing. A zip that opens but lacks a needed
// part ends with a code instead, as the structural failures below show.
TEST(WorkbookReaderTest, NoZipPackageGivesNoNames) {
    EXPECT_TRUE(Names("this is not a zip package at all, just some bytes").empty());
    EXPECT_TRUE(Names("").empty());
}

TEST(WorkbookReaderTest, EmptySheetsElementGivesNoNames) {
    xftest::WorkbookFixture fixture;
    EXPECT_TRUE(Names(fixture.Build()).empty());
}

// Two codes are told apart: 9 when a part that has to be read is absent, and 1 when the package
// relationships lead to no workbook.
TEST(WorkbookReaderTest, StructuralFailuresEndWithTheirCodes) {
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    };
    std::vector<Case> cases;
    {
        xftest::ZipWriter zip;
        // The workbook part is present, yet the result is still 9: without content types the query
        // does not get as far as the sheets.
        zip.Add("xl/workbook.xml", "<workbook/>");
        cases.push_back({"content types missing", zip.Finish(), 9});
    }
    {
        xftest::ZipWriter zip;
        zip.Add("[Content_Types].xml",
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
        zip.Add("_rels/.rels", std::string(kPackageRels) + "</Relationships>");
        cases.push_back({"no workbook relationship", zip.Finish(), 1});
    }
    {
        xftest::ZipWriter zip;
        zip.Add("[Content_Types].xml",
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
        // This relationship does resolve to a path, but no entry of that name was added, so the
        // failure comes from reading the part (9) and not from finding the relationship (1).
        zip.Add("_rels/.rels",
                std::string(kPackageRels) +
                    "<Relationship Id=\"r\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                    "2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
        cases.push_back({"workbook part missing", zip.Finish(), 9});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThrownCode([&] { (void)Names(c.bytes); }), c.expected);
    }
}

// A sheet whose relationship is missing or empty is still listed; only its
// own import fails, the other sheets import.
TEST(WorkbookReaderTest, ABrokenSheetEntryFailsOnlyItsOwnImport) {
    xftest::WorkbookFixture fixture = ThreeSheets(false);
    // This adds a second sheets element to the workbook. Its entries join those of the first,
    // which gives the 3 + 2 = 5 names expected below.
    fixture.workbookExtra =
        "<sheets><sheet name=\"X\" r:id=\"rIdNone\"/><sheet name=\"Y\" r:id=\"\"/></sheets>";
    const std::string bytes = fixture.Build();
    EXPECT_EQ(Names(bytes).size(), 5u);
    for (const char16_t* name : {u"", u"X", u"Y"}) {
        xftest::ImportRun run;
        run.bytes = bytes;
        run.sheetName = name;
        // The empty name asks for no particular sheet and has to succeed despite the broken
        // entries. X and Y ask for those entries themselves and end with 9.
        EXPECT_EQ(run.Run(), *name == 0 ? 0 : 9);
    }
}

TEST(WorkbookReaderTest, NamesQueryReadsNoExternalReferencesSheetsOrStyles) {
    xftest::WorkbookFixture fixture = ThreeSheets(false);
    // An unresolvable external reference does not matter to the names query.
    fixture.workbookExtra = "<externalReferences><externalReference r:id=\"rIdGone\"/></externalReferences>";
    // Broken sheets, styles, theme and shared strings are never read by it.
    fixture.styles = "<fonts><font></fonts>";
    // Like the styles above, these parts have mismatched or unfinished tags, so the three names
    // can only come back if the query leaves them alone.
    fixture.sharedStrings = "<si><t>x</si>";
    fixture.theme = "<a:theme";
    fixture.sheets[0].sheetData = "<sheetData><row></sheetData>";
    EXPECT_EQ(Names(fixture.Build()).size(), 3u);
}

TEST(WorkbookReaderTest, RelationshipsUnderAnotherSuffixAreFound) {
    xftest::ZipWriter zip;
    // Declares the extension "xml" as the relationships type, so relationship parts end in ".xml"
    // here instead of the usual ".rels".
    zip.Add(
        "[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "</Types>");
    // The package's relationships belong to no part, so the suffix follows an empty name:
    // "_rels/.xml". For the workbook it is added to the full file name, giving "workbook.xml.xml".
    zip.Add("_rels/.xml",
            std::string(kPackageRels) +
                "<Relationship Id=\"r\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.Add("xl/workbook.xml",
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"Only\" r:id=\"s1\"/></sheets></workbook>");
    // The workbook's own relationships use the same suffix.
    zip.Add(
        "xl/_rels/workbook.xml.xml",
        std::string(kPackageRels) +
            "<Relationship Id=\"s1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    const std::string bytes = zip.Finish();
    // The document is kept here because its suffix and sheets are checked after the query. No
    // worksheet part was added to the zip: listing a sheet resolves its path without reading it.
    ExcelDocument document(reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(Vexlor::Packaging::CollectWorksheetNames(document), std::vector<std::u16string>{u"Only"});
    EXPECT_EQ(document.relsSuffix, u".xml");
    ASSERT_EQ(document.sheets.size(), 1u);
    // The target "worksheets/sheet1.xml" is relative to the folder of the workbook part, /xl, and
    // not to the package root.
    EXPECT_EQ(document.sheets[0].partPath, u"/xl/worksheets/sheet1.xml");
}

// Parses a workbook part directly with the given relationships.
std::vector<SheetEntry> ReadSheets(const std::string& xml, std::vector<std::u16string>* links = nullptr) {
    // The targets are already full part paths, because the parser is run without a package and
    // hands them on as they stand. The parser fills sheets, and links too when the caller passes a
    // list.
    std::vector<Vexlor::Packaging::Relationship> relationships(2);
    relationships[0].id = u"rId1";
    relationships[0].target = u"/xl/worksheets/sheet1.xml";
    relationships[1].id = u"rId2";
    relationships[1].target = u"/xl/externalLinks/externalLink1.xml";
    std::vector<SheetEntry> sheets;
    Vexlor::Import::Parsers::WorkbookParser parser(relationships, sheets, links);
    Vexlor::Import::Parsers::ParseXml(xml, parser);
    return sheets;
}

// Left open so that each test appends its own children and the closing tag. The x prefix is bound
// to another namespace for foreign elements.
const std::string kWorkbookOpen =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" xmlns:x=\"urn:other\">";

TEST(WorkbookReaderTest, FragmentsEndOnlyAtTheirRoot) {
    // A nested `sheets` does not end the list early; foreign elements and
    // sheets without id or name are kept as the Parts say.
    const auto sheets =
        ReadSheets(kWorkbookOpen +
                   "<sheets><sheet name=\"A\" r:id=\"rId1\"/><sheets/><x:sheet name=\"Foreign\"/>"
                   "<sheet/><sheet name=\"C\"/></sheets></workbook>");
    // The three are A, the sheet without attributes and C. The nested sheets element and the
    // foreign x:sheet add no entry, and C is still found after both.
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].name, u"A");
    EXPECT_EQ(sheets[0].partPath, u"/xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheets[1].name, u"");
    EXPECT_EQ(sheets[1].partPath, u"");
    EXPECT_EQ(sheets[2].name, u"C");
}

TEST(WorkbookReaderTest, RelationshipIdsResolveToTheFirstRelationshipWithThatId) {
    // Ids out of order, ids that lead other ids ("r1", "r10") and repeated
    // ids: each sheet gets the target of the first relationship with its id.
    std::vector<Vexlor::Packaging::Relationship> relationships;
    for (int i = 0; i < 300; ++i) {
        Vexlor::Packaging::Relationship& r = relationships.emplace_back();
        // 7919 leaves 19 modulo 100, which shares no factor with 100, so every run of 100 steps
        // visits each id once. Id r1 falls on i = 79, 179 and 279, and its sheet has to get /t79.
        const int n = (i * 7919) % 100;  // every id three times, scattered
        r.id = u"r" + Vexlor::Platform::ToUtf16(std::to_string(n));
        // The target carries i, not n, so that the three relationships of one id can be told
        // apart.
        r.target = u"/t" + Vexlor::Platform::ToUtf16(std::to_string(i));
    }
    std::string xml = kWorkbookOpen + "<sheets>";
    for (int n = 0; n < 100; ++n) xml += "<sheet name=\"S\" r:id=\"r" + std::to_string(n) + "\"/>";
    // Neither id exists: the ids end at r99, "r100" runs past "r10", and "r" begins them all. Both
    // sheets still get an entry, with an empty path, hence 102 sheets.
    xml += "<sheet name=\"Missing\" r:id=\"r100\"/><sheet name=\"Short\" r:id=\"r\"/></sheets></workbook>";
    std::vector<SheetEntry> sheets;
    Vexlor::Import::Parsers::WorkbookParser parser(relationships, sheets, nullptr);
    Vexlor::Import::Parsers::ParseXml(xml, parser);
    ASSERT_EQ(sheets.size(), 102u);
    // A plain scan in list order gives the expected target independently of how the parser looks
    // ids up.
    for (int n = 0; n < 100; ++n) {
        SCOPED_TRACE(n);
        std::u16string first;
        for (const auto& r : relationships)
            if (r.id == u"r" + Vexlor::Platform::ToUtf16(std::to_string(n))) {
                first = r.target;
                break;
            }
        EXPECT_EQ(sheets[std::size_t(n)].partPath, first);
    }
    EXPECT_EQ(sheets[100].partPath, u"");
    EXPECT_EQ(sheets[101].partPath, u"");
}

TEST(WorkbookReaderTest, ExternalReferencesOnlyInFullMode) {
    const std::string xml = kWorkbookOpen +
                            "<externalReferences><externalReference r:id=\"rId2\"/><externalReference/>"
                            "</externalReferences><sheets/></workbook>";
    std::vector<std::u16string> links;
    (void)ReadSheets(xml, &links);
    // A reference without an id keeps its place as an empty path, so the positions of later links
    // do not shift.
    EXPECT_EQ(links, (std::vector<std::u16string>{u"/xl/externalLinks/externalLink1.xml", u""}));
    // An id that is given but matches no relationship ends the read with 9. This is stricter than
    // for sheets, where such an id only leaves the path empty.
    EXPECT_EQ(ThrownCode([&] {
                  std::vector<std::u16string> more;
                  (void)ReadSheets(kWorkbookOpen +
                                       "<externalReferences><externalReference r:id=\"nope\"/>"
                                       "</externalReferences></workbook>",
                                   &more);
              }),
              9);
}

TEST(WorkbookReaderTest, ExternalLinksGiveOneWorkbookEachInWorkbookOrder) {
    xftest::WorkbookFixture fixture = ThreeSheets(false);
    fixture.workbookExtra =
        "<externalReferences><externalReference r:id=\"rIdE1\"/><externalReference r:id=\"rIdE2\"/>"
        "<externalReference r:id=\"rIdE3\"/></externalReferences>";
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        fixture.workbookRelsExtra += "<Relationship Id=\"rIdE" + n + "\" Type=\"" +
                                     fixture.RelType("externalLink") +
                                     "\" Target=\"externalLinks/externalLink" + n + ".xml\"/>";
    }
    const std::string linkOpen =
        "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // Stops inside the Target attribute: each relationships part below appends its target, the
    // closing quote and the end tags. Both parts can use rId1, since ids count only within their
    // own part.
    const std::string bookRel = std::string(kPackageRels) + "<Relationship Id=\"rId1\" Type=\"" +
                                fixture.RelType("externalLinkPath") + "\" TargetMode=\"External\" Target=\"";
    fixture.extraParts = {
        {"xl/externalLinks/externalLink1.xml", linkOpen + "<externalBook r:id=\"rId1\"/></externalLink>"},
        {"xl/externalLinks/_rels/externalLink1.xml.rels",
         bookRel + "B%C3%BCcher%20Q1.xlsx\"/></Relationships>"},
        // A part that names no workbook keeps its number.
        {"xl/externalLinks/externalLink2.xml", linkOpen + "<externalBook/></externalLink>"},
        {"xl/externalLinks/externalLink3.xml", linkOpen + "<externalBook r:id=\"rId1\"/></externalLink>"},
        {"xl/externalLinks/_rels/externalLink3.xml.rels",
         bookRel + "file:///C:/data/prices.xlsx\"/></Relationships>"},
    };
    const std::string bytes = fixture.Build();
    ExcelDocument document(reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(document.package.Open(document.data, document.size));
    Vexlor::Packaging::ReadContentTypes(document);
    Vexlor::Packaging::ReadPackageRelationships(document);
    Vexlor::Packaging::ReadWorkbook(document, false);
    // Has to follow a full ReadWorkbook, which collects the external references that a names-only
    // read leaves out.
    Vexlor::Packaging::ReadExternalLinks(document);
    // The first target is percent-decoded as UTF-8: %C3%BC becomes U+00FC and %20 a blank. The
    // second link has no target and gets its position, counted from 1, as its name. The third
    // stays a full file URL, not joined to the part's folder.
    EXPECT_EQ(document.externalWorkbooks,
              (std::vector<std::u16string>{u"B\u00FCcher Q1.xlsx", u"2", u"file:///C:/data/prices.xlsx"}));
}

}  // namespace
