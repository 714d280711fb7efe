// Memory running out at any allocation of a call ends the call with a
// status: 11 while the formula is parsed, 19 from binding on. Allocations
// are made to fail one at a time, from the first of the call to the last.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "FormulaCase.h"
#include "base/TextSplit.h"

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

// The parse tree is made with memory to spare; binding, calculation and
// the tree's release get every allocation failing in turn. Each attempt ends with
// a status or with std::bad_alloc leaving the calculation (the service
// answers 19 for it), and nothing leaks or breaks on the way out.
TEST(AllocationFailureTest, EveryAllocationOfACalculationMayFail) {
    using namespace Vexlor::ExcelFormulas;
    const std::u16string formula = u"ROUND(SUM(R1C1:R2C2)/3,2)&CHOOSE(2,\"a\",\"b\")&R1C1*2&-(1+2)%";
    std::u16string texts = calctest::JoinTexts({u"1", u"2", u"3", u"4", u"5"});
    std::vector<const char16_t*> list =
        Vexlor::Import::SplitNulSeparatedList(texts.c_str(), static_cast<std::uint32_t>(texts.size()));
    bool completed = false;
    int failures = 0;
    for (long failAt = 0; failAt < 100000 && !completed; ++failAt) {
        SCOPED_TRACE(failAt);
        auto root = std::make_unique<Formula>(kNoPosition);
        std::uint32_t errorPosition = 0;
        ParseFormula(formula.c_str(), *root, true, errorPosition);
        BSTR out = nullptr;
        std::uint16_t status = 0xFFFF;
        gCount = 0;
        gFailAt = failAt;
        try {
            status = Calculation::BindInputValues(*root, list, {0, 0}, 4, 4);
            if (status == 0) status = Calculation::CalculateFormulaResult(*root, 1, 4, u"0.00", &out);
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        // The tree goes with the failure still armed.
        root.reset();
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

// Releasing a tree allocates nothing, whatever its shape: with every
// allocation failing, parsed trees, deep nesting with siblings at each level
// and a long flat list all go (an allocation would end the process from
// the destructor).
TEST(AllocationFailureTest, TreesAreReleasedWithoutAllocating) {
    using namespace Vexlor::ExcelFormulas;
    using Vexlor::ExcelFormulas::Formula;
    using Vexlor::ExcelFormulas::NumericalConstant;
    using Vexlor::ExcelFormulas::Operator;
    std::vector<std::unique_ptr<Formula>> trees;
    for (const char16_t* text :
         {u"ROUND(SUM(R1C1:R2C2)/3,2)&CHOOSE(2,\"a\",\"b\")", u"((((-(1+2)%))))*{1,2;3,4}"}) {
        auto root = std::make_unique<Formula>(kNoPosition);
        std::uint32_t errorPosition = 0;
        ParseFormula(text, *root, true, errorPosition);
        trees.push_back(std::move(root));
    }
    auto deep = std::make_unique<Formula>(kNoPosition);
    Formula* tip = deep.get();
    for (int i = 0; i < 100000; ++i) {
        auto next = std::make_shared<Formula>(kNoPosition);
        Formula* raw = next.get();
        tip->AddChild(std::make_shared<NumericalConstant>(u"1", 0));
        tip->AddChild(std::make_shared<Operator>(u"+", 0));
        tip->AddChild(next);
        if (i % 2 == 0) {
            tip->AddChild(std::make_shared<Operator>(u"*", 0));
            tip->AddChild(std::make_shared<NumericalConstant>(u"2", 0));
        }
        tip = raw;
    }
    trees.push_back(std::move(deep));
    auto flat = std::make_unique<Formula>(kNoPosition);
    for (int i = 0; i < 100000; ++i) {
        auto group = std::make_shared<Formula>(kNoPosition);
        group->AddChild(std::make_shared<NumericalConstant>(u"1", 0));
        flat->AddChild(group);
    }
    // A subtree shared with a tree that stays is left whole.
    const ParseTreeNode::Pointer shared = flat->Children()[50000];
    trees.push_back(std::move(flat));

    gCount = 0;
    gFailAt = 0;
    trees.clear();
    const long attempted = gCount;
    gFailAt = -1;
    EXPECT_EQ(attempted, 0);
    ASSERT_EQ(shared->Children().size(), 1u);
    EXPECT_EQ(shared->Children().front()->Kind(), NodeKind::Constant);
}

}  // namespace
