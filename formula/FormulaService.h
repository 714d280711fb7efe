// The bodies of the formula entry points: input cells, conversion between
// A1 and R1C1, reference updates for inserted or deleted rows and columns,
// and validation. Each parses the text into a tree of its own, walks it and
// hands the result back in memory the host then owns. Statuses come back
// as EvaluationStatus values, a parser failure as 11, any other exception
// as 9; only std::bad_alloc leaves a body (the exported function answers 19
// for it, as for a failed calculation), with nothing left allocated. Cells are numbered as the host numbers
// them: 1-based, row by row (cell 0 is invalid).
// Tested by tests/formula/FormulaServiceTest.cpp and
// tests/exports/FormulaExportsTest.cpp.
#pragma once

#include <cstdint>

#include "xlsxfilter.h"

namespace Vexlor::ExcelFormulas {

// *out: a fixed global block of the u32 cell numbers that the R1C1 formula
// reads, ended by 0. 21 for a BELOW range without a row count; 19 when the
// block cannot be allocated.
std::uint16_t GetFormulaInputCells(std::uint32_t cell, const char16_t* formula, std::uint32_t columns,
                                   std::uint32_t rows, HGLOBAL* out);

// direction 1: R1C1 text to A1, 2: A1 to R1C1, else 8. *out stays null for
// an empty result; 19 when the text cannot be allocated.
std::uint16_t ConvertFormula(const char16_t* formula, std::uint32_t cell, std::uint32_t columns,
                             std::uint16_t direction, BSTR* out);

// The R1C1 formula rewritten for rows (whole-row selection) or columns
// (selection starting in row 0) inserted (insert non-zero) or deleted from
// firstCell to lastCell. 18 with the text when references were deleted.
std::uint16_t UpdateCellReferences(const char16_t* formula, std::uint32_t cell, std::uint32_t columns,
                                   std::uint32_t firstCell, std::uint32_t lastCell, std::int32_t insert,
                                   BSTR* out);

// 0, 11 for a syntax error or operands and operators out of order, 20 for
// an argument count outside a function's limits; *errorPosition the
// offending position (0 when none is known). style 1: R1C1, else A1.
std::uint16_t ValidateFormula(const char16_t* formula, std::uint32_t* errorPosition, std::uint32_t style);

}  // namespace Vexlor::ExcelFormulas
