/*
 * Checks the sorted-table helpers, partly at compile time through static_assert and partly in
 * run-time tests. The validators say whether keys strictly rise and whether ids equal row numbers;
 * the lookups then find a row by its exact key. Keys may be UTF-16 text, narrow text or numbers,
 * and a table that is not in key order is searched through an index built by KeyOrder. The small
 * constant tables at the top are shared by several of the tests.
 */
#include "base/SortedTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using Vexlor::FindRow;
using Vexlor::FindRowNumber;
using Vexlor::KeyOrder;
using Vexlor::KeysRise;
using Vexlor::KeysRiseInOrder;
using Vexlor::RowIdsAreRowNumbers;
using Vexlor::SortedWithRowIds;

struct Row {
    std::u16string_view name;
    std::uint32_t id;
};

constexpr std::array kRows{Row{u"ABS", 0}, Row{u"AND", 1}, Row{u"Z", 2}};
static_assert(SortedWithRowIds(kRows, &Row::name));
// Lookups in constant expressions, as a table's own checks make them.
static_assert(FindRowNumber(kRows, std::u16string_view(u"AND"), &Row::name) == 1);
// The match is case-sensitive, and a miss yields the row count, one past the last valid row
// number.
static_assert(FindRowNumber(kRows, std::u16string_view(u"and"), &Row::name) == kRows.size());
// FindRow gives a pointer that is null on a miss, so this dereference compiles only because the
// key is found.
static_assert(FindRow(kRows, std::u16string_view(u"Z"), &Row::name)->id == 2);

// ASCII keys looked up with UTF-8 or UTF-16 text, as the XML names are.
struct NameRow {
    std::string_view name;
    std::int32_t id;
};
// Order goes by character code: A (0x41) comes before b (0x62), and a key that is a prefix of
// another comes first, as A before Ab and b before ba.
constexpr std::array kNames{NameRow{"A", 0}, NameRow{"Ab", 1}, NameRow{"b", 2}, NameRow{"ba", 3}};
static_assert(SortedWithRowIds(kNames, &NameRow::name));

// Rows out of key order, searched through an index.
constexpr std::array kShuffled{NameRow{"m", 0}, NameRow{"z", 1}, NameRow{"b", 2}, NameRow{"q", 3}};
// Entry i holds the row number of the i-th smallest key. The keys sort as b, m, q, z, which stand
// in rows 2, 0, 3, 1.
constexpr auto kShuffledOrder = KeyOrder(kShuffled, &NameRow::name);
static_assert(KeysRiseInOrder(kShuffled, kShuffledOrder, &NameRow::name));

TEST(SortedTable, RowIdsAndOrderAreChecked) {
    struct Case {
        std::array<Row, 3> rows;
        bool valid;
    };
    // A table is valid only if its keys strictly rise and each id equals its row; the false cases
    // break one of these conditions at a time.
    const Case cases[] = {
        {{Row{u"A", 0}, Row{u"B", 1}, Row{u"C", 2}}, true},
        {{Row{u"A", 0}, Row{u"C", 1}, Row{u"B", 2}}, false},                // out of order
        {{Row{u"A", 0}, Row{u"A", 1}, Row{u"B", 2}}, false},                // a key twice
        {{Row{u"A", 0}, Row{u"B", 2}, Row{u"C", 1}}, false},                // id is not the row
        {{Row{u"Z", 0}, Row{u"a", 1}, Row{u"\u00e9", 2}}, true},            // code-unit order
        {{Row{u"\uFF5E", 0}, Row{u"\uFFFD", 1}, Row{u"\uFFFF", 2}}, true},  // units unsigned
    };
    for (const Case& c : cases) EXPECT_EQ(SortedWithRowIds(c.rows, &Row::name), c.valid);
}

TEST(SortedTable, KeysRiseLeavesOutTheListedRows) {
    constexpr std::array rows{NameRow{"a", 0}, NameRow{"q", 1}, NameRow{"b", 2}, NameRow{"c", 3}};
    EXPECT_FALSE(KeysRise(rows, &NameRow::name));
    // Without row 1 the keys are a, b, c, which rise. Leaving out row 2 instead gives a, q, c,
    // which still falls at the end.
    EXPECT_TRUE(KeysRise(rows, &NameRow::name, {1}));
    EXPECT_FALSE(KeysRise(rows, &NameRow::name, {2}));
    EXPECT_TRUE(KeysRise(rows, &NameRow::name, {0, 1}));
    constexpr std::array twice{NameRow{"a", 0}, NameRow{"b", 1}, NameRow{"b", 2}};
    EXPECT_FALSE(KeysRise(twice, &NameRow::name));
    // Equal neighbours do not count as rising, so b twice fails until one of the two is left out.
    EXPECT_TRUE(KeysRise(twice, &NameRow::name, {2}));
}

