#include "import/WorksheetParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include "base/A1Reference.h"
#include "base/EnvironmentSwitch.h"
#include "base/FilterResult.h"
#include "base/IsoDateTime.h"
#include "base/ShortBytes.h"
#include "base/Utf.h"
#include "formula/FormulaParser.h"
#include "import/ExternalRefParser.h"
#include "import/PaperSizeTable.h"
#include "import/ReaderSupport.h"
#include "import/StringItem.h"
#include "import/ValueTables.h"
#include "numfmt/DateTimeRenderer.h"
#include "numfmt/NumberFormatParser.h"
#include "numfmt/NumberRenderer.h"

namespace Vexlor::Import::Parsers {

namespace {

constinit EnvironmentSwitch nextCellSetting("XF_NEXT_CELL_TEXT");

// The cell type of each one-byte `t` text (as most are), found in the
// table as the library loads; anything else is looked up as it comes.
const std::array<std::int8_t, 128> kOneByteCellTypes = [] {
    std::array<std::int8_t, 128> types{};
    for (std::size_t byte = 0; byte < types.size(); ++byte) {
        const char text[1] = {char(byte)};
        const CellTypeRow* row = FindValue(kCellTypeValues, std::string_view(text, 1));
        types[byte] = std::int8_t(row ? row->id : CellTypeNumber);
    }
    return types;
}();

std::int32_t CellTypeOf(std::string_view text) {
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < kOneByteCellTypes.size()) [[likely]]
        return kOneByteCellTypes[static_cast<unsigned char>(text[0])];
    const CellTypeRow* row = FindValue(kCellTypeValues, text);
    return row ? row->id : CellTypeNumber;
}

// A date/time number format: a code that parses as one (through the cache).
// Running out of memory is not a code that does not parse.
bool IsDateTimeFormat(const std::u16string& code) {
    try {
        return ParseNumberFormat(code, true).kind == FormatKind::DateTime;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;  // a code that does not parse changes nothing
    }
}

}  // namespace

bool SetNextCellReferences(bool on) { return nextCellSetting.Set(on); }

WorksheetParser::WorksheetParser(OutputDocument& document,
                                 const std::vector<Packaging::Relationship>& relationships,
                                 const SharedStringTable& sharedStrings,
                                 const std::vector<std::shared_ptr<CellFormat>>& cellFormats,
                                 const std::vector<std::uint32_t>& themeColors,
                                 const std::vector<std::u16string>& externalWorkbooks)
    : DomFragmentParser(WorksheetParserState::Start),
      document_(document),
      relationships_(relationships),
      sharedStrings_(sharedStrings),
      inlineString_(
          &themeColors,
          [](void* document, std::u16string_view text, const QVLogFont* font) {
              AppendCellText(*static_cast<OutputDocument*>(document), text, font);
          },
          &document),
      cellFormats_(cellFormats),
      themeColors_(themeColors),
      externalWorkbooks_(externalWorkbooks),
      unresolvedWorkbook_(std::find(externalWorkbooks.begin(), externalWorkbooks.end(),
                                    kUnresolvedWorkbook) != externalWorkbooks.end()) {
    nextCellReferences_ = nextCellSetting.On();
}

void WorksheetParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    if (!IsSpreadsheetNamespace(element->namespaceId) && current_ == nullptr) return;
    switch (state_) {
        case WorksheetParserState::Start:
            if (element->nameId == El::worksheet) state_ = WorksheetParserState::InWorksheet;
            break;
        case WorksheetParserState::InWorksheet: ReadSheetElement(element); break;
        case WorksheetParserState::SheetData: break;  // rows are read from the parser's events
        case WorksheetParserState::Row:
            // Only a cell's `is` comes here (counted with the row).
            BeginFragment(std::move(element), WorksheetParserState::CellChild);
            break;
        case WorksheetParserState::CellChild:
            fragmentBudget_.Count();
            FragmentElementStart(element);
            break;
        case WorksheetParserState::Cols:
        case WorksheetParserState::MergeCells:
        case WorksheetParserState::Hyperlinks:
            // Lists read child by child: a column format, a merged range or a
            // hyperlink as it starts, each child dropped once it ends. Foreign
            // and unknown elements stay in the fragment until then, so what
            // they hold is never taken for a child of the list.
            fragmentBudget_.Count();
            if (current_ == fragmentRoot_.get() && IsSpreadsheetNamespace(element->namespaceId)) {
                if (state_ == WorksheetParserState::Cols && element->nameId == El::col)
                    ReadColumn(*element);
                else if (state_ == WorksheetParserState::MergeCells && element->nameId == El::mergeCell)
                    ReadMergeCell(*element);
                else if (state_ == WorksheetParserState::Hyperlinks && element->nameId == El::hyperlink)
                    ReadHyperlinkElement(*element);
            }
            FragmentElementStart(element);
            break;
        case WorksheetParserState::Done: break;
    }
}

