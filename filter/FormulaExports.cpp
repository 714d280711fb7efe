// The formula-service entry points that need no calculation: each hands its
// arguments unchanged to its body and returns the body's status. No filter
// object and no fault translation are involved.
#include <xlsxfilter.h>

#include "formula/FormulaService.h"

XF_API uint16_t GetFormulaInputCells(uint32_t cell, const WCHAR* formula, uint32_t columns,
                                     uint32_t rows, HGLOBAL* out) {
    return Vexlor::ExcelFormulas::GetFormulaInputCells(cell, formula, columns, rows, out);
}

XF_API uint16_t ConvertFormula(const WCHAR* formula, uint32_t cell, uint32_t columns,
                               uint16_t direction, BSTR* out) {
    return Vexlor::ExcelFormulas::ConvertFormula(formula, cell, columns, direction, out);
}

XF_API uint16_t UpdateCellReferences(const WCHAR* formula, uint32_t cell, uint32_t columns,
                                     uint32_t firstCell, uint32_t lastCell, int32_t insert,
                                     BSTR* out) {
    return Vexlor::ExcelFormulas::UpdateCellReferences(formula, cell, columns, firstCell, lastCell,
                                                       insert, out);
}

XF_API uint16_t ValidateFormula(const WCHAR* formula, DWORD* errorPosition, uint32_t style) {
    return Vexlor::ExcelFormulas::ValidateFormula(formula, errorPosition, style);
}
