#include "base/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace Vexlor::Platform {
namespace {

std::string Hex(std::string_view bytes) {
    std::string out;
    // Taking the bytes as unsigned keeps c >> 4 within 0 to 15; where char is signed, 0xC3 would
    // be negative and index before the table.
    for (unsigned char c : bytes) {
        static constexpr char digits[] = "0123456789ABCDEF";
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

TEST(UtfTest, Utf16ToUtf8WithBothTreatmentsOfLoneSurrogates) {
    struct Case {
        std::u16string text;
        std::string replaced;
        std::string encoded;
    };
    const Case cases[] = {
        {u"abc", "abc", "abc"},
        {u"\u00FC\u20AC", "\xC3\xBC\xE2\x82\xAC", "\xC3\xBC\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx", "\xED\xA0\x80x"},
        {u"x" + std::u16string(1, char16_t(0xDFFF)), "x\xEF\xBF\xBD", "x\xED\xBF\xBF"},
        // A trail before its lead is no pair: two lone surrogates.
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xED\xB0\x80\xED\xA0\x80"},
        {std::u16string(1, u'\0'), std::string(1, '\0'), std::string(1, '\0')},
        {u"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.replaced));
        EXPECT_EQ(Hex(ToUtf8(c.text)), Hex(c.replaced));
        EXPECT_EQ(Hex(ToUtf8(c.text, LoneSurrogate::Encode)), Hex(c.encoded));
    }
}

// One replacement stands for each byte, not for each broken sequence: E2 82 x gives two U+FFFD and
// then x, so reading resumes at the byte after the failed lead.
TEST(UtfTest, Utf8ToUtf16ReplacesEachMalformedByte) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"abc", u"abc"},
        {"\xC3\xBC\xE2\x82\xAC", u"\u00FC\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xC3", u"\uFFFD"},                                // cut short at the end
        {"\xE2\x82x", u"\uFFFD\uFFFDx"},                    // a lead and a continuation, each on its own
        {"\x80z", u"\uFFFDz"},                              // a continuation without a lead
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"", u""},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(Hex(bytes));
        EXPECT_EQ(ToUtf16(bytes), expected);
    }
}

// The reader's decoder appends to what out holds; a sequence cut short by
// the end of the text is one U+FFFD, unlike ToUtf16's one per byte.
TEST(UtfTest, AppendUtf8ReplacesInvalidSequences) {
    std::u16string out;
    AppendUtf8(out, std::string_view("a\xFF"
                                     "b\xC3",
                                     4));
    EXPECT_EQ(out, u"a\uFFFDb\uFFFD");
    const std::pair<std::string, std::u16string> cases[] = {
        {"abc", u"abc"},
        {"\xC3\xBC\xE2\x82\xAC", u"\u00FC\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xE2\x82", u"\uFFFD"},                            // cut short at the end
        {"\xE2\x82x", u"\uFFFD\uFFFDx"},                    // a lead and a continuation, each on its own
        {"\xC0\x80", u"\uFFFD\uFFFD"},                      // an overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(Hex(bytes));
        std::u16string appended = u">";
        AppendUtf8(appended, bytes);
        EXPECT_EQ(appended, u">" + expected);
    }
}

TEST(UtfTest, CodePointsAboveTheRangeBecomeReplacementCharacters) {
    std::u16string out;
    AppendUtf16(out, 0x10FFFF);
    AppendUtf16(out, 0x110000);
    // U+FFFF is a noncharacter but still inside the range, so it is kept.
    AppendUtf16(out, 0xFFFF);
    EXPECT_EQ(out, u"\U0010FFFF\uFFFD\uFFFF");
}

}  // namespace
}  // namespace Vexlor::Platform