void WorksheetParser::OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
    if (!IsSpreadsheetNamespace(namespaceId) && current_ == nullptr) return;
    switch (state_) {
        case WorksheetParserState::InWorksheet:
            if (elementId == El::worksheet) {
                FinishSheet(document_);
                state_ = WorksheetParserState::Done;
            }
            break;
        case WorksheetParserState::SheetData:
            if (elementId == El::sheetData) {
                stateStack_.clear();
                state_ = WorksheetParserState::InWorksheet;
            }
            break;
        case WorksheetParserState::Cols:
        case WorksheetParserState::MergeCells:
        case WorksheetParserState::Hyperlinks: {
            const WorksheetParserState list = state_;
            FragmentElementEnd(elementId, namespaceId);
            // A child of the list is read as it starts: once it ends, it goes.
            if (state_ == list && current_ == fragmentRoot_.get()) fragmentRoot_->children.clear();
            break;
        }
        case WorksheetParserState::CellChild: FragmentElementEnd(elementId, namespaceId); break;
        case WorksheetParserState::Row:
        case WorksheetParserState::Start:
        case WorksheetParserState::Done: break;
    }
}

bool WorksheetParser::IsFragmentRoot(std::int32_t elementId, std::int32_t) {
    return elementId == El::cols || elementId == El::hyperlinks || elementId == El::mergeCells ||
           elementId == El::is;
}

void WorksheetParser::OnFragmentComplete(std::int32_t elementId) {
    const DOM::Element& root = *fragmentRoot_;
    switch (elementId) {
        case El::cols:
        case El::hyperlinks: break;  // read child by child
        case El::mergeCells: ReadMergeCells(); break;
        // A cell's children count with their row.
        case El::is: ReadInlineString(root); return;
        default: break;
    }
    fragmentBudget_.Reset();
}

// ---- The parser's events ---------------------------------------------------

namespace {

// Copies the ASCII bytes that lead text to out (room for all of text);
// returns how many there are.
std::size_t CopyAscii(std::string_view text, char16_t* out) {
    std::size_t i = 0;
    for (; i < text.size() && static_cast<unsigned char>(text[i]) < 0x80; ++i) out[i] = char16_t(text[i]);
    return i;
}

}  // namespace

inline std::optional<std::int32_t> WorksheetParser::ReadIntValue(std::string_view utf8) {
    // Plain digits, as every writer gives an index, are read inline.
    if (std::int32_t plain = 0; ReadPlainDigits(utf8, plain)) [[likely]]
        return plain;
    return ReadOtherInt(utf8);
}

std::optional<std::int32_t> WorksheetParser::ReadOtherInt(std::string_view utf8) {
    std::int32_t value = 0;
    if (!XmlSimpleTypeParser::TryParseInt(utf8, &value)) return std::nullopt;
    return value;
}

std::u16string_view WorksheetParser::Widen(std::string_view utf8, std::u16string& out) {
    // Attribute values and values of a row and its cells are short ASCII.
    out.resize(utf8.size());
    if (CopyAscii(utf8, out.data()) == utf8.size()) return out;
    out.clear();
    Platform::AppendUtf8(out, utf8);
    return out;
}

std::int32_t WorksheetParser::AttributeNamespace(std::string_view uri, std::int32_t elementNamespace) {
    if (uri.empty()) return elementNamespace;
    const std::int32_t ns = names_.Namespace(uri);
    return ns == kNotInTable ? elementNamespace : ns;
}

std::u16string_view WorksheetParser::WideValue(std::string_view utf8) {
    // Cell references, style indexes and types are a few ASCII bytes.
    if (utf8.size() <= shortAttributeText_.size() &&
        CopyAscii(utf8, shortAttributeText_.data()) == utf8.size())
        return {shortAttributeText_.data(), utf8.size()};
    return Widen(utf8, attributeText_);
}

