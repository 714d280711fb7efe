// The calculation entry points: the value of a formula from the host's cell
// texts, and the list of worksheet functions that can be computed. They
// build no filter object and install no fault translation.
#include "xlsxfilter.h"

#include <string>
#include <vector>

#include "calc/FormulaResult.h"
#include "calc/KernelFactory.h"
#include "filter/ListBlock.h"

XF_API uint16_t GetFormulaResult(uint32_t cell, const WCHAR* formula, const WCHAR* numberFormat,
                                 uint32_t columns, uint32_t rows, const WCHAR* inputs, uint32_t inputsLength,
                                 BSTR* out) {
    return Vexlor::ExcelFormulas::Calculation::GetFormulaResult(cell, formula, numberFormat, columns, rows,
                                                                inputs, inputsLength, out);
}

// A list block of the names in the function table's order; NULL when it
// cannot be made.
XF_API WCHAR* GetSupportedFormulaFunctions(void) {
    try {
        std::vector<std::u16string> names = Vexlor::ExcelFormulas::Calculation::GetSupportedFunctionNames();
        return static_cast<WCHAR*>(Vexlor::MakeListBlock(names));
    } catch (...) {
        return nullptr;
    }
}
