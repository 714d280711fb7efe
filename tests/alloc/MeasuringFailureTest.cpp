// The measuring calls of the platform layer run out of memory without an
// exception leaving them: each fails and says so, and the next call that
// has memory succeeds as if nothing had happened.
#include <gtest/gtest.h>

#include <string>

#include "FailingAllocator.h"
#include "platform/MeasuringContext.h"
#include "xlsxfilter.h"

namespace {

using Vexlor::Platform::LastMeasuringCallRanOutOfMemory;

TEST(MeasuringFailure, CallsFailAndSaySo) {
    if (!Vexlor::Platform::ResolveFontFamily(u"Calibri")) GTEST_SKIP() << "no Calibri substitute";
    const HDC dc = CreateMeasuringDC();
    ASSERT_NE(dc, nullptr);
    SIZE clean{0, 0};
    {
        HFONT font = CreateFontW(-220, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Calibri");
        ASSERT_NE(font, nullptr);
        HGDIOBJ previous = SelectObject(dc, font);
        ASSERT_TRUE(GetTextExtentPoint32W(dc, u"\u0101\u0103", 2, &clean));
        SelectObject(dc, previous);
        DeleteObject(font);
    }
    // Glyphs not measured yet, a face not looked up yet: each run allocates.
    int failures = 0;
    bool completed = false;
    for (long failAt = 0; failAt < 1000 && !completed; ++failAt) {
        SCOPED_TRACE(failAt);
        const std::u16string face = u"Calibri";
        xftest::alloc::Arm(failAt);
        HFONT font = nullptr;
        HGDIOBJ previous = nullptr;
        BOOL measured = FALSE;
        SIZE size{0, 0};
        EXPECT_NO_THROW({
            font = CreateFontW(-240, 0, 0, 0, 700, 1, 0, 0, 0, 0, 0, 0, 0, face.c_str());
            if (font) previous = SelectObject(dc, font);
            if (previous) measured = GetTextExtentPoint32W(dc, u"\u0105\u0107", 2, &size);
        });
        const bool outOfMemory = LastMeasuringCallRanOutOfMemory();
        xftest::alloc::Disarm();
        completed = !xftest::alloc::Failed();
        if (completed) {
            EXPECT_TRUE(measured);
            EXPECT_GT(size.cx, 0);
        } else {
            ++failures;
            EXPECT_FALSE(measured);
            EXPECT_TRUE(outOfMemory);
        }
        if (previous) SelectObject(dc, previous);
        if (font) {
            EXPECT_TRUE(DeleteObject(font));
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 0);
    // What the failed runs cached is sound: the first glyphs measure as before.
    HFONT font = CreateFontW(-220, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Calibri");
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE again{0, 0};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, u"\u0101\u0103", 2, &again));
    EXPECT_EQ(again.cx, clean.cx);
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
}

}  // namespace
