// The style reader: custom number formats, fills, borders, cell formats,
// cell styles and the Normal style's default font.
#include "import/StyleParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/OutputDocument.h"
#include "package/XMLParser.h"

namespace {

using Vexlor::Import::CellFormat;
using Vexlor::Import::NumberFormatEntry;
using Vexlor::Import::Parsers::SplitFormatSections;

struct Styles {
    std::vector<std::shared_ptr<CellFormat>> cellFormats;
    std::map<std::int32_t, std::shared_ptr<CellFormat>> cellStyles;
    std::vector<std::uint32_t> themeColors{0x40000000, 0x50000000, 0x112233, 0x445566, 0x0000FF};
    std::vector<NumberFormatEntry> customFormats;
    std::size_t recordBudget = Vexlor::Import::Parsers::kMaxStyleRecords;

    void Read(const std::string& children) {
        const std::vector<Vexlor::Packaging::Relationship> relationships;
        Vexlor::Import::Parsers::StyleParser parser(relationships, cellFormats, cellStyles, themeColors,
                                                    customFormats);
        parser.records = Vexlor::Packaging::RecordBudget(recordBudget);
        Vexlor::Import::Parsers::ParseXml(
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + children +
                "</styleSheet>",
            parser);
    }
    // The result code Read throws; 0 when it reads the part.
    int ReadResult(const std::string& children) {
        try {
            Read(children);
        } catch (int result) {
            return result;
        }
        return 0;
    }
};

class StyleReaderTest : public ::testing::Test {
protected:
    // One test makes Cambria 15 the default font while another expects Calibri 11, so the outcome
    // would depend on test order without this reset.
    void SetUp() override { Vexlor::Import::ResetSheetDefaults(); }
};

TEST_F(StyleReaderTest, SplitsFormatSectionsOutsideQuotesAndEscapes) {
    struct Case {
        std::u16string code;
        std::vector<std::u16string> sections;
    };
    // A trailing semicolon opens no further section, yet an empty section between two semicolons
    // is kept so that later ones hold their position. An empty code has no sections at all. A
    // semicolon after a backslash or inside quotes is ordinary text.
    const Case cases[] = {
        {u"0;-0;", {u"0", u"-0"}},
        {u"0;;@", {u"0", u"", u"@"}},
        {u"\"a;b\"0;x", {u"\"a;b\"0", u"x"}},
        {u"0\\;0;y", {u"0\\;0", u"y"}},
        {u"\"q\\\";\"0", {u"\"q\\\";\"0"}},  // an escaped quote inside quotes does not close them
        {u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code.begin(), c.code.end()));
        EXPECT_EQ(SplitFormatSections(c.code), c.sections);
    }
}

TEST_F(StyleReaderTest, CustomNumberFormatsKeepTheirFirstSection) {
    Styles styles;
    // Of five entries two survive: id 14 is built in, 166 has no code and 167 has an empty one.
    // The XML parser turns &quot; into real quotes before the code is split, so the semicolon in
    // x;y does not end the section of id 165.
    styles.Read(
        "<numFmts>"
        "<numFmt numFmtId=\"14\" formatCode=\"yyyy\"/>"  // a built-in id: the built-in code stays
        "<numFmt numFmtId=\"164\" formatCode=\"0.0;[Red]-0.0\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"&quot;x;y&quot;0\"/>"
        "<numFmt numFmtId=\"166\"/>"
        "<numFmt numFmtId=\"167\" formatCode=\"\"/>"
        "</numFmts>");
    ASSERT_EQ(styles.customFormats.size(), 2u);
    EXPECT_EQ(styles.customFormats[0].numFmtId, 164);
    EXPECT_EQ(styles.customFormats[0].code, u"0.0");
    EXPECT_EQ(styles.customFormats[1].code, u"\"x;y\"0");
}

