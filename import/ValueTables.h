// The attribute value vocabularies the part readers of the import look up:
// cell types (`t` of a cell), formula types (`t` of a formula), fill
// pattern types with their densities and border styles with their widths.
// Each is a sorted table whose ids are its row numbers, searched by binary
// search; the compiler checks the order and the ids.
// Tested by tests/import/ValueTablesTest.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/SortedTable.h"

namespace Vexlor::Import {

// ---- Cell types -----------------------------------------------------------

struct CellTypeRow {
    std::u16string_view name;
    std::int32_t id;  // the CellType value
};

inline constexpr std::array<CellTypeRow, 7> kCellTypeValues{{
    {u"b", 0},          // boolean
    {u"d", 1},          // ISO 8601 date
    {u"e", 2},          // error
    {u"inlineStr", 3},  // inline string
    {u"n", 4},          // number
    {u"s", 5},          // shared string
    {u"str", 6},        // formula string
}};

// ---- Formula types --------------------------------------------------------

enum FormulaType : std::int32_t {
    FormulaTypeArray = 0,
    FormulaTypeDataTable = 1,
    FormulaTypeNormal = 2,
    FormulaTypeShared = 3,
};

struct FormulaTypeRow {
    std::u16string_view name;
    std::int32_t id;
};

inline constexpr std::array<FormulaTypeRow, 4> kFormulaTypeValues{{
    {u"array", FormulaTypeArray},
    {u"dataTable", FormulaTypeDataTable},
    {u"normal", FormulaTypeNormal},
    {u"shared", FormulaTypeShared},
}};

// ---- Fill patterns --------------------------------------------------------

enum class PatternResult : std::uint8_t {
    Blend,       // background and foreground mixed at the density
    Background,  // automatic background (no pattern)
    Foreground,  // the foreground colour (solid)
};

struct PatternRow {
    std::u16string_view name;
    std::int32_t id;
    PatternResult result;
    double density;  // share of the foreground for Blend
};

inline constexpr std::array<PatternRow, 19> kPatternTypeValues{{
    {u"darkDown", 0, PatternResult::Blend, 0.5},          {u"darkGray", 1, PatternResult::Blend, 0.75},
    {u"darkGrid", 2, PatternResult::Blend, 0.5},          {u"darkHorizontal", 3, PatternResult::Blend, 0.5},
    {u"darkTrellis", 4, PatternResult::Blend, 0.75},      {u"darkUp", 5, PatternResult::Blend, 0.5},
    {u"darkVertical", 6, PatternResult::Blend, 0.5},      {u"gray0625", 7, PatternResult::Blend, 0.0625},
    {u"gray125", 8, PatternResult::Blend, 0.125},         {u"lightDown", 9, PatternResult::Blend, 0.25},
    {u"lightGray", 10, PatternResult::Blend, 0.25},       {u"lightGrid", 11, PatternResult::Blend, 0.25},
    {u"lightHorizontal", 12, PatternResult::Blend, 0.25}, {u"lightTrellis", 13, PatternResult::Blend, 0.25},
    {u"lightUp", 14, PatternResult::Blend, 0.25},         {u"lightVertical", 15, PatternResult::Blend, 0.25},
    {u"mediumGray", 16, PatternResult::Blend, 0.5},       {u"none", 17, PatternResult::Background, 0},
    {u"solid", 18, PatternResult::Foreground, 0},
}};

// ---- Border styles --------------------------------------------------------

struct BorderStyleRow {
    std::u16string_view name;
    std::int32_t id;
    std::uint16_t width;  // twips; 0 for none
};

inline constexpr std::array<BorderStyleRow, 14> kBorderStyleValues{{
    {u"dashDot", 0, 15},
    {u"dashDotDot", 1, 15},
    {u"dashed", 2, 15},
    {u"dotted", 3, 15},
    {u"double", 4, 45},
    {u"hair", 5, 15},
    {u"medium", 6, 30},
    {u"mediumDashDot", 7, 30},
    {u"mediumDashDotDot", 8, 30},
    {u"mediumDashed", 9, 30},
    {u"none", 10, 0},
    {u"slantDashDot", 11, 15},
    {u"thick", 12, 45},
    {u"thin", 13, 15},
}};

// ---- Lookup ---------------------------------------------------------------

static_assert(SortedWithRowIds(kCellTypeValues, &CellTypeRow::name));
static_assert(SortedWithRowIds(kFormulaTypeValues, &FormulaTypeRow::name));
static_assert(SortedWithRowIds(kPatternTypeValues, &PatternRow::name));
static_assert(SortedWithRowIds(kBorderStyleValues, &BorderStyleRow::name));

// The row whose name equals text exactly (case-sensitive), or none.
template <class Row, std::size_t N>
[[nodiscard]] constexpr const Row* FindValue(const std::array<Row, N>& table, std::u16string_view text) {
    return FindRow(table, text, &Row::name);
}

// The same from the bytes XML gives: the names are ASCII, so a byte is
// compared with a unit (a byte above 0x7F never equals one).
template <class Row, std::size_t N>
[[nodiscard]] constexpr const Row* FindValue(const std::array<Row, N>& table, std::string_view utf8) {
    return FindRow(table, utf8, &Row::name);
}

static_assert(FindValue(kCellTypeValues, u"inlineStr")->id == 3);
static_assert(FindValue(kFormulaTypeValues, "shared")->id == FormulaTypeShared);
static_assert(FindValue(kFormulaTypeValues, "share") == nullptr);
static_assert(FindValue(kFormulaTypeValues, "Shared") == nullptr);
static_assert(FindValue(kCellTypeValues, "str")->id == 6);
static_assert(FindValue(kCellTypeValues, u"S") == nullptr);
static_assert(FindValue(kPatternTypeValues, u"solid")->result == PatternResult::Foreground);
static_assert(FindValue(kBorderStyleValues, u"thick")->width == 45);

}  // namespace Vexlor::Import
