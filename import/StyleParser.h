// The reader of the styles part: custom number formats, fonts, fills,
// borders, the cell style formats (`cellStyleXfs`) and the cell formats
// (`cellXfs`) that worksheet cells name by style index, and the built-in cell
// styles. At the end the font of the Normal style becomes the process-wide
// default font.
//
// Each list is read child by child straight from the parser's events, with
// no DOM fragment: an `xf` from the attributes of its start tag and of its
// `alignment` children, the other children (`numFmt`, `font`, `fill`,
// `border`, `cellStyle`) from their own and their children's start tags,
// each met as a lone element. As in a DOM of the list, only SpreadsheetML
// elements of known names count as the levels of a list (others are passed
// over with what they hold lifted into their parent), the elements below one
// child count against kMaxFragmentElements, and nothing below a child is kept
// once it ends; text inside a list is never read, so it is not kept either.
// Cell formats are made in chunks of one allocation each.
// Tested by tests/import/StyleReaderTest.cpp.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ShortBytes.h"
#include "import/CellFormat.h"
#include "import/FontParser.h"
#include "import/ReaderSupport.h"
#include "import/StyleRecords.h"
#include "import/ValueTables.h"
#include "package/ContentTypes.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::Import::Parsers {

// The most records the lists of one styles part may hold together (number
// formats, fonts, fills, borders, cell style formats, cell formats and cell
// styles): far above real workbooks, whose cell formats stop near 65,000,
// and low enough that a hostile part is refused before it costs some
// 100 MB. One more answers 3.
inline constexpr std::size_t kMaxStyleRecords = std::size_t(1) << 18;

enum class StyleParserState : std::uint32_t {
    Start = 0,         // before `styleSheet`
    InStyleSheet = 1,  // inside `styleSheet`, between lists
    NumFmts = 2,
    Fonts = 3,
    CellStyleXfs = 4,
    CellStyles = 5,
    CellXfs = 6,
    Borders = 7,
    Fills = 8,
    Done = 9,  // after `styleSheet`
};

// The sections of a number-format code, cut at every semicolon outside
// quotes and not escaped by a backslash; the text after the last semicolon
// counts only when it is not empty.
[[nodiscard]] std::vector<std::u16string> SplitFormatSections(std::u16string_view code);

class StyleParser : public XmlNodeReceiver, public FontParser {
public:
    StyleParser(const std::vector<Packaging::Relationship>& relationships,
                std::vector<std::shared_ptr<CellFormat>>& cellFormats,
                std::map<std::int32_t, std::shared_ptr<CellFormat>>& cellStyles,
                const std::vector<std::uint32_t>& themeColors,
                std::vector<NumberFormatEntry>& customNumberFormats);

    // Outside the lists: `styleSheet` and the lists' own tags.
    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override;
    // No text of the styles part is read.
    [[nodiscard]] bool KeepsText() const override { return false; }
    // Every tag inside a list is taken before its name is split.
    bool TakeStartElement(const SaxRawTag& tag) override;
    void EndTakenElement() override;

    // What is left of the records budget (tests lower it).
    Packaging::RecordBudget records{kMaxStyleRecords};

private:
    // An attribute name met at a position of a tag, and its id.
    struct NameAt {
        std::string text;
        std::int32_t id = kNotInTable;
    };
    // The child of the list being read, from its start tag to its end (a
    // numFmt or a cellStyle is read whole from its start tag).
    enum class Item : std::uint8_t { None, Font, Fill, Border, StyleXf, CellXf };