template <typename Read>
void WorksheetParser::ReadSpreadsheetAttributes(const SaxAttributes& attributes,
                                                std::int32_t elementNamespace, Read read) {
    const int count = attributes.getLength();
    for (int i = 0; i < count; ++i) {
        // Most attributes are in no namespace, so in the element's.
        std::string_view local = attributes.plainName(i);
        std::int32_t ns = elementNamespace;
        if (!local.data()) {
            std::string_view uri, prefix;
            attributes.getName(i, uri, local, prefix);
            ns = AttributeNamespace(uri, elementNamespace);
        }
        if (local.empty() || !IsSpreadsheetNamespace(ns)) continue;
        const std::int32_t nameId = names_.AttributeName(local);
        if (nameId == kNotInTable) continue;
        read(nameId, attributes.getValue(i));
    }
}

void WorksheetParser::StartElement(std::string_view uri, std::string_view localName, std::string_view prefix,
                                   const SaxAttributes& attributes) {
    // Inside a row only a cell's `is` comes here (TakeStartElement takes
    // the rest): one level of the row, read as a DOM fragment.
    if (state_ == WorksheetParserState::Row) {
        fragmentBudget_.Count();
        ++rowDepth_;
    }
    XmlNodeReceiver::StartElement(uri, localName, prefix, attributes);
}

void WorksheetParser::EndElement(std::string_view uri, std::string_view localName) {
    if (state_ == WorksheetParserState::Row) {
        RowElementEnd();
        return;
    }
    XmlNodeReceiver::EndElement(uri, localName);
    // The end of a cell's `is` closes one level of its row.
    if (state_ == WorksheetParserState::Row) --rowDepth_;
}

void WorksheetParser::AppendCharacters(std::string_view utf8) {
    switch (state_) {
        case WorksheetParserState::SheetData: return;  // between rows no text is read
        case WorksheetParserState::Row:
            // Inside a row only the text of a value or a formula is read
            // (all of it, nested elements' included).
            if (inFormula_) {
                // Each run between two tags is held to the limit of a
                // pending text, as in a DOM fragment. A formula longer than
                // the parser reads is never read: past that, text is only
                // counted, so a long one costs no more than a short one.
                const std::size_t run = formulaSource_.size() - formulaRunStart_ + formulaSkipped_;
                if (utf8.size() > kMaxPendingTextUnits - run) ThrowResult(ResultOutOfMemory);
                if (formulaSource_.size() <= ExcelFormulas::kMaxFormulaLength)
                    Platform::AppendUtf8(formulaSource_, utf8);
                else
                    formulaSkipped_ += utf8.size();
                return;
            }
            if (!inValue_) return;
            // Bytes count as units: a value near the limit is no number.
            if (utf8.size() > kMaxPendingTextUnits - valueText_.size()) ThrowResult(ResultOutOfMemory);
            valueText_.append(utf8);
            return;
        default: XmlNodeReceiver::AppendCharacters(utf8); return;
    }
}

inline std::string_view WorksheetParser::SpreadsheetLocalName(const SaxRawTag& tag, std::int32_t& ns) {
    return Import::SpreadsheetLocalName(tag, rowNamespace_, ns);
}

bool WorksheetParser::TakeStartElement(const SaxRawTag& tag) {
    if (state_ == WorksheetParserState::SheetData) {
        // A row; anything else between rows goes on to the DOM.
        std::int32_t ns = kNotInTable;
        if (SpreadsheetLocalName(tag, ns) != "row") return false;
        FlushText();
        StartRow(tag.Attributes(), ns);
        return true;
    }
    if (state_ != WorksheetParserState::Row) return false;
    // As in a DOM fragment, every element is one level of the row, foreign
    // and unknown ones too, and counts against the fragment budget; only a
    // cell (at the row's level), its value and its formula (one below) are
    // read.
    const std::int32_t depth = rowDepth_ + 1;
    std::int32_t ns = kNotInTable;
    const std::string_view local =
        depth == 1 || (depth == 2 && inCell_) ? SpreadsheetLocalName(tag, ns) : std::string_view();
    if (depth == 2 && local == "is") return false;  // read as a DOM fragment
    fragmentBudget_.Count();
    rowDepth_ = depth;
    // A tag inside a formula ends a run of its text.
    formulaRunStart_ = formulaSource_.size();
    formulaSkipped_ = 0;
    if (depth == 1) {
        if (local == "c") StartCell(tag.Attributes(), ns);
    } else if (local == "v") {
        inValue_ = true;
        valueText_.clear();
    } else if (local == "f") {
        StartFormula(tag.Attributes(), ns);
    }
    return true;
}

