#include "base/SortedTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace {

struct Row {
    std::u16string_view name;
    std::uint32_t id;
};

constexpr std::array kRows{Row{u"ABS", 0}, Row{u"AND", 1}, Row{u"Z", 2}};
static_assert(Vexlor::SortedWithRowIds(kRows, &Row::name));

TEST(SortedTable, RowIdsAndOrderAreChecked) {
    struct Case {
        std::array<Row, 3> rows;
        bool valid;
    };
    const Case cases[] = {
        {{Row{u"A", 0}, Row{u"B", 1}, Row{u"C", 2}}, true},
        {{Row{u"A", 0}, Row{u"C", 1}, Row{u"B", 2}}, false},  // out of order
        {{Row{u"A", 0}, Row{u"A", 1}, Row{u"B", 2}}, false},  // a key twice
        {{Row{u"A", 0}, Row{u"B", 2}, Row{u"C", 1}}, false},  // id is not the row
        {{Row{u"Z", 0}, Row{u"a", 1}, Row{u"\u00e9", 2}}, true},  // code-unit order
    };
    for (const Case& c : cases) EXPECT_EQ(Vexlor::SortedWithRowIds(c.rows, &Row::name), c.valid);
}

TEST(SortedTable, FindRowIsExact) {
    EXPECT_EQ(Vexlor::FindRow(kRows, std::u16string_view(u"AND"), &Row::name), &kRows[1]);
    EXPECT_EQ(Vexlor::FindRow(kRows, std::u16string_view(u"Z"), &Row::name), &kRows[2]);
    for (std::u16string_view miss : {u"and", u"AN", u"ANDS", u"", u"ZZ", u" ABS"})
        EXPECT_EQ(Vexlor::FindRow(kRows, miss, &Row::name), nullptr);
}

}  // namespace
