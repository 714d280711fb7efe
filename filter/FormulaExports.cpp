// The formula-service entry points that need no calculation: each hands its
// arguments unchanged to its body and returns the body's status. No filter
// object and no fault translation are involved. Memory running out is 19,
// the status of a failed calculation; no exception leaves an export.
#include "xlsxfilter.h"

#include <new>

#include "base/EvaluationStatus.h"
#include "formula/FormulaService.h"

namespace {

template <typename Body>
std::uint16_t Guarded(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return Vexlor::ExcelFormulas::StatusCalculationFailed;
    } catch (...) {
        return Vexlor::ExcelFormulas::StatusInvalidArgument;
    }
}

}  // namespace

XF_API uint16_t GetFormulaInputCells(uint32_t cell, const WCHAR* formula, uint32_t columns, uint32_t rows,
                                     HGLOBAL* out) {
    return Guarded(
        [&] { return Vexlor::ExcelFormulas::GetFormulaInputCells(cell, formula, columns, rows, out); });
}

XF_API uint16_t ConvertFormula(const WCHAR* formula, uint32_t cell, uint32_t columns, uint16_t direction,
                               BSTR* out) {
    return Guarded(
        [&] { return Vexlor::ExcelFormulas::ConvertFormula(formula, cell, columns, direction, out); });
}

XF_API uint16_t UpdateCellReferences(const WCHAR* formula, uint32_t cell, uint32_t columns,
                                     uint32_t firstCell, uint32_t lastCell, int32_t insert, BSTR* out) {
    return Guarded([&] {
        return Vexlor::ExcelFormulas::UpdateCellReferences(formula, cell, columns, firstCell, lastCell,
                                                           insert, out);
    });
}

XF_API uint16_t ValidateFormula(const WCHAR* formula, DWORD* errorPosition, uint32_t style) {
    return Guarded([&] { return Vexlor::ExcelFormulas::ValidateFormula(formula, errorPosition, style); });
}
