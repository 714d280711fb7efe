/*
 * Feeds small XML strings to the content-type and relationship parsers and checks which rows
 * survive and how their fields come out. The two helpers wire a parser to a vector and a record
 * budget, run ParseXml over the string and hand the filled vector back, so most tests compare
 * plain records. The budget tests do the wiring themselves, because they need the vectors after
 * the parser has thrown an int code. The last test leaves XML aside and looks ids up in an index
 * built over a large vector of relationships.
 */
#include "package/ContentTypes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Utf.h"

#include "package/XMLParser.h"
#include "package/XmlNames.h"

namespace {

using namespace Vexlor::Import;
using Vexlor::Packaging::ContentTypeEntry;
using Vexlor::Packaging::NormalizeImageContentType;
using Vexlor::Packaging::Relationship;

// The parsers match elements by namespace URI, so bodies that should be read must declare this one
// or kRelsNs as their namespace.
const std::string kTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
const std::string kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The parser writes into entries through a reference while ParseXml drives it, so the vector is
// complete when ParseXml returns. A result code thrown during the parse is not caught here and
// would fail the calling test.
std::vector<ContentTypeEntry> ReadTypes(const std::string& body, std::size_t budget = 100) {
    std::vector<ContentTypeEntry> entries;
    Vexlor::Packaging::RecordBudget records(budget);
    Parsers::ContentTypeParser parser(entries, records);
    Parsers::ParseXml(body, parser);
    return entries;
}

// The base is the folder that relative targets are resolved against, given with its closing slash.
// The parser takes it over by move and appends its rows to rels.
std::vector<Relationship> ReadRels(const std::string& body, std::u16string base = u"/xl/worksheets/",
                                   std::size_t budget = 100) {
    std::vector<Relationship> rels;
    Vexlor::Packaging::RecordBudget records(budget);
    Parsers::RelationParser parser(rels, std::move(base), records);
    Parsers::ParseXml(body, parser);
    return rels;
}

TEST(ContentTypeParser, ReadsDefaultAndOverrideRows) {
    // Eight rows go in and three are kept. The others fall out for a missing extension, an unknown
    // content type, an empty extension, an Override without PartName, and an element in a foreign
    // namespace.
    const auto entries = ReadTypes(
        "<Types xmlns='" + kTypesNs +
        "'>"
        "<Default Extension='rels' ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
        "<Default Extension='bmp' ContentType='image/x-ms-bmp'/>"
        "<Default ContentType='application/xml'/>"
        "<Default Extension='foo' ContentType='application/x-unknown'/>"
        "<Default Extension='' ContentType='application/xml'/>"
        "<Override PartName='/xl/styles.xml'"
        " ContentType='application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml'/>"
        "<Override Extension='xml' ContentType='application/xml'/>"
        "<x:Override xmlns:x='urn:other' PartName='/a' ContentType='application/xml'/>"
        "</Types>");
    // This must be an ASSERT, since the lines below index the vector and would read past its end
    // if rows were missing.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, u"rels");
    EXPECT_EQ(entries[0].contentType, ContentTypeID::RelationshipsPart);
    EXPECT_EQ(entries[1].name, u"bmp");
    EXPECT_EQ(entries[1].contentType, ContentTypeID::ImageXBmp);
    // An Override stores its part name in the same field that a Default uses for its extension,
    // with the leading slash kept.
    EXPECT_EQ(entries[2].name, u"/xl/styles.xml");
    EXPECT_EQ(entries[2].contentType, ContentTypeID::Styles);
}

TEST(ContentTypeParser, IgnoresWhatDoesNotFit) {
    // No root: rows and their ends have nothing to attach to.
    EXPECT_TRUE(ReadTypes("<Default xmlns='" + kTypesNs + "' Extension='xml' ContentType='application/xml'/>")
                    .empty());
    // A foreign root element holding rows.
    EXPECT_TRUE(ReadTypes("<x xmlns:t='" + kTypesNs +
                          "'><t:Default Extension='xml' ContentType='application/xml'/></x>")
                    .empty());
    // A root nested inside its own root is an ordinary child; the outer root's rows are kept.
    const auto entries = ReadTypes("<Types xmlns='" + kTypesNs +
                                   "'>"
                                   "<Types><Default Extension='a' ContentType='application/xml'/></Types>"
                                   "<Default Extension='xml' ContentType='application/xml'/>"
                                   "</Types>");
    // The row for extension 'a' sits under the inner Types and is dropped, while 'xml' is a direct
    // child of the outer one.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, u"xml");
    // Strict content-types use the same namespace; another namespace reads nothing.
    EXPECT_TRUE(
        ReadTypes("<Types xmlns='urn:x'><Default Extension='xml' ContentType='application/xml'/></Types>")
            .empty());
}

TEST(ContentTypeParser, NormalizeImageContentType) {
    // Each pair is an input id and its normalized id. 132 and 148 both become 145, while 138, 87
    // and -1 come back unchanged.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {131, 138}, {132, 145}, {148, 145}, {135, 137}, {140, 141},
        {144, 149}, {138, 138}, {87, 87},   {-1, -1},
    };
    for (const auto& [in, out] : cases) {
        // The trace names the input id in a failure message, as the loop runs the same EXPECT for
        // every pair.
        SCOPED_TRACE(in);
        EXPECT_EQ(NormalizeImageContentType(in), out);
    }
}

