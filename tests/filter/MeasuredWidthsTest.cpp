// Column and indent widths measured on the stand-in host's measuring device
// context, through the grid model's and style records' measurements.
#include <gtest/gtest.h>

#include "import/OutputDocument.h"
#include "import/StyleRecords.h"

namespace imp = Vexlor::Import;

namespace {

class MeasuredWidths : public ::testing::Test {
protected:
    void SetUp() override {
        dc = CreateMeasuringDC();
        ASSERT_NE(dc, nullptr);
        imp::ResetSheetDefaults();
        imp::ResetIndentWidthCache();
        imp::SetMeasuringDeviceContext(dc);
    }
    void TearDown() override {
        imp::SetMeasuringDeviceContext(nullptr);
        imp::ResetSheetDefaults();
        imp::ResetIndentWidthCache();
        DeleteDC(dc);
    }
    HDC dc = nullptr;
};

// The widest digit is 120 twips for Calibri 11 (Carlito at 15 pixels per em)
// and 105 for Arial 10 (Liberation Sans at 13); a width of n characters is
// trunc((trunc(128 / w) + 256 n) / 256 x w) + 45 twips.
TEST_F(MeasuredWidths, ColumnWidthsFollowTheWidestDigit) {
    struct Case {
        const char16_t* face;
        double points;
        double characters;
        int twips;
    };
    const Case cases[] = {
        {u"Calibri", 11, 8.43, 1057},
        {u"Calibri", 11, 20, 2445},
        {u"Arial", 10, 8.43, 930},
        {u"Arial", 10, 20, 2145},
        {u"No Such Face Anywhere", 11, 20, 960},  // the fixed width
        {u"", 11, 20, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characters);
        EXPECT_EQ(imp::ColumnWidthFromCharacters(c.characters, c.face, c.points), c.twips);
    }
    // Proportional to the sheet's widths, as the host shows them.
    EXPECT_GT(imp::ColumnWidthFromCharacters(20, u"Calibri", 11),
              2 * imp::ColumnWidthFromCharacters(8.43, u"Calibri", 11));
}

TEST_F(MeasuredWidths, DefaultColumnWidthCarriesFortyFiveTwiceAndIsCached) {
    const std::uint32_t width = imp::DefaultColumnWidth();
    EXPECT_EQ(width, std::uint32_t(imp::ColumnWidthFromCharacters(
                                       imp::GetSheetDefaults().defaultWidthInCharacters, u"Calibri", 11) +
                                   45));
    imp::SetMeasuringDeviceContext(nullptr);
    EXPECT_EQ(imp::DefaultColumnWidth(), width);  // measured once
    imp::ResetSheetDefaults();
    EXPECT_EQ(imp::DefaultColumnWidth(), 960u + 45u);  // no context
}

TEST_F(MeasuredWidths, IndentIsThreeBlanksOfTheFirstFontMeasured) {
    imp::QVLogFont missing;
    missing.height = -220;
    missing.SetFaceName(u"No Such Face Anywhere");
    EXPECT_EQ(imp::MeasureIndentWidth(&missing), 150);  // failure is not cached

    imp::QVLogFont calibri;
    calibri.height = -220;
    calibri.SetFaceName(u"Calibri");
    EXPECT_EQ(imp::MeasureIndentWidth(&calibri), 3 * 3 * 15);  // 3 pixels a blank

    imp::QVLogFont arial;
    arial.height = -200;
    arial.SetFaceName(u"Arial");
    EXPECT_EQ(imp::MeasureIndentWidth(&arial), 135);  // cached for the process
}

}  // namespace
