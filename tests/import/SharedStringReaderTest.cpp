// The shared-string reader: one item per `si`, plain and rich text.
#include "import/SharedStringParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/OutputDocument.h"
#include "package/XMLParser.h"

namespace {

using Vexlor::Import::StringItem;

std::vector<std::shared_ptr<StringItem>> ReadItems(const std::string& items,
                                                   std::uint64_t itemBudget = 1u << 22,
                                                   std::uint64_t textBudget = 1u << 28) {
    const std::string xml =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:o=\"urn:other\">" +
        items + "</sst>";
    std::vector<std::shared_ptr<StringItem>> result;
    const std::vector<Vexlor::Packaging::Relationship> relationships;
    const std::vector<std::uint32_t> themeColors;
    Vexlor::Import::Parsers::SharedStringParser parser(relationships, result, themeColors);
    parser.itemBudget = itemBudget;
    parser.textBudget = textBudget;
    Vexlor::Import::Parsers::ParseXml(xml, parser);
    return result;
}

std::vector<std::u16string> Texts(const StringItem& item) {
    std::vector<std::u16string> texts;
    for (const auto& run : item.runs) texts.push_back(run->text);
    return texts;
}

TEST(SharedStringReaderTest, OneItemPerSiEvenWhenEmpty) {
    const auto items = ReadItems(
        "<si><t>first</t></si>"
        "<si/>"                        // empty: still an item
        "<si><o:t>foreign</o:t></si>"  // no SpreadsheetML text: an empty item
        "<si><t xml:space=\"preserve\">line\nfeed </t></si>");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(Texts(*items[0]), std::vector<std::u16string>{u"first"});
    EXPECT_TRUE(items[1]->runs.empty());
    EXPECT_TRUE(items[2]->runs.empty());
    // A line feed stays a line feed in the item.
    EXPECT_EQ(Texts(*items[3]), std::vector<std::u16string>{u"line\nfeed "});
    EXPECT_EQ(items[0]->runs[0]->font, nullptr);
}

TEST(SharedStringReaderTest, TextAndRunsInDocumentOrderAndOnlyDirectChildrenCount) {
    const auto items = ReadItems(
        "<si><r><t>a</t></r><r><t>b</t></r><r><t>c</t></r><t>own</t></si>"
        "<si><t>x</t><t>second t ignored</t><rPh><t>phonetic</t></rPh></si>"
        "<si><extLst><r><t>nested</t></r></extLst><t>top</t></si>"
        "<si><r><rPr/></r></si>");  // a run without text: empty, no font
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(Texts(*items[0]), (std::vector<std::u16string>{u"a", u"b", u"c", u"own"}));
    EXPECT_EQ(items[0]->runs[3]->font, nullptr);  // its own text takes the cell's font
    EXPECT_EQ(Texts(*items[1]), std::vector<std::u16string>{u"x"});
    EXPECT_EQ(Texts(*items[2]), std::vector<std::u16string>{u"top"});
    ASSERT_EQ(items[3]->runs.size(), 1u);
    EXPECT_EQ(items[3]->runs[0]->text, u"");
    EXPECT_EQ(items[3]->runs[0]->font, nullptr);
}

TEST(SharedStringReaderTest, MixedTextPhoneticRunsAndEscapes) {
    const auto items = ReadItems(
        "<si><t>ARREST BOOKINGS for </t><r><rPr><b/></rPr><t>01/30/17</t></r></si>"
        "<si><r><t>\xE8\xAA\xB2</t></r><rPh sb=\"0\" eb=\"1\"><r><t>\xE3\x82\xAB</t></r></rPh>"
        "<r><t>x</t></r><rPh><t>y</t></rPh><phoneticPr fontId=\"1\"/></si>"
        "<si><t>ABC_x000D_\nDEF_x000D__x000A_G_x000D_H</t></si>"
        "<si><r><t>_x005F_x000D_ _x005f_ _x0041__x00e9_ _x12_ _xZZZZ_ _x004</t></r></si>");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(Texts(*items[0]), (std::vector<std::u16string>{u"ARREST BOOKINGS for ", u"01/30/17"}));
    EXPECT_EQ(items[0]->runs[0]->font, nullptr);
    ASSERT_NE(items[0]->runs[1]->font, nullptr);
    EXPECT_EQ(Texts(*items[1]), (std::vector<std::u16string>{u"\u8AB2", u"x"}));
    EXPECT_EQ(Texts(*items[2]), std::vector<std::u16string>{u"ABC\nDEF\nG\rH"});
    EXPECT_EQ(Texts(*items[3]), std::vector<std::u16string>{u"_x000D_ _ A\u00E9 _x12_ _xZZZZ_ _x004"});
}

TEST(SharedStringReaderTest, TheTableHasBudgets) {
    const auto thrown = [](const std::string& items, std::uint64_t itemBudget, std::uint64_t textBudget) {
        try {
            return static_cast<int>(ReadItems(items, itemBudget, textBudget).size());
        } catch (int code) {
            return -code;
        }
    };
    EXPECT_EQ(thrown("<si/><si/><si/>", 3, 100), 3);
    EXPECT_EQ(thrown("<si/><si/><si/><si/>", 3, 100), -3);  // one item too many
    EXPECT_EQ(thrown("<si><t>12345</t></si><si><r><t>67890</t></r></si>", 10, 10), 2);
    EXPECT_EQ(thrown("<si><t>12345</t></si><si><r><t>678901</t></r></si>", 10, 10), -3);
    // The elements of one item have a budget of their own, not the table's.
    std::string rich;
    for (int i = 0; i < 300'000; ++i) rich += "<si><r><rPr><b/></rPr><t>x</t></r></si>";
    EXPECT_EQ(thrown(rich, 1u << 22, 1u << 28), 300'000);
}

TEST(SharedStringReaderTest, NestedItemFails) {
    int code = -1;
    try {
        (void)ReadItems("<si><t>a</t><si><t>b</t></si></si>");
    } catch (int thrown) {
        code = thrown;
    }
    EXPECT_EQ(code, 9);
}

}  // namespace
