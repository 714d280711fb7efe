/*
 * Finds error literals by text or number and functions by name in constant tables, using an index
 * of first letters built at compile time to narrow the function search. A miss gives ErrorNone, an
 * empty view or null.
 */
#include "formula/FormulaTables.h"

#include <algorithm>

namespace Vexlor::ExcelFormulas {

ErrorConstantID FindErrorConstant(std::u16string_view text) noexcept {
    const ErrorConstantInfo* row = FindRow(ErrorConstantTable, text, &ErrorConstantInfo::text);
    return row ? static_cast<ErrorConstantID>(row->id) : ErrorNone;
}

std::u16string_view ErrorConstantText(std::int32_t id) noexcept {
    // The id doubles as the row index, so the table must stay in id order.
    if (id < 0 || id >= ErrorCount) return {};
    return ErrorConstantTable[static_cast<std::size_t>(id)].text;
}

namespace {

// Row where the names of each first letter A..Z begin, and the table's end:
// a lookup searches only its letter's rows. Every name starts with a letter.
constexpr std::array<std::uint16_t, 27> kFunctionLetterRows = [] {
    std::array<std::uint16_t, 27> rows{};
    std::size_t row = 0;
    // row carries over between letters, so the table is walked once. A letter without names gets
    // the same start as the next one, an empty range.
    for (std::size_t letter = 0; letter < 26; ++letter) {
        while (row < FunctionTable.size() && FunctionTable[row].name[0] < u'A' + letter) ++row;
        rows[letter] = static_cast<std::uint16_t>(row);
    }
    // Gives Z an end, since lookups read the entry at letter + 1.
    rows[26] = static_cast<std::uint16_t>(FunctionTable.size());
    return rows;
}();

static_assert(std::ranges::all_of(FunctionTable, [](const FunctionInfo& row) {
    return !row.name.empty() && row.name[0] >= u'A' && row.name[0] <= u'Z';
}));

}  // namespace

const FunctionInfo* FindFunction(std::u16string_view name) noexcept {
    // Keeps the letter index within 0 to 25. Matching is case-sensitive, so a lower-case name
    // finds nothing.
    if (name.empty() || name[0] < u'A' || name[0] > u'Z') return nullptr;
    const std::size_t letter = name[0] - u'A';
    const auto first = FunctionTable.begin() + kFunctionLetterRows[letter];
    const auto last = FunctionTable.begin() + kFunctionLetterRows[letter + 1];
    // The binary search relies on names sorted in ascending order within each letter.
    const auto row = std::lower_bound(
        first, last, name, [](const FunctionInfo& info, std::u16string_view key) { return info.name < key; });
    return row != last && row->name == name ? &*row : nullptr;
}

}  // namespace Vexlor::ExcelFormulas
