/*
 * Checks how fonts, cell formats, alignments and column formats are read from spreadsheet elements
 * and attributes, and the colour, indent and default helpers beside them. Make, With and Child
 * build small element trees for the font and column tests; Styles turns attribute lists into the
 * UTF-8 values that CellFormat and ReadAlignment take. The code under test reads shared state,
 * namely the sheet defaults, an indent width cache and the measuring device context, so the
 * fixture resets all three before each test. Without a device context, widths are fixed numbers
 * that the tests can state exactly.
 */
#include "import/CellFormat.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/Utf.h"
#include "import/FontParser.h"
#include "import/OutputDocument.h"
#include "package/DomNode.h"
#include "package/XmlNames.h"

namespace Vexlor::Import {
namespace {

constexpr std::int32_t kMain = NamespaceID::SpreadsheetML;

// The namespace comes last and defaults to the main one, so a case can give just a name and a
// value.
struct Attr {
    std::int32_t name;
    std::u16string value;
    std::int32_t ns = kMain;
};

std::shared_ptr<DOM::Element> Make(std::int32_t name, std::vector<Attr> attributes = {},
                                   std::int32_t ns = kMain) {
    auto element = std::make_shared<DOM::Element>(ns, -1, name);
    for (auto& a : attributes)
        element->attributes.push_back(std::make_shared<DOM::Attribute>(a.ns, -1, a.name, a.value));
    return element;
}

// Appends the children in order and returns the same parent, so that calls can be nested in an
// expression.
std::shared_ptr<DOM::Element> With(std::shared_ptr<DOM::Element> parent,
                                   std::vector<std::shared_ptr<DOM::Element>> children) {
    for (auto& child : children) DOM::AppendChild(child, parent);
    return parent;
}

// No value gives an element without a val attribute, which is not the same as an empty val. The
// namespace goes to both the element and its attribute.
std::shared_ptr<DOM::Element> Child(std::int32_t name, std::optional<std::u16string> val = std::nullopt,
                                    std::int32_t ns = kMain) {
    if (!val) return Make(name, {}, ns);
    return Make(name, {{AttributeID::val, *val, ns}}, ns);
}

// There is no TearDown: what a test changes in the defaults stays until the next SetUp, so tests
// that rely on them must use this fixture or one of its aliases.
class StyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSheetDefaults();
        ResetIndentWidthCache();
        SetMeasuringDeviceContext(nullptr);
    }
};

using FontTest = StyleTest;