void WorksheetParser::EndTakenElement() {
    // Only tags inside a row are taken, and a row's cells end before it.
    if (state_ != WorksheetParserState::Row) ThrowResult(ResultFailure);
    RowElementEnd();
}

void WorksheetParser::RowElementEnd() {
    if (rowDepth_ == 0) {
        // The row's own end.
        document_.currentCell = nullptr;
        fragmentBudget_.Reset();
        state_ = WorksheetParserState::SheetData;
        return;
    }
    const std::int32_t depth = rowDepth_--;
    formulaRunStart_ = formulaSource_.size();
    formulaSkipped_ = 0;
    if (depth == 2 && inValue_) {
        inValue_ = false;
        ReadCellValue(valueText_);
    } else if (depth == 2 && inFormula_) {
        inFormula_ = false;
        ReadFormula();
    } else if (depth == 1 && inCell_) {
        EndCell();
    }
}

// ---- Sheet-level elements --------------------------------------------------

void WorksheetParser::ReadSheetElement(const std::shared_ptr<DOM::Element>& element) {
    switch (element->nameId) {
        case El::pageSetup: ReadPageSetup(*element); break;
        case El::sheetFormatPr: ReadSheetFormat(*element); break;
        case El::pageMargins: ReadPageMargins(*element); break;
        case El::sheetData: state_ = WorksheetParserState::SheetData; break;
        case El::cols: BeginFragment(element, WorksheetParserState::Cols); break;
        case El::mergeCells: BeginFragment(element, WorksheetParserState::MergeCells); break;
        case El::hyperlinks: BeginFragment(element, WorksheetParserState::Hyperlinks); break;
        default: break;
    }
}

// <pageSetup>: orientation and paper size; the size stays portrait here.
void WorksheetParser::ReadPageSetup(const DOM::Element& element) {
    for (const auto& attribute : element.attributes) {
        if (!IsSpreadsheetNamespace(attribute->namespaceId)) continue;
        const std::u16string& text = Text(*attribute);
        if (attribute->nameId == At::orientation) {
            if (text == u"default" || text == u"portrait")
                document_.orientation = 0;
            else if (text == u"landscape")
                document_.orientation = 1;
        } else if (attribute->nameId == At::paperSize) {
            const auto code = ReadInt(text);
            if (!code) continue;
            if (const auto size = FindPaperSize(*code)) {
                document_.pageWidth = size->width;
                document_.pageHeight = size->height;
            }
        }
    }
}

// <sheetFormatPr>: the default column width in characters and the default
// row height, in document order. A width whose column would be wider than
// kMaxColumnWidth is skipped.
void WorksheetParser::ReadSheetFormat(const DOM::Element& element) {
    SheetDefaults& defaults = GetSheetDefaults();
    const auto fits = [&](double characters) {
        const std::int64_t width = std::int64_t(ColumnWidthFromCharacters(characters, defaults.defaultFace,
                                                                          defaults.defaultFontSize)) +
                                   45;
        return width >= 0 && width <= std::int64_t(kMaxColumnWidth);
    };
    for (const auto& attribute : element.attributes) {
        if (!IsSpreadsheetNamespace(attribute->namespaceId)) continue;
        const auto value = ReadFiniteNumber(Text(*attribute));
        if (!value || !(*value > 0)) continue;
        if (attribute->nameId == At::baseColWidth) {
            if (!fits(*value)) continue;
            defaults.defaultWidthInCharacters = *value;
            defaults.defaultColumnWidth = 0xFFFFFFFF;
        } else if (attribute->nameId == At::defaultColWidth) {
            const double w = *value;
            const double t = ColumnWidthFromCharacters(w, defaults.defaultFace, defaults.defaultFontSize);
            if (!(t >= 0 && t <= kMaxColumnWidth)) continue;
            const auto p = RoundToRange(t / 15, INT32_MIN, INT32_MAX);
            if (!p) continue;
            const double characters = (static_cast<double>(*p) - 5) / (static_cast<double>(*p) / w);
            if (!std::isfinite(characters) || !fits(characters)) continue;
            defaults.defaultWidthInCharacters = characters;
            defaults.defaultColumnWidth = 0xFFFFFFFF;
        } else if (attribute->nameId == At::defaultRowHeight) {
            // 0xFFFF marks an unset height, so it is not a height.
            if (const auto h = RoundToRange(*value * 20, 0, 0xFFFE)) {
                defaults.defaultRowHeight = static_cast<std::uint16_t>(*h);
            }
        }
    }
}

