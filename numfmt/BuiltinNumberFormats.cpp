/*
 * Finds rows of the sorted built-in code and colour tables by exact key through FindRow; a key
 * with no row gives null or nullopt, not an error.
 */
#include "numfmt/BuiltinNumberFormats.h"

namespace Vexlor::Import::Parsers {

const BuiltinNumberFormat* FindBuiltinNumberFormat(std::int32_t numFmtId) noexcept {
    return FindRow(BuiltinNumberFormats, numFmtId, &BuiltinNumberFormat::numFmtId);
}

std::optional<std::uint32_t> FindNumberFormatColor(std::u16string_view name) noexcept {
    const NumberFormatColor* row = FindRow(NumberFormatColors, name, &NumberFormatColor::name);
    if (row == nullptr) return std::nullopt;
    return row->color;
}

}  // namespace Vexlor::Import::Parsers
