// The formula result service: a formula in R1C1 notation, the host's texts
// of the cells it reads and the cell's number format in, the value's display
// text out.
//
// The texts come one per single reference and width x height per range, in
// the order the references stand in the formula. A range's size is checked
// against the texts that are left, in 64-bit arithmetic, before anything is
// stored for it, so no rectangle read from the formula can make the call
// allocate more than the host supplied. Nothing thrown leaves the service:
// parser failures are 11, an allocation failure in the calculation (binding
// included) 19. Tested by tests/calc/FormulaResultTest.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "xlsxfilter.h"

#include "formula/CellPosition.h"
#include "formula/ParseTree.h"

namespace Vexlor::ExcelFormulas::Calculation {

// Deepest nesting of groups and calls that is calculated. Evaluation
// recurses once per group or call; the costliest level, a group holding an
// operator, takes under 1 KiB of stack in the plain build, so these levels
// stay within 64 KiB, half of a 128 KiB thread stack. A deeper formula
// answers 19 before anything is evaluated. (Parsing and writing keep their
// nesting on the heap: they take any depth the parser accepts.)
inline constexpr std::size_t kMaxCalculationDepth = 64;

// The body of the export of the same name. *out is written only on 0.
std::uint16_t GetFormulaResult(std::uint32_t cell, const char16_t* formula, const char16_t* numberFormat,
                               std::uint32_t columns, std::uint32_t rows, const char16_t* inputs,
                               std::uint32_t inputsLength, BSTR* out);

// Hands each reference of root its texts; 9 when too few are left, 21 for a
// BELOW range without a row count, 18 for a single reference that names no
// cell of the sheet, 19 for a range that cannot be placed.
// Throws 8 for a defined name.
std::uint16_t BindInputValues(Formula& root, const std::vector<const char16_t*>& texts,
                              const CellPosition& current, std::uint32_t columns, std::uint32_t rows);

// Evaluates root and writes its text under the number format into *out.
// "#REF!" is 18, any other error value, an array and a tree nested deeper
// than kMaxCalculationDepth 19.
std::uint16_t CalculateFormulaResult(Formula& root, std::uint32_t cell, std::uint32_t columns,
                                     const char16_t* numberFormat, BSTR* out);

}  // namespace Vexlor::ExcelFormulas::Calculation
