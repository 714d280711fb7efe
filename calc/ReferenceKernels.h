// Kernels that write or measure cell references: ADDRESS, ROW, COLUMN, ROWS
// and COLUMNS, and the test of whether a value is a cell's own value.
//
// ADDRESS reports every bad argument as "#NUM!" and writes the sheet text
// unquoted. ROW and COLUMN read the start of the reference an argument came
// from ("#REF!" without one). ROWS and COLUMNS measure the range a value
// came from; a direction that runs to the table's edge (BELOW, RIGHT) is as
// large as the cells bound to it, which the host's row and column counts
// decide ("#REF!" when nothing is bound).
// Tested by tests/calc/ReferenceKernelsTest.cpp.
#pragma once

#include "calc/FunctionKernel.h"

namespace Vexlor::ExcelFormulas::Calculation {

XF_DECLARE_KERNEL(Address);
XF_DECLARE_KERNEL(Row);
XF_DECLARE_KERNEL(Column);
XF_DECLARE_KERNEL(Rows);
XF_DECLARE_KERNEL(Columns);

// The bound text of the single cell an argument value came from, when the
// argument is that bare reference (not a value computed from it, even one
// equal to the cell's); else null. An unbound cell gives the empty text.
[[nodiscard]] const char16_t* OwnCellText(const CalculationResult& value);

}  // namespace Vexlor::ExcelFormulas::Calculation
