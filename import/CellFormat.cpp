/*
 * Builds a CellFormat from the attributes of an xf element and resolves number-format ids to
 * entries, built-in or custom. The constructor layers its sources: the named cell style is copied
 * in first, the xf's own attributes overwrite it, and border and fill follow under the resulting
 * apply flags. A font is made last, if none was set by then. ReadAlignment works on a format
 * already built, because the indent depends on its apply flags. Values that do not parse and
 * indexes outside their list leave what an earlier step set.
 */
#include "import/CellFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/SortedTable.h"
#include "import/ReaderSupport.h"
#include "numfmt/BuiltinNumberFormats.h"
#include "package/XmlNames.h"
#include "package/XmlSimpleTypeParser.h"

namespace Vexlor::Import {

namespace {

struct AlignmentRow {
    std::string_view name;
    HorizontalAlignment id;
};

// The values of the `horizontal` attribute; ids are row numbers.
inline constexpr std::array<AlignmentRow, 8> kHorizontalValues{{
    {"center", HorizontalAlignment::Center},
    {"centerContinuous", HorizontalAlignment::CenterContinuous},
    {"distributed", HorizontalAlignment::Distributed},
    {"fill", HorizontalAlignment::Fill},
    {"general", HorizontalAlignment::General},
    {"justify", HorizontalAlignment::Justify},
    {"left", HorizontalAlignment::Left},
    {"right", HorizontalAlignment::Right},
}};
// A new value has to go in at its place in name order, with the enum numbered to match; otherwise
// the build stops here.
static_assert(SortedWithRowIds(kHorizontalValues, &AlignmentRow::name));

// Text that is none of the eight names gives nullopt, so ReadAlignment keeps the alignment the
// format already has.
std::optional<HorizontalAlignment> LookupHorizontal(std::string_view text) {
    const AlignmentRow* row = FindRow(kHorizontalValues, text, &AlignmentRow::name);
    if (row == nullptr) return std::nullopt;
    return row->id;
}

// Three outcomes: true sets the bit, false clears it even when the cell style had set it, and text
// that is no boolean leaves the inherited bit alone.
void ApplyFlag(std::uint32_t& flags, std::uint32_t bit, std::string_view text) {
    bool value = false;
    if (!XmlSimpleTypeParser::ParseBool(text, &value)) return;
    if (value)
        flags |= bit;
    else
        flags &= ~bit;
}

}  // namespace

NumberFormatIndex::NumberFormatIndex() {
    builtins_.resize(std::size_t(kBuiltinIds));
    // The slot number is the format id. An id without a built-in row keeps its slot empty, which
    // FindBuiltin reports as null.
    for (std::int32_t id = 0; id < kBuiltinIds; ++id)
        if (const auto* row = Parsers::FindBuiltinNumberFormat(id))
            builtins_[std::size_t(id)] = NumberFormatEntry{row->numFmtId, std::u16string(row->code)};
}

NumberFormatIndex::NumberFormatIndex(const std::vector<NumberFormatEntry>& formats) : NumberFormatIndex() {
    for (const NumberFormatEntry& format : formats) Add(format);
}

// The first entry of an id wins: of two entries with id 164 the second is ignored. lower_bound
// serves both as the duplicate test and as the insertion hint.
void NumberFormatIndex::Add(const NumberFormatEntry& format) {
    if (const auto at = byId_.lower_bound(format.numFmtId); at == byId_.end() || at->first != format.numFmtId)
        byId_.emplace_hint(at, format.numFmtId, format);
}

// The range test comes before the indexing, as ids arrive straight from the attribute and may be
// negative or large.
const SharedNumberFormat* NumberFormatIndex::FindBuiltin(std::int32_t id) const {
    if (id < 0 || id >= kBuiltinIds || !builtins_[std::size_t(id)]) return nullptr;
    return &builtins_[std::size_t(id)];
}

const SharedNumberFormat* NumberFormatIndex::Find(std::int32_t id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &it->second;
}

// The other constructor leaves the font null at first, because null is how it learns that the xf
// named none.
CellFormat::CellFormat() : font(MakeDefaultLogFont()) {}

namespace {

// The cell style format the xf names with xfId, if any: its flags, cell
// record, paragraph, number format and alignment are the start, and its
// font unless the xf names one of its own.
const CellFormat* InheritCellStyle(CellFormat& format, std::span<const AttributeValue> xf,
                                   const std::vector<std::shared_ptr<CellFormat>>* base) {
    if (base == nullptr || base->empty()) return nullptr;
    // The first attribute of that name decides, whatever its namespace.
    const auto xfId = std::find_if(xf.begin(), xf.end(),
                                   [](const AttributeValue& a) { return a.nameId == AttributeID::xfId; });
    if (xfId == xf.end() || !IsSpreadsheetNamespace(xfId->namespaceId)) return nullptr;
    std::int32_t i = -1;
    // An xfId of 2 in a list of two styles is out of range and counts as no style, as does an
    // empty entry.
    if (!XmlSimpleTypeParser::TryParseInt(xfId->value, &i) || i < 0 || std::size_t(i) >= base->size() ||
        !(*base)[std::size_t(i)])
        return nullptr;
    const CellFormat& from = *(*base)[std::size_t(i)];
    format.applyFlags = from.applyFlags;
    format.cellInfo = from.cellInfo;
    format.paragraph = from.paragraph;
    format.numberFormat = from.numberFormat;
    format.horizontal = from.horizontal;
    return &from;
}

// numFmtId: a built-in format, a custom one of the styles part, or General.
void ReadNumberFormatId(CellFormat& format, std::int32_t id, const NumberFormatIndex& formats) {
    // Built-ins are asked first, so a custom entry with the id of a filled built-in slot is not
    // used. An id found in neither place, other than 0, keeps the cell style's format.
    if (const SharedNumberFormat* builtin = formats.FindBuiltin(id)) {
        format.numberFormat = *builtin;
    } else if (const SharedNumberFormat* custom = formats.Find(id)) {
        format.numberFormat = *custom;
    } else if (id == 0) {
        // General has no code of its own, yet it replaces its cell style's format.
        format.numberFormat.reset();
    }
}

// The xf's own attributes; the border and fill it names are applied once
// the apply flags are all known.
struct ListIndexes {
    // -1 stands for an attribute that is absent or did not parse; ApplyBorderAndFill skips
    // negative indexes.
    std::int32_t border = -1;
    std::int32_t fill = -1;
};

ListIndexes ReadXfAttributes(CellFormat& format, std::span<const AttributeValue> xf,
                             const std::vector<std::shared_ptr<QVLogFont>>& fonts,
                             const NumberFormatIndex& customFormats) {
    ListIndexes indexes;
    for (const AttributeValue& attribute : xf) {
        if (!IsSpreadsheetNamespace(attribute.namespaceId)) continue;
        const std::string_view value = attribute.value;
        std::int32_t n = 0;
        switch (attribute.nameId) {
            case AttributeID::applyAlignment: ApplyFlag(format.applyFlags, kApplyAlignment, value); break;
            case AttributeID::applyBorder: ApplyFlag(format.applyFlags, kApplyBorder, value); break;
            case AttributeID::applyFill: ApplyFlag(format.applyFlags, kApplyFill, value); break;
            case AttributeID::applyFont: ApplyFlag(format.applyFlags, kApplyFont, value); break;
            case AttributeID::applyNumberFormat:
                ApplyFlag(format.applyFlags, kApplyNumberFormat, value);
                break;
            case AttributeID::applyProtection: ApplyFlag(format.applyFlags, kApplyProtection, value); break;
            case AttributeID::borderId:
                if (XmlSimpleTypeParser::TryParseInt(value, &n)) indexes.border = n;
                break;
            case AttributeID::fillId:
                if (XmlSimpleTypeParser::TryParseInt(value, &n)) indexes.fill = n;
                break;
            // Taken whatever applyFont says. The format shares the list's font object; a bad index
            // or an empty entry leaves the font null for the constructor to fill in.
            case AttributeID::fontId:
                if (XmlSimpleTypeParser::TryParseInt(value, &n) && n >= 0 && std::size_t(n) < fonts.size() &&
                    fonts[std::size_t(n)])
                    format.font = fonts[std::size_t(n)];
                break;
            case AttributeID::numFmtId:
                if (XmlSimpleTypeParser::TryParseInt(value, &n)) ReadNumberFormatId(format, n, customFormats);
                break;
            default: break;
        }
    }
    return indexes;
}

// The apply bit may come from the cell style, but the index comes only from the xf itself. Where
// nothing is applied, the borders and background copied from the style stay.
void ApplyBorderAndFill(CellFormat& format, ListIndexes indexes, const std::vector<BorderRecord>& borders,
                        const std::vector<std::uint32_t>& fills) {
    CellInfo& cell = format.cellInfo;
    if ((format.applyFlags & kApplyBorder) && indexes.border >= 0 &&
        std::size_t(indexes.border) < borders.size()) {
        const BorderRecord& border = borders[std::size_t(indexes.border)];
        // Bits 0 to 3 of present mark the widths and bits 4 to 7 the colors: 0x21 sets the width
        // of side 0 and the color of side 1, and the rest keep their inherited values.
        for (int side = 0; side < 4; ++side) {
            if (border.present & (1u << side)) cell.borderWidth[side] = border.width[side];
            if (border.present & (1u << (side + 4))) cell.borderColor[side] = border.color[side];
        }
    }
    if ((format.applyFlags & kApplyFill) && indexes.fill >= 0 && std::size_t(indexes.fill) < fills.size() &&
        fills[std::size_t(indexes.fill)] != kNoColor)
        cell.background = fills[std::size_t(indexes.fill)];
}

}  // namespace

CellFormat::CellFormat(std::span<const AttributeValue> xf, const StyleLists& lists) {
    const CellFormat* style = InheritCellStyle(*this, xf, lists.base);
    const ListIndexes indexes = ReadXfAttributes(*this, xf, lists.fonts, lists.customFormats);
    ApplyBorderAndFill(*this, indexes, lists.borders, lists.fills);
    // Without a font of its own the format gets its own copy of its
    // style's, else of the default font: made once, as it is known.
    if (!font) font = style != nullptr && style->font ? CopyLogFont(*style->font) : MakeDefaultLogFont();
}

// The font serves only to measure one indent level. Only the indent waits for kApplyAlignment;
// horizontal and vertical are taken regardless.
void ReadAlignment(CellFormat& format, std::span<const AttributeValue> alignment, const QVLogFont* font) {
    for (const AttributeValue& attribute : alignment) {
        if (!IsSpreadsheetNamespace(attribute.namespaceId)) continue;
        const std::string_view value = attribute.value;
        switch (attribute.nameId) {
            case AttributeID::horizontal:
                if (auto found = LookupHorizontal(value)) format.horizontal = *found;
                break;
            case AttributeID::indent:
                if (format.applyFlags & kApplyAlignment) {
                    std::uint32_t level = 0;
                    // Leaves the switch, not the loop, so the attributes after a bad indent are
                    // still read.
                    if (!XmlSimpleTypeParser::TryParseUnsigned(value, &level)) break;
                    // Multiplied in 64 bits so that a huge level cannot wrap into range: at a
                    // width of 100, level 42949673 would come out as 4 in 32 bits. Level 655 gives
                    // 65500 and is stored, 656 gives 65600 and is not.
                    const std::uint64_t indent =
                        std::uint64_t(level) * std::uint64_t(MeasureIndentWidth(font));
                    // An indent beyond the 16-bit field is skipped like a value that does not parse.
                    if (indent <= 0xFFFF) format.paragraph.indent = std::uint16_t(indent);
                }
                break;
            case AttributeID::vertical:
                // Distributed and justify share the code of center; any other word keeps the value
                // already there.
                if (value == "top")
                    format.cellInfo.verticalAlign = 0;
                else if (value == "center" || value == "distributed" || value == "justify")
                    format.cellInfo.verticalAlign = 1;
                else if (value == "bottom")
                    format.cellInfo.verticalAlign = 2;
                break;
            default: break;
        }
    }
}

}  // namespace Vexlor::Import
