// The reader of the one worksheet part an import takes: page setup and
// margins, the sheet's default column width and row height, column formats,
// rows and cells (display texts, runs, cell formats, value types and
// formulas), merged ranges and hyperlinks, into the OutputDocument grid.
// The lists `cols`, `mergeCells` and `hyperlinks` are read child by child:
// each `col`, `mergeCell` or `hyperlink` as it starts, as a small DOM
// fragment dropped once it ends. Rows, the bulk of a sheet, are read
// straight from the parser's events: a row and its cells are placed as
// their start tags come, a value is kept as UTF-8 until its end tag, a
// formula's text is collected as UTF-16 until its end tag, and only the
// rare `is` child of a cell becomes a DOM fragment. At the end of
// `worksheet` the grid is finished.
//
// Input is untrusted: positions beyond the sheet limits are invalid, numbers
// that are not finite or do not fit their field are skipped, and the grid's
// cell and text budgets answer 3. Tested by tests/import/WorksheetReaderTest.cpp
// and tests/import/WorksheetFormulaTest.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/CellFormat.h"
#include "import/OutputDocument.h"
#include "import/ReaderSupport.h"
#include "import/SharedStringTable.h"
#include "import/StringItem.h"
#include "numfmt/NumberRenderer.h"
#include "package/ContentTypes.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::Import::Parsers {

// Test-only control: whether a cell's reference is first compared with
// the text of the cell after the one placed last, as XF_NEXT_CELL_TEXT
// (=0: always parsed) says; returns what it was. Read as a reader starts.
bool SetNextCellReferences(bool on);

enum class WorksheetParserState : std::uint32_t {
    Start = 0,        // before `worksheet`
    InWorksheet = 1,  // sheet-level elements
    Cols = 2,         // reading a `cols` list
    SheetData = 3,    // inside `sheetData`, between rows
    Row = 4,          // inside a `row`, read as its events come
    MergeCells = 5,   // reading a `mergeCells` list
    Hyperlinks = 6,   // reading a `hyperlinks` list
    Done = 7,         // after `worksheet`
    CellChild = 8,    // collecting the `is` fragment of a cell
};

// A formula written once for a range of cells, kept as R1C1 text. Followers
// name their group by si (the last first cell of a group starts it anew);
// ranges of different groups may overlap.
struct SharedFormula {
    CellText text;  // the first cell's, kept by the document
    std::int32_t firstColumn = -1;
    std::int32_t firstRow = -1;
    std::int32_t lastColumn = -1;
    std::int32_t lastRow = -1;
};

class WorksheetParser : public DomFragmentParser<WorksheetParserState> {
public:
    WorksheetParser(OutputDocument& document, const std::vector<Packaging::Relationship>& relationships,
                    const SharedStringTable& sharedStrings,
                    const std::vector<std::shared_ptr<CellFormat>>& cellFormats,
                    const std::vector<std::uint32_t>& themeColors,
                    const std::vector<std::u16string>& externalWorkbooks);

    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override;

    // Rows are taken here; everything else goes on to the DOM.
    void StartElement(std::string_view uri, std::string_view localName, std::string_view prefix,
                      const SaxAttributes& attributes) override;
    void EndElement(std::string_view uri, std::string_view localName) override;
    void AppendCharacters(std::string_view utf8) override;
    // A row, and inside it every tag but a cell's `is`, is taken
    // before its name is split.
    bool TakeStartElement(const SaxRawTag& tag) override;
    void EndTakenElement() override;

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
    void ReadColumn(const DOM::Element& col);
    // UTF-8 as UTF-16 in out (invalid sequences as in AppendUtf8).
    static std::u16string_view Widen(std::string_view utf8, std::u16string& out);
    // The namespace of an attribute of an element in elementNamespace (an
    // unknown URI leaves the element's).
    [[nodiscard]] std::int32_t AttributeNamespace(std::string_view uri, std::int32_t elementNamespace);
    // An attribute value as UTF-16, in one of the reader's buffers.
    std::u16string_view WideValue(std::string_view utf8);
    // An integer as ReadInt reads it, from the bytes XML gives.
    std::optional<std::int32_t> ReadIntValue(std::string_view utf8);
    [[gnu::noinline]] std::optional<std::int32_t> ReadOtherInt(std::string_view utf8);
    // Calls read(nameId, utf8) for each SpreadsheetML attribute, in order.
    template <typename Read>
    void ReadSpreadsheetAttributes(const SaxAttributes& attributes, std::int32_t elementNamespace, Read read);
    // The local name of a tag in a spreadsheet namespace, and that
    // namespace; a view with no data for a tag in any other.
    std::string_view SpreadsheetLocalName(const SaxRawTag& tag, std::int32_t& ns);
    // An end tag inside a row.
    void RowElementEnd();
    // <row>: places the row; its cells follow.
    void StartRow(const SaxAttributes& attributes, std::int32_t ns);
    // <c>: places the cell; its formula, value and inline string follow.
    void StartCell(const SaxAttributes& attributes, std::int32_t ns);
    void EndCell();
    // Keeps the reference text of the cell after (column, row), if the
    // sheet has one, for the next cell's reference to be compared with.
    void ExpectCellAfter(std::int32_t column, std::int32_t row);
    [[gnu::noinline]] void ExpectCellAfterSlow(std::int32_t column, std::int32_t row);
    // The position of the reference text of a cell.
    [[nodiscard]] A1Position CellPosition(std::string_view reference) const;
    void ReadCellValue(std::string_view utf8);
    void ReadNumericValue(std::string_view utf8);
    // <v> of a date cell: utf8 as XML gives it, text the same widened.
    void ReadDateValue(std::string_view utf8, std::u16string_view text);
    void ReadInlineString(const DOM::Element& is);
    // <v> of a shared string cell: the string at index (none: nothing shown).
    void ReadSharedString(std::optional<std::int32_t> index);
    // <mergeCell>, as it is met: its range is checked against the cell
    // budget before any cell is made, and kept for the end of the list.
    void ReadMergeCell(const DOM::Element& mergeCell);
    void ReadMergeCells();
    void ReadHyperlinkElement(const DOM::Element& hyperlink);
    [[nodiscard]] bool ReadHyperlink(const DOM::Element& hyperlink, HyperlinkTarget& result) const;
    // <f>: its attributes as it starts; its text follows.
    void StartFormula(const SaxAttributes& attributes, std::int32_t ns);
    // The end of <f>: the formula of its attributes and text.
    void ReadFormula();
    // The kept text of the group's shared formula when its range holds the
    // current cell (empty shared texts are never kept), or null; a cell
    // that names no group has none.
    [[nodiscard]] const CellText* FindSharedFormula(std::optional<std::int32_t> group) const;
    // What a cell's value needs of a number format: the format made ready
    // and whether its code is a date/time code.
    struct CodeUse {
        CellNumberFormat format;
        bool dateTime = false;
    };
    // That of a format with no code: General.
    static const CodeUse kGeneralUse;
    // That of cell format `style` (a format with no code: General).
    [[nodiscard]] const CodeUse& UseOfStyle(std::size_t style);
    [[nodiscard, gnu::noinline]] const CodeUse& FirstUseOfStyle(std::size_t style);

