// Kernels of POWER, ATAN2, LOG, SERIESSUM, PI, RAND and RANDBETWEEN.
//
// Each random call seeds a new MT19937 engine from the random device and
// drops it afterwards, so calls draw independently and nothing is kept; a
// random device that fails throws the status 19.
// RAND lies in [0, 1); RANDBETWEEN is uniform over the whole numbers from
// the rounded lower to the rounded upper bound. Tested by
// tests/calc/PowerKernelsTest.cpp.
#pragma once

#include "calc/FunctionKernel.h"

namespace Vexlor::ExcelFormulas::Calculation {

XF_DECLARE_KERNEL(Power);
XF_DECLARE_KERNEL(ATan2);
XF_DECLARE_KERNEL(Log);
XF_DECLARE_KERNEL(SeriesSum);
XF_DECLARE_KERNEL(Pi);
XF_DECLARE_KERNEL(Rand);
XF_DECLARE_KERNEL(RandBetween);

}  // namespace Vexlor::ExcelFormulas::Calculation
