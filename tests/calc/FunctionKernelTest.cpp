// Flattening of kernel arguments: the list and the walk in place agree,
// nested arrays expanded where they stand.
#include "calc/FunctionKernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "calc/AggregateKernels.h"

namespace {

using namespace Vexlor::ExcelFormulas::Calculation;

ValuePtr Number(double n) {
    auto value = std::make_shared<CalculationResult>();
    value->SetNumber(n);
    return value;
}

ValuePtr Array(CalculationResult::Rows rows) {
    auto value = std::make_shared<CalculationResult>();
    value->SetArray(std::move(rows));
    return value;
}

TEST(FunctionKernelTest, FlatteningExpandsNestedArraysInPlace) {
    auto text = std::make_shared<CalculationResult>();
    text->SetString(u"x");
    const ArgumentList arguments = {
        Number(1),
        nullptr,
        Array({{Number(2), Array({{Number(3)}, {}, {Array({{Number(4)}}), nullptr}}), Number(5)},
               {},
               {Number(6)}}),
        Array({}),
        text,
    };
    // In order this gives 1, null, then 2, 3, 4, null, 5 and 6 from the nested array, then x: nine
    // entries. Null entries keep their place, while empty rows and the empty array add nothing.
    const ArgumentList flat = FlattenArguments(arguments);
    std::vector<const CalculationResult*> visited;
    ForEachFlattened(arguments, [&visited](const ValuePtr& entry) { visited.push_back(entry.get()); });
    ASSERT_EQ(flat.size(), 9u);
    ASSERT_EQ(visited.size(), flat.size());
    // Addresses are compared, so both ways must hand out the very same objects and not equal
    // copies.
    for (std::size_t i = 0; i < flat.size(); ++i) EXPECT_EQ(visited[i], flat[i].get());
    // Here -1 stands for a null entry; the text at index 8 is checked by itself.
    const double numbers[] = {1, -1, 2, 3, 4, -1, 5, 6};
    EXPECT_EQ(flat[8], text);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        if (numbers[i] < 0) {
            EXPECT_EQ(flat[i], nullptr);
        } else {
            ASSERT_TRUE(flat[i] && flat[i]->IsKind(ResultKind::Number));
            EXPECT_EQ(flat[i]->Number(), numbers[i]);
        }
    }
    // The rows of one array flatten to the same entries, in the same order.
    const ArgumentList rows = FlattenArrayRows(arguments[2]->GetArray());
    ASSERT_EQ(rows.size(), 6u);
    // The array's entries start at index 2, after the number 1 and the null argument.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], flat[i + 2]);
    // 1+2+3+4+5+6 is 21; the nulls and the text x are neither added nor counted, hence 6 for the
    // count.
    EXPECT_EQ(Sum().Calculate(arguments, {0, 0}).Number(), 21);
    EXPECT_EQ(Count().Calculate(arguments, {0, 0}).Number(), 6);
    EXPECT_EQ(Max().Calculate(arguments, {0, 0}).Number(), 6);
}

}  // namespace