TEST(RelationParser, ReadsAndResolvesRelationships) {
    // Ten rows go in and seven are kept. The one without an Id, the one with an unknown Type and
    // the one in a foreign namespace are dropped, so rId6 is found at index 3 and rId8 at index 4.
    const auto rels = ReadRels(
        "<Relationships xmlns='" + kRelsNs +
        "'>"
        "<Relationship Id='rId1' Type='" +
        kRel +
        "image' Target='../media/image1.png'/>"
        "<Relationship Id='rId2' Type='" +
        kRel +
        "hyperlink' Target='../media/image1.png' TargetMode='External'/>"
        "<Relationship Id='rId3' Type='" +
        kRel +
        "drawing' Target='NULL'/>"
        "<Relationship Type='" +
        kRel +
        "drawing' Target='a.xml'/>"
        "<Relationship Id='rId5' Type='urn:not-a-type' Target='a.xml'/>"
        "<Relationship Id='rId6' Type='" +
        kRel +
        "theme' Target='/xl/theme/theme1.xml' TargetMode='Bogus'/>"
        "<ext:Relationship xmlns:ext='urn:ext' Id='rId7' Type='" +
        kRel +
        "theme' Target='x.xml'/>"
        "<Relationship Id='rId8' Type='http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet'"
        " Target='sheet2.xml'/>"
        "<Relationship Id='rId9' Type='" +
        kRel +
        "image' Target='null'/>"
        "<Relationship Id='rId10' Type='" +
        kRel +
        "image'/>"
        "</Relationships>");
    ASSERT_EQ(rels.size(), 7u);
    EXPECT_EQ(rels[0].id, u"rId1");
    EXPECT_EQ(rels[0].type, 138);
    // The ".." removes "worksheets/" from the base "/xl/worksheets/", which leaves "/xl/" in front
    // of "media/image1.png".
    EXPECT_EQ(rels[0].target, u"/xl/media/image1.png");
    EXPECT_EQ(rels[0].targetMode, TargetModeID::Internal);
    // The target text is the same as for rId1, but an external target is stored as written and not
    // resolved against the base.
    EXPECT_EQ(rels[1].target, u"../media/image1.png");
    EXPECT_EQ(rels[1].targetMode, TargetModeID::External);
    EXPECT_EQ(rels[2].id, u"rId3");
    // A target of "NULL" gives an empty target, not a path such as "/xl/worksheets/NULL", and the
    // row itself is still kept. Lower-case "null" in rId9 gives the same result.
    EXPECT_EQ(rels[2].target, u"");
    EXPECT_EQ(rels[3].id, u"rId6");
    EXPECT_EQ(rels[3].targetMode, TargetModeID::Internal);  // a mode not in the table stays Internal
    // A target that begins with a slash is already absolute, so the base is not put in front of
    // it.
    EXPECT_EQ(rels[3].target, u"/xl/theme/theme1.xml");
    // The purl.oclc.org form of the type has its own id and is not folded into another worksheet
    // id.
    EXPECT_EQ(rels[4].type, RelationshipTypeID::WorksheetStrict);
    EXPECT_EQ(rels[4].target, u"/xl/worksheets/sheet2.xml");
    EXPECT_EQ(rels[5].target, u"");
    // rId10 has no Target attribute at all; unlike a missing Id, that does not drop the row.
    EXPECT_EQ(rels[6].target, u"");
}

