// Function calls of a formula: the kernel of each computable function,
// the evaluation of a call's arguments and of the call itself, and the list
// of computable functions.
//
// Arguments are evaluated left to right, each from a fresh default value;
// the first whose value is an Error becomes the call's value and the later
// ones are not evaluated. A function the table does not know, or one
// without a kernel, is status 8. Tested by tests/calc/KernelFactoryTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/FunctionKernel.h"
#include "formula/FormulaTables.h"
#include "formula/ParseTree.h"

namespace Vexlor::ExcelFormulas::Calculation {

// The kernel of a function-table row, or null when the row has none.
[[nodiscard]] std::unique_ptr<FunctionKernel> CreateFunctionKernel(const FunctionInfo* row);
// The same kernel as one shared instance that lives as long as the
// process, or null.
[[nodiscard]] const FunctionKernel* FindFunctionKernel(const FunctionInfo* row);

// The names of the functions with a kernel, in the function table's order.
[[nodiscard]] std::vector<std::u16string> GetSupportedFunctionNames();

// The value of a call, its own prefix and postfix operators applied.
// Returns a status; statuses thrown below are caught and returned.
std::uint16_t EvaluateFunction(const Function& node, const CellPosition& current, CalculationResult& result);

// Fills out with the call's arguments (a null entry for an omitted or Blank
// one). Returns -2 when every argument is in the list, else the error id of
// the first argument whose value is an Error. Throws a non-zero status of an
// argument's evaluation, and 9 for an argument that is no operand.
std::int32_t EvaluateArguments(const Function& node, const CellPosition& current, ArgumentList& out);

}  // namespace Vexlor::ExcelFormulas::Calculation
