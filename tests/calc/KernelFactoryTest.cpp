// The kernel factory, the list of computable functions and the evaluation
// of function calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

#include "FormulaCase.h"
#include "calc/KernelFactory.h"
#include "calc/KernelTable.h"
#include "formula/FormulaTables.h"

namespace {

using namespace Vexlor::ExcelFormulas;
using calctest::ExpectValues;

// Walks the whole function table, so a row added with a kernel but not reported by HasKernel, or
// the reverse, fails under its own name.
TEST(KernelFactoryTest, EveryKernelTableRowAndNoOtherHasAKernel) {
    for (const FunctionInfo& row : FunctionTable) {
        SCOPED_TRACE(calctest::Narrow(row.name));
        const auto made = Calculation::CreateFunctionKernel(&row);
        EXPECT_EQ(made != nullptr, Calculation::HasKernel(row.id));
        // The shared instance is the same kernel, and the same each time.
        const Calculation::FunctionKernel* shared = Calculation::FindFunctionKernel(&row);
        // Asserted because the typeid line dereferences both pointers after testing only the
        // shared one.
        ASSERT_EQ(shared != nullptr, made != nullptr);
        if (!shared) continue;
        EXPECT_EQ(typeid(*shared), typeid(*made));
        EXPECT_EQ(Calculation::FindFunctionKernel(&row), shared);
    }
    // A null row, as for a name not found, yields null from both lookups.
    EXPECT_EQ(Calculation::CreateFunctionKernel(nullptr), nullptr);
    EXPECT_EQ(Calculation::FindFunctionKernel(nullptr), nullptr);
}

// The count changes with each kernel added or removed, and the export test expects the same
// number. Sorting is by code unit, so the full stop in ISO.CEILING puts it before ISODD. SUMIF has
// a table row but no kernel and must be absent.
TEST(KernelFactoryTest, SupportedNamesInTableOrder) {
    std::vector<std::u16string> names = Calculation::GetSupportedFunctionNames();
    ASSERT_EQ(names.size(), 85u);
    EXPECT_EQ(names.front(), u"ABS");
    EXPECT_EQ(names.back(), u"TYPE");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    auto at = [&](std::u16string_view n) { return std::find(names.begin(), names.end(), n); };
    EXPECT_LT(at(u"ECMA.CEILING"), at(u"EVEN"));
    EXPECT_LT(at(u"ISO.CEILING"), at(u"ISODD"));
    EXPECT_EQ(at(u"SUMIF"), names.end());
}

// Status 8 covers both an unknown name and a known one without a kernel. An error value among the
// arguments becomes the result of SUM, whereas a status from a nested call stops the whole
// formula.
TEST(KernelFactoryTest, Calls) {
    ExpectValues({
        {u"SUMIF(1,1)", {}, "!8", "recognised, with limits, but not computed"},
        {u"NOSUCHFUNCTION(1)", {}, "!8"},
        {u"sum(1)", {}, "!8", "names are upper case"},
        {u"SUM(1,1/0,R1C1)", {u"x"}, "#DIV/0!"},
        {u"IF(TRUE,,1)", {}, "0"},
        {u"SUM({1,2;3,4})", {}, "10"},
        {u"COUNT({1,2;3,4})", {}, "4"},
        {u"COUNT({1,2},{3})", {}, "3"},
        {u"SUM(SUM(1,2),SUM(3,4))", {}, "10"},
        {u"ABS(SQRT())", {}, "!9", "a status inside an argument ends the call"},
        {u"SUM(1)+\"a\"&SUM()", {}, "!9"},
    });
}

}  // namespace
