// The one shape of every fixed vocabulary: a constexpr array of rows sorted by
// a key (a text in code-unit order, or a number), where a row's id, when it
// carries one, is its row number. The checks run at compile time in a
// static_assert beside each table; FindRow is the exact, case-sensitive binary
// search every table uses (no folding, no trimming), and a miss is null.
// A text key may be looked up with text of another code-unit width (an ASCII
// key with UTF-8 or UTF-16 text): units compare as unsigned numbers, so a
// UTF-16 unit above 0xFF never equals a byte.
// A table whose rows cannot stand in key order searches a KeyOrder index of
// its row numbers instead, built at compile time.
// Tested by tests/base/SortedTableTest.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace Vexlor {

namespace detail {

template <typename T, typename Char>
concept TextOf = std::convertible_to<const T&, std::basic_string_view<Char>>;

// A text key or value of any code-unit width, as a view; a number stays as
// it is.
template <typename T>
constexpr auto AsKey(const T& value) {
    if constexpr (TextOf<T, char>)
        return std::string_view(value);
    else if constexpr (TextOf<T, char8_t>)
        return std::u8string_view(value);
    else if constexpr (TextOf<T, char16_t>)
        return std::u16string_view(value);
    else if constexpr (TextOf<T, char32_t>)
        return std::u32string_view(value);
    else if constexpr (TextOf<T, wchar_t>)
        return std::wstring_view(value);
    else
        return value;
}

template <typename T>
concept Text =
    TextOf<T, char> || TextOf<T, char8_t> || TextOf<T, char16_t> || TextOf<T, char32_t> || TextOf<T, wchar_t>;

template <typename Char>
constexpr std::uint32_t Unit(Char c) {
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c));
}

// Below, equal or above as -1, 0, 1. Texts of one width use their own
// comparison, which is code-unit order too.
template <typename A, typename B>
constexpr int CompareKeys(const A& a, const B& b) {
    if constexpr (Text<A> && Text<B>) {
        const auto x = AsKey(a);
        const auto y = AsKey(b);
        if constexpr (std::same_as<decltype(x), decltype(y)>) {
            const int c = x.compare(y);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        } else {
            const std::size_t n = std::min(x.size(), y.size());
            for (std::size_t i = 0; i < n; ++i)
                if (Unit(x[i]) != Unit(y[i])) return Unit(x[i]) < Unit(y[i]) ? -1 : 1;
            return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
        }
    } else {
        return a < b ? -1 : (b < a ? 1 : 0);
    }
}

struct KeyLess {
    template <typename A, typename B>
    constexpr bool operator()(const A& a, const B& b) const {
        return CompareKeys(a, b) < 0;
    }
};

}  // namespace detail

// True when row i carries id i.
template <typename Row, std::size_t N>
constexpr bool RowIdsAreRowNumbers(const std::array<Row, N>& table) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].id) != i) return false;
    return true;
}

// True when the keys rise strictly, leaving out the rows listed in skipped.
template <typename Row, std::size_t N, typename Key>
constexpr bool KeysRise(const std::array<Row, N>& table, Key key,
                        std::initializer_list<std::size_t> skipped = {}) {
    std::size_t previous = N;
    for (std::size_t i = 0; i < N; ++i) {
        if (std::ranges::find(skipped, i) != skipped.end()) continue;
        if (previous != N && detail::CompareKeys(table[previous].*key, table[i].*key) >= 0) return false;
        previous = i;
    }
    return true;
}

// True when row i carries id i and the keys rise strictly.
template <typename Row, std::size_t N, typename Key>
constexpr bool SortedWithRowIds(const std::array<Row, N>& table, Key key) {
    return RowIdsAreRowNumbers(table) && KeysRise(table, key);
}

// The number of the row whose key equals value; N on a miss. Where a
// constant expression must tell a miss, this is the form to use: GCC's
// UBSan makes a row's address compared with null no constant.
template <typename Row, std::size_t N, typename Value, typename Key>
constexpr std::size_t FindRowNumber(const std::array<Row, N>& table, const Value& value, Key key) noexcept {
    const auto it = std::ranges::lower_bound(table, value, detail::KeyLess{}, key);
    if (it == table.end() || detail::CompareKeys((*it).*key, value) != 0) return N;
    return static_cast<std::size_t>(it - table.begin());
}

// The row whose key equals value; null on a miss.
template <typename Row, std::size_t N, typename Value, typename Key>
constexpr const Row* FindRow(const std::array<Row, N>& table, const Value& value, Key key) noexcept {
    const std::size_t row = FindRowNumber(table, value, key);
    return row < N ? &table[row] : nullptr;
}

// The row numbers of table in key order.
template <typename Row, std::size_t N, typename Key>
constexpr std::array<std::uint16_t, N> KeyOrder(const std::array<Row, N>& table, Key key) {
    static_assert(N <= 0x10000, "row numbers are 16 bits");
    std::array<std::uint16_t, N> order{};
    for (std::size_t i = 0; i < N; ++i) order[i] = static_cast<std::uint16_t>(i);
    std::ranges::sort(order, [&](std::uint16_t a, std::uint16_t b) {
        return detail::CompareKeys(table[a].*key, table[b].*key) < 0;
    });
    return order;
}

// True when the keys rise strictly through order.
template <typename Row, std::size_t N, typename Key>
constexpr bool KeysRiseInOrder(const std::array<Row, N>& table, const std::array<std::uint16_t, N>& order,
                               Key key) {
    for (std::size_t i = 1; i < N; ++i)
        if (detail::CompareKeys(table[order[i - 1]].*key, table[order[i]].*key) >= 0) return false;
    return true;
}

// The row whose key equals value, searched through a KeyOrder index; null on
// a miss.
template <typename Row, std::size_t N, typename Value, typename Key>
constexpr const Row* FindRow(const std::array<Row, N>& table, const std::array<std::uint16_t, N>& order,
                             const Value& value, Key key) noexcept {
    const auto it = std::ranges::lower_bound(
        order, value, detail::KeyLess{}, [&](std::uint16_t row) -> const auto& { return table[row].*key; });
    if (it == order.end() || detail::CompareKeys(table[*it].*key, value) != 0) return nullptr;
    return &table[*it];
}

}  // namespace Vexlor
