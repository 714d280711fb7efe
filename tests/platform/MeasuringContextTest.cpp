/*
 * Checks text measurement without a screen: face names resolve to installed font families,
 * CreateFontW makes fonts from them, and a measuring DC reports text extents with the selected
 * font. The expected widths are exact, so they depend on the metric-compatible fonts being
 * installed, which SetUp checks first. A font has to be selected before measuring and deselected
 * before it can be deleted, so tests keep the object SelectObject returns and put it back.
 */
#include "platform/MeasuringContext.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace {

// A font as the column-width and indent measurements create it.
HFONT MakeFont(const char16_t* face, int height, int weight = FW_NORMAL) {
    // A negative height asks for the em size rather than the line height: -220 in twips is 11
    // points.
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// Gives -1 on failure, so a failed call cannot pass for an empty text of width 0.
int Extent(HDC dc, std::u16string_view text) {
    SIZE size{-1, -1};
    if (!GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size)) return -1;
    return size.cx;
}

int WidestDigit(HDC dc) {
    int widest = 0;
    // Measures the digits one at a time; if every call failed, the result would stay 0 and miss
    // the expected width.
    for (char16_t d = u'0'; d <= u'9'; ++d) widest = std::max(widest, Extent(dc, std::u16string(1, d)));
    return widest;
}

class MeasuringContext : public ::testing::Test {
protected:
    void SetUp() override {
        // scripts/setup installs the metric-compatible faces.
        ASSERT_TRUE(Vexlor::Platform::ResolveFontFamily(u"Liberation Sans"));
        ASSERT_TRUE(Vexlor::Platform::ResolveFontFamily(u"Carlito"));
        dc = CreateMeasuringDC();
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp fails, and then there may be no DC to
        // delete.
        if (dc) {
            EXPECT_TRUE(DeleteDC(dc));
        }
    }
    HDC dc = nullptr;
};

TEST_F(MeasuringContext, FacesResolveToThemselvesOrTheirSubstitutes) {
    struct Case {
        const char16_t* face;
        const char* family;  // nullptr: cannot be created
    };
    const Case cases[] = {
        {u"Calibri", "Carlito"},
        {u"calibri", "Carlito"},  // face names compare without case
        {u"Cambria", "Caladea"},
        {u"Arial", "Liberation Sans"},
        {u"Times New Roman", "Liberation Serif"},
        {u"Courier New", "Liberation Mono"},
        {u"Liberation Sans", "Liberation Sans"},
        {u"No Such Face Anywhere", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family ? c.family : "(none)"));
        auto family = Vexlor::Platform::ResolveFontFamily(c.face);
        HFONT font = MakeFont(c.face, -220);
        if (c.family) {
            EXPECT_EQ(family.value_or(""), c.family);
            EXPECT_NE(font, nullptr);
            // Deleting works at once because this font was never selected into a DC.
            EXPECT_TRUE(DeleteObject(font));
        } else {
            EXPECT_FALSE(family.has_value());
            EXPECT_EQ(font, nullptr);
        }
    }
    EXPECT_EQ(MakeFont(nullptr, -220), nullptr);
}