TEST_F(FontTest, ReadFontElementChangesOnlyWhatParses) {
    struct Case {
        const char* name;
        std::shared_ptr<DOM::Element> child;
        std::function<bool(const QVLogFont&)> check;
    };
    // Longer than the face field, which holds 31 units and a closing zero. The check that uses it
    // captures it by reference.
    const std::u16string longName(40, u'F');
    // Sizes become negative heights of twenty units a point, so 10.5 gives -210. Sizes that are
    // zero, negative, too large or not wholly a number leave the height alone. The colour FFFF0000
    // loses its first byte and swaps red and blue, giving 0x0000FF.
    const Case cases[] = {
        {"b without val", Child(ElementID::b), [](auto& f) { return f.weight == 700; }},
        {"b val 0", Child(ElementID::b, u"0"), [](auto& f) { return f.weight == 400; }},
        {"b val no boolean", Child(ElementID::b, u"maybe"), [](auto& f) { return f.weight == 555; }},
        {"i val true", Child(ElementID::i, u"true"), [](auto& f) { return f.italic == 1; }},
        {"strike", Child(ElementID::strike), [](auto& f) { return f.strikeOut == 1; }},
        {"u without val", Child(ElementID::u), [](auto& f) { return f.underline == 1; }},
        {"u singleAccounting", Child(ElementID::u, u"singleAccounting"),
         [](auto& f) { return f.underline == 1; }},
        {"u doubleAccounting", Child(ElementID::u, u"doubleAccounting"),
         [](auto& f) { return f.underline == 2; }},
        {"u none", Child(ElementID::u, u"none"), [](auto& f) { return f.underline == 0; }},
        {"u unknown", Child(ElementID::u, u"wavy"), [](auto& f) { return f.underline == 3; }},
        {"sz 10.5", Child(ElementID::sz, u"10.5"), [](auto& f) { return f.height == -210; }},
        {"sz 0", Child(ElementID::sz, u"0"), [](auto& f) { return f.height == -111; }},
        {"sz -3", Child(ElementID::sz, u"-3"), [](auto& f) { return f.height == -111; }},
        {"sz beyond the field", Child(ElementID::sz, u"5000"), [](auto& f) { return f.height == -111; }},
        {"sz no number", Child(ElementID::sz, u"12pt"), [](auto& f) { return f.height == -111; }},
        {"vertAlign superscript", Child(ElementID::vertAlign, u"superscript"),
         [](auto& f) { return f.verticalAlign == 2; }},
        {"vertAlign unknown", Child(ElementID::vertAlign, u"up"),
         [](auto& f) { return f.verticalAlign == 0; }},
        {"name keeps 31 units", Child(ElementID::name, longName),
         [&](auto& f) { return f.FaceName() == longName.substr(0, 31) && f.face[31] == 0; }},
        {"rFont", Child(ElementID::rFont, u"Arial"), [](auto& f) { return f.FaceName() == u"Arial"; }},
        {"color rgb", Make(ElementID::color, {{AttributeID::rgb, u"FFFF0000"}}),
         [](auto& f) { return f.color == 0x0000FFu; }},
        {"other namespace ignored", Child(ElementID::b, std::nullopt, NamespaceID::DrawingML),
         [](auto& f) { return f.weight == 555; }},
    };
    // The list is empty but its address is given, and that is enough for an rgb colour to be read.
    const std::vector<std::uint32_t> theme;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVLogFont font = *MakeDefaultLogFont();
        // Weight, underline and height start at values that no case produces by parsing, so an
        // element that was ignored can be told from one that set a default.
        font.weight = 555;
        font.underline = 3;
        font.height = -111;
        FontParser(&theme).ReadFontElement(*With(Make(ElementID::font), {c.child}), font);
        EXPECT_TRUE(c.check(font));
    }
}

TEST_F(FontTest, ColoursNeedAThemeList) {
    QVLogFont font = *MakeDefaultLogFont();
    auto element = With(Make(ElementID::font), {Make(ElementID::color, {{AttributeID::rgb, u"00FF00"}})});
    // Without a theme list even a plain rgb colour is passed over, and the font keeps its
    // automatic colour.
    FontParser().ReadFontElement(*element, font);
    // The unary plus gives EXPECT_EQ a copied value instead of a reference to the member.
    EXPECT_EQ(+font.color, kAutoForeground);
}

using CellFormatTest = StyleTest;

// Lists small enough to name by index: font 1 is bold, fill 0 has no colour, and the one border
// has only its first side present. The custom codes hold two traps, a repeated 164 and a 14 that
// clashes with a built-in format.
struct Styles {
    std::vector<std::shared_ptr<QVLogFont>> fonts;
    std::vector<BorderRecord> borders;
    std::vector<std::uint32_t> fills{kNoColor, 0x00FFFF};
    std::vector<NumberFormatEntry> custom{{164, u"0.000"}, {164, u"later"}, {14, u"custom 14"}};
    Styles() {
        fonts.push_back(MakeDefaultLogFont());
        fonts.push_back(MakeDefaultLogFont());
        fonts[1]->weight = 700;
        BorderRecord border;
        border.width[0] = 30;
        border.present = 1 | (1 << 4);
        border.color[0] = 0x0000FF;
        borders.push_back(border);
    }
    // An xf of these attributes with these alignment children, as the style
    // reader gives them: values as the parser's UTF-8 bytes.
    CellFormat Build(const std::vector<Attr>& attributes,
                     const std::vector<std::shared_ptr<CellFormat>>* base = nullptr,
                     const std::vector<std::vector<Attr>>& alignments = {}) const {
        const NumberFormatIndex index(custom);
        // The temporary from Values lives until the end of this statement, so the texts behind its
        // views last as long as the constructor reads them.
        CellFormat format(Values(attributes).values, StyleLists{fonts, borders, fills, index, base});
        // Alignments are applied after the xf, in their order, to the format just built, so
        // ReadAlignment sees the apply flags already set. The first font of the list is passed for
        // measuring the indent, or null if the list is empty.
        for (const auto& alignment : alignments)
            ReadAlignment(format, Values(alignment).values, fonts.empty() ? nullptr : fonts.front().get());
        return format;
    }
    // Returned by move, which leaves the strings where they are. A copy's values would still look
    // into the texts of the original.
    struct Utf8Values {
        std::vector<std::string> texts;  // reserved first: the views stay valid
        std::vector<AttributeValue> values;
    };
    static Utf8Values Values(const std::vector<Attr>& attributes) {
        Utf8Values out;
        // Growing the vector would move the strings, and a short string keeps its characters
        // inside the object, so earlier views would point to freed memory.
        out.texts.reserve(attributes.size());
        for (const Attr& a : attributes) {
            out.texts.push_back(Platform::ToUtf8(a.value));
            out.values.push_back({a.name, a.ns, out.texts.back()});
        }
        return out;
    }
};

