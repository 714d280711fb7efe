#include "formula/FormulaTables.h"

namespace Vexlor::ExcelFormulas {
namespace {

template <typename Table, typename Key>
auto FindRow(const Table& table, std::u16string_view text, Key key) noexcept
    -> decltype(&table[0]) {
    // u16string_view compares by unsigned code unit, shorter prefix first.
    auto it = std::ranges::lower_bound(table, text, {}, key);
    if (it == table.end() || (*it).*key != text) return nullptr;
    return &*it;
}

}  // namespace

const OperatorInfo* FindOperator(std::u16string_view symbol) noexcept {
    return FindRow(OperatorTable, symbol, &OperatorInfo::symbol);
}

ErrorConstantID FindErrorConstant(std::u16string_view text) noexcept {
    const ErrorConstantInfo* row = FindRow(ErrorConstantTable, text, &ErrorConstantInfo::text);
    return row ? static_cast<ErrorConstantID>(row->id) : ErrorNone;
}

std::u16string_view ErrorConstantText(std::int32_t id) noexcept {
    if (id < 0 || id >= ErrorCount) return {};
    return ErrorConstantTable[static_cast<std::size_t>(id)].text;
}

const FunctionInfo* FindFunction(std::u16string_view name) noexcept {
    return FindRow(FunctionTable, name, &FunctionInfo::name);
}

}  // namespace Vexlor::ExcelFormulas
