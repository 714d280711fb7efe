// Kernels that round to digits or to a multiple, and the integer functions:
// ROUND, ROUNDDOWN, ROUNDUP, TRUNC, CEILING, FLOOR, ECMA.CEILING,
// ISO.CEILING, MROUND, MOD, QUOTIENT, GCD, LCM, COMBIN and MULTINOMIAL.
//
// Rounding works on the raw double (ROUND(1.005,2) is 1). Rounding to a
// power of ten beyond the range of a double (digits below -308) gives 0;
// digits above 308 are taken as 308, and a scaling that overflows leaves the
// number as it is. GCD and LCM work in 64-bit integers on values
// below 2^53. COMBIN and MULTINOMIAL give the finite answer whenever there
// is one, through a running product when the factorials overflow, also for
// counts beyond 2^53 (COMBIN(1E16,1) is 1E16); a result too large for a
// double is infinite, which the result service reports as a failure.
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
