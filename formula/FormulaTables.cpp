#include "formula/FormulaTables.h"

namespace Vexlor::ExcelFormulas {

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