TEST(RelationParser, PackageRelationshipsWithEmptyBase) {
    const auto rels = ReadRels("<Relationships xmlns='" + kRelsNs +
                                   "'>"
                                   "<Relationship Id='rId1' Type='" +
                                   kRel +
                                   "officeDocument' Target='xl/workbook.xml'/>"
                                   "</Relationships>",
                               u"");
    // With an empty base the target stays "xl/workbook.xml"; no leading slash is added.
    ASSERT_EQ(rels.size(), 1u);
    EXPECT_EQ(rels[0].type, RelationshipTypeID::OfficeDocument);
    EXPECT_EQ(rels[0].target, u"xl/workbook.xml");
}

TEST(RelationParser, MisplacedElementsAreIgnored) {
    // An end with no current element, and a stray relationship outside any root.
    EXPECT_TRUE(
        ReadRels("<x><Relationship xmlns='" + kRelsNs + "' Id='a' Type='" + kRel + "theme' Target='t'/></x>")
            .empty());
    const auto rels = ReadRels("<Relationships xmlns='" + kRelsNs +
                               "'>"
                               "<Relationships><Relationship Id='in' Type='" +
                               kRel +
                               "theme' Target='t'/></Relationships>"
                               "<Relationship Id='out' Type='" +
                               kRel +
                               "theme' Target='t'/>"
                               "</Relationships>");
    // Only the direct child of the outer root is kept; the one inside the nested Relationships is
    // ignored.
    ASSERT_EQ(rels.size(), 1u);
    EXPECT_EQ(rels[0].id, u"out");
}

// The relationships and content types kept count against one budget of
// the import, whatever part they come from; rows that are not kept do not.
TEST(RelationParser, KeptRowsCountAgainstTheImportsBudget) {
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default ContentType=\"application/xml\"/>"  // no extension: not kept
        "<Override PartName=\"/a.xml\" ContentType=\"application/xml\"/></Types>";
    const std::string rels =
        "<Relationships xmlns=\"" + kRelsNs + "\"><Relationship Id=\"r1\" Type=\"" + kRel +
        "hyperlink\" Target=\"x\" TargetMode=\"External\"/><Relationship Type=\"" + kRel +
        "hyperlink\" Target=\"y\"/>"  // no id: not kept
        "</Relationships>";
    // Two content types and one relationship are kept, three records in all. A budget of 3 is
    // therefore just enough, and a budget of 2 makes the relationship throw the code 3.
    for (const auto& [budget, expected] : {std::pair{3, 0}, std::pair{2, 3}}) {
        SCOPED_TRACE(budget);
        // Both parsers below share this one object, which is what makes the rows of the first part
        // count against the second. Each case starts with a fresh one.
        Vexlor::Packaging::RecordBudget records(static_cast<std::size_t>(budget));
        // The vectors are declared outside the try block so that their contents can still be
        // checked after a throw.
        std::vector<ContentTypeEntry> entries;
        std::vector<Relationship> kept;
        int result = 0;
        try {
            Parsers::ContentTypeParser typeParser(entries, records);
            Parsers::ParseXml(types, typeParser);
            Parsers::RelationParser relationParser(kept, u"/xl/", records);
            Parsers::ParseXml(rels, relationParser);
        } catch (int code) {
            result = code;
        }
        EXPECT_EQ(result, expected);
        // The content types are read first and fit both budgets, so both are present even when the
        // later parse throws.
        EXPECT_EQ(entries.size(), 2u);
        // The record that exceeds the budget is not left behind in the vector.
        EXPECT_EQ(kept.size(), expected == 0 ? 1u : 0u);
    }
}

