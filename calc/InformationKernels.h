// Kernels that inspect a value or choose between values: ISEVEN, ISODD,
// ISLOGICAL, ISNUMBER, ISTEXT, ISNONTEXT, ISBLANK, ISREF, N, TYPE, AND, OR,
// NOT, IF, TRUE, FALSE, NA and CHOOSE.
//
// The IS family looks at the first entry of its flattened argument (the
// top-left cell of a range). IF and CHOOSE return a copy of the chosen
// argument, its source included. Every argument has been evaluated before a
// kernel runs, so IF's branch not taken can still decide the result with an
// error. Tested by tests/calc/InformationKernelsTest.cpp.
#pragma once

#include "calc/FunctionKernel.h"

namespace Vexlor::ExcelFormulas::Calculation {

XF_DECLARE_KERNEL(IsEven);
XF_DECLARE_KERNEL(IsOdd);
XF_DECLARE_KERNEL(IsLogical);
XF_DECLARE_KERNEL(IsNumber);
XF_DECLARE_KERNEL(IsText);
XF_DECLARE_KERNEL(IsNonText);
XF_DECLARE_KERNEL(IsBlank);
XF_DECLARE_KERNEL(IsRef);
XF_DECLARE_KERNEL(N);
XF_DECLARE_KERNEL(Type);
XF_DECLARE_KERNEL(And);
XF_DECLARE_KERNEL(Or);
XF_DECLARE_KERNEL(Not);
XF_DECLARE_KERNEL(If);
XF_DECLARE_KERNEL(True);
XF_DECLARE_KERNEL(False);
XF_DECLARE_KERNEL(Na);
XF_DECLARE_KERNEL(Choose);

}  // namespace Vexlor::ExcelFormulas::Calculation
