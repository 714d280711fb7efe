// The resolved formatting of one cell format (`xf`) of the styles part:
// apply flags, paragraph, font, table-cell record, horizontal alignment and
// number format. The number format is held by value, so it stays valid
// whatever order the styles part lists its formats in.
// Tested by tests/import/CellFormatTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "import/StyleRecords.h"

namespace Vexlor::Import {

namespace DOM {
class Element;
}

// Apply flags of a cell format.
inline constexpr std::uint32_t kApplyAlignment = 1u << 0;
inline constexpr std::uint32_t kApplyBorder = 1u << 1;
inline constexpr std::uint32_t kApplyFill = 1u << 2;
inline constexpr std::uint32_t kApplyFont = 1u << 3;
inline constexpr std::uint32_t kApplyNumberFormat = 1u << 4;
inline constexpr std::uint32_t kApplyProtection = 1u << 5;
inline constexpr std::uint32_t kApplyAll = 63;

class CellFormat {
public:
    // All apply flags, default paragraph, font and cell info, general
    // alignment, no number format.
    CellFormat();
    // Resolves an `xf` element against the styles read so far; base is the
    // list of cell style formats (`cellStyleXfs`) or none. Values that do
    // not parse and indexes outside their lists are ignored.
    CellFormat(const DOM::Element& xf, const std::vector<std::shared_ptr<QVLogFont>>& fonts,
               const std::vector<BorderRecord>& borders, const std::vector<std::uint32_t>& fills,
               const std::vector<NumberFormatEntry>& customFormats,
               const std::vector<std::shared_ptr<CellFormat>>* base);

    std::uint32_t applyFlags = kApplyAll;
    std::shared_ptr<QVParagraph> paragraph;
    std::shared_ptr<QVLogFont> font;  // may be the workbook's font itself
    CellInfo cellInfo;
    HorizontalAlignment horizontal = HorizontalAlignment::General;
    std::optional<NumberFormatEntry> numberFormat;
};

// The `alignment` child of an `xf`: horizontal alignment, indent (only while
// the alignment apply flag is set) and vertical alignment.
void ReadAlignment(CellFormat& format, const DOM::Element& alignment, const QVLogFont* font);

}  // namespace Vexlor::Import