TEST_F(StyleReaderTest, FillsBecomeBackgroundColors) {
    Styles styles;
    // Six fills are used by seven cell formats. The last format points at the solid red fill 0
    // again but with applyFill="0", which shows that the flag decides and not the fill.
    styles.Read(
        "<fills>"
        "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFF0000\"/></patternFill></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill>"
        "<fill><patternFill patternType=\"none\"/></fill>"
        "<fill><gradientFill/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor theme=\"4\"/></patternFill>"
        "<patternFill patternType=\"lightGray\"><fgColor rgb=\"FF000000\"/><bgColor rgb=\"FFFFFFFF\"/></patternFill></fill>"
        "<fill><patternFill patternType=\"zigzag\"/></fill>"
        "</fills>"
        "<cellXfs>"
        "<xf fillId=\"0\" applyFill=\"1\"/><xf fillId=\"1\" applyFill=\"1\"/><xf fillId=\"2\" applyFill=\"1\"/>"
        "<xf fillId=\"3\" applyFill=\"1\"/><xf fillId=\"4\" applyFill=\"1\"/><xf fillId=\"5\" applyFill=\"1\"/>"
        "<xf fillId=\"0\" applyFill=\"0\"/>"
        "</cellXfs>");
    ASSERT_EQ(styles.cellFormats.size(), 7u);
    // A pattern blends its foreground into its background by density. Gray125 without colours is
    // black on white: 255 * (1 - 0.125) = 223, or 0xDF per channel. LightGray at a quarter black
    // gives 255 * 0.75 = 191, or 0xBF. The ARGB value FFFF0000 loses its alpha and has its bytes
    // swapped to become 0x0000FF.
    const std::uint32_t expected[] = {
        0x0000FF,    // solid red
        0xDFDFDF,    // gray125: white with 1/8 black
        0x50000000,  // none: automatic background
        0x50000000,  // no pattern fill: the cell keeps its default
        0xBFBFBF,    // the last patternFill counts
        0x50000000,  // unknown pattern: no fill
        0x50000000,  // fill not applied
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(styles.cellFormats[i]->cellInfo.background, expected[i]);
    }
}

TEST_F(StyleReaderTest, BorderSidesSetOnlyWhatTheyGive) {
    Styles styles;
    // The third format repeats border 1 with applyBorder="0". The first two leave the attribute
    // out and still take their border, so only an explicit 0 switches it off.
    styles.Read(
        "<borders>"
        "<border><left style=\"medium\"/><right style=\"thin\"><color indexed=\"2\"/></right>"
        "<top style=\"dashed\"/><bottom style=\"double\"/><diagonal style=\"thick\"/></border>"
        "<border><start style=\"thick\"/><end><color rgb=\"FF00FF00\"/></end><top style=\"weird\"/></border>"
        "</borders>"
        "<cellXfs><xf borderId=\"0\"/><xf borderId=\"1\"/><xf borderId=\"1\" applyBorder=\"0\"/></cellXfs>");
    ASSERT_EQ(styles.cellFormats.size(), 3u);
    // The arrays run left, top, right, bottom, which differs from the order of the elements in the
    // XML. Thus the right side's indexed red is found at index 2, and the top's dashed width at
    // index 1.
    const auto& first = styles.cellFormats[0]->cellInfo;
    EXPECT_EQ(first.borderWidth[0], 30);
    EXPECT_EQ(first.borderColor[0], 0x40000000u);  // no colour: stays automatic
    EXPECT_EQ(first.borderWidth[1], 15);
    EXPECT_EQ(first.borderWidth[2], 15);
    EXPECT_EQ(first.borderColor[2], 0x0000FFu);
    EXPECT_EQ(first.borderWidth[3], 45);
    const auto& second = styles.cellFormats[1]->cellInfo;
    // The start and end elements fill the same slots as left and right. Width and colour are
    // independent: end gives a colour without a style, so its width stays 0 while its colour is
    // set.
    EXPECT_EQ(second.borderWidth[0], 45);
    EXPECT_EQ(second.borderWidth[2], 0);  // colour only
    EXPECT_EQ(second.borderColor[2], 0x00FF00u);
    EXPECT_EQ(second.borderWidth[1], 0);  // unknown style: no width
    EXPECT_EQ(styles.cellFormats[2]->cellInfo.borderWidth[0], 0);
}

