// The cell grid one worksheet import fills and the host document writer
// reads: rows of cells with their display texts and character runs, column
// formats, page setup, the process-wide sheet defaults and the measured
// column widths.
//
// The grid is rectangular only after FinishSheet. While a sheet is read,
// every row holds cells only up to the last one the reader touched in it
// (the others come into being when the finished, trimmed grid is laid out),
// so a sheet that names one far-away empty cell never builds a huge grid.
// Cells, rows and display text have fixed budgets far above real sheets;
// going past one throws FilterResult 3.
// Tested by tests/import/OutputDocumentTest.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/A1Reference.h"
#include "import/StyleRecords.h"
#include "xlsxfilter.h"

namespace Vexlor::Import {

class CellFormat;
namespace DOM {
class Attribute;
}

// Budgets of one import, far above real sheets.
inline constexpr std::uint64_t kMaxGridCells = 10u * 1024 * 1024;           // cells held at once
inline constexpr std::uint64_t kMaxDocumentTextUnits = 256u * 1024 * 1024;  // UTF-16 units

// Cell types after the cell's `t` attribute.
enum CellType : std::int32_t {
    CellTypeBoolean = 0,       // b
    CellTypeDate = 1,          // d
    CellTypeError = 2,         // e
    CellTypeInlineString = 3,  // inlineStr
    CellTypeNumber = 4,        // n
    CellTypeShared = 5,        // s
    CellTypeString = 6,        // str
};

// Merge flags of a cell record.
inline constexpr std::uint16_t kMergeRightOfFirst = 1;  // not the range's first column
inline constexpr std::uint16_t kMergeBelowFirst = 2;    // not the range's first row
inline constexpr std::uint16_t kMergeLeftOfLast = 4;    // not the range's last column

// The packed records: a field may sit at an unaligned address, so copy it
// (+field) before binding a reference to it, as EXPECT_EQ does.
#pragma pack(push, 1)
// The host's cell record, written by the writer as cell records A (bytes
// 0..17) and B (bytes 18..37).
struct CellRecord {
    std::uint16_t firstChar = 0;    // 1-based position in the block text
    std::uint16_t lastChar = 0;     // the cell's closing line feed
    std::uint32_t x = 0;            // twips
    std::uint32_t width = 0;        // twips
    std::uint16_t formatIndex = 0;  // 1-based in the block's cell-format table
    std::uint16_t mergeFlags = 0;
    std::uint16_t reserved0 = 0;
    std::uint16_t formulaString = 0;       // 1-based string index, 0 none
    std::uint16_t numberFormatString = 0;  // 1-based string index, 0 none
    std::uint8_t numeric = 0;
    std::uint8_t reserved1[15] = {};
};

#pragma pack(pop)
static_assert(sizeof(CellRecord) == 38);

// The host's character-run record (written field by field, so not packed).
struct QVFontBlock {
    std::uint16_t font = 1;   // 1-based in the document font list
    std::uint16_t start = 0;  // 0-based in the cell text (1-based in a block)
    std::uint16_t length = 0;
    std::uint16_t reserved0 = 0;
    std::uint32_t textColor = kAutoForeground;
    std::uint16_t fieldId = 0;
    std::uint8_t fieldFlags = 0;
    std::uint8_t inField = 0;
    std::uint32_t background = kAutoBackground;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint8_t verticalPosition = 0;  // 0x02 subscript, 0x01 superscript
};

[[nodiscard]] QVFontBlock MakeDefaultFontBlock();

// A cell's runs, in order. Nearly every cell has exactly one, which is
// kept in place; a second moves them all to one array that doubles.
class RunList {
public:
    RunList() = default;
    RunList(const RunList& other) { *this = other; }
    RunList(RunList&& other) noexcept { *this = std::move(other); }
    RunList& operator=(const RunList& other) {
        if (this != &other) {
            clear();
            for (const QVFontBlock& run : other) push_back(run);
        }
        return *this;
    }
    RunList& operator=(RunList&& other) noexcept {
        if (this != &other) {
            first_ = other.first_;
            more_ = std::move(other.more_);
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.more_.reset();
            other.size_ = 0;
            other.capacity_ = 1;
        }
        return *this;
    }
    ~RunList() = default;

    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] QVFontBlock* begin() { return Data(); }
    [[nodiscard]] QVFontBlock* end() { return Data() + size_; }
    [[nodiscard]] const QVFontBlock* begin() const { return Data(); }
    [[nodiscard]] const QVFontBlock* end() const { return Data() + size_; }
    [[nodiscard]] QVFontBlock& operator[](std::size_t i) { return Data()[i]; }
    [[nodiscard]] const QVFontBlock& operator[](std::size_t i) const { return Data()[i]; }
    [[nodiscard]] QVFontBlock& back() { return Data()[size_ - 1]; }
    [[nodiscard]] const QVFontBlock& back() const { return Data()[size_ - 1]; }