// A kept record's texts count too, an internal target as resolved: a long
// folder makes every short target long, so the texts, not the count of
// records, run out first.
TEST(RelationParser, ResolvedTargetsCountTheirUnits) {
    const std::u16string folder = u"/" + std::u16string(1000, u'd') + u"/";
    std::string rels = "<Relationships xmlns=\"" + kRelsNs + "\">";
    // Ten rows keep the ids at r0 to r9, two units each. An eleventh would be "r10" and the sum
    // below would no longer hold.
    for (int i = 0; i < 10; ++i)
        rels +=
            "<Relationship Id=\"r" + std::to_string(i) + "\" Type=\"" + kRel + "hyperlink\" Target=\"x\"/>";
    rels += "</Relationships>";
    const std::size_t each = 2 + folder.size() + 1;  // "rN" and the resolved "/d...d/x"
    // The folder has 1002 units, so each record counts 2 + 1002 + 1 = 1005 and ten count 10050.
    // That budget just fits, while 10049 is one unit short and must give the code 3.
    for (const auto& [units, expected] : {std::pair{10 * each, 0}, std::pair{10 * each - 1, 3}}) {
        SCOPED_TRACE(units);
        // The limit of 100 records is far above the ten read here, so only the units can run out.
        Vexlor::Packaging::RecordBudget records(100, units);
        std::vector<Relationship> kept;
        int result = 0;
        try {
            Parsers::RelationParser parser(kept, folder, records);
            Parsers::ParseXml(rels, parser);
        } catch (int code) {
            result = code;
        }
        EXPECT_EQ(result, expected);
        if (expected == 0) {
            ASSERT_EQ(kept.size(), 10u);
            EXPECT_EQ(kept[9].target, folder + u"x");
        }
    }
}

// Lookups by id find the first relationship with exactly that id, among
// many, whatever order the part gives them in.
TEST(RelationshipIndex, FindsTheFirstWithExactlyTheId) {
    std::vector<Relationship> rels;
    // The type serves as a marker that tells which of several records a lookup returned.
    auto add = [&rels](std::u16string id, std::int32_t type) {
        Relationship r;
        r.id = std::move(id);
        r.type = type;
        rels.push_back(std::move(r));
    };
    // The body sees i from 1999 down to 0, so the ids arrive in falling order. The type is i + 1,
    // which gives rId7 the type 8 and keeps 0 free to mean "none" in the cases below.
    for (int i = 2000; i-- > 0;) add(u"rId" + Vexlor::Platform::ToUtf16(std::to_string(i)), i + 1);
    add(u"rId7", -7);  // a second rId7: not found
    add(u"", -1);
    add(u"rId", -2);
    // The index is built after the last add, and the vector is left unchanged while lookups run.
    const Vexlor::Packaging::RelationshipIndex index(rels);
    struct Case {
        std::u16string_view id;
        std::int32_t type;  // of the one found; 0: none
    };
    // The misses probe near matches: one number past the highest, a different letter case, a
    // leading zero and a bare prefix. The empty id is a real key here and must be found.
    const Case cases[] = {{u"rId7", 8},    {u"rId0", 1}, {u"rId1999", 2000}, {u"", -1}, {u"rId", -2},
                          {u"rId2000", 0}, {u"rid7", 0}, {u"rId07", 0},      {u"r", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Vexlor::Platform::ToUtf8(c.id));
        const Relationship* found = index.Find(c.id);
        if (c.type == 0) {
            EXPECT_EQ(found, nullptr);
            // A missing record has nothing more to check, and the ASSERT below would fail on its
            // null pointer.
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id, c.id);
        EXPECT_EQ(found->type, c.type);
    }
}

}  // namespace
