// Questions the worksheet import and the formula service ask a parsed
// formula beyond its node operations: the value type a cell's formula
// yields, the names of external workbooks, and whether a BELOW range is
// used. Tested by tests/formula/TreeWalksTest.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formula/ParseTree.h"

namespace Vexlor::ExcelFormulas {

struct FunctionInfo;

// The cell type (4 number, 5 text) of a cell whose formula this is, looking
// into parenthesised sub-expressions only; false when the formula leaves it
// open.
[[nodiscard]] bool InferResultType(const Formula& root, std::uint32_t& cellType);

// The cell type that a call of this function among a formula's operands
// decides, as InferResultType reads it; none for an unknown function or a
// result that decides nothing.
[[nodiscard]] std::optional<std::uint32_t> CellTypeOfCall(const FunctionInfo* info);

// Replaces each reference's workbook number n (1-based) by linkNames[n-1];
// a workbook text that is no number, or a number outside the list, stays.
// Throws 8 for a formula that holds a defined name.
void ResolveExternalWorkbookReferences(Formula& root, const std::vector<std::u16string>& linkNames);

// Whether any reference is a BELOW range; false also for a defined name.
[[nodiscard]] bool ContainsBelowRange(const Formula& root);

}  // namespace Vexlor::ExcelFormulas
