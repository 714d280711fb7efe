// Cell references in the plain A1 form that worksheet parts use for cell
// positions: capital letters then digits ("B12"), or two of them joined by a
// colon ("B2:D7"). No "$" marks, lower case, sheet names or blanks: formula
// text has its own reader. Positions are 0-based; -1 marks a missing or
// invalid part. References beyond the sheet (XFD1048576) are invalid, and no
// arithmetic wraps on overlong input. Tested by tests/base/A1ReferenceTest.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vexlor::Import {

inline constexpr std::int32_t kMaxSheetColumns = 16384;  // A..XFD
inline constexpr std::int32_t kMaxSheetRows = 1048576;

struct A1Position {
    std::int32_t column = -1;
    std::int32_t row = -1;
    friend bool operator==(const A1Position&, const A1Position&) = default;
};

struct A1Range {
    std::int32_t firstColumn = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastColumn = 0;
    std::int32_t lastRow = 0;
    friend bool operator==(const A1Range&, const A1Range&) = default;
};

// Letters then digits. Letters alone give (column, -1), digits alone
// (-1, row); anything else, or a column or row beyond the sheet, (-1, -1).
// A row number of 0 gives row -1.
[[nodiscard]] A1Position ParseCellReference(std::u16string_view text);
// The same over 8-bit text as XML gives it (any byte outside the two sets
// is invalid).
[[nodiscard]] A1Position ParseCellReference(std::string_view text);

// One reference, or two joined by a colon (empty pieces between colons are
// dropped). Fails on empty text, on more than two pieces and when a piece's
// column is -1; a piece of letters alone passes with row -1. The two ends
// are not put in order.
[[nodiscard]] std::optional<A1Range> ParseRangeReference(std::u16string_view text);

// 0 -> "A", 25 -> "Z", 26 -> "AA", 702 -> "AAA", 16383 -> "XFD".
// A negative column gives the empty text.
[[nodiscard]] std::u16string ColumnLetters(std::int32_t column);

}  // namespace Vexlor::Import
