// The operators of formula text, which number-format conditions share: a
// table sorted by symbol in UTF-16 code-unit order whose row numbers are the
// ids. Tested by tests/formula/FormulaTablesTest.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/SortedTable.h"

namespace Vexlor::ExcelFormulas {

enum class OperatorCategory : std::uint32_t {
    None = 0,        // not an operator (lookup miss)
    Reference = 1,   // intersection, union, range
    Arithmetic = 2,  // % * + - / ^
    Text = 3,        // &
    Comparison = 4,  // < <= <> = > >=
};

// Row numbers of the operator table.
namespace OperatorID {
enum : std::uint32_t {
    Intersection = 0,  // " "
    Percent = 1,       // the only postfix operator
    Concatenate = 2,
    Multiply = 3,
    Plus = 4,  // also prefix
    Union = 5,
    Minus = 6,  // also prefix
    Divide = 7,
    Range = 8,
    Less = 9,
    LessOrEqual = 10,
    NotEqual = 11,
    Equal = 12,
    Greater = 13,
    GreaterOrEqual = 14,
    Power = 15,
    Count = 16,
    NotFound = 0xFFFFFFFFu,  // what a caller keeps on a miss
};
}  // namespace OperatorID

struct OperatorInfo {
    std::u16string_view symbol;
    std::uint32_t id;
    OperatorCategory category;
};

inline constexpr std::array OperatorTable{
    OperatorInfo{u" ", OperatorID::Intersection, OperatorCategory::Reference},
    OperatorInfo{u"%", OperatorID::Percent, OperatorCategory::Arithmetic},
    OperatorInfo{u"&", OperatorID::Concatenate, OperatorCategory::Text},
    OperatorInfo{u"*", OperatorID::Multiply, OperatorCategory::Arithmetic},
    OperatorInfo{u"+", OperatorID::Plus, OperatorCategory::Arithmetic},
    OperatorInfo{u",", OperatorID::Union, OperatorCategory::Reference},
    OperatorInfo{u"-", OperatorID::Minus, OperatorCategory::Arithmetic},
    OperatorInfo{u"/", OperatorID::Divide, OperatorCategory::Arithmetic},
    OperatorInfo{u":", OperatorID::Range, OperatorCategory::Reference},
    OperatorInfo{u"<", OperatorID::Less, OperatorCategory::Comparison},
    OperatorInfo{u"<=", OperatorID::LessOrEqual, OperatorCategory::Comparison},
    OperatorInfo{u"<>", OperatorID::NotEqual, OperatorCategory::Comparison},
    OperatorInfo{u"=", OperatorID::Equal, OperatorCategory::Comparison},
    OperatorInfo{u">", OperatorID::Greater, OperatorCategory::Comparison},
    OperatorInfo{u">=", OperatorID::GreaterOrEqual, OperatorCategory::Comparison},
    OperatorInfo{u"^", OperatorID::Power, OperatorCategory::Arithmetic},
};

static_assert(OperatorTable.size() == OperatorID::Count);
static_assert(SortedWithRowIds(OperatorTable, &OperatorInfo::symbol));

// The row of an operator symbol; null when the text is no operator.
[[nodiscard]] constexpr const OperatorInfo* FindOperator(std::u16string_view symbol) noexcept {
    return FindRow(OperatorTable, symbol, &OperatorInfo::symbol);
}

}  // namespace Vexlor::ExcelFormulas