// Widths at 96 pixels per inch in twips (15 per pixel): whole pixels per
// glyph, hinted. Calibri 11 is 15 pixels per em through Carlito, whose
// hinting makes each digit 8 pixels; Arial 10 is 13 pixels per em.
TEST_F(MeasuringContext, WidestDigitAndBlanksOfTheOfficeFaces) {
    struct Case {
        const char16_t* face;
        int height;
        int digit;
        int threeBlanks;
    };
    // Worked through at 15 twips a pixel: 220 / 15 = 14.67 rounds to 15 pixels per em, and 200 /
    // 15 = 13.33 to 13. A Calibri digit is then 8 pixels or 120 twips and three blanks of 3 pixels
    // are 135; an Arial digit is 105 and three blanks of 4 pixels are 180.
    const Case cases[] = {
        {u"Calibri", -220, 8 * 15, 9 * 15},
        {u"Arial", -200, 7 * 15, 12 * 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        HFONT font = MakeFont(c.face, c.height);
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(WidestDigit(dc), c.digit);
        EXPECT_EQ(Extent(dc, u"   "), c.threeBlanks);
        EXPECT_EQ(Extent(dc, u"0123456789"), 10 * c.digit);  // tabular digits add up
        // Selecting the old object returns the one it replaces, which confirms that the font was
        // still selected.
        EXPECT_EQ(SelectObject(dc, old), font);
        EXPECT_TRUE(DeleteObject(font));
    }
}

TEST_F(MeasuringContext, SizeAndStyleChangeTheWidth) {
    HFONT small = MakeFont(u"Arial", -200);
    HFONT large = MakeFont(u"Arial", -400);
    HFONT bold = MakeFont(u"Arial", -400, 700);
    HGDIOBJ old = SelectObject(dc, small);
    int a = Extent(dc, u"Sales report");
    SelectObject(dc, large);
    int b = Extent(dc, u"Sales report");
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"x", 1, &size));
    EXPECT_GT(size.cy, 400);  // a line is taller than the em
    SelectObject(dc, bold);
    int c = Extent(dc, u"Sales report");
    // Takes bold out of the DC, since DeleteObject refuses a selected font; small and large were
    // already replaced.
    SelectObject(dc, old);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
    for (HFONT f : {small, large, bold}) EXPECT_TRUE(DeleteObject(f));
}

TEST_F(MeasuringContext, HandleRulesAndFailures) {
    SIZE size{};
    // The initial font can be selected back but measures nothing.
    EXPECT_FALSE(GetTextExtentPoint32W(dc, u"0", 1, &size));
    HFONT font = MakeFont(u"Arial", -200);
    HGDIOBJ stock = SelectObject(dc, font);
    EXPECT_FALSE(DeleteObject(font));  // still selected
    // Empty text is valid and has width 0, unlike the null text, negative length and null result
    // below.
    EXPECT_TRUE(GetTextExtentPoint32W(dc, u"", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_FALSE(GetTextExtentPoint32W(dc, nullptr, 3, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(dc, u"0", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(dc, u"0", 1, nullptr));
    EXPECT_EQ(SelectObject(dc, stock), font);
    EXPECT_TRUE(DeleteObject(font));
    // Deleted and foreign handles fail without being touched.
    int local = 0;
    EXPECT_FALSE(DeleteObject(font));
    // The handle is stale now, so the DC must turn it down and keep the stock font.
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    EXPECT_EQ(SelectObject(&local, stock), nullptr);
    EXPECT_FALSE(GetTextExtentPoint32W(&local, u"0", 1, &size));
    EXPECT_FALSE(DeleteDC(&local));
    EXPECT_FALSE(DeleteDC(nullptr));
}

TEST_F(MeasuringContext, MissingGlyphsAndSurrogatePairsMeasure) {
    HFONT font = MakeFont(u"Arial", -200);
    HGDIOBJ old = SelectObject(dc, font);
    EXPECT_GT(Extent(dc, u"\U0001F600"), 0);  // one pair, the missing-glyph box
    // Two different characters without a glyph get the same box, so their widths match.
    EXPECT_EQ(Extent(dc, u"\U0001F600"), Extent(dc, u"\U0001F601"));
    std::u16string lone(1, char16_t(0xD800));
    // Half a pair has no fixed width to expect; the call only has to succeed.
    EXPECT_GE(Extent(dc, lone), 0);
    std::u16string longText(200000, u'9');
    // Whole-pixel advances add up without rounding drift: 200000 digits of 105 twips make
    // 21000000, far beyond 16 bits.
    EXPECT_EQ(Extent(dc, longText), 200000 * Extent(dc, u"9"));
    SelectObject(dc, old);
    DeleteObject(font);
}

}  // namespace
