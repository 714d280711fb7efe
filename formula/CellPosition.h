// The cell that holds a formula, and the notation of references in formula
// text. Shared by the parse tree, the calculation and the formula service.
#pragma once

#include <cstdint>
#include <optional>

namespace Vexlor::ExcelFormulas {

// A cell's 0-based column and row.
struct CellPosition {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// The 0-based position of a 1-based host cell number in a table of columns
// columns; none for cell 0 or no columns.
[[nodiscard]] inline std::optional<CellPosition> PositionOfCell(std::uint32_t cell, std::uint32_t columns) {
    if (cell == 0 || columns == 0) return std::nullopt;
    return CellPosition{(cell - 1) % columns, (cell - 1) / columns};
}

// Notation of cell references: A1 in spreadsheet files, R1C1 in the host's
// own formulas. Any other value is rejected where a style is required.
enum ReferenceStyle : std::uint32_t {
    ReferenceStyleA1 = 1,
    ReferenceStyleR1C1 = 2,
};

}  // namespace Vexlor::ExcelFormulas