TEST(SortedTable, IdsMayBeScopedEnumerators) {
    enum class Kind : std::uint8_t { First, Second };
    struct KindRow {
        std::u16string_view name;
        Kind id;
    };
    constexpr std::array good{KindRow{u"a", Kind::First}, KindRow{u"b", Kind::Second}};
    constexpr std::array swapped{KindRow{u"a", Kind::Second}, KindRow{u"b", Kind::First}};
    EXPECT_TRUE(RowIdsAreRowNumbers(good));
    // The names still rise here; only the ids are exchanged, which shows that this check looks at
    // ids and not at keys.
    EXPECT_FALSE(RowIdsAreRowNumbers(swapped));
    EXPECT_EQ(FindRow(good, std::u16string_view(u"b"), &KindRow::name), &good[1]);
}

TEST(SortedTable, FindRowIsExact) {
    EXPECT_EQ(FindRow(kRows, std::u16string_view(u"ABS"), &Row::name), &kRows[0]);
    EXPECT_EQ(FindRow(kRows, std::u16string_view(u"AND"), &Row::name), &kRows[1]);
    EXPECT_EQ(FindRow(kRows, std::u16string_view(u"Z"), &Row::name), &kRows[2]);
    EXPECT_EQ(FindRow(kRows, std::u16string(u"AND"), &Row::name), &kRows[1]);
    // The misses cover a prefix of a key, a key with a letter added, other case, a leading space,
    // and text sorting before the first or after the last row.
    for (std::u16string_view miss : {u"and", u"AN", u"ANDS", u"", u"ZZ", u" ABS", u"A", u"\u0100"}) {
        EXPECT_EQ(FindRow(kRows, miss, &Row::name), nullptr);
        EXPECT_EQ(FindRowNumber(kRows, miss, &Row::name), kRows.size());
    }
}

TEST(SortedTable, FindRowAcrossCodeUnitWidths) {
    struct Case {
        std::u16string_view text16;
        std::string_view text8;
        std::int32_t id;  // -1: a miss
    };
    // Cut to its low byte, U+0141 would become 0x41, the letter A, and U+0161 would become 0x61,
    // turning the second text into ba; both are real keys, so a narrowing comparison would wrongly
    // match.
    const Case cases[] = {
        {u"A", "A", 0},
        {u"Ab", "Ab", 1},
        {u"b", "b", 2},
        {u"ba", "ba", 3},
        {u"a", "a", -1},
        {u"", "", -1},
        {u"B", "B", -1},
        {u"bab", "bab", -1},
        // A unit that shares its low byte with a key is no match.
        {u"\u0141", "\xC5\x81", -1},
        {u"b\u0161", "b\xC5\xA1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text8));
        const NameRow* row16 = FindRow(kNames, c.text16, &NameRow::name);
        const NameRow* row8 = FindRow(kNames, c.text8, &NameRow::name);
        // A null row maps to -1, which is no row's id, so hits and misses share one comparison.
        EXPECT_EQ(row16 ? row16->id : -1, c.id);
        EXPECT_EQ(row8 ? row8->id : -1, c.id);
    }
}

TEST(SortedTable, FindRowByNumber) {
    struct Numbered {
        std::int32_t code;
        std::u16string_view text;
    };
    // The codes have gaps, so a code differs from its row number: 4 is found in row 1 and 9 in row
    // 2.
    static constexpr std::array rows{Numbered{1, u"one"}, Numbered{4, u"four"}, Numbered{9, u"nine"}};
    static_assert(KeysRise(rows, &Numbered::code));
    EXPECT_EQ(FindRow(rows, 4, &Numbered::code), &rows[1]);
    EXPECT_EQ(FindRow(rows, 9, &Numbered::code), &rows[2]);
    // These fall before the first code, into both gaps and past the last one.
    for (std::int32_t miss : {0, 2, 5, 10, -1}) EXPECT_EQ(FindRow(rows, miss, &Numbered::code), nullptr);
}

TEST(SortedTable, FindRowThroughAKeyOrderIndex) {
    EXPECT_EQ(kShuffledOrder, (std::array<std::uint16_t, 4>{2, 0, 3, 1}));
    for (const NameRow& row : kShuffled) {
        SCOPED_TRACE(std::string(row.name));
        // The result points into the shuffled table itself, not to a position in the index: b is
        // first in key order, yet the row returned is row 2.
        EXPECT_EQ(FindRow(kShuffled, kShuffledOrder, row.name, &NameRow::name), &row);
        // Widening char by char is enough because these keys are ASCII.
        const std::u16string wide(row.name.begin(), row.name.end());
        EXPECT_EQ(FindRow(kShuffled, kShuffledOrder, std::u16string_view(wide), &NameRow::name), &row);
    }
    for (std::string_view miss : {"", "a", "c", "n", "zz", "M"})
        EXPECT_EQ(FindRow(kShuffled, kShuffledOrder, miss, &NameRow::name), nullptr);
    constexpr std::array twice{NameRow{"b", 0}, NameRow{"a", 1}, NameRow{"b", 2}};
    // The two b rows are apart in the table but become neighbours in key order, so the duplicate
    // shows up there.
    EXPECT_FALSE(KeysRiseInOrder(twice, KeyOrder(twice, &NameRow::name), &NameRow::name));
}

}  // namespace