    void push_back(const QVFontBlock& run) {
        const QVFontBlock copy = run;  // run may be one of ours
        if (size_ == capacity_) {
            const std::size_t capacity = std::max<std::size_t>(4, 2 * std::size_t(capacity_));
            auto grown = std::make_unique<QVFontBlock[]>(capacity);
            std::copy(begin(), end(), grown.get());
            more_ = std::move(grown);
            capacity_ = static_cast<std::uint32_t>(capacity);
        }
        Data()[size_++] = copy;
    }
    void clear() {
        more_.reset();
        size_ = 0;
        capacity_ = 1;
    }

private:
    [[nodiscard]] QVFontBlock* Data() { return more_ ? more_.get() : &first_; }
    [[nodiscard]] const QVFontBlock* Data() const { return more_ ? more_.get() : &first_; }

    QVFontBlock first_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1;  // of more_ when it is there, else the one in place
    std::unique_ptr<QVFontBlock[]> more_;
};

// Text that few cells have (a formula, a hyperlink target): one pointer
// while empty, so that the grid stays small. Reads as a string view.
class SparseText {
public:
    SparseText() = default;
    SparseText(std::u16string text) { Set(std::move(text)); }
    SparseText(const char16_t* text) {
        if (text != nullptr) Set(std::u16string(text));
    }
    SparseText(const SparseText& other) { *this = other; }
    SparseText(SparseText&&) noexcept = default;
    SparseText& operator=(const SparseText& other) {
        if (this != &other) Set(other.text_ ? *other.text_ : std::u16string());
        return *this;
    }
    SparseText& operator=(SparseText&&) noexcept = default;
    ~SparseText() = default;

    [[nodiscard]] bool empty() const { return !text_; }
    [[nodiscard]] std::size_t size() const { return text_ ? text_->size() : 0; }
    [[nodiscard]] std::u16string_view view() const {
        return text_ ? std::u16string_view(*text_) : std::u16string_view();
    }
    operator std::u16string_view() const { return view(); }
    operator std::u16string() const { return std::u16string(view()); }
    friend bool operator==(const SparseText& a, std::u16string_view b) { return a.view() == b; }

private:
    void Set(std::u16string text) {
        if (text.empty()) {
            text_.reset();
        } else {
            text_ = std::make_unique<std::u16string>(std::move(text));
        }
    }
    std::unique_ptr<std::u16string> text_;  // never an empty string
};

// A cell's display text: a view of units in its document's text pool, which
// keeps them for the document's life. Reads as a string view.
class CellText {
public:
    CellText() = default;
    CellText(const char16_t* data, std::uint32_t size) : data_(data), size_(size) {}

    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] const char16_t* data() const { return data_; }
    [[nodiscard]] std::u16string_view view() const { return {data_, size_}; }
    operator std::u16string_view() const { return view(); }
    explicit operator std::u16string() const { return std::u16string(view()); }
    friend bool operator==(const CellText& a, std::u16string_view b) { return a.view() == b; }

private:
    const char16_t* data_ = nullptr;
    std::uint32_t size_ = 0;
};

