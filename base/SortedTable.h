// The one shape of every fixed vocabulary: a constexpr array of rows sorted by
// their key text in code-unit order, where a row's id is its row number.
// SortedWithRowIds checks both at compile time; FindRow is the exact,
// case-sensitive binary search every table uses (no folding, no trimming).
// Tested by tests/base/SortedTableTest.cpp.
#pragma once

#include <algorithm>
#include <cstddef>

namespace Vexlor {

// True when row i carries id i and the keys rise strictly.
template <typename Table, typename Key>
constexpr bool SortedWithRowIds(const Table& table, Key key) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].id != i) return false;
        if (i > 0 && !(table[i - 1].*key < table[i].*key)) return false;
    }
    return true;
}

// The row whose key equals text; null on a miss.
template <typename Table, typename Text, typename Key>
constexpr auto FindRow(const Table& table, const Text& text, Key key) noexcept
    -> decltype(&table[0]) {
    auto it = std::ranges::lower_bound(table, text, {}, key);
    if (it == table.end() || (*it).*key != text) return nullptr;
    return &*it;
}

}  // namespace Vexlor
