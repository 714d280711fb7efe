// The theme, shared-string and style steps over whole packages: each finds
// its part by relationship or content type and hands on the theme colours.
#include "import/ExcelDocument.h"

#include <gtest/gtest.h>

#include <string>

#include "import/OutputDocument.h"
#include "import/SharedStringTable.h"
#include "support/WorkbookFixture.h"
#include "support/ZipWriter.h"

namespace {

using Vexlor::Packaging::ExcelDocument;

// The bytes within dk2 and within lt2 all differ, so a colour whose bytes came out in the wrong
// order cannot match by chance.
const char* kTheme =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
    "<a:clrScheme><a:dk1><a:sysClr val=\"windowText\"/></a:dk1><a:lt1><a:sysClr val=\"window\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"112233\"/></a:dk2><a:lt2><a:srgbClr val=\"445566\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"FF0000\"/></a:accent1></a:clrScheme></a:themeElements></a:theme>";

// Holds a package and its document together and runs the steps only as far as the styles, without
// workbook or worksheet. The fixture is built in the constructor, so changes made to it afterwards
// have no effect.
struct Steps {
    explicit Steps(const xftest::WorkbookFixture& fixture)
        : bytes(fixture.Build()),
          document(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                   params) {}

    // The result code of the first steps, through styles.
    int Run() {
        if (!document.package.Open(document.data, document.size)) return 1;
        // The steps report failure by throwing an int, which becomes the result code. The theme is
        // read before shared strings and styles because both turn theme indexes into colours from
        // it.
        try {
            Vexlor::Packaging::ReadContentTypes(document);
            Vexlor::Packaging::ReadPackageRelationships(document);
            Vexlor::Packaging::ReadTheme(document);
            Vexlor::Packaging::ReadSharedStrings(document);
            Vexlor::Packaging::ReadStyles(document);
        } catch (int code) {
            return code;
        }
        return 0;
    }