// Only the list's own children are its items, each read with all it holds:
// an `xf` inside an unknown element or inside another `xf` is none, and an
// unknown child of an `xf` keeps what it holds to itself.
TEST_F(StyleReaderTest, ListItemsAreTheListsOwnChildrenWithAllTheyHold) {
    Styles styles;
    styles.Read(
        "<fonts><font><name val=\"Arial\"/></font><extLst><font><name val=\"Cambria\"/></font></extLst>"
        "<font><name val=\"Consolas\"/></font></fonts>"
        "<cellXfs>"
        "<xf fontId=\"1\"><alignment horizontal=\"center\"/></xf>"
        "<extLst><xf fontId=\"0\"><alignment horizontal=\"left\"/></xf></extLst>"
        "<xf fontId=\"0\"><extLst><alignment horizontal=\"right\"/></extLst></xf>"
        "<xf><xf><alignment horizontal=\"fill\"/></xf><alignment horizontal=\"justify\"/></xf>"
        "</cellXfs>");
    using Vexlor::Import::HorizontalAlignment;
    ASSERT_EQ(styles.cellFormats.size(), 3u);
    EXPECT_EQ(styles.cellFormats[0]->horizontal, HorizontalAlignment::Center);
    ASSERT_TRUE(styles.cellFormats[0]->font);
    EXPECT_EQ(styles.cellFormats[0]->font->FaceName(), u"Consolas");  // the unknown element's font is none
    EXPECT_EQ(styles.cellFormats[1]->horizontal, HorizontalAlignment::General);
    ASSERT_TRUE(styles.cellFormats[1]->font);
    EXPECT_EQ(styles.cellFormats[1]->font->FaceName(), u"Arial");
    EXPECT_EQ(styles.cellFormats[2]->horizontal, HorizontalAlignment::Justify);
}

// Elements of other namespaces and unknown names are no levels of a list:
// what they hold is read as if it stood in their place.
TEST_F(StyleReaderTest, ForeignAndUnknownElementsLiftWhatTheyHold) {
    Styles styles;
    styles.Read(
        "<fonts xmlns:o=\"urn:other\">"
        "<font><o:wrap><b/></o:wrap><name val=\"Arial\"/></font>"
        "<o:font><name val=\"Cambria\"/></o:font>"  // its name stands in the list: no font
        "<zzUnknown><font><name val=\"Consolas\"/></font></zzUnknown>"
        "</fonts>"
        "<cellXfs xmlns:o=\"urn:other\">"
        "<o:group><xf fontId=\"1\"/></o:group>"
        "<xf fontId=\"0\"><o:wrap><alignment horizontal=\"center\"/></o:wrap></xf>"
        "</cellXfs>");
    using Vexlor::Import::HorizontalAlignment;
    ASSERT_EQ(styles.cellFormats.size(), 2u);
    EXPECT_EQ(styles.cellFormats[0]->font->FaceName(), u"Consolas");
    EXPECT_EQ(styles.cellFormats[0]->horizontal, HorizontalAlignment::General);
    EXPECT_EQ(styles.cellFormats[1]->font->FaceName(), u"Arial");
    EXPECT_EQ(+styles.cellFormats[1]->font->weight, 700);
    EXPECT_EQ(styles.cellFormats[1]->horizontal, HorizontalAlignment::Center);
}