// The display texts of one document, in chunks that never move, so a cell
// costs no allocation of its own. Only the last text can grow in place; a
// text that outgrows its place moves to the end, into a chunk of at least
// twice its length, so a long text grows in amortised linear time.
class TextPool {
public:
    TextPool() = default;
    // Two pools sharing a chunk would write over each other's texts.
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;
    // Room for at least count more units after text, which must be the
    // text that grows (the last one, or one that moves to the end). Returns
    // where text now starts; its units are there already.
    [[nodiscard]] char16_t* Grow(const CellText& text, std::size_t count);
    // text (as returned by Grow) ends after size units; the rest is free.
    void Close(const char16_t* text, std::size_t size);
    // Keeps every chunk, those to come included, for as long as it is held:
    // cells hold it, so that a cell kept after its document keeps its text.
    [[nodiscard]] std::shared_ptr<const void> Keep() const { return chunks_; }

private:
    using Chunks = std::vector<std::shared_ptr<char16_t[]>>;
    static constexpr std::size_t kChunkUnits = std::size_t(1) << 16;
    std::shared_ptr<Chunks> chunks_ = std::make_shared<Chunks>();
    char16_t* next_ = nullptr;  // the first free unit of the last chunk
    char16_t* end_ = nullptr;   // the end of the last chunk
};

struct Cell {
    CellRecord record;
    const CellFormat* format = nullptr;  // owned by the import's cell-format table
    CellText text;                       // display text; line feeds already 0x0B
    SparseText formula;                  // R1C1, empty when none
    RunList runs;                        // in text order, tiling the text
    std::int32_t type = -1;              // CellType, -1 until set
    std::int32_t hyperlinkColumn = -1;
    std::int32_t hyperlinkRow = -1;
    SparseText hyperlinkTarget;

    // No text, no formula and no merge flag: a cell the trim may drop.
    [[nodiscard]] bool IsBlank() const;
};

struct Row {
    std::vector<std::shared_ptr<Cell>> cells;
    bool customHeight = false;
    std::uint32_t height = 0;  // twips; used only with customHeight
};

struct ColumnFormat {
    std::shared_ptr<CellFormat> style;
    std::uint32_t width = 0;  // twips
    std::int32_t firstColumn = -1;
    std::int32_t lastColumn = -1;
    bool valid = false;
};

struct OutputDocument {
    std::vector<std::shared_ptr<Row>> rows;
    std::shared_ptr<Cell> currentCell;
    std::shared_ptr<Row> currentRow;
    std::int32_t currentRowIndex = -1;
    std::int32_t currentColumnIndex = -1;
    std::vector<std::shared_ptr<QVLogFont>> fonts;  // indexed 1-based by runs
    std::vector<std::shared_ptr<ColumnFormat>> columnFormats;
    std::uint32_t pageWidth = 11906;
    std::uint32_t pageHeight = 16838;
    std::uint32_t orientation = 0;                                 // 1 landscape
    std::array<std::uint16_t, 4> margins{1134, 1134, 1134, 1134};  // left, top, right, bottom

    // The sheet's extent while it is read: the number of columns the grid
    // will have (the widest row seen), and what the budgets have counted.
    std::int32_t columnCount = 0;
    std::uint64_t cellCount = 0;
    std::uint64_t textUnits = 0;
    std::uint64_t cellBudget = kMaxGridCells;
    std::uint64_t textBudget = kMaxDocumentTextUnits;
    TextPool texts;  // the cells' display texts
    // The font list keyed by the 90 bytes of each font, for the lookup.
    std::unordered_map<std::string, std::uint16_t> fontIndex;
    // The font looked up last and its index: runs mostly repeat it.
    QVLogFont lastFont;
    std::uint16_t lastFontIndex = 0;
    // Cells and rows are made in chunks of one allocation each (a cell's
    // pointer shares its chunk's count), so the grid costs no allocation
    // per cell or per skipped row.
    std::shared_ptr<Cell[]> cellChunk;
    std::size_t cellChunkUsed = 0;
    std::shared_ptr<Row[]> rowChunk;
    std::size_t rowChunkUsed = 0;
};

// ---- Grid growth --------------------------------------------------------

