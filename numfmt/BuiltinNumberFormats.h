// Three fixed tables of number formats: the built-in codes a cell names by
// id without the file defining them, the codes offered to the host engine,
// and the colour names a code may use in square brackets.
// Tested by tests/numfmt/NumberFormatFragmentTest.cpp (BuiltinNumberFormatsTest).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/SortedTable.h"

namespace Vexlor::Import::Parsers {

struct BuiltinNumberFormat {
    std::int32_t numFmtId;
    std::u16string_view code;
};

// Sorted by id; ids missing here (0, 5 to 8, 23 to 36, 41 to 44, above 49)
// have no built-in code. Rows live for the whole process.
inline constexpr std::array BuiltinNumberFormats{
    BuiltinNumberFormat{1, u"0"},
    BuiltinNumberFormat{2, u"0.00"},
    BuiltinNumberFormat{3, u"#,##0"},
    BuiltinNumberFormat{4, u"#,##0.00"},
    BuiltinNumberFormat{9, u"0%"},
    BuiltinNumberFormat{10, u"0.00%"},
    BuiltinNumberFormat{11, u"0.00E+00"},
    BuiltinNumberFormat{12, u"# ?/?"},
    BuiltinNumberFormat{13, u"# ?\?/??"},
    BuiltinNumberFormat{14, u"mm-dd-yy"},
    BuiltinNumberFormat{15, u"d-mmm-yy"},
    BuiltinNumberFormat{16, u"d-mmm"},
    BuiltinNumberFormat{17, u"mmm-yy"},
    BuiltinNumberFormat{18, u"h:mm AM/PM"},
    BuiltinNumberFormat{19, u"h:mm:ss AM/PM"},
    BuiltinNumberFormat{20, u"h:mm"},
    BuiltinNumberFormat{21, u"h:mm:ss"},
    BuiltinNumberFormat{22, u"m/d/yy h:mm"},
    BuiltinNumberFormat{37, u"#,##0 "},
    BuiltinNumberFormat{38, u"#,##0 "},
    BuiltinNumberFormat{39, u"#,##0.00"},
    BuiltinNumberFormat{40, u"#,##0.00"},
    BuiltinNumberFormat{45, u"mm:ss"},
    BuiltinNumberFormat{46, u"[h]:mm:ss"},
    BuiltinNumberFormat{47, u"mmss.0"},
    BuiltinNumberFormat{48, u"##0.0E+0"},
    BuiltinNumberFormat{49, u"@"},
};
static_assert(BuiltinNumberFormats.size() == 27);
static_assert(KeysRise(BuiltinNumberFormats, &BuiltinNumberFormat::numFmtId));

// The row of a built-in id; null when the id has no built-in code.
[[nodiscard]] const BuiltinNumberFormat* FindBuiltinNumberFormat(std::int32_t numFmtId) noexcept;

// The codes offered to the host engine, in the order the host lists them.
inline constexpr std::array<std::u16string_view, 17> SupportedNumberFormats{
    u"0",       u"0.00",     u"#.#",     u"#.##",      u"#,##0",       u"#,##0.00",
    u"#,###.#", u"#,###.##", u"$#,##0",  u"$#,##0.00", u"#,##0 \"€\"", u"#,##0.00 \"€\"",
    u"0%",      u"0.00%",    u"0,\"K\"", u"0,,\"M\"",  u"0,,,\"B\"",
};

struct NumberFormatColor {
    std::u16string_view name;
    std::uint32_t color;  // 0x00BBGGRR
};

// Sorted by name in code-unit order.
inline constexpr std::array NumberFormatColors{
    NumberFormatColor{u"Black", 0x000000},   NumberFormatColor{u"Blue", 0xFF0000},
    NumberFormatColor{u"Cyan", 0xFFFF00},    NumberFormatColor{u"Green", 0x00FF00},
    NumberFormatColor{u"Magenta", 0xFF00FF}, NumberFormatColor{u"Red", 0x0000FF},
    NumberFormatColor{u"White", 0xFFFFFF},   NumberFormatColor{u"Yellow", 0x00FFFF},
};
static_assert(KeysRise(NumberFormatColors, &NumberFormatColor::name));

// The colour of an exact, case-sensitive name ("Red", not "red").
[[nodiscard]] std::optional<std::uint32_t> FindNumberFormatColor(std::u16string_view name) noexcept;

}  // namespace Vexlor::Import::Parsers