// An attribute of an unknown namespace counts as its element's; one of a
// known other namespace does not count, and the first xfId decides
// whether there is a cell style at all.
TEST_F(StyleReaderTest, AttributesCountInTheirNamespaces) {
    Styles styles;
    styles.Read(
        "<cellStyleXfs><xf numFmtId=\"10\"/></cellStyleXfs>"
        "<cellXfs xmlns:o=\"urn:other\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<xf o:numFmtId=\"9\"/><xf r:numFmtId=\"9\"/>"
        "<xf r:xfId=\"0\" xfId=\"0\"/><xf xfId=\"0\" r:xfId=\"0\"/>"
        "</cellXfs>");
    struct Case {
        const char* name;
        int numFmtId;  // -1 none
    };
    const Case cases[] = {
        {"unknown namespace", 9},
        {"relationships namespace", -1},
        {"first xfId of another namespace", -1},
        {"first xfId of its own", 10},
    };
    ASSERT_EQ(styles.cellFormats.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& format = styles.cellFormats[i]->numberFormat;
        EXPECT_EQ(format ? format->numFmtId : -1, cases[i].numFmtId);
    }
}

// Flags, ids and keywords are read from the attributes' bytes by the rules
// of their UTF-16 text: leading blanks and trailing text around a number,
// and no byte of a character beyond ASCII taken for a digit or a keyword.
TEST_F(StyleReaderTest, XfValuesKeepTheirReadingRules) {
    Styles styles;
    styles.Read(
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0 \xE2\x82\xAC;-0\"/></numFmts>"
        "<fonts><font><sz val=\"8\"/></font><font><sz val=\"9\"/></font></fonts>"
        "<cellXfs>"
        "<xf fontId=\" 1\" numFmtId=\"164\"/>"
        "<xf fontId=\"1x\" applyAlignment=\"off\"><alignment indent=\"1\"/></xf>"
        "<xf fontId=\"\xEF\xBC\x91\" numFmtId=\"\xEF\xBC\x91\" applyAlignment=\"TRUE\">"
        "<alignment horizontal=\"c\xC3\xA9nter\" vertical=\"top\" indent=\"1\"/></xf>"
        "<xf fontId=\"+1\" numFmtId=\"2147483648\" applyFont=\"false\">"
        "<alignment horizontal=\"right\" vertical=\"centerContinuous\"/></xf>"
        "</cellXfs>");
    struct Case {
        const char* name;
        int height;    // of the font
        int numFmtId;  // -1 none
        std::uint32_t applyFlags;
        Vexlor::Import::HorizontalAlignment horizontal;
        int indent;
        int vertical;
    };
    using Vexlor::Import::HorizontalAlignment;
    constexpr std::uint32_t kAll = Vexlor::Import::kApplyAll;
    const Case cases[] = {
        {"leading blank", -180, 164, kAll, HorizontalAlignment::General, 0, 2},
        {"trailing text, flag off", -180, -1, kAll & ~Vexlor::Import::kApplyAlignment,
         HorizontalAlignment::General, 0, 2},
        {"a full-width digit and no keyword", -220, -1, kAll, HorizontalAlignment::General, 150, 0},
        {"a sign, beyond the range", -180, -1, kAll & ~Vexlor::Import::kApplyFont, HorizontalAlignment::Right,
         0, 2},
    };
    ASSERT_EQ(styles.cellFormats.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const CellFormat& format = *styles.cellFormats[i];
        EXPECT_EQ(+format.font->height, cases[i].height);
        EXPECT_EQ(format.numberFormat ? format.numberFormat->numFmtId : -1, cases[i].numFmtId);
        EXPECT_EQ(format.applyFlags, cases[i].applyFlags);
        EXPECT_EQ(format.horizontal, cases[i].horizontal);
        EXPECT_EQ(+format.paragraph.indent, cases[i].indent);
        EXPECT_EQ(+format.cellInfo.verticalAlign, cases[i].vertical);
    }
    ASSERT_TRUE(styles.cellFormats[0]->numberFormat);
    EXPECT_EQ(styles.cellFormats[0]->numberFormat->code, u"0.0 \u20AC");
}

