// Kernels that combine many values into one number: SUM, SUMSQ, PRODUCT,
// AVERAGE, COUNT, COUNTA, COUNTBLANK, MAX, MIN, MAXA, MINA and the pairwise
// sums SUMX2MY2, SUMX2PY2, SUMXMY2.
//
// What counts depends on where a value came from: a literal argument, a
// single referenced cell (it has a source) or an element of a range or an
// array constant (range-element flag). Texts and logicals inside ranges
// never add to a sum; written as arguments they do. Tested by
// tests/calc/AggregateKernelsTest.cpp.
#pragma once

#include "calc/FunctionKernel.h"

namespace Vexlor::ExcelFormulas::Calculation {

XF_DECLARE_KERNEL(Sum);
XF_DECLARE_KERNEL(SumSq);
XF_DECLARE_KERNEL(Product);
XF_DECLARE_KERNEL(Average);
XF_DECLARE_KERNEL(Count);
XF_DECLARE_KERNEL(CountA);
XF_DECLARE_KERNEL(CountBlank);
XF_DECLARE_KERNEL(Max);
XF_DECLARE_KERNEL(Min);
XF_DECLARE_KERNEL(MaxA);
XF_DECLARE_KERNEL(MinA);
XF_DECLARE_KERNEL(Sumx2my2);
XF_DECLARE_KERNEL(Sumx2py2);
XF_DECLARE_KERNEL(Sumxmy2);

}  // namespace Vexlor::ExcelFormulas::Calculation
