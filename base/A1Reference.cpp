/*
 * Turns A1 text into 0-based positions and ranges, and column numbers back into letters. Both
 * ParseCellReference overloads run one template, so 8-bit and UTF-16 text follow the same rules.
 * ParseRangeReference splits at colons and reads each piece through it; no state is kept between
 * calls.
 */
#include "base/A1Reference.h"

#include <algorithm>

namespace Vexlor::Import {

namespace {

template <class Char>
A1Position ParseReference(std::basic_string_view<Char> text) {
    constexpr A1Position invalid{};
    // Accumulated in 64 bits and capped just past the sheet limits, so
    // overlong input neither wraps nor passes as a small number.
    constexpr std::int64_t cap = std::int64_t(kMaxSheetRows) + 1;
    // Letters, then digits, then nothing else.
    const std::size_t size = text.size();
    std::size_t i = 0;
    std::int64_t column = 0;
    // Letters count from A = 1 with no zero digit: "AB" gives 1, then 1 * 26 + 2 = 28, returned as
    // column 27.
    for (; i < size && text[i] >= Char('A') && text[i] <= Char('Z'); ++i)
        column = std::min(column * 26 + (text[i] - Char('A') + 1), cap);
    const bool sawLetter = i != 0;
    const std::size_t digits = i;
    std::int64_t row = 0;
    for (; i < size && text[i] >= Char('0') && text[i] <= Char('9'); ++i)
        row = std::min(row * 10 + (text[i] - Char('0')), cap);
    // Empty text passes this test and still comes out as (-1, -1), since neither part was seen.
    if (i != size) return invalid;
    const bool sawDigit = i != digits;
    if (column > kMaxSheetColumns || row > kMaxSheetRows) return invalid;
    return {sawLetter ? std::int32_t(column - 1) : -1, sawDigit ? std::int32_t(row - 1) : -1};
}

}  // namespace

A1Position ParseCellReference(std::u16string_view text) { return ParseReference(text); }
A1Position ParseCellReference(std::string_view text) { return ParseReference(text); }

std::optional<A1Range> ParseRangeReference(std::u16string_view text) {
    if (text.empty()) return std::nullopt;
    std::u16string_view pieces[2];
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u':') {
            ++i;
            continue;
        }
        std::size_t end = text.find(u':', i);
        if (end == std::u16string_view::npos) end = text.size();
        // Tested before the store, so a third piece never writes past the array.
        if (count == 2) return std::nullopt;
        pieces[count++] = text.substr(i, end - i);
        i = end;
    }
    if (count == 0) return std::nullopt;
    A1Position first = ParseCellReference(pieces[0]);
    A1Position last = count == 2 ? ParseCellReference(pieces[1]) : first;
    if (first.column < 0 || last.column < 0) return std::nullopt;
    return A1Range{first.column, first.row, last.column, last.row};
}

std::u16string ColumnLetters(std::int32_t column) {
    std::u16string letters;
    // The - 1 makes up for the missing zero digit: 702 gives A, then 26 gives A, then 0 gives A,
    // then -1 ends the loop.
    for (std::int64_t n = column; n >= 0; n = n / 26 - 1)
        letters.insert(letters.begin(), char16_t(u'A' + n % 26));
    return letters;
}

}  // namespace Vexlor::Import