// Each xf's names are its own, whatever the xf before held at the same
// position: names of one length, other orders, other namespaces.
TEST_F(StyleReaderTest, EveryXfReadsItsOwnNames) {
    Styles styles;
    styles.Read(
        "<fonts><font><sz val=\"8\"/></font><font><sz val=\"9\"/></font></fonts>"
        "<cellXfs xmlns:o=\"urn:other\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<xf fontId=\"1\" numFmtId=\"9\"/>"
        "<xf fillId=\"1\" borderId=\"10\"/>"
        "<xf numFmtId=\"10\" fontId=\"1\"/>"
        "<xf applyFont=\"0\" fontId=\"1\" numFmtId=\"9\"/>"
        "<xf r:fontId=\"1\" o:numFmtId=\"10\"/>"
        "<xf fontId=\"1\" numFmtId=\"9\"/>"
        "</cellXfs>");
    struct Case {
        int height;    // of the font
        int numFmtId;  // -1 none
    };
    const Case cases[] = {{-180, 9}, {-220, -1}, {-180, 10}, {-180, 9}, {-220, 10}, {-180, 9}};
    ASSERT_EQ(styles.cellFormats.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const CellFormat& format = *styles.cellFormats[i];
        EXPECT_EQ(+format.font->height, cases[i].height);
        EXPECT_EQ(format.numberFormat ? format.numberFormat->numFmtId : -1, cases[i].numFmtId);
    }
}

// The elements of one child of a list count against the fragment budget,
// the child among them; others' elements do not.
TEST_F(StyleReaderTest, AChildWithMoreElementsThanAFragmentHoldsIsRefused) {
    constexpr std::size_t kMax = Vexlor::Import::kMaxFragmentElements;
    auto xf = [](std::size_t children, const std::string& child) {
        std::string list = "<cellXfs xmlns:o=\"urn:other\"><xf numFmtId=\"9\">";
        list.reserve(list.size() + children * child.size() + 32);
        for (std::size_t i = 0; i < children; ++i) list += child;
        return list + "</xf></cellXfs>";
    };
    Styles fits;
    EXPECT_EQ(fits.ReadResult(xf(kMax - 1, "<protection/>")), 0);
    EXPECT_EQ(fits.cellFormats.size(), 1u);
    EXPECT_EQ(Styles().ReadResult(xf(kMax, "<protection/>")), 3);
    EXPECT_EQ(Styles().ReadResult(xf(kMax, "<o:protection/>")), 0);
}

// Cell formats stay where they were made however many follow, each with
// what it was resolved to (they are made in chunks).
TEST_F(StyleReaderTest, ManyFormatsKeepTheirValues) {
    constexpr int kCount = 3000;
    std::string part =
        "<fonts><font><sz val=\"8\"/></font><font><sz val=\"9\"/></font>"
        "<font><sz val=\"10\"/></font></fonts><cellStyleXfs>";
    for (int i = 0; i < kCount; ++i)
        part += "<xf fontId=\"" + std::to_string(i % 3) + "\" numFmtId=\"" + std::to_string(i % 2 ? 10 : 9) +
                "\"/>";
    part += "</cellStyleXfs><cellXfs>";
    for (int i = 0; i < kCount; ++i) part += "<xf xfId=\"" + std::to_string(kCount - 1 - i) + "\"/>";
    part += "</cellXfs><cellStyles><cellStyle builtinId=\"3\" xfId=\"2999\"/></cellStyles>";
    Styles styles;
    styles.Read(part);
    ASSERT_EQ(styles.cellFormats.size(), std::size_t(kCount));
    for (int i = 0; i < kCount; ++i) {
        const int style = kCount - 1 - i;
        const auto& format = *styles.cellFormats[std::size_t(i)];
        ASSERT_TRUE(format.font);
        ASSERT_TRUE(format.numberFormat);
        if (+format.font->height != -20 * (8 + style % 3) ||
            format.numberFormat->numFmtId != (style % 2 ? 10 : 9))
            FAIL() << "format " << i;
    }
    // Formats of one number format share its entry: none is copied per format.
    EXPECT_EQ(&*styles.cellFormats[0]->numberFormat, &*styles.cellFormats[2]->numberFormat);
    ASSERT_EQ(styles.cellStyles.count(3), 1u);
    EXPECT_EQ(+styles.cellStyles.at(3)->font->height, -20 * (8 + 2999 % 3));
}