TEST_F(CellFormatTest, ResolvesAnXfAgainstTheStyleLists) {
    Styles styles;
    CellFormat plain = styles.Build({});
    // An apply attribute that is absent counts as set.
    EXPECT_EQ(plain.applyFlags, kApplyAll);
    EXPECT_EQ(plain.horizontal, HorizontalAlignment::General);
    EXPECT_FALSE(plain.numberFormat);

    CellFormat full = styles.Build({{AttributeID::fontId, u"1"},
                                    {AttributeID::borderId, u"0"},
                                    {AttributeID::fillId, u"1"},
                                    {AttributeID::numFmtId, u"164"}});
    EXPECT_EQ(full.font, styles.fonts[1]);  // the workbook's font itself
    EXPECT_EQ(full.cellInfo.borderWidth[0], 30);
    EXPECT_EQ(full.cellInfo.borderColor[0], 0x0000FFu);
    EXPECT_EQ(full.cellInfo.borderWidth[1], 0);  // not present in the border record
    EXPECT_EQ(full.cellInfo.background, 0x00FFFFu);
    ASSERT_TRUE(full.numberFormat);
    EXPECT_EQ(full.numberFormat->code, u"0.000");  // the first entry of that id

    CellFormat builtin = styles.Build({{AttributeID::numFmtId, u"14"}});
    ASSERT_TRUE(builtin.numberFormat);
    EXPECT_EQ(builtin.numberFormat->code, u"mm-dd-yy");  // the built-in wins over a custom 14

    // Each attribute here leads to a fallback. The border exists but its flag is off, fill 0 has
    // no colour, code 30 is in neither list, and font 7 lies outside a list of two.
    CellFormat off = styles.Build({{AttributeID::applyBorder, u"0"},
                                   {AttributeID::borderId, u"0"},
                                   {AttributeID::fillId, u"0"},
                                   {AttributeID::numFmtId, u"30"},
                                   {AttributeID::fontId, u"7"}});
    EXPECT_EQ(off.applyFlags, kApplyAll & ~kApplyBorder);
    EXPECT_EQ(off.cellInfo.borderWidth[0], 0);
    EXPECT_EQ(off.cellInfo.background, kAutoBackground);  // a fill of no colour
    EXPECT_FALSE(off.numberFormat);                       // neither built-in nor custom
    EXPECT_EQ(off.font->weight, 400);                     // fontId outside the list
}

TEST_F(CellFormatTest, StartsFromItsCellStyleFormat) {
    Styles styles;
    auto style = std::make_shared<CellFormat>(styles.Build(
        {{AttributeID::fontId, u"1"}, {AttributeID::applyFill, u"false"}, {AttributeID::numFmtId, u"164"}}));
    // Set on the finished style directly, so that the cell can have these values only by
    // inheriting them.
    style->horizontal = HorizontalAlignment::Right;
    style->paragraph.indent = 90;
    const std::vector<std::shared_ptr<CellFormat>> base{style};
    // xfId counts from zero. The cell gives nothing else, so its flags, alignment, number format,
    // font and indent all come from the style.
    CellFormat cell = styles.Build({{AttributeID::xfId, u"0"}}, &base);
    EXPECT_EQ(cell.applyFlags, kApplyAll & ~kApplyFill);
    EXPECT_EQ(cell.horizontal, HorizontalAlignment::Right);
    ASSERT_TRUE(cell.numberFormat);
    EXPECT_EQ(cell.font->weight, 700);
    EXPECT_NE(cell.font, style->font);     // a copy, not the style's font
    EXPECT_EQ(cell.paragraph.indent, 90);  // the style's paragraph

    // The list holds one style, so index 1 is outside it. The cell then starts from the plain
    // defaults, with all flags set again.
    CellFormat outside = styles.Build({{AttributeID::xfId, u"1"}}, &base);
    EXPECT_EQ(outside.applyFlags, kApplyAll);

    // Its own General replaces the style's format.
    CellFormat general = styles.Build(
        {{AttributeID::xfId, u"0"}, {AttributeID::numFmtId, u"0"}, {AttributeID::applyNumberFormat, u"1"}},
        &base);
    EXPECT_FALSE(general.numberFormat);
}

