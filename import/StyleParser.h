// The reader of the styles part: custom number formats, fonts, fills,
// borders, the cell style formats (`cellStyleXfs`) and the cell formats
// (`cellXfs`) that worksheet cells name by style index, and the built-in cell
// styles. At the end the font of the Normal style becomes the process-wide
// default font. Each list is read child by child: a `numFmt`, `font`, `fill`,
// `border`, `xf` or `cellStyle` as it ends, as a small DOM fragment dropped
// once read, so that neither memory nor the element budget grows with the
// list. Tested by tests/import/StyleReaderTest.cpp.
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
    // A child of the list being read, once it ends.
    void ReadListChild(StyleParserState list, const DOM::Element& child);
    [[nodiscard]] const NumberFormatIndex& CustomFormats();
    void ReadNumFmt(std::int32_t id, const std::u16string* code);
    void ReadFont(const DOM::Element& font);
    void ReadFill(const DOM::Element& fill);
    [[nodiscard]] std::uint32_t ReadPatternFill(const DOM::Element& patternFill) const;
    void ReadBorder(const DOM::Element& border);
    void ReadBorderSide(const DOM::Element& side, BorderRecord& record) const;
    void ReadCellStyleXf(const DOM::Element& xf);
    void ReadCellXf(const DOM::Element& xf);
    void ReadCellStyle(const DOM::Element& cellStyle);
    void ApplyDefaultFont();

    const std::vector<Packaging::Relationship>& relationships_;  // not read
    std::vector<std::shared_ptr<CellFormat>> cellStyleFormats_;
    std::vector<std::shared_ptr<CellFormat>>& cellFormats_;
    std::map<std::int32_t, std::shared_ptr<CellFormat>>& cellStyles_;
    std::vector<std::shared_ptr<QVLogFont>> fonts_;
    std::vector<BorderRecord> borders_;
    std::vector<std::uint32_t> fills_;
    std::vector<NumberFormatEntry>& customNumberFormats_;
    std::unique_ptr<NumberFormatIndex> customFormats_;  // while a list of formats is read
    FragmentBudget fragmentBudget_;
};

}  // namespace Vexlor::Import::Parsers
