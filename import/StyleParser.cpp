/*
 * Reads the tags of the styles part into lists that are looked up by position or id. Outside a
 * list, OnElementStart and OnElementEnd only move state_ from one list to the next; inside one,
 * TakeStartElement and EndTakenElement get the tags, and depth_ tells whether a tag is an item, a
 * part of it or a detail of that part. The item being read gathers in members such as font_,
 * border_ and patternColor_ until EndItem appends it, while an xf is appended at its start tag and
 * its alignment added later. Formats are built from the lists as filled so far, and a cell style
 * needs its cell style format already read, so the order of the lists matters. The default font is
 * set last, from what the cell styles then hold.
 */
#include "import/StyleParser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/Utf.h"
#include "import/OutputDocument.h"
#include "import/ReaderSupport.h"
#include "import/ValueTables.h"
#include "numfmt/BuiltinNumberFormats.h"

namespace Vexlor::Import::Parsers {

namespace {

// The first SpreadsheetML attribute of that name, or none.
const AttributeValue* FindSpreadsheetAttribute(std::span<const AttributeValue> attributes,
                                               std::int32_t nameId) {
    // The pointer returned aims into the caller's span. For a span from ReadAttributes that is
    // attributes_, so the next ReadAttributes call makes it stale.
    for (const AttributeValue& attribute : attributes)
        if (attribute.nameId == nameId && IsSpreadsheetNamespace(attribute.namespaceId)) return &attribute;
    return nullptr;
}

std::int32_t IntAttribute(std::span<const AttributeValue> attributes, std::int32_t nameId,
                          std::int32_t missing) {
    // A value that does not parse as an integer counts as absent, so the callers, which pass -1,
    // cannot tell the two apart.
    const AttributeValue* attribute = FindSpreadsheetAttribute(attributes, nameId);
    std::int32_t value = 0;
    if (attribute == nullptr || !XmlSimpleTypeParser::TryParseInt(attribute->value, &value)) return missing;
    return value;
}

// Cell formats are made in chunks of this many at most (fewer at first).
constexpr std::size_t kFirstFormatChunk = 16;
// Chunk room doubles from 16 up to this: 16, 32, 64 and so on, then 1024 for each further chunk. A
// small part wastes little and a large one needs few allocations.
constexpr std::size_t kMaxFormatChunk = 1024;

}  // namespace

// Quotes and backslashes stay in the sections, as they are still part of the format code. `0;-0;`
// gives `0` and `-0`, `;0` gives an empty section and `0`, `"a;b";0` gives `"a;b"` and `0`, and an
// empty code gives no section at all.
std::vector<std::u16string> SplitFormatSections(std::u16string_view code) {
    std::vector<std::u16string> sections;
    std::u16string section;
    bool quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char16_t c = code[i];
        // Tested before the quote, so an escaped quote does not open or close a quoted part. A
        // backslash that ends the code has nothing to escape and is kept as a plain character by
        // the last branch.
        if (c == u'\\' && i + 1 < code.size()) {
            section.push_back(c);
            section.push_back(code[++i]);
        } else if (c == u'"') {
            quoted = !quoted;
            section.push_back(c);
        } else if (c == u';' && !quoted) {
            sections.push_back(std::move(section));
            // A moved-from string has an unspecified value, so it is cleared before the next
            // section is gathered.
            section.clear();
        } else {
            section.push_back(c);
        }
    }
    if (!section.empty()) sections.push_back(std::move(section));
    return sections;
}

// The references are kept, not copied: the caller's containers must outlive the parser, which
// appends to them as it reads. Fonts, fills, borders and cell style formats stay in the parser's
// own lists.
StyleParser::StyleParser(const std::vector<Packaging::Relationship>& relationships,
                         std::vector<std::shared_ptr<CellFormat>>& cellFormats,
                         std::map<std::int32_t, std::shared_ptr<CellFormat>>& cellStyles,
                         const std::vector<std::uint32_t>& themeColors,
                         std::vector<NumberFormatEntry>& customNumberFormats)
    : FontParser(&themeColors),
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
                case El::numFmts: state_ = StyleParserState::NumFmts; break;
                case El::fonts: state_ = StyleParserState::Fonts; break;
                case El::fills: state_ = StyleParserState::Fills; break;
                case El::borders: state_ = StyleParserState::Borders; break;
                case El::cellStyleXfs: state_ = StyleParserState::CellStyleXfs; break;
                case El::cellXfs: state_ = StyleParserState::CellXfs; break;
                case El::cellStyles: state_ = StyleParserState::CellStyles; break;
                // Other children of the style sheet leave the state as it is, and so do the tags
                // below them unless one bears the name of a list. A `font` met there is not
                // `fonts` and opens nothing.
                default: break;
            }
            break;
        default: break;  // inside a list every tag is taken
    }
}

