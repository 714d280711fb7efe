// Kernels that round to digits or to a multiple, and the integer functions:
// ROUND, ROUNDDOWN, ROUNDUP, TRUNC, CEILING, FLOOR, ECMA.CEILING,
// ISO.CEILING, MROUND, MOD, QUOTIENT, GCD, LCM, COMBIN and MULTINOMIAL.
//
// Rounding works on the raw double (ROUND(1.005,2) is 1). The digits are
// clamped to the range a double can scale by, and a scaling that overflows
// leaves the number as it is. GCD and LCM work in 64-bit integers on values
// below 2^53. COMBIN and MULTINOMIAL give the finite answer whenever there
// is one, through a running product when the factorials overflow.
// Tested by tests/calc/RoundingKernelsTest.cpp.
#pragma once

#include "calc/FunctionKernel.h"

namespace Vexlor::ExcelFormulas::Calculation {

XF_DECLARE_KERNEL(Round);
XF_DECLARE_KERNEL(RoundDown);
XF_DECLARE_KERNEL(RoundUp);
XF_DECLARE_KERNEL(Trunc);
XF_DECLARE_KERNEL(Ceiling);
XF_DECLARE_KERNEL(Floor);
XF_DECLARE_KERNEL(EcmaCeiling);
XF_DECLARE_KERNEL(IsoCeiling);
XF_DECLARE_KERNEL(MRound);
XF_DECLARE_KERNEL(Mod);
XF_DECLARE_KERNEL(Quotient);
XF_DECLARE_KERNEL(Gcd);
XF_DECLARE_KERNEL(Lcm);
XF_DECLARE_KERNEL(Combin);
XF_DECLARE_KERNEL(Multinomial);

}  // namespace Vexlor::ExcelFormulas::Calculation