    OutputDocument& document_;
    const Packaging::RelationshipIndex relationships_;  // hyperlinks' r:id
    const SharedStringTable& sharedStrings_;
    StringItemReader inlineString_;           // a cell's `is`, into the cell
    std::int32_t cellType_ = CellTypeNumber;  // of the `c` being read; n outside a cell
    std::int32_t referenceColumn_ = -1;       // the cell's position once it is placed
    std::int32_t referenceRow_ = -1;
    // Most cells follow the one before in its row: their reference text,
    // kept with its position (no text when off or past the last column),
    // is compared before any is parsed. The letters are the first
    // nextLetters_ bytes.
    bool nextCellReferences_ = true;
    std::array<char, 12> nextReference_{};
    std::size_t nextReferenceSize_ = 0;
    std::size_t nextLetters_ = 0;
    A1Position nextPosition_;
    // The 1-based number of row digitsRow_, as it is written.
    std::array<char, 7> rowDigits_{};
    std::size_t rowDigitsSize_ = 0;
    std::int32_t digitsRow_ = -1;
    const CellFormat* cellFormat_ = nullptr;
    const std::vector<std::shared_ptr<CellFormat>>& cellFormats_;
    const std::vector<std::uint32_t>& themeColors_;
    const std::vector<std::u16string>& externalWorkbooks_;
    bool unresolvedWorkbook_ = false;                       // a link names a workbook it does not have
    std::map<std::int32_t, SharedFormula> sharedFormulas_;  // by group (si)
    std::uint64_t mergedArea_ = 0;                          // cells covered by the merged ranges so far
    std::vector<A1Range> mergeRanges_;                      // of the `mergeCells` being read
    FragmentBudget fragmentBudget_;
    // By cell format, once used (none before): one pointer a format, so
    // that a sheet of as many formats as cells holds little for them.
    std::vector<const CodeUse*> styleUses_;
    // By number format entry, which every cell format naming its id shares:
    // found by its address, so a sheet whose every cell has its own cell
    // format compares no code. Two entries of one code (two ids, or two
    // lists) are each made ready, alike. The cell formats keep every entry
    // alive.
    std::map<const NumberFormatEntry*, CodeUse> formatsByEntry_;
    std::u16string display_;      // a number's display text, reused
    std::u16string formulaText_;  // a formula's R1C1 text, reused
    // The row being read: open elements inside it (0: the row's own level),
    // the cell's style, and the value text being collected.
    NameLookups names_;
    // The spreadsheet namespace a row's tags were in last.
    std::int32_t rowNamespace_ = NamespaceID::SpreadsheetML;
    std::int32_t rowDepth_ = 0;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inFormula_ = false;
    std::size_t cellStyle_ = 0;
    std::string valueText_;      // UTF-8
    std::u16string valueUnits_;  // the same as UTF-16, reused
    // The `f` being read: its attributes, and all its text (nested
    // elements' too) from the run of it that began at formulaRunStart_.
    std::optional<A1Range> formulaRange_;
    std::int32_t formulaType_ = 0;
    std::optional<std::int32_t> formulaGroup_;
    std::u16string formulaSource_;
    std::size_t formulaRunStart_ = 0;
    std::size_t formulaSkipped_ = 0;  // bytes of the run past the longest formula read
    std::u16string attributeText_;
    // A short ASCII attribute value, widened without touching attributeText_.
    std::array<char16_t, 32> shortAttributeText_{};
};

}  // namespace Vexlor::Import::Parsers
