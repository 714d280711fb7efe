// The resolved formatting of one cell format (`xf`) of the styles part:
// apply flags, paragraph, font, table-cell record, horizontal alignment and
// number format. The paragraph is held by value and the number format
// shared with the formats naming it, so they stay valid whatever order the
// styles part lists its formats in. A format is resolved from the
// attributes of its start tag and of its `alignment` children as the parser
// gives them, without a DOM or a UTF-16 copy of their values.
// Tested by tests/import/CellFormatTest.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "import/StyleRecords.h"

namespace Vexlor::Import {

// Apply flags of a cell format.
inline constexpr std::uint32_t kApplyAlignment = 1u << 0;
inline constexpr std::uint32_t kApplyBorder = 1u << 1;
inline constexpr std::uint32_t kApplyFill = 1u << 2;
inline constexpr std::uint32_t kApplyFont = 1u << 3;
inline constexpr std::uint32_t kApplyNumberFormat = 1u << 4;
inline constexpr std::uint32_t kApplyProtection = 1u << 5;
inline constexpr std::uint32_t kApplyAll = 63;

// The number format of a cell format, or none: one entry shared by every
// cell format that names it, so that making a cell format copies no code.
// Read like an optional entry; assigning an entry makes a new one.
class SharedNumberFormat {
public:
    SharedNumberFormat() = default;
    // Implicit, so that an entry is assigned as to an optional one.
    SharedNumberFormat(NumberFormatEntry entry)
        : entry_(std::make_shared<const NumberFormatEntry>(std::move(entry))) {}
    [[nodiscard]] explicit operator bool() const { return entry_ != nullptr; }
    [[nodiscard]] const NumberFormatEntry* operator->() const { return entry_.get(); }
    [[nodiscard]] const NumberFormatEntry& operator*() const { return *entry_; }
    void reset() { entry_.reset(); }

private:
    std::shared_ptr<const NumberFormatEntry> entry_;
};

// The number formats an xf may name by id, each made once for a styles
// part: the built-in ones, and the first custom entry with each id, added as
// it is read. Custom ids are the file's, so they are kept in order, where
// no choice of ids makes a lookup slow.
class NumberFormatIndex {
public:
    NumberFormatIndex();
    explicit NumberFormatIndex(const std::vector<NumberFormatEntry>& formats);
    // Keeps format unless an entry with its id came first.
    void Add(const NumberFormatEntry& format);
    // Built-in ids below 50 only; none otherwise.
    [[nodiscard]] const SharedNumberFormat* FindBuiltin(std::int32_t id) const;
    [[nodiscard]] const SharedNumberFormat* Find(std::int32_t id) const;

private:
    static constexpr std::int32_t kBuiltinIds = 50;
    std::vector<SharedNumberFormat> builtins_;         // by id
    std::map<std::int32_t, SharedNumberFormat> byId_;  // the first entry of each id
};

// One attribute of a start tag as a DOM element would keep it: a known
// name, its namespace (the element's unless its own URI is a known one) and
// its value, the UTF-8 bytes the parser gives (flags, ids and keywords are
// read from them as they are, with no UTF-16 copy).
struct AttributeValue {
    std::int32_t nameId = -1;
    std::int32_t namespaceId = -1;
    std::string_view value;
};

class CellFormat;

// What an `xf` is resolved against: the lists of the styles part read so
// far, and the cell style formats (`cellStyleXfs`) or none.
struct StyleLists {
    const std::vector<std::shared_ptr<QVLogFont>>& fonts;
    const std::vector<BorderRecord>& borders;
    const std::vector<std::uint32_t>& fills;
    const NumberFormatIndex& customFormats;
    const std::vector<std::shared_ptr<CellFormat>>* base = nullptr;
};

class CellFormat {
public:
    // All apply flags, default paragraph, font and cell info, general
    // alignment, no number format.
    CellFormat();
    // Resolves the attributes of an `xf` start tag (every known one, in
    // document order) against the lists: the cell style its first attribute
    // named xfId names, when that one is SpreadsheetML, then its own
    // SpreadsheetML attributes. Values that do not parse and indexes outside
    // their lists are ignored. Its alignment follows with ReadAlignment.
    CellFormat(std::span<const AttributeValue> xf, const StyleLists& lists);

    std::uint32_t applyFlags = kApplyAll;
    QVParagraph paragraph;
    std::shared_ptr<QVLogFont> font;  // may be the workbook's font itself
    CellInfo cellInfo;
    HorizontalAlignment horizontal = HorizontalAlignment::General;
    SharedNumberFormat numberFormat;
};

// The attributes of an `alignment` child of an `xf` (every known one, in
// document order): horizontal alignment, indent (only while the alignment
// apply flag is set) and vertical alignment, from the SpreadsheetML ones.
void ReadAlignment(CellFormat& format, std::span<const AttributeValue> alignment, const QVLogFont* font);

}  // namespace Vexlor::Import
