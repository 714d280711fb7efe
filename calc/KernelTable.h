// The worksheet functions that can be computed: the one list of kernels,
// each function's name with its kernel class, in name order (which is also
// id order). The kernel factory makes a kernel for exactly these functions;
// formula validity and the list of supported functions read the same list.
// The function-table ids are found from the names at compile time, so a
// name the table lacks does not compile, and one out of order fails the
// checks below. Tested by tests/calc/KernelFactoryTest.cpp and
// tests/calc/CalculationResultTest.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/SortedTable.h"
#include "formula/FormulaTables.h"

// X(name, kernel class) for each computable function. Adding a function is
// its kernel class and one line here, in name order. The classes are named
// only where the factory expands the list, so this header needs none of
// them.
#define XF_FOR_EACH_KERNEL(X)       \
    X(u"ABS", Abs)                  \
    X(u"ACOS", ACos)                \
    X(u"ACOSH", ACosH)              \
    X(u"ADDRESS", Address)          \
    X(u"AND", And)                  \
    X(u"ASIN", ASin)                \
    X(u"ASINH", ASinH)              \
    X(u"ATAN", ATan)                \
    X(u"ATAN2", ATan2)              \
    X(u"ATANH", ATanH)              \
    X(u"AVERAGE", Average)          \
    X(u"CEILING", Ceiling)          \
    X(u"CHOOSE", Choose)            \
    X(u"COLUMN", Column)            \
    X(u"COLUMNS", Columns)          \
    X(u"COMBIN", Combin)            \
    X(u"COS", Cos)                  \
    X(u"COSH", CosH)                \
    X(u"COUNT", Count)              \
    X(u"COUNTA", CountA)            \
    X(u"COUNTBLANK", CountBlank)    \
    X(u"DEGREES", Degrees)          \
    X(u"ECMA.CEILING", EcmaCeiling) \
    X(u"EVEN", Even)                \
    X(u"EXP", Exp)                  \
    X(u"FACT", Fact)                \
    X(u"FACTDOUBLE", FactDouble)    \
    X(u"FALSE", False)              \
    X(u"FLOOR", Floor)              \
    X(u"GCD", Gcd)                  \
    X(u"IF", If)                    \
    X(u"INT", Int)                  \
    X(u"ISBLANK", IsBlank)          \
    X(u"ISEVEN", IsEven)            \
    X(u"ISLOGICAL", IsLogical)      \
    X(u"ISNONTEXT", IsNonText)      \
    X(u"ISNUMBER", IsNumber)        \
    X(u"ISO.CEILING", IsoCeiling)   \
    X(u"ISODD", IsOdd)              \
    X(u"ISREF", IsRef)              \
    X(u"ISTEXT", IsText)            \
    X(u"LCM", Lcm)                  \
    X(u"LN", Ln)                    \
    X(u"LOG", Log)                  \
    X(u"LOG10", Log10)              \
    X(u"MAX", Max)                  \
    X(u"MAXA", MaxA)                \
    X(u"MIN", Min)                  \
    X(u"MINA", MinA)                \
    X(u"MOD", Mod)                  \
    X(u"MROUND", MRound)            \
    X(u"MULTINOMIAL", Multinomial)  \
    X(u"N", N)                      \
    X(u"NA", Na)                    \
    X(u"NOT", Not)                  \
    X(u"ODD", Odd)                  \
    X(u"OR", Or)                    \
    X(u"PI", Pi)                    \
    X(u"POWER", Power)              \
    X(u"PRODUCT", Product)          \
    X(u"QUOTIENT", Quotient)        \
    X(u"RADIANS", Radians)          \
    X(u"RAND", Rand)                \
    X(u"RANDBETWEEN", RandBetween)  \
    X(u"ROUND", Round)              \
    X(u"ROUNDDOWN", RoundDown)      \
    X(u"ROUNDUP", RoundUp)          \
    X(u"ROW", Row)                  \
    X(u"ROWS", Rows)                \
    X(u"SERIESSUM", SeriesSum)      \
    X(u"SIGN", Sign)                \
    X(u"SIN", Sin)                  \
    X(u"SINH", SinH)                \
    X(u"SQRT", Sqrt)                \
    X(u"SQRTPI", SqrtPi)            \
    X(u"SUM", Sum)                  \
    X(u"SUMSQ", SumSq)              \
    X(u"SUMX2MY2", Sumx2my2)        \
    X(u"SUMX2PY2", Sumx2py2)        \
    X(u"SUMXMY2", Sumxmy2)          \
    X(u"TAN", Tan)                  \
    X(u"TANH", TanH)                \
    X(u"TRUE", True)                \
    X(u"TRUNC", Trunc)              \
    X(u"TYPE", Type)

namespace Vexlor::ExcelFormulas::Calculation {

struct KernelRow {
    std::uint32_t functionId;  // row of the function table
    std::u16string_view name;  // the function's name, for reading the table
};

// The list as function-table rows: entry i of the list in row i.
#define XF_KERNEL_ROW(name, Kernel) KernelRow{FunctionIdOf(name), name},
inline constexpr std::array kKernelTable{XF_FOR_EACH_KERNEL(XF_KERNEL_ROW)};
#undef XF_KERNEL_ROW

static_assert(KeysRise(kKernelTable, &KernelRow::name), "the list keeps name order, one line per name");
static_assert(KeysRise(kKernelTable, &KernelRow::functionId));

// Whether the function-table row has a kernel.
[[nodiscard]] constexpr bool HasKernel(std::uint32_t functionId) {
    return FindRowNumber(kKernelTable, functionId, &KernelRow::functionId) < kKernelTable.size();
}

}  // namespace Vexlor::ExcelFormulas::Calculation
