#include "import/StyleParser.h"

#include <cmath>
#include <cstdlib>

#include "import/OutputDocument.h"
#include "import/ReaderSupport.h"
#include "import/ValueTables.h"
#include "numfmt/BuiltinNumberFormats.h"

namespace Vexlor::Import::Parsers {

namespace {

std::int32_t IntAttribute(const DOM::Element& element, std::int32_t nameId, std::int32_t missing) {
    const DOM::Attribute* attribute = FindSpreadsheetAttribute(element, nameId);
    if (attribute == nullptr) return missing;
    return ReadInt(Text(*attribute)).value_or(missing);
}

}  // namespace

std::vector<std::u16string> SplitFormatSections(std::u16string_view code) {
    std::vector<std::u16string> sections;
    std::u16string section;
    bool quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char16_t c = code[i];
        if (c == u'\\' && i + 1 < code.size()) {
            section.push_back(c);
            section.push_back(code[++i]);
        } else if (c == u'"') {
            quoted = !quoted;
            section.push_back(c);
        } else if (c == u';' && !quoted) {
            sections.push_back(std::move(section));
            section.clear();
        } else {
            section.push_back(c);
        }
    }
    if (!section.empty()) sections.push_back(std::move(section));
    return sections;
}

StyleParser::StyleParser(const std::vector<Packaging::Relationship>& relationships,
                         std::vector<std::shared_ptr<CellFormat>>& cellFormats,
                         std::map<std::int32_t, std::shared_ptr<CellFormat>>& cellStyles,
                         const std::vector<std::uint32_t>& themeColors,
                         std::vector<NumberFormatEntry>& customNumberFormats)
    : DomFragmentParser(StyleParserState::Start),
      FontParser(&themeColors),
      relationships_(relationships),
      cellFormats_(cellFormats),
      cellStyles_(cellStyles),
      customNumberFormats_(customNumberFormats) {}

void StyleParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    if (!IsSpreadsheetNamespace(element->namespaceId)) return;
    switch (state_) {
        case StyleParserState::Start:
            if (element->nameId == El::styleSheet) state_ = StyleParserState::InStyleSheet;
            break;
        case StyleParserState::InStyleSheet:
            switch (element->nameId) {
                case El::numFmts: BeginFragment(element, StyleParserState::NumFmts); break;
                case El::fonts: BeginFragment(element, StyleParserState::Fonts); break;
                case El::fills: BeginFragment(element, StyleParserState::Fills); break;
                case El::borders: BeginFragment(element, StyleParserState::Borders); break;
                case El::cellStyleXfs: BeginFragment(element, StyleParserState::CellStyleXfs); break;
                case El::cellXfs: BeginFragment(element, StyleParserState::CellXfs); break;
                case El::cellStyles: BeginFragment(element, StyleParserState::CellStyles); break;
                default: break;
            }
            break;
        case StyleParserState::NumFmts:
        case StyleParserState::Fonts:
        case StyleParserState::CellStyleXfs:
        case StyleParserState::CellStyles:
        case StyleParserState::CellXfs:
        case StyleParserState::Borders:
        case StyleParserState::Fills:
            // Counted per child of the list: each is dropped once read.
            fragmentBudget_.Count();
            FragmentElementStart(element);
            break;
        case StyleParserState::Done: break;
    }
}

void StyleParser::OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
    if (!IsSpreadsheetNamespace(namespaceId)) return;
    switch (state_) {
        case StyleParserState::InStyleSheet:
            if (elementId == El::styleSheet) {
                ApplyDefaultFont();
                state_ = StyleParserState::Done;
            }
            break;
        case StyleParserState::NumFmts:
        case StyleParserState::Fonts:
        case StyleParserState::CellStyleXfs:
        case StyleParserState::CellStyles:
        case StyleParserState::CellXfs:
        case StyleParserState::Borders:
        case StyleParserState::Fills: {
            // A child of the list is read as it ends, with what it holds
            // (unknown elements among them stay in its subtree), then goes.
            const StyleParserState list = state_;
            const DOM::Element* ending = current_;
            FragmentElementEnd(elementId, namespaceId);
            if (state_ != list || current_ != fragmentRoot_.get()) break;
            if (ending != nullptr && ending->parent == fragmentRoot_.get()) ReadListChild(list, *ending);
            fragmentRoot_->children.clear();
            fragmentBudget_.Reset();
            break;
        }
        case StyleParserState::Start:
        case StyleParserState::Done: break;
    }
}

