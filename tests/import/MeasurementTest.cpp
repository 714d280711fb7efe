// Column widths and the indent width measured on a real measuring context,
// and every fallback to the fixed widths.
#include <gtest/gtest.h>

#include <cmath>

#include "import/OutputDocument.h"
#include "import/StyleRecords.h"
#include "platform/MeasuringContext.h"

namespace Vexlor::Import {
namespace {

// Creates a measuring context for each test and registers it with the import code, which keeps it
// in process-wide state next to its cached widths.
class MeasurementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both caches have to be empty, or a width measured by an earlier test would be returned
        // without measuring.
        ResetSheetDefaults();
        ResetIndentWidthCache();
        dc = CreateMeasuringDC();
        ASSERT_NE(dc, nullptr);
        SetMeasuringDeviceContext(dc);
    }
    void TearDown() override {
        // The context is unregistered before DeleteDC, so the import code is not left holding a
        // deleted handle.
        SetMeasuringDeviceContext(nullptr);
        ResetSheetDefaults();
        ResetIndentWidthCache();
        DeleteDC(dc);
    }
    // The widest digit, measured directly.
    int DigitWidth(const char16_t* face, double points) {
        // A negative height asks GDI for the character height without internal leading. At 20
        // units per point, 11 points become -220.
        HFONT font = CreateFontW(-int(std::lround(points * 20)), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                 0, 0, CLEARTYPE_QUALITY, 0, face);
        if (font == nullptr) return 0;
        // The previous font is selected again before the new one is deleted, because a GDI font
        // must not be deleted while it is selected into a context.
        HGDIOBJ old = SelectObject(dc, font);
        int widest = 0;
        for (char16_t d = u'0'; d <= u'9'; ++d) {
            SIZE size{};
            GetTextExtentPoint32W(dc, &d, 1, &size);
            widest = std::max<int>(widest, size.cx);
        }
        SelectObject(dc, old);
        DeleteObject(font);
        return widest;
    }
    HDC dc = nullptr;
};

TEST_F(MeasurementTest, ColumnWidthFollowsTheDigitWidth) {
    if (!Platform::ResolveFontFamily(u"Calibri")) GTEST_SKIP() << "no Calibri or substitute installed";
    const double w = DigitWidth(u"Calibri", 11);
    ASSERT_GT(w, 0);
    for (double characters : {8.43, 1.0, 20.5}) {
        SCOPED_TRACE(characters);
        // With a digit width of 112 and 8.43 characters: trunc(128 / 112) is 1, (1 + 2158.08) /
        // 256 * 112 is 944.6, cut to 944, and adding 45 gives 989.
        const double expected =
            std::round(std::trunc((std::trunc(128 / w) + characters * 256) / 256 * w) + 45);
        EXPECT_EQ(ColumnWidthFromCharacters(characters, u"Calibri", 11), expected);
    }
    const std::uint32_t cached = DefaultColumnWidth();
    // The formula already contains 45, and the default width adds it a second time.
    EXPECT_EQ(cached, std::uint32_t(ColumnWidthFromCharacters(8.09, u"Calibri", 11) + 45));
    SetMeasuringDeviceContext(nullptr);
    EXPECT_EQ(DefaultColumnWidth(), cached);  // measured once, then cached
}

TEST_F(MeasurementTest, FailuresGiveTheFixedWidths) {
    // An unknown face, a size that is not a number and an unusable context all end in the same
    // fixed values, 960 for a column and 150 for the indent.
    EXPECT_EQ(ColumnWidthFromCharacters(8.43, u"No Such Face 4711", 11), 960);
    EXPECT_EQ(ColumnWidthFromCharacters(8.43, u"Calibri", std::nan("")), 960);
    // Works on a copy, so the changed face name stays within this test.
    QVLogFont missing = *MakeDefaultLogFont();
    missing.SetFaceName(u"No Such Face 4711");
    EXPECT_EQ(MeasureIndentWidth(&missing), 150);

    int bogus = 0;
    SetMeasuringDeviceContext(reinterpret_cast<HDC>(&bogus));  // selection fails on a foreign handle
    EXPECT_EQ(ColumnWidthFromCharacters(8.43, u"Calibri", 11), 960);
    QVLogFont font = *MakeDefaultLogFont();
    EXPECT_EQ(MeasureIndentWidth(&font), 150);
    SetMeasuringDeviceContext(dc);
}

TEST_F(MeasurementTest, IndentWidthIsFixedByTheFirstFontMeasured) {
    if (!Platform::ResolveFontFamily(u"Calibri")) GTEST_SKIP() << "no Calibri or substitute installed";
    QVLogFont small = *MakeDefaultLogFont();
    QVLogFont large = small;
    // Measured on its own this font would give another indent, so an equal result below shows that
    // the first one was kept.
    large.height = -800;
    const std::int32_t first = MeasureIndentWidth(&small);
    EXPECT_GT(first, 0);
    // 150 is the fallback, so any other value shows that the font really was measured.
    EXPECT_NE(first, 150);
    EXPECT_EQ(MeasureIndentWidth(&large), first);
    // Once a width is cached, even a null font gets it.
    EXPECT_EQ(MeasureIndentWidth(nullptr), first);
}

}  // namespace
}  // namespace Vexlor::Import