void StyleParser::OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
    if (!IsSpreadsheetNamespace(namespaceId)) return;
    switch (state_) {
        case StyleParserState::InStyleSheet:
            if (elementId == El::styleSheet) {
                // Done only here, when no further cell style can change the entry it looks up.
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
        case StyleParserState::Fills:
            // The list's own end: every tag inside it was taken.
            fragmentBudget_.Reset();
            // The element id is not compared, since the ends of inner tags go to EndTakenElement.
            // The lists are not cleared, so a second list of the same kind would append to the
            // first.
            state_ = StyleParserState::InStyleSheet;
            break;
        case StyleParserState::Start:
        case StyleParserState::Done: break;
    }
}

// ---- The parser's events inside a list ----------------------------------

bool StyleParser::TakeStartElement(const SaxRawTag& tag) {
    // A list's own start tag arrives while the state is still InStyleSheet, so it is declined here
    // and reaches OnElementStart, which enters the list.
    switch (state_) {
        case StyleParserState::Start:
        case StyleParserState::InStyleSheet:
        case StyleParserState::Done: return false;
        default: break;
    }
    // As in a DOM of the list, only known SpreadsheetML elements are its
    // levels; any other is passed over, and what it holds lifted into its
    // parent.
    std::int32_t ns = kNotInTable;
    const std::string_view local = SpreadsheetLocalName(tag, listNamespace_, ns);
    const std::int32_t nameId = local.data() ? names_.ElementName(local) : kNotInTable;
    // Unknown tags are pushed too, so that each end tag pops the entry of its own start. For a `b`
    // inside an unknown tag inside a `font` the stack holds 1, 0, 1, yet depth_ is 2, as for a
    // direct child.
    openKnown_.push_back(nameId != kNotInTable);
    if (nameId != kNotInTable) StartListElement(tag, local, nameId, ns);
    return true;
}

void StyleParser::EndTakenElement() {
    // Only tags inside a list are taken, and they end before it.
    if (openKnown_.empty()) ThrowResult(ResultFailure);
    // Only known tags raised depth_, so only their ends may lower it.
    const bool known = openKnown_.back() != 0;
    openKnown_.pop_back();
    if (known) EndListElement();
}

std::span<const AttributeValue> StyleParser::ReadAttributes(const SaxAttributes& attributes,
                                                            std::int32_t ns) {
    // As MakeElement keeps them: known names, each in its element's
    // namespace unless its own URI is a known one.
    attributes_.clear();
    // The one buffer is reused for each tag, so a span from an earlier call must not be used after
    // this one.
    const int count = attributes.getLength();
    for (int i = 0; i < count; ++i) {
        std::string_view uri, local = attributes.plainName(i), prefix;
        if (!local.data() && !attributes.getName(i, uri, local, prefix)) continue;
        std::int32_t nameId = kNotInTable;
        if (!local.empty())
            nameId = uri.empty() && prefix.empty() ? PlainAttributeName(std::size_t(i), local)
                                                   : names_.AttributeName(local);
        else if (prefix == "xmlns")
            nameId = AttributeID::xmlns;
        if (nameId == kNotInTable) continue;
        // An attribute without a namespace takes that of its element. Without this the plain names
        // of an `xf` would fail the namespace test in FindSpreadsheetAttribute.
        std::int32_t attributeNamespace = ns;
        if (!uri.empty()) {
            const std::int32_t known = names_.Namespace(uri);
            if (known != kNotInTable) attributeNamespace = known;
        }
        attributes_.push_back({nameId, attributeNamespace, attributes.getValue(i)});
    }
    return attributes_;
}

