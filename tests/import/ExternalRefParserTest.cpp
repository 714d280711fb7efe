// Percent-decoding of external workbook targets.
#include "import/ExternalRefParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Vexlor::Import::Parsers::PercentDecode;

struct DecodeCase {
    const char* name;
    std::u16string in;
    std::u16string expected;
};

TEST(PercentDecodeTest, DecodesEscapesPlusAndQuery) {
    // A plus sign turns into a space only after the question mark. An escape that cannot be
    // decoded is copied as written, and decoding resumes right behind it: in %C3%41 the first byte
    // needs a continuation byte, 41 is none, so %C3 stays as text and 41 still becomes A.
    const DecodeCase cases[] = {
        {"blank", u"My%20Book.xlsx", u"My Book.xlsx"},
        {"letter", u"%41.xlsx", u"A.xlsx"},
        {"lower-case hex", u"%4a%4A", u"JJ"},
        {"plus before query stays", u"a+b?c+d", u"a+b?c d"},
        {"percent at end", u"abc%", u"abc%"},
        {"percent with one char", u"abc%4", u"abc%4"},
        {"percent with non-hex", u"%G1x", u"%G1x"},
        {"empty", u"", u""},
        // Escapes are UTF-8 bytes: two escapes make one character here.
        {"utf-8 pair", u"B%C3%BCcher.xlsx", u"B\u00FCcher.xlsx"},
        {"utf-8 four bytes", u"%F0%9F%98%80", u"\U0001F600"},
        // A byte that is no UTF-8 keeps its escape text.
        {"latin-1 byte kept", u"caf%E9.xlsx", u"caf%E9.xlsx"},
        {"broken sequence kept", u"%C3%41", u"%C3A"},
        {"overlong kept", u"%C0%80", u"%C0%80"},
        {"surrogate kept", u"%ED%A0%80", u"%ED%A0%80"},
        {"escaped percent", u"100%25", u"100%"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with old text so that a decoder that appends, or returns early on empty input,
        // fails the comparison.
        std::u16string out = u"stale";
        PercentDecode(out, c.in);
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
