// Kernels of the functions that take exactly one number and give one
// number: trigonometric, hyperbolic and exponential functions, logarithms,
// square roots, angle conversions, ABS, SIGN, INT, EVEN, ODD, FACT and
// FACTDOUBLE.
//
// An argument that does not read as a number is "#VALUE!", one outside the
// function's domain "#NUM!". Overflows and poles give infinities, which stay
// Numbers here. The pi of RADIANS, DEGREES and SQRTPI is 3.141592654, the
// value PI returns. Tested by tests/calc/MathKernelsTest.cpp.
#pragma once

#include "calc/FunctionKernel.h"

namespace Vexlor::ExcelFormulas::Calculation {

// The ten-digit pi of the angle kernels and of PI.
inline constexpr double kWorksheetPi = 3.141592654;

XF_DECLARE_KERNEL(Abs);
XF_DECLARE_KERNEL(ACos);
XF_DECLARE_KERNEL(ACosH);
XF_DECLARE_KERNEL(ASin);
XF_DECLARE_KERNEL(ASinH);
XF_DECLARE_KERNEL(ATan);
XF_DECLARE_KERNEL(ATanH);
XF_DECLARE_KERNEL(Cos);
XF_DECLARE_KERNEL(CosH);
XF_DECLARE_KERNEL(Degrees);
XF_DECLARE_KERNEL(Even);
XF_DECLARE_KERNEL(Exp);
XF_DECLARE_KERNEL(Fact);
XF_DECLARE_KERNEL(FactDouble);
XF_DECLARE_KERNEL(Int);
XF_DECLARE_KERNEL(Ln);
XF_DECLARE_KERNEL(Log10);
XF_DECLARE_KERNEL(Odd);
XF_DECLARE_KERNEL(Radians);
XF_DECLARE_KERNEL(Sign);
XF_DECLARE_KERNEL(Sin);
XF_DECLARE_KERNEL(SinH);
XF_DECLARE_KERNEL(Sqrt);
XF_DECLARE_KERNEL(SqrtPi);
XF_DECLARE_KERNEL(Tan);
XF_DECLARE_KERNEL(TanH);

// 1 * 2 * ... * n over the whole numbers n <= y, 1 below 2; plus infinity
// from 171 on, returned at once.
[[nodiscard]] double Factorial(double y);

}  // namespace Vexlor::ExcelFormulas::Calculation
