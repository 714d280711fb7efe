// The theme reader's colour scheme.
#include "import/ThemeParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/XMLParser.h"

namespace {

using Vexlor::Import::Parsers::ThemeParser;

// Parses a theme's colour scheme and checks the flat list of colours that comes out. ReadTheme
// wraps a scheme in a theme root whose namespace the caller can change, and returns the list the
// parser filled. List position matters as much as value, because styles refer to theme colours by
// index. RGB values are stored with red in the lowest byte, while the automatic text, automatic
// background and unresolved colours have marker values above the RGB range.
std::vector<std::uint32_t> ReadTheme(
    const std::string& scheme,
    const std::string& ns = "http://schemas.openxmlformats.org/drawingml/2006/main") {
    const std::string xml = "<a:theme xmlns:a=\"" + ns + "\" xmlns:o=\"urn:other\"><a:themeElements>" +
                            scheme + "</a:themeElements></a:theme>";
    std::vector<std::uint32_t> colors;
    ThemeParser parser(colors);
    Vexlor::Import::Parsers::ParseXml(xml, parser);
    return colors;
}

TEST(ThemeReaderTest, ReadsSchemeColorsInDocumentOrder) {
    const std::string scheme =
        "<a:clrScheme name=\"x\">"
        "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
        "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
        "<a:dk2><a:srgbClr val=\"44546A\"/></a:dk2>"
        "<a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2>"
        "<a:accent1><a:srgbClr val=\"FF0000\"/></a:accent1>"
        "<a:o/>"  // not a scheme colour
        "<a:hlink><a:sysClr val=\"grayText\"/></a:hlink>"
        "</a:clrScheme>";
    // Seven children give six entries, as the unknown o element takes no place. 44546A becomes
    // 0x6A5444 with its bytes swapped. The system names windowText and window give the automatic
    // values even though a lastClr is present, and grayText resolves without one.
    const std::vector<std::uint32_t> expected{0x40000000, 0x50000000, 0x6A5444, 0xE6E6E7, 0x0000FF, 0x7F7F7F};
    EXPECT_EQ(ReadTheme(scheme), expected);
    EXPECT_EQ(ReadTheme(scheme, "http://purl.oclc.org/ooxml/drawingml/main"), expected);
    // Another namespace is not the theme's.
    EXPECT_TRUE(ReadTheme(scheme, "urn:not-drawing").empty());
}

TEST(ThemeReaderTest, EveryColorElementAddsOneEntry) {
    struct Case {
        const char* name;
        const char* content;
        std::uint32_t expected;
    };
    // A known system name is used first, then lastClr, and 0x80000000 stands for a colour that
    // cannot be resolved. An rgb value needs all six digits: FF000 is rejected, not padded. With
    // several colour children the last one replaces the earlier, whichever kind it is.
    const Case cases[] = {
        {"system colour falls back to lastClr", "<a:sysClr val=\"highlight\" lastClr=\"3399FF\"/>", 0xFF9933},
        {"unknown system colour", "<a:sysClr val=\"highlight\"/>", 0x80000000},
        {"lastClr that is no number", "<a:sysClr val=\"x\" lastClr=\"GGGGGG\"/>", 0x80000000},
        {"five-digit rgb", "<a:srgbClr val=\"FF000\"/>", 0x80000000},
        {"the last colour wins", "<a:srgbClr val=\"00FF00\"/><a:sysClr val=\"window\"/>", 0x50000000},
        {"srgb after sysClr", "<a:sysClr val=\"window\"/><a:srgbClr val=\"0000FF\"/>", 0xFF0000},
        {"no colour child", "", 0x80000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The accent4 entry follows each case as a marker. If an unresolved accent3 were left out,
        // the marker would move to index 0 and the size check would fail.
        const auto colors =
            ReadTheme(std::string("<a:clrScheme><a:accent3>") + c.content +
                      "</a:accent3><a:accent4><a:srgbClr val=\"010203\"/></a:accent4></a:clrScheme>");
        ASSERT_EQ(colors.size(), 2u);
        EXPECT_EQ(colors[0], c.expected);
        EXPECT_EQ(colors[1], 0x030201u);  // the entry after keeps its place
    }
}

TEST(ThemeReaderTest, BrokenStructureInsideTheFragmentFails) {
    // Well-formed XML cannot end an element that is not open, so a missing
    // current element can only come from an end tag the reader does not
    // track; the fragment still completes at its own root.
    const auto colors = ReadTheme(
        "<a:clrScheme><a:themeElements/><a:dk1><a:srgbClr val=\"000001\"/></a:dk1>"
        "</a:clrScheme>");
    // The empty inner themeElements adds no entry and does not end the scheme: dk1 after it is
    // still read, and 000001 becomes 0x010000.
    EXPECT_EQ(colors, std::vector<std::uint32_t>{0x010000});
}

}  // namespace