TEST_F(CellFormatTest, AlignmentAndIndent) {
    Styles styles;
    struct Case {
        const char* name;
        std::vector<Attr> xf;
        std::vector<Attr> alignment;
        HorizontalAlignment horizontal;
        std::uint16_t indent;
        std::uint8_t vertical;
    };
    // The indent is a count times the width of one step, 150 without a device context, so 2 gives
    // 300. A count of 1000 would need 150000, which the 16-bit field cannot hold, and the indent
    // stays 0. An unknown horizontal value leaves General but does not stop the vertical one from
    // being read. Vertical stays 2 unless it is given.
    const Case cases[] = {
        {"indent 2 of 150",
         {},
         {{AttributeID::indent, u"2"}, {AttributeID::horizontal, u"left"}},
         HorizontalAlignment::Left,
         300,
         2},
        {"indent without the alignment flag",
         {{AttributeID::applyAlignment, u"0"}},
         {{AttributeID::indent, u"2"}},
         HorizontalAlignment::General,
         0,
         2},
        {"indent beyond the field", {}, {{AttributeID::indent, u"1000"}}, HorizontalAlignment::General, 0, 2},
        {"unknown horizontal",
         {},
         {{AttributeID::horizontal, u"middle"}, {AttributeID::vertical, u"top"}},
         HorizontalAlignment::General,
         0,
         0},
        {"centerContinuous, justify",
         {},
         {{AttributeID::horizontal, u"centerContinuous"}, {AttributeID::vertical, u"justify"}},
         HorizontalAlignment::CenterContinuous,
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellFormat format = styles.Build(c.xf, nullptr, {c.alignment});
        EXPECT_EQ(format.horizontal, c.horizontal);
        EXPECT_EQ(format.paragraph.indent, c.indent);
        EXPECT_EQ(format.cellInfo.verticalAlign, c.vertical);
    }
}

TEST_F(CellFormatTest, ColumnFormatFromColAttributes) {
    Styles styles;
    // Two formats with equal content but different addresses, so the style checks below can tell
    // which one was taken.
    const std::vector<std::shared_ptr<CellFormat>> formats{std::make_shared<CellFormat>(),
                                                           std::make_shared<CellFormat>()};
    // The element made here is a temporary that lasts until the call returns, so its attributes
    // can be passed by reference.
    auto col = [&](std::vector<Attr> attributes) {
        return ReadColumnFormat(Make(ElementID::col, std::move(attributes))->attributes, formats);
    };
    auto none = col({});
    EXPECT_FALSE(none->valid);
    // Both ends of the range are needed, and they count from one, so a min of 0 is refused as
    // well.
    EXPECT_FALSE(col({{AttributeID::min, u"2"}})->valid);
    EXPECT_FALSE(col({{AttributeID::min, u"0"}, {AttributeID::max, u"3"}})->valid);

    // The range becomes zero-based: min 2 and max 4 give columns 1 to 3. customWidth alone brings
    // no width, so the default stays.
    auto plain = col({{AttributeID::min, u"2"}, {AttributeID::max, u"4"}, {AttributeID::customWidth, u"1"}});
    EXPECT_TRUE(plain->valid);
    EXPECT_EQ(plain->firstColumn, 1);
    EXPECT_EQ(plain->lastColumn, 3);
    EXPECT_EQ(plain->width, 1005u);            // the default width
    EXPECT_EQ(plain->style, formats.front());  // no style: the first format

    auto wide = col({{AttributeID::min, u"1"},
                     {AttributeID::max, u"1"},
                     {AttributeID::width, u"20"},
                     {AttributeID::style, u"1"}});
    EXPECT_EQ(wide->width, 960u);  // measured without a context: no 45 added
    EXPECT_EQ(wide->style, formats[1]);
    auto huge = col({{AttributeID::min, u"1"}, {AttributeID::max, u"1"}, {AttributeID::width, u"1e300"}});
    EXPECT_EQ(huge->width, 960u);  // no context: the fixed width, whatever the number

    // Measured, a width beyond the widest column is skipped: the column
    // keeps the default width.
    HDC dc = CreateMeasuringDC();
    ASSERT_NE(dc, nullptr);
    SetMeasuringDeviceContext(dc);
    // Read after the context is set, since the default width may also be measured and must match
    // what the columns below get.
    const std::uint32_t defaultWidth = DefaultColumnWidth();
    auto measured = col({{AttributeID::min, u"1"}, {AttributeID::max, u"1"}, {AttributeID::width, u"20"}});
    for (const char16_t* width : {u"1e7", u"1e300", u"200000"}) {
        SCOPED_TRACE(testing::Message()
                     << std::string(width, width + std::char_traits<char16_t>::length(width)));
        auto wide = col({{AttributeID::min, u"1"}, {AttributeID::max, u"1"}, {AttributeID::width, width}});
        EXPECT_EQ(wide->width, defaultWidth);
    }
    // The context is cleared before it is deleted, so the shared setting does not point to a
    // deleted one. Both happen before the possible skip below, which leaves the test early.
    SetMeasuringDeviceContext(nullptr);
    DeleteDC(dc);
    // 960 is the fixed width used without measuring. Getting it here means that no font could be
    // measured, and the last two checks would say nothing.
    if (measured->width == 960u) GTEST_SKIP() << "no face measures here";
    EXPECT_GT(measured->width, defaultWidth);
    EXPECT_LE(measured->width, kMaxColumnWidth);
}

TEST_F(StyleTest, BlendColors) {
    struct Case {
        std::uint32_t a, b;
        double t;
        std::uint32_t expected;
    };
    // Each channel goes from a to b by the share t: a quarter of the way from 255 to 0 is 191.25,
    // which is BF, and an eighth gives 223.125, DF. A share below 0 counts as 0 and one above 1 as
    // 1, so the result is then one of the two colours.
    const Case cases[] = {
        {0xFFFFFF, 0x000000, 0.25, 0xBFBFBF},  {0xFFFFFF, 0x000000, 0.125, 0xDFDFDF},
        {0x102030, 0xFFFFFF, -1, 0x102030},    {0x102030, 0x405060, 2, 0x405060},
        {0x40FFFFFF, 0x50000000, 0, 0xFFFFFF},  // marker bits never survive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(BlendColors(c.a, c.b, c.t), c.expected);
    }
}

TEST_F(StyleTest, IndentWidthFallsBackWithoutContext) {
    QVLogFont font = *MakeDefaultLogFont();
    EXPECT_EQ(MeasureIndentWidth(&font), 150);
    // A null font is accepted and gives the same fixed width as a real one when there is no
    // context.
    EXPECT_EQ(MeasureIndentWidth(nullptr), 150);
}

TEST_F(StyleTest, DefaultsComeFromTheSheetDefaults) {
    // Changes the shared defaults in place, before the font is made, as MakeDefaultLogFont reads
    // them when called. Ten points at twenty units each give the height of -200.
    GetSheetDefaults().defaultFace = u"Arial";
    GetSheetDefaults().defaultFontSize = 10;
    auto font = MakeDefaultLogFont();
    EXPECT_EQ(font->FaceName(), u"Arial");
    EXPECT_EQ(font->height, -200);
    EXPECT_EQ(font->weight, 400);
    EXPECT_EQ(font->charSet, 1);
    EXPECT_EQ(font->quality, 5);
    CellInfo info = *MakeDefaultCellInfo();
    EXPECT_EQ(info.spacing[0], 15);
    EXPECT_EQ(info.verticalAlign, 2);
    EXPECT_EQ(info.rowHeight, 0xFFFF);
    EXPECT_EQ(info.borderColor[3], kAutoForeground);
    QVParagraph paragraph;
    EXPECT_EQ(+paragraph.fixed100, 100);
    EXPECT_EQ(+paragraph.tabs[13].position, 32767);
}

}  // namespace
}  // namespace Vexlor::Import
