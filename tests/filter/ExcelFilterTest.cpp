/*
 * Checks the filter object and the list block directly, without the drivers around them. The
 * filter fills a caller-sized information block, refuses missing data by throwing an int, and
 * answers by return code when the data is no package or the operation is export. Handles and sizes
 * are preset to marker values, so a write that should not happen shows up.
 */
#include "filter/ExcelFilter.h"

#include <vector>

#include <gtest/gtest.h>

#include "filter/ListBlock.h"
#include "platform/TestHooks.h"

namespace hooks = Vexlor::Platform::TestHooks;

namespace {

// The size field goes in last, over the first four pattern bytes. The rest keeps the pattern,
// which shows later which bytes were written.
FilterInfo Filled(BYTE pattern, std::uint32_t sizeField) {
    FilterInfo info;
    std::memset(info.bytes, pattern, sizeof info.bytes);
    std::memcpy(info.bytes, &sizeField, 4);
    return info;
}

std::uint32_t U32(const FilterInfo& info, int offset) {
    std::uint32_t v;
    std::memcpy(&v, info.bytes + offset, 4);
    return v;
}
std::uint16_t U16(const FilterInfo& info, int offset) {
    std::uint16_t v;
    std::memcpy(&v, info.bytes + offset, 2);
    return v;
}

TEST(FilterInfo, FixedPropertiesAtTheirOffsets) {
    FilterInfo info = Filled(0xEE, 100);
    Vexlor::ExcelFilter().FillFilterInfo(&info);
    EXPECT_EQ(U32(info, 0), 56u);  // limited to the block
    EXPECT_EQ(U32(info, 4), 1800u);
    EXPECT_EQ(U32(info, 8), 1800u);
    EXPECT_EQ(U32(info, 12), 1u);
    EXPECT_EQ(U16(info, 16), 4);
    EXPECT_EQ(U16(info, 18), 0);
    EXPECT_EQ(U16(info, 20), 255);
    EXPECT_EQ(U16(info, 22), 928);
    EXPECT_EQ(U16(info, 24), 96);
    for (int i = 26; i < 56; ++i) EXPECT_EQ(info.bytes[i], 0) << i;
}

TEST(FilterInfo, CallerSizeLimitsTheCopy) {
    struct Case {
        std::uint32_t size;
        std::size_t written;  // bytes changed from the pattern (0: untouched)
    };
    // Below 4 not even the size field fits, so nothing is written. From 4 up the copy stops at the
    // given size, even inside a field: 10 ends halfway through the one at offset 8. At 57 the
    // limit is the block's own 56.
    const Case cases[] = {{0, 0}, {3, 0}, {4, 4}, {10, 10}, {56, 56}, {57, 56}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FilterInfo info = Filled(0xEE, c.size);
        const FilterInfo before = info;
        Vexlor::ExcelFilter().FillFilterInfo(&info);
        if (c.written == 0) {
            EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
            continue;
        }
        EXPECT_EQ(U32(info, 0), c.written);
        for (std::size_t i = c.written; i < sizeof info.bytes; ++i) EXPECT_EQ(info.bytes[i], 0xEE) << i;
        if (c.written >= 8) {
            EXPECT_EQ(U32(info, 4), 1800u);
        }
    }
    Vexlor::ExcelFilter().FillFilterInfo(nullptr);  // nothing happens
}

TEST(ExcelFilter, ImportAndListRefuseMissingData) {
    Vexlor::ExcelFilter filter;
    HGLOBAL out = nullptr;
    const BYTE byte = 0;
    EXPECT_THROW((void)filter.Import(nullptr, 10, &out), int);
    EXPECT_THROW((void)filter.Import(&byte, 0, &out), int);
    EXPECT_THROW((void)Vexlor::ListWorksheetNames(nullptr, 10), int);
    EXPECT_THROW((void)Vexlor::ListWorksheetNames(&byte, 0), int);
}

TEST(ExcelFilter, NoZipPackageAnswersOneAndWritesNoOutput) {
    const std::string bytes(100, 'z');
    Vexlor::ExcelFilter filter;
    // A marker that is compared but never used as a handle.
    HGLOBAL out = reinterpret_cast<HGLOBAL>(0x55);
    EXPECT_EQ(filter.Import(reinterpret_cast<const BYTE*>(bytes.data()), 100, &out), 1);
    EXPECT_EQ(out, reinterpret_cast<HGLOBAL>(0x55));
    DWORD size = 9;
    EXPECT_EQ(filter.Export(nullptr, 0, &out, &size), 10);
    EXPECT_EQ(size, 9u);
}

TEST(ListBlock, TextsWithNulsThenOneMore) {
    const std::vector<std::u16string> texts = {u"Sheet1", u"", u"\u00dcbersicht"};
    HGLOBAL block = Vexlor::MakeListBlock(texts);
    ASSERT_NE(block, nullptr);
    // Units are counted with their NULs: Sheet1 takes 7, the empty text 1, the last name 10, and
    // the closing NUL 1, so 19 units or 38 bytes.
    EXPECT_EQ(GlobalSize(block), (7 + 1 + 10 + 1) * 2u);
    EXPECT_EQ(GlobalLock(block), block);  // fixed
    // The explicit length keeps the inner NULs, where a plain literal would end at the first.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(block), 19),
              std::u16string(u"Sheet1\0\0\u00dcbersicht\0\0", 19));
    GlobalFree(block);

    HGLOBAL empty = Vexlor::MakeListBlock(std::vector<std::u16string>{});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 2u);
    EXPECT_EQ(*static_cast<const char16_t*>(empty), 0);
    GlobalFree(empty);

    hooks::FailNextGlobalAlloc();
    EXPECT_EQ(Vexlor::MakeListBlock(texts), nullptr);
}

}  // namespace