// <pageMargins>: left, top, right and bottom in inches.
void WorksheetParser::ReadPageMargins(const DOM::Element& element) {
    for (const auto& attribute : element.attributes) {
        if (!IsSpreadsheetNamespace(attribute->namespaceId)) continue;
        int side;
        switch (attribute->nameId) {
            case At::left: side = 0; break;
            case At::top: side = 1; break;
            case At::right: side = 2; break;
            case At::bottom: side = 3; break;
            default: continue;
        }
        const auto inches = ReadFiniteNumber(Text(*attribute));
        if (!inches || !(*inches >= 0)) continue;
        if (const auto twips = RoundToRange(*inches * 1440, 0, 0xFFFF)) {
            document_.margins[static_cast<std::size_t>(side)] = static_cast<std::uint16_t>(*twips);
        }
    }
}

// <col> of `cols`: a column format when it is valid.
void WorksheetParser::ReadColumn(const DOM::Element& col) {
    std::shared_ptr<ColumnFormat> format = ReadColumnFormat(col.attributes, cellFormats_);
    if (format && format->valid) document_.columnFormats.push_back(std::move(format));
}

// ---- Rows and cells ----------------------------------------------------------

// Asked up to twice a cell: the record, once known, is read in place.
inline const WorksheetParser::CodeUse& WorksheetParser::UseOfStyle(std::size_t style) {
    if (style < styleUses_.size() && styleUses_[style] != nullptr) [[likely]]
        return *styleUses_[style];
    return FirstUseOfStyle(style);
}

void WorksheetParser::StartRow(const SaxAttributes& attributes, std::int32_t ns) {
    std::int64_t number = 0;
    std::uint32_t height = 0;
    bool customHeight = false;
    ReadSpreadsheetAttributes(attributes, ns, [&](std::int32_t nameId, std::string_view value) {
        if (nameId == At::r) {
            number = ReadIntValue(value).value_or(0);
        } else if (nameId == At::ht) {
            const auto ht = ReadFiniteNumber(value);
            if (!ht) return;
            if (const auto twips = RoundToRange(*ht * 20, 0, 0xFFFFFFFF))
                height = static_cast<std::uint32_t>(*twips);
        } else if (nameId == At::customHeight) {
            bool flag = false;
            if (XmlSimpleTypeParser::ParseBool(value, &flag)) customHeight = flag;
        }
    });
    // A missing, repeated or decreasing number goes to the next row.
    document_.currentCell = nullptr;
    std::int64_t index = number - 1;
    if (index <= document_.currentRowIndex || index >= kMaxSheetRows)
        index = std::int64_t(document_.currentRowIndex) + 1;
    if (index >= kMaxSheetRows) ThrowResult(ResultFailure);
    document_.currentRowIndex = static_cast<std::int32_t>(index);
    document_.currentColumnIndex = -1;
    // Rows skipped over keep the default height; only this row takes its own.
    while (RowCount(document_) < index) AppendRow(document_, false, 0);
    if (RowCount(document_) == index) {
        AppendRow(document_, customHeight, height);
    } else {
        Row& existing = *document_.rows[static_cast<std::size_t>(index)];
        existing.customHeight = customHeight;
        existing.height = height;
    }
    document_.currentRow = document_.rows[static_cast<std::size_t>(index)];
    ExpectCellAfterSlow(-1, document_.currentRowIndex);
    rowDepth_ = 0;
    inCell_ = false;
    inValue_ = false;
    inFormula_ = false;
    state_ = WorksheetParserState::Row;
}

void WorksheetParser::StartCell(const SaxAttributes& attributes, std::int32_t ns) {
    A1Position reference;
    std::int32_t style = 0;
    std::int32_t type = CellTypeNumber;
    ReadSpreadsheetAttributes(attributes, ns, [&](std::int32_t nameId, std::string_view value) {
        if (nameId == At::r) {
            reference = CellPosition(value);
        } else if (nameId == At::s) {
            style = ReadIntValue(value).value_or(0);
        } else if (nameId == At::t) {
            type = CellTypeOf(value);
        }
    });
    cellType_ = type;
    const bool styled = style >= 0 && static_cast<std::size_t>(style) < cellFormats_.size();
    cellFormat_ = styled ? cellFormats_[static_cast<std::size_t>(style)].get() : nullptr;
    cellStyle_ = styled ? static_cast<std::size_t>(style) : 0;

    document_.currentCell = nullptr;
    const bool placed = reference.column >= 0 && reference.row >= 0;
    if (placed) {
        document_.currentColumnIndex = std::max(document_.currentColumnIndex + 1, reference.column);
        document_.currentRowIndex = std::max(document_.currentRowIndex, reference.row);
    } else {
        ++document_.currentColumnIndex;
    }
    GrowGridToCell(document_);
    Cell& cell = *document_.currentCell;
    cell.format = cellFormat_;
    cell.type = static_cast<std::int8_t>(type);
    const A1Position position = GetCurrentCellPosition(document_);
    referenceColumn_ = position.column;
    referenceRow_ = position.row;
    ExpectCellAfter(position.column, position.row);
    inCell_ = true;
}

