/*
 * Checks the two splitters on small literal texts. SplitString cuts a text at its delimiter
 * characters and adds the pieces to a StringSplitter that the caller sets up first, so its pieces
 * and count carry over from call to call. SplitNulSeparatedList instead returns pointers into the
 * caller's buffer, which therefore has to outlive the list.
 */
#include "base/TextSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TextHelpers.h"

namespace {

using namespace Vexlor::Import;

using xftest::Narrow;

TEST(TextSplit, SplitString) {
    struct Case {
        std::u16string text, delimiters;
        std::vector<std::u16string> pieces;
    };
    const Case cases[] = {
        {u";;a;;b;", u";", {u"a", u"b"}},
        {u"A1 B2:C3", u" :", {u"A1", u"B2", u"C3"}},
        {u";;;", u";", {}},
        {u"abc", u";", {u"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        StringSplitter splitter;
        splitter.delimiters = c.delimiters;
        SplitString(splitter, c.text);
        ASSERT_EQ(splitter.pieces.size(), c.pieces.size());
        EXPECT_EQ(splitter.count, c.pieces.size());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(*splitter.pieces[i], c.pieces[i]);
    }
    // Pieces are appended; an empty text leaves the count alone.
    StringSplitter splitter;
    splitter.delimiters = u",";
    SplitString(splitter, u"a,b");
    SplitString(splitter, u"c");
    EXPECT_EQ(splitter.count, 3u);
    // No split here could leave 99, so a count rewritten from the three pieces would show.
    splitter.count = 99;
    SplitString(splitter, u"");
    EXPECT_EQ(splitter.count, 99u);
}

TEST(TextSplit, SplitNulSeparatedList) {
    const char16_t five[] = {u'a', 0, 0, u'b', 0};
    auto list = SplitNulSeparatedList(five, 5);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(std::u16string(list[0]), u"a");
    EXPECT_EQ(list[1], five + 2);  // the empty text is the NUL itself
    EXPECT_EQ(std::u16string(list[2]), u"b");

    // A text is listed only once its NUL is reached: with three units the closing b has none and
    // is dropped.
    const char16_t three[] = {u'a', 0, u'b'};
    list = SplitNulSeparatedList(three, 3);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::u16string(list[0]), u"a");

    EXPECT_TRUE(SplitNulSeparatedList(nullptr, 4).empty());
    EXPECT_TRUE(SplitNulSeparatedList(five, 0).empty());
}

}  // namespace
