// The shared-string reader: one item per `si`, plain and rich text.
#include "import/SharedStringParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/OutputDocument.h"
#include "package/XMLParser.h"

namespace {

using Vexlor::Import::SharedStringTable;

// The table read from the items; a table lives where it is made, so the
// caller gives it.
void ReadItems(SharedStringTable& table, const std::string& items, std::uint64_t itemBudget = 1u << 22,
               std::uint64_t textBudget = 1u << 28) {
    const std::string xml =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:o=\"urn:other\">" +
        items + "</sst>";
    const std::vector<Vexlor::Packaging::Relationship> relationships;
    const std::vector<std::uint32_t> themeColors;
    table.itemBudget = itemBudget;
    table.textBudget = textBudget;
    Vexlor::Import::Parsers::SharedStringParser parser(relationships, table, themeColors);
    Vexlor::Import::Parsers::ParseXml(xml, parser);
}

// The texts of an item's runs: one for plain text, none for an empty item.
std::vector<std::u16string> Texts(const SharedStringTable::Item& item) {
    if (item.runs == nullptr) {
        if (item.text.empty()) return {};
        return {std::u16string(item.text)};
    }
    std::vector<std::u16string> texts;
    std::size_t at = 0;
    for (std::size_t r = 0; r < item.runCount; ++r) {
        texts.emplace_back(item.text.substr(at, item.runs[r].length));
        at += item.runs[r].length;
    }
    return texts;
}

TEST(SharedStringReaderTest, OneItemPerSiEvenWhenEmpty) {
    SharedStringTable items;
    ReadItems(items,
              "<si><t>first</t></si>"
              "<si/>"                        // empty: still an item
              "<si><o:t>foreign</o:t></si>"  // no SpreadsheetML text: an empty item
              "<si><t xml:space=\"preserve\">line\nfeed </t></si>");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(Texts(items[0]), std::vector<std::u16string>{u"first"});
    EXPECT_TRUE(Texts(items[1]).empty());
    EXPECT_TRUE(Texts(items[2]).empty());
    // A line feed stays a line feed in the item.
    EXPECT_EQ(Texts(items[3]), std::vector<std::u16string>{u"line\nfeed "});
    // Plain text in the cell's font keeps no run, and says whether a cell
    // keeps its units as they are.
    EXPECT_EQ(items[0].runs, nullptr);
    EXPECT_TRUE(items[0].unchanged);
    EXPECT_FALSE(items[3].unchanged);
}

TEST(SharedStringReaderTest, TextAndRunsInDocumentOrderAndOnlyDirectChildrenCount) {
    SharedStringTable items;
    ReadItems(items,
              "<si><r><t>a</t></r><r><t>b</t></r><r><t>c</t></r><t>own</t></si>"
              "<si><t>x</t><t>second t ignored</t><rPh><t>phonetic</t></rPh></si>"
              "<si><extLst><r><t>nested</t></r></extLst><t>top</t></si>"
              "<si><r><rPr/></r></si>"  // a run without text is no run
              "<si><r><rPr><b/></rPr><t></t></r><r><t>y</t></r></si>");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(Texts(items[0]), (std::vector<std::u16string>{u"a", u"b", u"c", u"own"}));
    EXPECT_EQ(items[0].runs[3].font, 0u);  // its own text takes the cell's font
    EXPECT_EQ(Texts(items[1]), std::vector<std::u16string>{u"x"});
    EXPECT_EQ(Texts(items[2]), std::vector<std::u16string>{u"top"});
    EXPECT_TRUE(Texts(items[3]).empty());
    // An empty run with a font leaves one run in the cell's font: plain.
    EXPECT_EQ(Texts(items[4]), std::vector<std::u16string>{u"y"});
    EXPECT_EQ(items[4].runs, nullptr);
}

TEST(SharedStringReaderTest, MixedTextPhoneticRunsAndEscapes) {
    SharedStringTable items;
    ReadItems(items,
              "<si><t>ARREST BOOKINGS for </t><r><rPr><b/></rPr><t>01/30/17</t></r></si>"
              "<si><r><t>\xE8\xAA\xB2</t></r><rPh sb=\"0\" eb=\"1\"><r><t>\xE3\x82\xAB</t></r></rPh>"
              "<r><t>x</t></r><rPh><t>y</t></rPh><phoneticPr fontId=\"1\"/></si>"
              "<si><t>ABC_x000D_\nDEF_x000D__x000A_G_x000D_H</t></si>"
              "<si><r><t>_x005F_x000D_ _x005f_ _x0041__x00e9_ _x12_ _xZZZZ_ _x004</t></r></si>");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(Texts(items[0]), (std::vector<std::u16string>{u"ARREST BOOKINGS for ", u"01/30/17"}));
    EXPECT_EQ(items.FontOf(items[0].runs[0].font), nullptr);
    ASSERT_NE(items.FontOf(items[0].runs[1].font), nullptr);
    EXPECT_EQ(items.FontOf(items[0].runs[1].font)->weight, 700);
    EXPECT_EQ(Texts(items[1]), (std::vector<std::u16string>{u"\u8AB2", u"x"}));
    EXPECT_EQ(Texts(items[2]), std::vector<std::u16string>{u"ABC\nDEF\nG\rH"});
    EXPECT_EQ(Texts(items[3]), std::vector<std::u16string>{u"_x000D_ _ A\u00E9 _x12_ _xZZZZ_ _x004"});
}

TEST(SharedStringReaderTest, TheTableHasBudgets) {
    const auto thrown = [](const std::string& items, std::uint64_t itemBudget, std::uint64_t textBudget) {
        try {
            SharedStringTable table;
            ReadItems(table, items, itemBudget, textBudget);
            return static_cast<int>(table.size());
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
        SharedStringTable table;
        ReadItems(table, "<si><t>a</t><si><t>b</t></si></si>");
    } catch (int thrown) {
        code = thrown;
    }
    EXPECT_EQ(code, 9);
}

}  // namespace