std::int32_t StyleParser::LookUpPlainName(std::size_t position, std::string_view local) {
    // The result is remembered even when the name is unknown, so a repeated unknown name costs no
    // second lookup either.
    const std::int32_t id = names_.AttributeName(local);
    if (position < kRememberedNames) {
        // Growing may leave unfilled entries before this position. Their text is empty and the
        // names compared with them are not, so they never match.
        if (position >= namesAt_.size()) namesAt_.resize(position + 1);
        namesAt_[position].text.assign(local);
        namesAt_[position].id = id;
    }
    return id;
}

std::shared_ptr<DOM::Element> StyleParser::LoneElement(const SaxRawTag& tag, std::string_view local,
                                                       std::int32_t ns) {
    // ns indexes the table directly, so it must be a valid namespace id; the callers come here
    // only for tags with a known name.
    return MakeElement(NamespaceTable[std::size_t(ns)].uri, local, tag.Attributes(), &names_);
}

void StyleParser::StartListElement(const SaxRawTag& tag, std::string_view local, std::int32_t nameId,
                                   std::int32_t ns) {
    // Counted per child of the list: nothing below one is kept once it ends.
    fragmentBudget_.Count();
    // For a fill, `fill` is level 1, `patternFill` level 2 and `fgColor` level 3. Deeper tags are
    // counted in depth_ but not read.
    switch (++depth_) {
        case 1: StartItem(tag, nameId, ns); return;
        case 2:
            level2Name_ = nameId;
            switch (item_) {
                // A font's child is read whole from its start tag, so nothing nested in it has an
                // effect.
                case Item::Font: ReadFontChild(*LoneElement(tag, local, ns), *font_); break;
                case Item::Fill:
                    if (nameId == El::patternFill) {
                        const AttributeValue* type =
                            FindSpreadsheetAttribute(ReadAttributes(tag.Attributes(), ns), At::patternType);
                        // Pattern and colours start afresh with each `patternFill`, so a second
                        // one inherits nothing from the first.
                        pattern_ = type ? FindValue(kPatternTypeValues, type->value) : nullptr;
                        foreground_ = background_ = kNoColor;
                    }
                    break;
                case Item::Border: {
                    const AttributeValue* style =
                        FindSpreadsheetAttribute(ReadAttributes(tag.Attributes(), ns), At::style);
                    sideWidth_ = style ? FindValue(kBorderStyleValues, style->value) : nullptr;
                    // Cleared for each side, so that a side without a colour does not take the one
                    // of the side before it.
                    sideColorSeen_ = sideHasColor_ = false;
                    sideColor_ = kNoColor;
                    break;
                }
                case Item::StyleXf:
                case Item::CellXf:
                    // The format is already in its list, so the alignment is written into it in
                    // place through cellFormat_. The first font read goes along, or null when
                    // there is none.
                    if (nameId == El::alignment)
                        ReadAlignment(*cellFormat_, ReadAttributes(tag.Attributes(), ns),
                                      fonts_.empty() ? nullptr : fonts_.front().get());
                    break;
                default: break;
            }
            return;
        case 3:
            if (item_ == Item::Fill && level2Name_ == El::patternFill &&
                (nameId == El::fgColor || nameId == El::bgColor)) {
                // A colour that does not parse leaves the earlier one standing, and of several
                // that parse the last counts, unlike the colour of a border side.
                std::uint32_t color = kNoColor;
                if (XmlSimpleTypeParser::ParseColor(LoneElement(tag, local, ns)->attributes, &color,
                                                    *themeColors_))
                    (nameId == El::fgColor ? foreground_ : background_) = color;
            } else if (item_ == Item::Border && nameId == El::color && !sideColorSeen_) {
                // The side's first colour decides.
                sideColorSeen_ = true;
                sideHasColor_ = XmlSimpleTypeParser::ParseColor(LoneElement(tag, local, ns)->attributes,
                                                                &sideColor_, *themeColors_);
            }
            return;
        default: return;
    }
}

void StyleParser::EndListElement() {
    // The switch sees the level that is closing, and depth_ is already one lower in the cases
    // below.
    switch (depth_--) {
        case 1:
            EndItem();
            fragmentBudget_.Reset();
            return;
        case 2:
            if (item_ == Item::Fill && level2Name_ == El::patternFill) {
                // The last pattern of a fill counts.
                patternColor_ = PatternColor(pattern_, foreground_, background_);
                patternSeen_ = true;
            } else if (item_ == Item::Border) {
                ApplyBorderSide();
            }
            // Forgotten here, so that a later level 3 tag is not matched against a part that has
            // ended.
            level2Name_ = kNotInTable;
            return;
        default: return;
    }
}