bool StyleParser::IsFragmentRoot(std::int32_t elementId, std::int32_t) {
    switch (elementId) {
        case El::numFmts:
        case El::fonts:
        case El::fills:
        case El::borders:
        case El::cellStyleXfs:
        case El::cellXfs:
        case El::cellStyles: return true;
        default: return false;
    }
}

void StyleParser::OnFragmentComplete(std::int32_t) {
    // The children were read one by one; what is left between them goes.
    fragmentBudget_.Reset();
    customFormats_.reset();
}

void StyleParser::ReadListChild(StyleParserState list, const DOM::Element& child) {
    if (!IsSpreadsheetNamespace(child.namespaceId)) return;
    switch (list) {
        case StyleParserState::NumFmts:
            if (child.nameId == El::numFmt) {
                const DOM::Attribute* code = FindSpreadsheetAttribute(child, At::formatCode);
                ReadNumFmt(IntAttribute(child, At::numFmtId, -1), code ? &Text(*code) : nullptr);
            }
            break;
        case StyleParserState::Fonts:
            if (child.nameId == El::font) ReadFont(child);
            break;
        case StyleParserState::Fills:
            if (child.nameId == El::fill) ReadFill(child);
            break;
        case StyleParserState::Borders:
            if (child.nameId == El::border) ReadBorder(child);
            break;
        case StyleParserState::CellStyleXfs:
            if (child.nameId == El::xf) ReadCellStyleXf(child);
            break;
        case StyleParserState::CellXfs:
            if (child.nameId == El::xf) ReadCellXf(child);
            break;
        case StyleParserState::CellStyles:
            if (child.nameId == El::cellStyle) ReadCellStyle(child);
            break;
        case StyleParserState::Start:
        case StyleParserState::InStyleSheet:
        case StyleParserState::Done: break;
    }
}

const NumberFormatIndex& StyleParser::CustomFormats() {
    // Built once a list of formats begins: the number formats stay as they
    // are until it ends.
    if (!customFormats_) customFormats_ = std::make_unique<NumberFormatIndex>(customNumberFormats_);
    return *customFormats_;
}

void StyleParser::ReadNumFmt(std::int32_t id, const std::u16string* code) {
    if (FindBuiltinNumberFormat(id) != nullptr || code == nullptr || code->empty()) return;
    std::vector<std::u16string> sections = SplitFormatSections(*code);
    customNumberFormats_.push_back({id, sections.empty() ? std::u16string() : std::move(sections.front())});
}

void StyleParser::ReadFont(const DOM::Element& font) {
    std::shared_ptr<QVLogFont> record = MakeDefaultLogFont();
    ReadFontElement(font, *record);
    fonts_.push_back(std::move(record));
}

void StyleParser::ReadFill(const DOM::Element& fill) {
    const auto patterns = SpreadsheetChildren(fill, El::patternFill);
    fills_.push_back(patterns.empty() ? kNoColor : ReadPatternFill(*patterns.back()));
}

