// Memory running out at any allocation of a call ends the call with a
// status: 11 while the formula is parsed, 19 from binding on. Allocations
// are made to fail one at a time, from the first of the call to the last.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "FormulaCase.h"

namespace {

// The allocation, counted from when a test arms the counter, that fails;
// -1 when none does.
long gFailAt = -1;
long gCount = 0;

void* Allocate(std::size_t size) {
    if (gFailAt >= 0 && gCount++ == gFailAt) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The parse tree is made and released with memory to spare; binding and
// calculation get every allocation failing in turn. Each attempt ends with
// a status or with std::bad_alloc leaving the calculation (the service
// answers 19 for it), and nothing leaks or breaks on the way out.
TEST(AllocationFailureTest, EveryAllocationOfACalculationMayFail) {
    using namespace Vexlor::ExcelFormulas;
    const std::u16string formula =
        u"ROUND(SUM(R1C1:R2C2)/3,2)&CHOOSE(2,\"a\",\"b\")&R1C1*2&-(1+2)%";
    std::u16string texts = calctest::JoinTexts({u"1", u"2", u"3", u"4", u"5"});
    std::vector<const char16_t*> list = Vexlor::Import::SplitNulSeparatedList(
        texts.c_str(), static_cast<std::uint32_t>(texts.size()));
    bool completed = false;
    int failures = 0;
    for (long failAt = 0; failAt < 100000 && !completed; ++failAt) {
        SCOPED_TRACE(failAt);
        Formula root(kNoPosition);
        std::uint32_t errorPosition = 0;
        ParseFormula(formula.c_str(), root, true, errorPosition);
        BSTR out = nullptr;
        std::uint16_t status = 0xFFFF;
        gCount = 0;
        gFailAt = failAt;
        try {
            status = Calculation::BindInputValues(root, list, {0, 0}, 4, 4);
            if (status == 0) status = Calculation::CalculateFormulaResult(root, 1, 4, u"0.00", &out);
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        completed = gCount <= failAt;  // no allocation failed
        gFailAt = -1;
        if (out) SysFreeString(out);
        if (completed) {
            EXPECT_EQ(status, 0);
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 20);
}

}  // namespace