void StyleParser::StartItem(const SaxRawTag& tag, std::int32_t nameId, std::int32_t ns) {
    // Stays None for a child that does not belong in the list, which makes its descendants and its
    // end do nothing. `numFmt` and `cellStyle` leave it None as well, as their start tags hold all
    // that is read.
    item_ = Item::None;
    switch (state_) {
        case StyleParserState::NumFmts:
            if (nameId == El::numFmt) {
                const auto attributes = ReadAttributes(tag.Attributes(), ns);
                const AttributeValue* code = FindSpreadsheetAttribute(attributes, At::formatCode);
                ReadNumFmt(IntAttribute(attributes, At::numFmtId, -1), code ? &code->value : nullptr);
            }
            break;
        case StyleParserState::Fonts:
            if (nameId == El::font) {
                font_ = MakeDefaultLogFont();
                item_ = Item::Font;
            }
            break;
        case StyleParserState::Fills:
            if (nameId == El::fill) {
                patternSeen_ = false;
                item_ = Item::Fill;
            }
            break;
        case StyleParserState::Borders:
            if (nameId == El::border) {
                border_ = BorderRecord{};
                item_ = Item::Border;
            }
            break;
        case StyleParserState::CellStyleXfs:
            if (nameId == El::xf) {
                records.Count();
                // Cell style formats have no formats beneath them, hence the null; the cell
                // formats below get the finished list of these instead.
                const StyleLists lists{fonts_, borders_, fills_, numberFormats_, nullptr};
                cellStyleFormats_.push_back(MakeCellFormat(ReadAttributes(tag.Attributes(), ns), lists));
                // The plain pointer stays good until EndItem clears it: the list owns the format,
                // and chunks never move their contents.
                cellFormat_ = cellStyleFormats_.back().get();
                item_ = Item::StyleXf;
            }
            break;
        case StyleParserState::CellXfs:
            if (nameId == El::xf) {
                records.Count();
                const StyleLists lists{fonts_, borders_, fills_, numberFormats_, &cellStyleFormats_};
                cellFormats_.push_back(MakeCellFormat(ReadAttributes(tag.Attributes(), ns), lists));
                cellFormat_ = cellFormats_.back().get();
                item_ = Item::CellXf;
            }
            break;
        case StyleParserState::CellStyles:
            if (nameId == El::cellStyle) ReadCellStyle(ReadAttributes(tag.Attributes(), ns));
            break;
        default: break;
    }
}

void StyleParser::EndItem() {
    // Counted before the item is stored, so the budget is checked before the list grows. An `xf`
    // was counted at its start tag.
    switch (item_) {
        case Item::Font:
        case Item::Fill:
        case Item::Border: records.Count(); break;
        default: break;
    }
    switch (item_) {
        case Item::Font: fonts_.push_back(std::move(font_)); break;
        // A fill without a pattern still takes a place, because fills are known by position and
        // leaving one out would shift all that follow.
        case Item::Fill: fills_.push_back(patternSeen_ ? patternColor_ : kNoColor); break;
        case Item::Border: borders_.push_back(border_); break;
        default: break;
    }
    item_ = Item::None;
    cellFormat_ = nullptr;
}

void StyleParser::ReadNumFmt(std::int32_t id, const std::string_view* code) {
    // A custom entry cannot replace a built-in format of the same id, and one without a code is
    // dropped before it is counted.
    if (FindBuiltinNumberFormat(id) != nullptr || code == nullptr || code->empty()) return;
    records.Count();
    std::u16string text;
    Platform::AppendUtf8(text, *code);
    std::vector<std::u16string> sections = SplitFormatSections(text);
    // Only the first section is kept: `0.00;[Red]-0.00` is stored as `0.00`.
    customNumberFormats_.push_back({id, sections.empty() ? std::u16string() : std::move(sections.front())});
    numberFormats_.Add(customNumberFormats_.back());
}