TEST_F(StyleReaderTest, NormalStyleSetsTheProcessDefaultFont) {
    Styles styles;
    // A style reaches its font in steps: xfId selects an entry of cellStyleXfs, whose fontId
    // selects the font. The second Normal style goes through entry 1 to font 1, Cambria 14.5.
    styles.Read(
        "<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font><font><sz val=\"14.5\"/><name val=\"Cambria\"/>"
        "</font></fonts>"
        "<cellStyleXfs><xf fontId=\"0\"/><xf fontId=\"1\"/></cellStyleXfs>"
        "<cellXfs><xf xfId=\"0\" fontId=\"0\"/></cellXfs>"
        "<cellStyles><cellStyle builtinId=\"0\" xfId=\"0\"/><cellStyle builtinId=\"8\" xfId=\"7\"/>"
        "<cellStyle builtinId=\"0\" xfId=\"1\"/></cellStyles>");
    EXPECT_EQ(styles.cellStyles.size(), 1u);  // xfId 7 does not exist
    const Vexlor::Import::SheetDefaults& defaults = Vexlor::Import::GetSheetDefaults();
    // The later Normal style decides.
    EXPECT_EQ(defaults.defaultFace, u"Cambria");
    EXPECT_EQ(defaults.defaultFontSize, 15);  // 14.5 rounds half away from zero
    // The default font is the one held by the style stored under builtinId 0, which the later
    // Normal style has replaced.
    EXPECT_EQ(defaults.defaultFont, styles.cellStyles.at(0)->font);
}

TEST_F(StyleReaderTest, WithoutNormalStyleTheDefaultsStay) {
    Styles styles;
    // A style with another builtinId uses Arial here. Were the defaults taken from just any cell
    // style, Arial would show up instead of Calibri.
    styles.Read(
        "<fonts><font><name val=\"Arial\"/></font></fonts><cellStyleXfs><xf fontId=\"0\"/></cellStyleXfs>"
        "<cellStyles><cellStyle builtinId=\"3\" xfId=\"0\"/></cellStyles>");
    EXPECT_EQ(Vexlor::Import::GetSheetDefaults().defaultFace, u"Calibri");
    EXPECT_EQ(Vexlor::Import::GetSheetDefaults().defaultFontSize, 11);
}

// Every record of every list counts against one budget of the part.
TEST_F(StyleReaderTest, TheListsShareOneRecordBudget) {
    const struct {
        const char* name;
        std::string list;  // three records
    } cases[] = {
        {"number formats",
         "<numFmts><numFmt numFmtId=\"200\" formatCode=\"0.0\"/><numFmt numFmtId=\"201\" "
         "formatCode=\"0.00\"/><numFmt numFmtId=\"202\" formatCode=\"0.000\"/></numFmts>"},
        {"fonts", "<fonts><font/><font><b/></font><font/></fonts>"},
        {"fills", "<fills><fill/><fill/><fill/></fills>"},
        {"borders", "<borders><border/><border/><border/></borders>"},
        {"cell style formats", "<cellStyleXfs><xf/><xf/><xf/></cellStyleXfs>"},
        {"cell formats", "<cellXfs><xf/><xf/><xf/></cellXfs>"},
        {"two lists", "<fonts><font/><font/></fonts><cellXfs><xf/></cellXfs>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [budget, expected] : {std::pair{3, 0}, std::pair{2, 3}}) {
            Styles styles;
            styles.recordBudget = std::size_t(budget);
            EXPECT_EQ(styles.ReadResult(c.list), expected) << budget;
        }
    }
    // Cell styles are records too.
    Styles styles;
    styles.recordBudget = 2;
    EXPECT_EQ(styles.ReadResult("<cellStyleXfs><xf/></cellStyleXfs><cellStyles><cellStyle builtinId=\"3\" "
                                "xfId=\"0\"/><cellStyle builtinId=\"4\" xfId=\"0\"/></cellStyles>"),
              3);
}

}  // namespace