inline A1Position WorksheetParser::CellPosition(std::string_view reference) const {
    // The same text names the same position: no need to parse it again.
    if (reference.size() == nextReferenceSize_ && nextReferenceSize_ != 0 &&
        SameShortBytes(reference.data(), nextReference_.data(), nextReferenceSize_))
        return nextPosition_;
    return ParseCellReference(reference);
}

inline void WorksheetParser::ExpectCellAfter(std::int32_t column, std::int32_t row) {
    // Mostly the column after the one expected: its last letter is one more.
    if (nextReferenceSize_ != 0 && nextPosition_.row == row && nextPosition_.column == column &&
        column + 1 < kMaxSheetColumns && nextReference_[nextLetters_ - 1] != 'Z') [[likely]] {
        ++nextReference_[nextLetters_ - 1];
        ++nextPosition_.column;
        return;
    }
    ExpectCellAfterSlow(column, row);
}

void WorksheetParser::ExpectCellAfterSlow(std::int32_t column, std::int32_t row) {
    const std::int32_t next = column + 1;
    if (!nextCellReferences_ || next >= kMaxSheetColumns || row < 0 || row >= kMaxSheetRows) {
        nextReferenceSize_ = 0;
        return;
    }
    // Letters (A..Z, AA.., 0-based as ColumnLetters counts), then the
    // 1-based row number.
    char letters[3];
    std::size_t first = sizeof letters;
    for (std::int32_t n = next; n >= 0; n = n / 26 - 1) letters[--first] = char('A' + n % 26);
    if (row != digitsRow_) {
        char* const digits = rowDigits_.data();
        if (row == digitsRow_ + 1 && digitsRow_ >= 0) {
            // The row after: one more, carried from the last digit.
            std::size_t i = rowDigitsSize_;
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) {
                std::copy_backward(digits, digits + rowDigitsSize_, digits + rowDigitsSize_ + 1);
                digits[0] = '1';
                ++rowDigitsSize_;
            } else {
                ++digits[i - 1];
            }
        } else {
            std::size_t start = rowDigits_.size();
            for (std::int32_t n = row + 1; n > 0; n /= 10) digits[--start] = char('0' + n % 10);
            rowDigitsSize_ = rowDigits_.size() - start;
            std::copy(digits + start, digits + rowDigits_.size(), digits);
        }
        digitsRow_ = row;
    }
    nextLetters_ = sizeof letters - first;
    std::copy(letters + first, letters + sizeof letters, nextReference_.begin());
    std::copy(rowDigits_.begin(), rowDigits_.begin() + std::ptrdiff_t(rowDigitsSize_),
              nextReference_.begin() + std::ptrdiff_t(nextLetters_));
    nextReferenceSize_ = nextLetters_ + rowDigitsSize_;
    nextPosition_ = {next, row};
}

void WorksheetParser::StartFormula(const SaxAttributes& attributes, std::int32_t ns) {
    formulaRange_.reset();
    formulaType_ = FormulaTypeNormal;
    formulaGroup_.reset();
    ReadSpreadsheetAttributes(attributes, ns, [&](std::int32_t nameId, std::string_view value) {
        if (nameId == At::ref) {
            formulaRange_ = ParseRangeReference(WideValue(value));
        } else if (nameId == At::si) {
            formulaGroup_ = ReadIntValue(value);
        } else if (nameId == At::t) {
            const FormulaTypeRow* row = FindValue(kFormulaTypeValues, value);
            formulaType_ = row ? row->id : FormulaTypeNormal;
        }
    });
    formulaSource_.clear();
    formulaRunStart_ = formulaSkipped_ = 0;
    inFormula_ = true;
}

