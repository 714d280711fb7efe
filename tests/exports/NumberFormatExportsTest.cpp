// The number-format entry points called the way the host calls them.
#include <xlsxfilter.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks NUL-terminated texts laid end to end until an empty one closes the list. The size in bytes
// bounds both loops, so a block without its closing NUL cannot be read past its end.
std::vector<std::u16string> ReadList(const WCHAR* block, SIZE_T bytes) {
    std::vector<std::u16string> texts;
    std::size_t units = bytes / sizeof(WCHAR);
    std::size_t i = 0;
    while (i < units && block[i] != 0) {
        std::u16string text;
        while (i < units && block[i] != 0) text.push_back(block[i++]);
        texts.push_back(text);
        ++i;
    }
    // The walk stops on the closing NUL, so "0" and "0%" alone would take 6 units and leave i at
    // 5. Slack after the list or an empty text inside it fails here.
    EXPECT_EQ(i + 1, units) << "the list ends with one extra NUL";
    return texts;
}

TEST(NumberFormatExportsTest, SupportedFormatsAreAFixedListBlock) {
    WCHAR* block = GetSupportedNumberFormats();
    ASSERT_NE(block, nullptr);
    SIZE_T bytes = GlobalSize(block);
    std::vector<std::u16string> texts = ReadList(block, bytes);
    const std::vector<std::u16string> expected = {
        u"0",
        u"0.00",
        u"#.#",
        u"#.##",
        u"#,##0",
        u"#,##0.00",
        u"#,###.#",
        u"#,###.##",
        u"$#,##0",
        u"$#,##0.00",
        u"#,##0 \"\u20AC\"",
        u"#,##0.00 \"\u20AC\"",
        u"0%",
        u"0.00%",
        u"0,\"K\"",
        u"0,,\"M\"",
        u"0,,,\"B\"",
    };
    EXPECT_EQ(texts, expected);
    // Starts at one for the closing NUL; each text then adds its length and its own NUL.
    std::size_t units = 1;
    for (const std::u16string& text : expected) units += text.size() + 1;
    EXPECT_EQ(bytes, units * sizeof(WCHAR));
    // The caller owns the block, and GlobalFree returns null on success.
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(NumberFormatExportsTest, ValidateNumberFormat) {
    struct Case {
        const char16_t* code;
        uint16_t result;
        DWORD position;
    };
    // An error position can equal the code's length, as 4 does for "0.0E".
    const Case cases[] = {
        {u"", 0, 0},     {u"h:mm", 0, 0},  {u"#,##0.00;[Red]-#,##0.00", 0, 0},
        {u"0h", 11, 0},  {u"0.0E", 11, 4}, {u"General", 11, 0},
        {u"[]0", 11, 0}, {u"h#", 11, 1},   {u"[$\u20AC-407]#,##0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code, c.code + std::char_traits<char16_t>::length(c.code)));
        // A nonzero start shows that success really writes 0.
        DWORD position = 1234;
        EXPECT_EQ(ValidateNumberFormat(c.code, &position), c.result);
        EXPECT_EQ(position, c.position);
    }
    // With a null code the position must keep its old value.
    DWORD position = 5;
    EXPECT_EQ(ValidateNumberFormat(nullptr, &position), 9);
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(ValidateNumberFormat(u"0", nullptr), 9);
}

}  // namespace
