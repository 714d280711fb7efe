// The reader of the styles part: custom number formats, fonts, fills,
// borders, the cell style formats (`cellStyleXfs`) and the cell formats
// (`cellXfs`) that worksheet cells name by style index, and the built-in cell
// styles. At the end the font of the Normal style becomes the process-wide
// default font. Each list is collected as a DOM fragment and read when it
// ends. Tested by tests/import/StyleReaderTest.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/CellFormat.h"
#include "import/FontParser.h"
#include "import/ReaderSupport.h"
#include "import/StyleRecords.h"
#include "package/ContentTypes.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::Import::Parsers {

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

class StyleParser : public DomFragmentParser<StyleParserState>, public FontParser {
public:
    StyleParser(const std::vector<Packaging::Relationship>& relationships,
                std::vector<std::shared_ptr<CellFormat>>& cellFormats,
                std::map<std::int32_t, std::shared_ptr<CellFormat>>& cellStyles,
                const std::vector<std::uint32_t>& themeColors,
                std::vector<NumberFormatEntry>& customNumberFormats);

    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override;

protected:
    bool IsFragmentRoot(std::int32_t elementId, std::int32_t namespaceId) override;
    void OnFragmentComplete(std::int32_t elementId) override;

private:
    void ReadNumFmt(std::int32_t id, const std::u16string* code);
    void ReadFonts(const DOM::Element& fonts);
    void ReadFills(const DOM::Element& fills);
    [[nodiscard]] std::uint32_t ReadPatternFill(const DOM::Element& patternFill) const;
    void ReadBorders(const DOM::Element& border);
    void ReadBorderSide(const DOM::Element& side, BorderRecord& record) const;
    void ReadCellStyleXf(const DOM::Element& cellStyleXfs);
    void ReadCellXf(const DOM::Element& cellXfs);
    void ReadCellStyles(const DOM::Element& cellStyle);
    void ApplyDefaultFont();

    const std::vector<Packaging::Relationship>& relationships_;  // not read
    std::vector<std::shared_ptr<CellFormat>> cellStyleFormats_;
    std::vector<std::shared_ptr<CellFormat>>& cellFormats_;
    std::map<std::int32_t, std::shared_ptr<CellFormat>>& cellStyles_;
    std::vector<std::shared_ptr<QVLogFont>> fonts_;
    std::vector<BorderRecord> borders_;
    std::vector<std::uint32_t> fills_;
    std::vector<NumberFormatEntry>& customNumberFormats_;
    FragmentBudget fragmentBudget_;
};

}  // namespace Vexlor::Import::Parsers