void WorksheetParser::EndCell() {
    // A number, date or formula string shown through a date/time format is text.
    Cell& cell = *document_.currentCell;
    if (cellFormat_ != nullptr &&
        (cell.type == CellTypeDate || cell.type == CellTypeNumber || cell.type == CellTypeString) &&
        UseOfStyle(cellStyle_).dateTime) {
        cell.type = CellTypeShared;
    }
    cellType_ = CellTypeNumber;
    cellFormat_ = nullptr;
    inCell_ = false;
}

// <v>: the display text by the cell's `t` type. Numbers and shared-string
// indexes are read from the text as XML gives it; the rest is widened.
void WorksheetParser::ReadCellValue(std::string_view utf8) {
    switch (cellType_) {
        case CellTypeNumber: ReadNumericValue(utf8); return;
        case CellTypeShared: ReadSharedString(ReadIntValue(utf8)); return;
        default: break;
    }
    const std::u16string_view text = Widen(utf8, valueUnits_);
    switch (cellType_) {
        case CellTypeBoolean: {
            bool value = false;
            if (XmlSimpleTypeParser::ParseBool(text, &value)) {
                AppendCellText(document_, value ? u"TRUE" : u"FALSE", nullptr);
            }
            break;
        }
        case CellTypeString:
            // A formula's text result escapes units as shared strings do.
            DecodeEscapedUnits(valueUnits_);
            AppendCellText(document_, valueUnits_, nullptr);
            break;
        case CellTypeDate: ReadDateValue(utf8, text); break;
        // Error values show as written.
        case CellTypeError: AppendCellText(document_, text, nullptr); break;
        case CellTypeInlineString:
        default: break;
    }
}

void WorksheetParser::ReadSharedString(std::optional<std::int32_t> index) {
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= sharedStrings_.size()) return;
    const SharedStringTable::Item item = sharedStrings_[static_cast<std::size_t>(*index)];
    if (item.runs == nullptr) {
        // Plain text in the cell's font is shown from the table itself.
        if (!item.text.empty()) ShareCellText(document_, item.text, item.unchanged);
        return;
    }
    std::size_t at = 0;
    for (std::size_t r = 0; r < item.runCount; ++r) {
        const SharedStringTable::Run& run = item.runs[r];
        AppendCellText(document_, item.text.substr(at, run.length), sharedStrings_.FontOf(run.font));
        at += run.length;
    }
}

const WorksheetParser::CodeUse WorksheetParser::kGeneralUse{};

void WorksheetParser::ReadNumericValue(std::string_view text) {
    FormatCellText(display_, text, (cellFormat_ != nullptr ? UseOfStyle(cellStyle_) : kGeneralUse).format);
    AppendCellText(document_, display_, nullptr);
}

void WorksheetParser::ReadDateValue(std::string_view utf8, std::u16string_view text) {
    // Under a date/time code an ISO 8601 date shows as the serial it names
    // does; anything else (and a date the calendar does not hold) as written.
    if (cellFormat_ != nullptr && UseOfStyle(cellStyle_).dateTime) {
        if (const std::optional<IsoDateTime> date = ParseIsoDateTime(utf8)) {
            const DateSystem system = CurrentDateSystem();
            double serial = date->serial;
            if (date->hasDate && system == DateSystem::Date1904)
                serial -= static_cast<double>(DaysSince18991230(1904, 1, 1));
            DateTimeParts parts;
            if (SplitSerialDate(serial, &parts, 3, system)) {
                std::array<char, 32> digits;
                const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), serial);
                ReadNumericValue(std::string_view(digits.data(), written.ptr));
                return;
            }
        }
    }
    AppendCellText(document_, text, nullptr);
}

const WorksheetParser::CodeUse& WorksheetParser::FirstUseOfStyle(std::size_t style) {
    // Found on the cell format's first cell and kept by the format, so that
    // a cell touches neither its format nor a cache per question; each
    // entry is made ready and looked at once, however many formats share it.
    if (styleUses_.size() <= style) styleUses_.resize(cellFormats_.size());
    const CodeUse*& use = styleUses_[style];
    if (use == nullptr) {
        const CodeUse* found = &kGeneralUse;
        if (const auto& numberFormat = cellFormats_[style]->numberFormat) {
            const std::u16string& code = numberFormat->code;
            const NumberFormatEntry* const entry = &*numberFormat;
            auto known = formatsByEntry_.find(entry);
            if (known == formatsByEntry_.end())
                known =
                    formatsByEntry_.emplace(entry, CodeUse{CellNumberFormat(code), IsDateTimeFormat(code)})
                        .first;
            found = &known->second;
        }
        use = found;
    }
    return *use;
}

