// The worksheet functions that can be computed: the function-table ids that
// have a kernel, in id order (which is also name order). The kernel factory
// makes a kernel for exactly these ids; formula validity and the list of
// supported functions read the same table. Tested by
// tests/calc/CalculationResultTest.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "base/SortedTable.h"

namespace Vexlor::ExcelFormulas::Calculation {

struct KernelRow {
    std::uint32_t functionId;  // row of the function table
    std::u16string_view name;  // the function's name, for reading the table
};

inline constexpr std::array kKernelTable{
    KernelRow{0, u"ABS"},
    KernelRow{3, u"ACOS"},
    KernelRow{4, u"ACOSH"},
    KernelRow{7, u"ADDRESS"},
    KernelRow{11, u"AND"},
    KernelRow{15, u"ASIN"},
    KernelRow{16, u"ASINH"},
    KernelRow{17, u"ATAN"},
    KernelRow{18, u"ATAN2"},
    KernelRow{19, u"ATANH"},
    KernelRow{21, u"AVERAGE"},
    KernelRow{48, u"CEILING"},
    KernelRow{61, u"CHOOSE"},
    KernelRow{64, u"COLUMN"},
    KernelRow{65, u"COLUMNS"},
    KernelRow{66, u"COMBIN"},
    KernelRow{76, u"COS"},
    KernelRow{77, u"COSH"},
    KernelRow{80, u"COUNT"},
    KernelRow{81, u"COUNTA"},
    KernelRow{82, u"COUNTBLANK"},
    KernelRow{122, u"DEGREES"},
    KernelRow{139, u"ECMA.CEILING"},
    KernelRow{150, u"EVEN"},
    KernelRow{152, u"EXP"},
    KernelRow{160, u"FACT"},
    KernelRow{161, u"FACTDOUBLE"},
    KernelRow{162, u"FALSE"},
    KernelRow{171, u"FLOOR"},
    KernelRow{193, u"GCD"},
    KernelRow{207, u"IF"},
    KernelRow{239, u"INT"},
    KernelRow{246, u"ISBLANK"},
    KernelRow{249, u"ISEVEN"},
    KernelRow{251, u"ISLOGICAL"},
    KernelRow{253, u"ISNONTEXT"},
    KernelRow{254, u"ISNUMBER"},
    KernelRow{255, u"ISO.CEILING"},
    KernelRow{256, u"ISODD"},
    KernelRow{259, u"ISREF"},
    KernelRow{260, u"ISTEXT"},
    KernelRow{264, u"LCM"},
    KernelRow{270, u"LN"},
    KernelRow{271, u"LOG"},
    KernelRow{272, u"LOG10"},
    KernelRow{281, u"MAX"},
    KernelRow{282, u"MAXA"},
    KernelRow{289, u"MIN"},
    KernelRow{290, u"MINA"},
    KernelRow{296, u"MOD"},
    KernelRow{301, u"MROUND"},
    KernelRow{302, u"MULTINOMIAL"},
    KernelRow{304, u"N"},
    KernelRow{305, u"NA"},
    KernelRow{319, u"NOT"},
    KernelRow{327, u"ODD"},
    KernelRow{333, u"OR"},
    KernelRow{346, u"PI"},
    KernelRow{350, u"POWER"},
    KernelRow{356, u"PRODUCT"},
    KernelRow{362, u"QUOTIENT"},
    KernelRow{363, u"RADIANS"},
    KernelRow{364, u"RAND"},
    KernelRow{365, u"RANDBETWEEN"},
    KernelRow{378, u"ROUND"},
    KernelRow{379, u"ROUNDDOWN"},
    KernelRow{380, u"ROUNDUP"},
    KernelRow{381, u"ROW"},
    KernelRow{382, u"ROWS"},
    KernelRow{391, u"SERIESSUM"},
    KernelRow{394, u"SIGN"},
    KernelRow{395, u"SIN"},
    KernelRow{396, u"SINH"},
    KernelRow{403, u"SQRT"},
    KernelRow{404, u"SQRTPI"},
    KernelRow{415, u"SUM"},
    KernelRow{419, u"SUMSQ"},
    KernelRow{420, u"SUMX2MY2"},
    KernelRow{421, u"SUMX2PY2"},
    KernelRow{422, u"SUMXMY2"},
    KernelRow{432, u"TAN"},
    KernelRow{433, u"TANH"},
    KernelRow{448, u"TRUE"},
    KernelRow{449, u"TRUNC"},
    KernelRow{451, u"TYPE"},
};

static_assert(kKernelTable.size() == 85);
static_assert(KeysRise(kKernelTable, &KernelRow::functionId));
static_assert(KeysRise(kKernelTable, &KernelRow::name));

// Whether the function-table row has a kernel.
[[nodiscard]] constexpr bool HasKernel(std::uint32_t functionId) {
    return FindRowNumber(kKernelTable, functionId, &KernelRow::functionId) < kKernelTable.size();
}

}  // namespace Vexlor::ExcelFormulas::Calculation
