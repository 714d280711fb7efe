// The reader of the one worksheet part an import takes: page setup and
// margins, the sheet's default column width and row height, column formats,
// rows and cells (display texts, runs, cell formats, value types and
// formulas), merged ranges and hyperlinks, into the OutputDocument grid.
// Each `cols`, `row`, `mergeCells` and `hyperlinks` element is collected as a
// small DOM fragment and read when it ends, so no more than one row is held
// at a time; at the end of `worksheet` the grid is finished.
//
// Input is untrusted: positions beyond the sheet limits are invalid, numbers
// that are not finite or do not fit their field are skipped, and the grid's
// cell and text budgets answer 3. Tested by tests/import/WorksheetReaderTest.cpp
// and tests/import/WorksheetFormulaTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/CellFormat.h"
#include "import/OutputDocument.h"
#include "import/ReaderSupport.h"
#include "import/StringItem.h"
#include "package/ContentTypes.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::Import::Parsers {

enum class WorksheetParserState : std::uint32_t {
    Start = 0,       // before `worksheet`
    InWorksheet = 1, // sheet-level elements
    Cols = 2,        // collecting a `cols` fragment
    SheetData = 3,   // inside `sheetData`, between rows
    Row = 4,         // collecting a `row` fragment
    MergeCells = 5,  // collecting a `mergeCells` fragment
    Hyperlinks = 6,  // collecting a `hyperlinks` fragment
    Done = 7,        // after `worksheet`
};

// A formula written once for a range of cells, kept as R1C1 text. Followers
// name their group by si; ranges of different groups may overlap.
struct SharedFormula {
    std::u16string text;
    std::optional<std::int32_t> group;  // si of the first cell; none for other formulas with a range
    std::int32_t firstColumn = -1;
    std::int32_t firstRow = -1;
    std::int32_t lastColumn = -1;
    std::int32_t lastRow = -1;
};

class WorksheetParser : public DomFragmentParser<WorksheetParserState> {
public:
    WorksheetParser(OutputDocument& document, const std::vector<Packaging::Relationship>& relationships,
                    const std::vector<std::shared_ptr<StringItem>>& sharedStrings,
                    const std::vector<std::shared_ptr<CellFormat>>& cellFormats,
                    const std::vector<std::uint32_t>& themeColors,
                    const std::vector<std::u16string>& externalWorkbooks);

    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override;

protected:
    bool IsFragmentRoot(std::int32_t elementId, std::int32_t namespaceId) override;
    void OnFragmentComplete(std::int32_t elementId) override;

private:
    struct HyperlinkTarget {
        std::int32_t column = -1;
        std::int32_t row = -1;
        std::u16string target;
    };

    void ReadSheetElement(const std::shared_ptr<DOM::Element>& element);
    void ReadPageSetup(const DOM::Element& element);
    void ReadSheetFormat(const DOM::Element& element);
    void ReadPageMargins(const DOM::Element& element);
    void ReadColumns(const DOM::Element& cols);
    void ReadRow(const DOM::Element& row);
    void ReadCell(const DOM::Element& c);
    void ReadCellValue(const std::u16string& text);
    void ReadNumericValue(const std::u16string& text);
    void ReadInlineString(const DOM::Element& is);
    void ReadMergeCells(const DOM::Element& mergeCells);
    void ReadHyperlinks(const DOM::Element& hyperlinks);
    [[nodiscard]] bool ReadHyperlink(const DOM::Element& hyperlink, HyperlinkTarget& result) const;
    void ReadFormula(const DOM::Element& f);
    // The text of the first shared formula of the group (any group when
    // none is named) whose range holds the current cell, or none.
    [[nodiscard]] std::u16string FindSharedFormula(std::optional<std::int32_t> group);
    // Whether the code of cell format `style` (one with a number format) is
    // a date/time format.
    [[nodiscard]] bool IsDateTimeStyle(std::size_t style);

    OutputDocument& document_;
    const std::vector<Packaging::Relationship>& relationships_;
    const std::vector<std::shared_ptr<StringItem>>& sharedStrings_;
    std::int32_t cellType_ = CellTypeNumber;  // of the `c` being read; n outside a cell
    std::int32_t referenceColumn_ = -1;       // the cell's position once it is placed
    std::int32_t referenceRow_ = -1;
    const CellFormat* cellFormat_ = nullptr;
    const std::vector<std::shared_ptr<CellFormat>>& cellFormats_;
    const std::vector<std::uint32_t>& themeColors_;
    const std::vector<std::u16string>& externalWorkbooks_;
    std::vector<SharedFormula> sharedFormulas_;
    std::int32_t prunedRow_ = -1;  // the row the list was last pruned for
    std::uint64_t mergedArea_ = 0; // cells covered by the merged ranges so far
    FragmentBudget fragmentBudget_;
    static constexpr std::int8_t kStyleUnknown = -1;
    std::vector<std::int8_t> dateTimeStyles_;  // by cell format: -1 not looked at, 0 no, 1 yes
    std::u16string display_;                   // a number's display text, reused
};

}  // namespace Vexlor::Import::Parsers