// <is>: its text and runs, in document order.
void WorksheetParser::ReadInlineString(const DOM::Element& is) {
    if (cellType_ != CellTypeInlineString) return;
    ReadStringItem(is, inlineString_);
}

// ---- Merged ranges and hyperlinks -----------------------------------------

// <mergeCell>: a range in order (others set nothing). Overlapping ranges
// could make the flag loops cost far more than the grid holds: all ranges
// together may cover at most the cell budget, which is checked here, before
// the list's first range makes a cell.
void WorksheetParser::ReadMergeCell(const DOM::Element& mergeCell) {
    const DOM::Attribute* ref = FindSpreadsheetAttribute(mergeCell, At::ref);
    if (ref == nullptr) return;
    const auto range = ParseRangeReference(Text(*ref));
    if (!range || range->firstRow < 0 || range->firstColumn < 0 || range->firstRow > range->lastRow ||
        range->firstColumn > range->lastColumn)
        return;
    const std::uint64_t area = (static_cast<std::uint64_t>(range->lastRow) - range->firstRow + 1) *
                               (static_cast<std::uint64_t>(range->lastColumn) - range->firstColumn + 1);
    mergedArea_ += area;
    if (mergedArea_ > document_.cellBudget) ThrowResult(ResultOutOfMemory);
    mergeRanges_.push_back(*range);
}

// <mergeCells>: flags on every cell of each range read. A range that
// reaches past the written rows or columns grows the grid to cover it.
void WorksheetParser::ReadMergeCells() {
    std::vector<A1Range> ranges;
    ranges.swap(mergeRanges_);
    for (const A1Range& range : ranges) {
        // The cells the range makes must fit the cell budget before any is made.
        std::uint64_t added = 0;
        for (std::int64_t row = range.firstRow; row <= range.lastRow; ++row) {
            const std::uint64_t have =
                row < RowCount(document_) ? document_.rows[static_cast<std::size_t>(row)]->cells.size() : 0;
            const std::uint64_t need = static_cast<std::uint64_t>(range.lastColumn) + 1;
            if (need > have) added += need - have;
        }
        if (document_.cellCount + added > document_.cellBudget) ThrowResult(ResultOutOfMemory);
        GrowGridExtent(document_, std::max(ColumnCount(document_), range.lastColumn + 1),
                       std::max(RowCount(document_), range.lastRow + 1));
        for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            for (std::int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
                std::uint16_t flags = 0;
                if (row > range.firstRow) flags |= kMergeBelowFirst;
                if (column > range.firstColumn) flags |= kMergeRightOfFirst;
                if (column < range.lastColumn) flags |= kMergeLeftOfLast;
                if (flags == 0) continue;
                CellAt(document_, column, row)->mergeFlags |= flags;
            }
        }
    }
}

// <hyperlink> of `hyperlinks`: an external hyperlink marks the first cell
// of its range.
void WorksheetParser::ReadHyperlinkElement(const DOM::Element& hyperlink) {
    HyperlinkTarget result;
    if (!ReadHyperlink(hyperlink, result)) return;
    if (result.row >= RowCount(document_) || result.column >= ColumnCount(document_)) return;
    Cell* const cell = CellAt(document_, result.column, result.row);
    if (!cell) return;
    CellExtra& extra = CellExtraOf(document_, *cell);
    extra.hyperlinkColumn = result.column;
    extra.hyperlinkRow = result.row;
    extra.hyperlinkTarget = std::move(result.target);
}

bool WorksheetParser::ReadHyperlink(const DOM::Element& hyperlink, HyperlinkTarget& result) const {
    result = HyperlinkTarget{};
    if (relationships_.empty()) return false;
    for (const auto& attribute : hyperlink.attributes) {
        const std::u16string& text = Text(*attribute);
        if (IsSpreadsheetAttribute(*attribute, At::ref)) {
            const std::size_t colon = text.find_first_not_of(u':');
            if (colon == std::u16string::npos) continue;
            const std::size_t end = text.find(u':', colon);
            const A1Position first = ParseCellReference(
                std::u16string_view(text).substr(colon, end == std::u16string::npos ? end : end - colon));
            result.column = first.column;
            result.row = first.row;
        } else if (IsRelationshipId(*attribute)) {
            const Packaging::Relationship* relationship = relationships_.Find(text);
            if (relationship && relationship->targetMode == TargetModeID::External)
                result.target = relationship->target;
        }
    }
    return result.column >= 0 && result.row >= 0 && !result.target.empty();
}

}  // namespace Vexlor::Import::Parsers