    // The order of these three members matters: they are initialised as declared, and the document
    // takes a pointer into bytes and is handed params, so both must exist before it and outlive
    // it.
    std::string bytes;
    FilterParams params{};
    ExcelDocument document;
};

class ImportStepsTest : public ::testing::Test {
protected:
    void SetUp() override { Vexlor::Import::ResetSheetDefaults(); }
};

TEST_F(ImportStepsTest, ThemeColoursReachStylesAndRuns) {
    xftest::WorkbookFixture fixture;
    fixture.theme = kTheme;
    fixture.sharedStrings = "<si><r><rPr><color theme=\"4\"/></rPr><t>red</t></r></si>";
    fixture.styles =
        "<fonts><font><color theme=\"0\"/></font><font><color theme=\"3\" tint=\"0\"/></font></fonts>"
        "<cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/></cellXfs>";
    Steps steps(fixture);
    ASSERT_EQ(steps.Run(), 0);
    // The list keeps the theme's own order, dk1, lt1, dk2, lt2, accent1, as 0x00BBGGRR; the swap
    // of indexes happens when a colour is looked up. The two system colours become the automatic
    // values 0x40000000 and 0x50000000.
    EXPECT_EQ(steps.document.themeColors,
              (std::vector<std::uint32_t>{0x40000000, 0x50000000, 0x332211, 0x665544, 0x0000FF}));
    ASSERT_EQ(steps.document.cellFormats.size(), 2u);
    // Theme indexes 0 and 1 swap, and 2 and 3: 0 names lt1 (window, white).
    EXPECT_EQ(std::uint32_t(steps.document.cellFormats[0]->font->color), 0xFFFFFFu);
    // Index 3 swaps to dk2, so 112233 is expected as 0x332211, and a tint of 0 leaves it
    // unchanged.
    EXPECT_EQ(std::uint32_t(steps.document.cellFormats[1]->font->color), 0x332211u);
    ASSERT_EQ(steps.document.sharedStrings.size(), 1u);
    const auto item = steps.document.sharedStrings[0];
    ASSERT_EQ(item.runCount, 1u);
    const auto* font = steps.document.sharedStrings.FontOf(item.runs[0].font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::uint32_t(font->color), 0x0000FFu);
}

TEST_F(ImportStepsTest, PartsThatAreNotThereAreSkipped) {
    xftest::WorkbookFixture fixture;  // no theme, styles or shared strings
    Steps steps(fixture);
    ASSERT_EQ(steps.Run(), 0);
    EXPECT_TRUE(steps.document.themeColors.empty());
    EXPECT_TRUE(steps.document.cellFormats.empty());
    EXPECT_TRUE(steps.document.sharedStrings.empty());
}

// A part that nothing names is skipped, but one that is named and absent from the package ends the
// import with code 9. The theme is named by a workbook relationship, styles and shared strings by
// a content type override.
TEST_F(ImportStepsTest, NamedPartsThatAreMissingFail) {
    struct Case {
        const char* name;
        const char* relationships;
        const char* contentType;
    };
    const Case cases[] = {
        {"theme",
         "<Relationship Id=\"t\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/theme\" Target=\"theme/none.xml\"/>",
         ""},
        {"styles", "",
         "<Override PartName=\"/xl/none.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"},
        {"shared strings", "",
         "<Override PartName=\"/xl/none.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The package is put together by hand so that it can name a part without containing it.
        // Each case names one such part.
        xftest::ZipWriter zip;
        zip.Add("[Content_Types].xml",
                std::string("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/"
                            "vnd.openxmlformats-package.relationships+xml\"/>") +
                    c.contentType + "</Types>");
        zip.Add("_rels/.rels",
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
        zip.Add("xl/workbook.xml", "<workbook/>");
        zip.Add(
            "xl/_rels/workbook.xml.rels",
            std::string(
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
                c.relationships + "</Relationships>");
        // The document points into this string, so it has to stay alive and unchanged until the
        // steps are done.
        const std::string merged = zip.Finish();
        FilterParams params{};
        ExcelDocument document(reinterpret_cast<const BYTE*>(merged.data()),
                               static_cast<std::uint32_t>(merged.size()), params);
        ASSERT_TRUE(document.package.Open(document.data, document.size));
        // Starting from 0 makes a run in which no step throws fail the comparison with 9.
        int code = 0;
        // The same steps in the same order as Steps::Run, but with Open asserted apart, so a
        // package that does not open cannot pass for a failed step.
        try {
            Vexlor::Packaging::ReadContentTypes(document);
            Vexlor::Packaging::ReadPackageRelationships(document);
            Vexlor::Packaging::ReadTheme(document);
            Vexlor::Packaging::ReadSharedStrings(document);
            Vexlor::Packaging::ReadStyles(document);
        } catch (int thrown) {
            code = thrown;
        }
        EXPECT_EQ(code, 9);
    }
}

}  // namespace

namespace {

// Counts element starts and leaves the other callbacks to the base class, which is enough to show
// that a part was parsed.
class ElementCounter : public Vexlor::Import::Parsers::XmlNodeReceiver {
public:
    int starts = 0;
    void OnElementStart(std::shared_ptr<Vexlor::Import::DOM::Element>) override { ++starts; }
};

}  // namespace

TEST(ParseDocumentPart, ReadsThroughTheImportContext) {
    xftest::ZipWriter writer;
    writer.Add("[Content_Types].xml", "<Types/>");
    const std::string bytes = writer.Finish();
    ExcelDocument document(reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(document.package.Open(document.data, document.size));
    ElementCounter c;
    // The unqualified name is found by argument-dependent lookup, through the namespaces of the
    // arguments. The part holds a single Types element, hence one start.
    EXPECT_TRUE(ParseDocumentPart(document, u"[Content_Types].xml", c, true, false));
    EXPECT_EQ(c.starts, 1);
    // With these flags a part that is not in the package gives false and no exception, which would
    // otherwise end the test.
    EXPECT_FALSE(ParseDocumentPart(document, u"/_rels/.rels", c, false, false));
}