[[nodiscard]] std::shared_ptr<Cell> MakeCell();
// A blank cell or row from the document's current chunk.
[[nodiscard]] std::shared_ptr<Cell> MakeCell(OutputDocument& document);
[[nodiscard]] std::shared_ptr<Row> MakeRow(OutputDocument& document);
// Rows up to the current row index, cells of the current row up to the
// current column index; current row and cell set to them. Throws 9 for a
// position outside the sheet, 3 past the cell budget.
void GrowGridToCell(OutputDocument& document);
// A new last row with the given height; its cells come later.
void AppendRow(OutputDocument& document, bool customHeight, std::uint32_t height);
// (current column, current row).
[[nodiscard]] A1Position GetCurrentCellPosition(const OutputDocument& document);
[[nodiscard]] std::int32_t RowCount(const OutputDocument& document);
[[nodiscard]] std::int32_t ColumnCount(const OutputDocument& document);
// Widens the sheet's extent to at least columns x rows (new rows have no
// custom height). Throws 9 beyond the sheet limits.
void GrowGridExtent(OutputDocument& document, std::int32_t columns, std::int32_t rows);
// The cell at (column, row) of the extent, made when it does not exist yet;
// none outside the extent. Throws 3 past the cell budget.
[[nodiscard]] std::shared_ptr<Cell> CellAt(OutputDocument& document, std::int32_t column, std::int32_t row);
// Top to bottom; empty when the column is outside the extent.
[[nodiscard]] std::vector<std::shared_ptr<Cell>> CellsOfColumn(OutputDocument& document, std::int32_t column);

// ---- Text and runs ------------------------------------------------------

// Appends text to the current cell (drops units 0 and 1 and unpaired
// surrogates, turns line feeds into 0x0B) and adds or extends one run.
// Returns the number of units appended. Throws 9 without a current cell,
// 3 past the text budget.
std::size_t AppendCellText(OutputDocument& document, std::u16string_view text, const QVLogFont* runFont);
// The run font, else the cell format's font when its apply flags include
// the font, else the default font; extends the last run when equal.
void AddRunFontBlock(OutputDocument& document, Cell& cell, const QVLogFont* runFont);

// ---- End of sheet -------------------------------------------------------

// Drops trailing empty rows and columns, makes the grid rectangular, gives
// cells their column widths and x positions; afterwards no current cell.
void FinishSheet(OutputDocument& document);
void TrimGrid(OutputDocument& document);

// ---- Measuring and sheet defaults --------------------------------------

// The host's measuring device context (process-wide; none in tests unless
// they set one).
[[nodiscard]] HDC GetMeasuringDeviceContext();
void SetMeasuringDeviceContext(HDC context);

struct SheetDefaults {
    std::uint32_t defaultColumnWidth = 0xFFFFFFFF;  // not computed
    std::int32_t defaultFontSize = 11;
    double defaultWidthInCharacters = 8.09;
    std::uint16_t defaultRowHeight = 0xFFFF;  // unset
    std::u16string defaultFace = u"Calibri";
    std::shared_ptr<QVLogFont> defaultFont;
};
// The process-wide defaults; they survive between imports.
[[nodiscard]] SheetDefaults& GetSheetDefaults();
// Back to the load-time values; every import starts with them.
void ResetSheetDefaults();
// The widest column in twips (about 4.6 m): the x positions of a row of
// kMaxSheetColumns such columns still fit 32 bits. A wider width read from
// a sheet is skipped like one that does not parse.
inline constexpr std::uint32_t kMaxColumnWidth = 0xFFFFFFFFu / kMaxSheetColumns;
// The width of a column without its own width, measured once and cached;
// at most kMaxColumnWidth.
[[nodiscard]] std::uint32_t DefaultColumnWidth();

// Width in twips of a column of the given width in digit characters of the
// face and size; 960 without a context, for an empty face, when measuring
// fails or a digit measures 0. Saturates to the i32 range.
// A `col` element: first and last column from `min` and `max` (1-based,
// both needed, else the format is not valid), the cell format of `style`
// (else the table's first), and a measured width when `width` is given and
// the style has a font; otherwise the default column width.
[[nodiscard]] std::shared_ptr<ColumnFormat> ReadColumnFormat(
    const std::vector<std::shared_ptr<DOM::Attribute>>& attributes,
    const std::vector<std::shared_ptr<CellFormat>>& cellFormats);

[[nodiscard]] std::int32_t ColumnWidthFromCharacters(double characters, std::u16string_view face,
                                                     double points);

}  // namespace Vexlor::Import