std::shared_ptr<CellFormat> StyleParser::MakeCellFormat(std::span<const AttributeValue> xf,
                                                        const StyleLists& lists) {
    if (!formatChunk_ || formatChunk_->size() == formatChunk_->capacity()) {
        // If reserve gives just the room asked for, 3,000 formats fill seven chunks with 2,032 of
        // them and put the other 968 in an eighth.
        const std::size_t room =
            formatChunk_ ? std::min(2 * formatChunk_->capacity(), kMaxFormatChunk) : kFirstFormatChunk;
        auto chunk = std::make_shared<std::vector<CellFormat>>();
        chunk->reserve(room);
        // The parser lets go of the full chunk here, but the formats handed out from it keep it
        // alive.
        formatChunk_ = std::move(chunk);
    }
    // Within its reserved room the chunk never moves its formats.
    formatChunk_->emplace_back(xf, lists);
    // This pointer aims at one format but shares ownership of the whole chunk, so a single format
    // still in use keeps its neighbours in memory too.
    return std::shared_ptr<CellFormat>(formatChunk_, &formatChunk_->back());
}

std::uint32_t StyleParser::PatternColor(const PatternRow* pattern, std::uint32_t foreground,
                                        std::uint32_t background) {
    if (pattern == nullptr) return kNoColor;
    // A colour not given counts as white behind and black in front, so a blend has two real
    // colours to work with.
    const std::uint32_t back = background == kNoColor ? 0xFFFFFFu : background;
    const std::uint32_t fore = foreground == kNoColor ? 0x000000u : foreground;
    switch (pattern->result) {
        case PatternResult::Blend: return BlendColors(back, fore, pattern->density);
        // The colours read for the fill play no part in this case.
        case PatternResult::Background: return kAutoBackground;
        case PatternResult::Foreground: return fore;
    }
    return kNoColor;
}

void StyleParser::ApplyBorderSide() {
    int index;
    // Sides are numbered left 0, top 1, right 2, bottom 3, with `start` and `end` taken as left
    // and right. Any other child of a border, such as `diagonal`, leaves the record unchanged.
    switch (level2Name_) {
        case El::left:
        case El::start: index = 0; break;
        case El::top: index = 1; break;
        case El::right:
        case El::end: index = 2; break;
        case El::bottom: index = 3; break;
        default: return;
    }
    // Bits 0 to 3 of present mark the widths and bits 4 to 7 the colours. A bottom side with both
    // sets bits 3 and 7, which is 8 + 128 = 136. What a side lacks keeps its bit clear, so a
    // reader can tell absent from zero.
    if (sideHasColor_) {
        border_.color[index] = sideColor_;
        border_.present |= 1u << (4 + index);
    }
    if (sideWidth_ != nullptr) {
        border_.width[index] = sideWidth_->width;
        border_.present |= 1u << index;
    }
}

void StyleParser::ReadCellStyle(std::span<const AttributeValue> cellStyle) {
    const std::int32_t builtinId = IntAttribute(cellStyle, At::builtinId, -1);
    const std::int32_t xfId = IntAttribute(cellStyle, At::xfId, -1);
    // The sign is tested before the cast, and the bound is the number of cell style formats read
    // so far, so a style that names a later one is dropped.
    if (xfId < 0 || static_cast<std::size_t>(xfId) >= cellStyleFormats_.size() || builtinId < 0) return;
    records.Count();
    // The map shares the format with cellStyleFormats_ rather than copying it, and a later style
    // with the same built-in id replaces the earlier.
    cellStyles_[builtinId] = cellStyleFormats_[static_cast<std::size_t>(xfId)];
}

void StyleParser::ApplyDefaultFont() {
    // Built-in style 0 is Normal. Without it, or when its format has no font, the defaults stay as
    // they were.
    const auto normal = cellStyles_.find(0);
    if (normal == cellStyles_.end() || !normal->second->font) return;
    const std::shared_ptr<QVLogFont>& font = normal->second->font;
    SheetDefaults& defaults = GetSheetDefaults();
    defaults.defaultFont = font;
    // The height may be negative, so its size alone counts, at 20 units to the point: -220 gives
    // 11, and -210 gives 10.5, which rounds to 11.
    defaults.defaultFontSize = static_cast<std::int32_t>(RoundHalfAway(std::abs(font->height) / 20.0));
    defaults.defaultFace = font->FaceName();
}

}  // namespace Vexlor::Import::Parsers