std::uint32_t StyleParser::ReadPatternFill(const DOM::Element& patternFill) const {
    std::uint32_t foreground = kNoColor;
    std::uint32_t background = kNoColor;
    for (const auto& child : patternFill.GetChildElements()) {
        if (!IsSpreadsheetNamespace(child->namespaceId)) continue;
        std::uint32_t color = kNoColor;
        if (child->nameId == El::fgColor) {
            if (XmlSimpleTypeParser::ParseColor(child->attributes, &color, *themeColors_)) foreground = color;
        } else if (child->nameId == El::bgColor) {
            if (XmlSimpleTypeParser::ParseColor(child->attributes, &color, *themeColors_)) background = color;
        }
    }
    const DOM::Attribute* type = FindSpreadsheetAttribute(patternFill, At::patternType);
    const PatternRow* pattern = type ? FindValue(kPatternTypeValues, Text(*type)) : nullptr;
    if (pattern == nullptr) return kNoColor;
    const std::uint32_t back = background == kNoColor ? 0xFFFFFFu : background;
    const std::uint32_t fore = foreground == kNoColor ? 0x000000u : foreground;
    switch (pattern->result) {
        case PatternResult::Blend: return BlendColors(back, fore, pattern->density);
        case PatternResult::Background: return kAutoBackground;
        case PatternResult::Foreground: return fore;
    }
    return kNoColor;
}

void StyleParser::ReadBorder(const DOM::Element& border) {
    BorderRecord record;
    for (const auto& side : border.GetChildElements()) {
        if (IsSpreadsheetNamespace(side->namespaceId)) ReadBorderSide(*side, record);
    }
    borders_.push_back(record);
}

void StyleParser::ReadBorderSide(const DOM::Element& side, BorderRecord& record) const {
    const DOM::Attribute* style = FindSpreadsheetAttribute(side, At::style);
    const BorderStyleRow* width = style ? FindValue(kBorderStyleValues, Text(*style)) : nullptr;
    std::uint32_t color = kNoColor;
    bool hasColor = false;
    for (const auto& child : SpreadsheetChildren(side, El::color)) {
        hasColor = XmlSimpleTypeParser::ParseColor(child->attributes, &color, *themeColors_);
        break;
    }
    int index;
    switch (side.nameId) {
        case El::left:
        case El::start: index = 0; break;
        case El::top: index = 1; break;
        case El::right:
        case El::end: index = 2; break;
        case El::bottom: index = 3; break;
        default: return;
    }
    if (hasColor) {
        record.color[index] = color;
        record.present |= 1u << (4 + index);
    }
    if (width != nullptr) {
        record.width[index] = width->width;
        record.present |= 1u << index;
    }
}

void StyleParser::ReadCellStyleXf(const DOM::Element& xf) {
    cellStyleFormats_.push_back(
        std::make_shared<CellFormat>(xf, fonts_, borders_, fills_, CustomFormats(), nullptr));
}

void StyleParser::ReadCellXf(const DOM::Element& xf) {
    cellFormats_.push_back(
        std::make_shared<CellFormat>(xf, fonts_, borders_, fills_, CustomFormats(), &cellStyleFormats_));
}

void StyleParser::ReadCellStyle(const DOM::Element& cellStyle) {
    const std::int32_t builtinId = IntAttribute(cellStyle, At::builtinId, -1);
    const std::int32_t xfId = IntAttribute(cellStyle, At::xfId, -1);
    if (xfId < 0 || static_cast<std::size_t>(xfId) >= cellStyleFormats_.size() || builtinId < 0) return;
    cellStyles_[builtinId] = cellStyleFormats_[static_cast<std::size_t>(xfId)];
}

void StyleParser::ApplyDefaultFont() {
    const auto normal = cellStyles_.find(0);
    if (normal == cellStyles_.end() || !normal->second->font) return;
    const std::shared_ptr<QVLogFont>& font = normal->second->font;
    SheetDefaults& defaults = GetSheetDefaults();
    defaults.defaultFont = font;
    defaults.defaultFontSize = static_cast<std::int32_t>(RoundHalfAway(std::abs(font->height) / 20.0));
    defaults.defaultFace = font->FaceName();
}

}  // namespace Vexlor::Import::Parsers
