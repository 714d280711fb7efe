// Kernels that write or measure cell references: ADDRESS, ROW, COLUMN, ROWS
// and COLUMNS, and the test of whether a value is a cell's own value.
//
// ADDRESS reports every bad argument as "#NUM!" and writes the sheet text
// unquoted. ROW and COLUMN read the start of the reference an argument came
// from ("#REF!" without one). ROWS and COLUMNS measure the range a value
// came from; a direction that runs to the table's edge (BELOW, RIGHT) has no
// bound the kernel knows, which is "#REF!" rather than a made-up size.
// Tested by tests/calc/ReferenceKernelsTest.cpp.
#pragma once

#include "calc/FunctionKernel.h"

namespace Vexlor::ExcelFormulas::Calculation {

XF_DECLARE_KERNEL(Address);
XF_DECLARE_KERNEL(Row);
XF_DECLARE_KERNEL(Column);
XF_DECLARE_KERNEL(Rows);
XF_DECLARE_KERNEL(Columns);

// The bound text of the single cell a value came from, when the value is
// still exactly what that cell gives (not computed from it); else null. An
// unbound cell gives the empty text.
[[nodiscard]] const char16_t* OwnCellText(const CalculationResult& value);

}  // namespace Vexlor::ExcelFormulas::Calculation
