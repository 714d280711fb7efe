/*
 * Checks the memory layout and edge cases of BSTR strings: UTF-16 text with a four-byte length
 * just before it and a terminator after it.
 */
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/Bstr.h"

namespace {

TEST(Bstr, LengthPrefixTextAndNul) {
    BSTR s = SysAllocString(u"abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    std::uint32_t bytes;
    // The prefix counts bytes and leaves out the terminator: 3 units of 2 bytes make 6.
    std::memcpy(&bytes, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(std::u16string(s), u"abc");
    EXPECT_EQ(s[3], 0);
    SysFreeString(s);
}

TEST(Bstr, EmbeddedNulsEmptyAndNull) {
    BSTR s = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(std::u16string(s, 3), std::u16string(u"a\0b", 3));
    SysFreeString(s);
    BSTR blank = SysAllocStringLen(nullptr, 2);  // zeroed text
    EXPECT_EQ(SysStringLen(blank), 2u);
    EXPECT_EQ(blank[0], 0);
    EXPECT_EQ(blank[2], 0);
    SysFreeString(blank);
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // Twice this length no longer fits in 32 bits, so null must come back.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

}  // namespace