    // The attributes of a tag as a DOM element keeps them, in attributes_,
    // valid until the parser's next event.
    std::span<const AttributeValue> ReadAttributes(const SaxAttributes& attributes, std::int32_t ns);
    // The id of an attribute name in no namespace. Writers give every xf
    // (and most other children of a list) the same names in the same order,
    // so a name is first compared with the one met at its position in an
    // earlier tag, and only looked up when it differs.
    std::int32_t PlainAttributeName(std::size_t position, std::string_view local) {
        if (position < namesAt_.size()) {
            const NameAt& seen = namesAt_[position];
            if (SameName(seen.text, local)) return seen.id;
        }
        return LookUpPlainName(position, local);
    }
    // Equal names; those of up to 16 bytes, which most are, compared inline.
    [[nodiscard]] static bool SameName(const std::string& known, std::string_view text) {
        const std::size_t size = text.size();
        if (known.size() != size) return false;
        return size <= 16 ? SameShortBytes(known.data(), text.data(), size)
                          : std::memcmp(known.data(), text.data(), size) == 0;
    }
    // Out of line, so that the comparison above stays small.
    std::int32_t LookUpPlainName(std::size_t position, std::string_view local);
    // The tag as a lone DOM element (no parent, no children).
    [[nodiscard]] std::shared_ptr<DOM::Element> LoneElement(const SaxRawTag& tag, std::string_view local,
                                                            std::int32_t ns);
    // A known SpreadsheetML tag inside a list, at depth_ once counted (1: a
    // child of the list), and its end.
    void StartListElement(const SaxRawTag& tag, std::string_view local, std::int32_t nameId, std::int32_t ns);
    void EndListElement();
    void StartItem(const SaxRawTag& tag, std::int32_t nameId, std::int32_t ns);
    void EndItem();
    void ReadNumFmt(std::int32_t id, const std::string_view* code);
    // A cell format of the list being read, made in the current chunk.
    [[nodiscard]] std::shared_ptr<CellFormat> MakeCellFormat(std::span<const AttributeValue> xf,
                                                             const StyleLists& lists);
    // The colour of a fill's pattern: its type with its fore- and background.
    [[nodiscard]] static std::uint32_t PatternColor(const PatternRow* pattern, std::uint32_t foreground,
                                                    std::uint32_t background);
    // A side of a border (left, top, ...), once it has ended.
    void ApplyBorderSide();
    void ReadCellStyle(std::span<const AttributeValue> cellStyle);
    void ApplyDefaultFont();

    const std::vector<Packaging::Relationship>& relationships_;  // not read
    StyleParserState state_ = StyleParserState::Start;
    std::vector<std::shared_ptr<CellFormat>> cellStyleFormats_;
    std::vector<std::shared_ptr<CellFormat>>& cellFormats_;
    std::map<std::int32_t, std::shared_ptr<CellFormat>>& cellStyles_;
    std::vector<std::shared_ptr<QVLogFont>> fonts_;
    std::vector<BorderRecord> borders_;
    std::vector<std::uint32_t> fills_;
    std::vector<NumberFormatEntry>& customNumberFormats_;
    NumberFormatIndex numberFormats_;  // the ones read so far, for the cell formats
    FragmentBudget fragmentBudget_;
    std::shared_ptr<std::vector<CellFormat>> formatChunk_;  // room reserved, never reallocated

    // Inside a list: the known SpreadsheetML elements open below it, and
    // for each tag taken whether it is one of them.
    NameLookups names_;
    std::int32_t listNamespace_ = NamespaceID::SpreadsheetML;  // the one tried first
    std::int32_t depth_ = 0;
    std::vector<std::uint8_t> openKnown_;
    std::vector<AttributeValue> attributes_;             // their values are the parser's bytes
    static constexpr std::size_t kRememberedNames = 16;  // the first positions of a tag
    std::vector<NameAt> namesAt_;
    // The child being read and what it holds so far.
    Item item_ = Item::None;
    CellFormat* cellFormat_ = nullptr;  // of an xf
    std::shared_ptr<QVLogFont> font_;
    std::int32_t level2Name_ = kNotInTable;  // the open child of the item
    // Fill: the pattern being read, and the colour of the last one.
    const PatternRow* pattern_ = nullptr;
    std::uint32_t foreground_ = kNoColor;
    std::uint32_t background_ = kNoColor;
    bool patternSeen_ = false;
    std::uint32_t patternColor_ = kNoColor;
    // Border: the record, and the side being read.
    BorderRecord border_;
    const BorderStyleRow* sideWidth_ = nullptr;
    bool sideColorSeen_ = false;
    bool sideHasColor_ = false;
    std::uint32_t sideColor_ = kNoColor;
};

}  // namespace Vexlor::Import::Parsers
