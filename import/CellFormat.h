// The resolved formatting of one cell format (`xf`) of the styles part:
// apply flags, paragraph, font, table-cell record, horizontal alignment and
// number format. The number format is held by value, so it stays valid
// whatever order the styles part lists its formats in.
// Tested by tests/import/CellFormatTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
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

// The custom number formats by id: the first entry with each id, found in
// constant time, so that a styles part's cell formats cost time in
// proportion to their number. Refers to the list, which must outlive it
// and stay unchanged.
class NumberFormatIndex {
public:
    explicit NumberFormatIndex(const std::vector<NumberFormatEntry>& formats);
    [[nodiscard]] const NumberFormatEntry* Find(std::int32_t id) const;

private:
    const std::vector<NumberFormatEntry>* formats_;
    std::unordered_map<std::int32_t, std::size_t> byId_;  // the first position of each id
};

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
               const NumberFormatIndex& customFormats, const std::vector<std::shared_ptr<CellFormat>>* base);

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
