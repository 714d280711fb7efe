#include "numfmt/BuiltinNumberFormats.h"

namespace Vexlor::Import::Parsers {

const BuiltinNumberFormat* FindBuiltinNumberFormat(std::int32_t numFmtId) noexcept {
    auto it = std::ranges::lower_bound(BuiltinNumberFormats, numFmtId, {}, &BuiltinNumberFormat::numFmtId);
    if (it == BuiltinNumberFormats.end() || it->numFmtId != numFmtId) return nullptr;
    return &*it;
}

std::optional<std::uint32_t> FindNumberFormatColor(std::u16string_view name) noexcept {
    auto it = std::ranges::lower_bound(NumberFormatColors, name, {}, &NumberFormatColor::name);
    if (it == NumberFormatColors.end() || it->name != name) return std::nullopt;
    return it->color;
}

}  // namespace Vexlor::Import::Parsers
