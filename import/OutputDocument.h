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
inline constexpr std::uint64_t kMaxGridCells = 4u * 1024 * 1024;            // cells held at once
inline constexpr std::uint64_t kMaxDocumentTextUnits = 128u * 1024 * 1024;  // UTF-16 units

// What the host document can hold, whose counts have 16 bits: a block of
// rows has at most kMaxBlockText units of text (every visible cell's text
// and a line feed) and kMaxBlockRows rows, the document kMaxTextBlocks
// blocks and kMaxDocumentFonts fonts. Past one of them the import answers
// 3 as soon as it is known: a cell's text as it is read, a font as it is
// added, a block's rows and the number of blocks as the grid is cut.
inline constexpr std::size_t kMaxBlockText = 65534;
inline constexpr std::size_t kMaxCellTextUnits = kMaxBlockText - 1;
inline constexpr std::size_t kMaxBlockRows = 0xFFFF;
inline constexpr std::size_t kMaxTextBlocks = 0xFFFF;
inline constexpr std::size_t kMaxDocumentFonts = 0xFFFF;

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

// Items of one document in chunks that never move, so a cell costs no
// allocation of its own: its display text, its character runs. Only the
// last list can grow in place; a list that outgrows its place moves to the
// end, into a chunk of at least twice its length, so a long list grows in
// amortised linear time.
template <class T>
class ChunkPool {
public:
    ChunkPool() = default;
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;
    ChunkPool(ChunkPool&&) noexcept = default;
    ChunkPool& operator=(ChunkPool&&) noexcept = default;

    // Room for at least count more items after the list of size items at
    // data, which must be the list that grows (the last one, or one that
    // moves to the end). Returns where the list now starts; its items are
    // there already.
    [[nodiscard]] T* Grow(const T* data, std::size_t size, std::size_t count) {
        // Mostly a new list, or the last one, with room in the chunk.
        T* start = const_cast<T*>(data);
        if (start == nullptr && size == 0 && count <= std::size_t(end_ - next_)) [[likely]]
            return next_;
        if (start != nullptr && start >= begin_ && start + size == next_ &&
            count <= std::size_t(end_ - next_))
            return start;
        return Move(data, size, count);
    }
    // The list at data (as returned by Grow) ends after size items; the
    // rest is free.
    void Close(const T* data, std::size_t size) { next_ = const_cast<T*>(data) + size; }

private:
    // Grow for a list that moves to the end, into a new chunk when the
    // last one has no room.
    [[gnu::noinline]] T* Move(const T* data, std::size_t size, std::size_t count) {
        const std::size_t need = size + count;
        if (need > std::size_t(end_ - next_)) {
            const std::size_t items = std::max(kChunkBytes / sizeof(T), 2 * need);
            chunks_.push_back(std::make_unique_for_overwrite<T[]>(items));
            begin_ = next_ = chunks_.back().get();
            end_ = next_ + items;
        }
        T* moved = next_;
        if (size != 0) std::copy_n(data, size, moved);
        next_ = moved + size;
        return moved;
    }

    static constexpr std::size_t kChunkBytes = std::size_t(1) << 17;
    std::vector<std::unique_ptr<T[]>> chunks_;
    T* begin_ = nullptr;  // the last chunk
    T* next_ = nullptr;   // its first free item
    T* end_ = nullptr;
};

// Views of a list in one of the document's pools. Packed to 4-byte
// alignment so that a cell stays small.
#pragma pack(push, 4)
// A cell's display text, in the document's text pool or in one of the
// import's shared strings (both outlive the grid); line feeds already 0x0B.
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

// A cell's own character runs, in text order, tiling its text. A cell
// whose text all takes the font its format gives has none: its one run is
// implied (see ImpliedRun).
class RunList {
public:
    RunList() = default;
    RunList(QVFontBlock* data, std::uint32_t size) : data_(data), size_(size) {}

    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] QVFontBlock* data() const { return data_; }
    [[nodiscard]] QVFontBlock* begin() const { return data_; }
    [[nodiscard]] QVFontBlock* end() const { return data_ + size_; }
    [[nodiscard]] QVFontBlock& operator[](std::size_t i) const { return data_[i]; }
    [[nodiscard]] QVFontBlock& back() const { return data_[size_ - 1]; }

private:
    QVFontBlock* data_ = nullptr;
    std::uint32_t size_ = 0;
};
#pragma pack(pop)

// What few cells have: a formula, a hyperlink. Kept beside the grid, so
// that a cell stays small.
struct CellExtra {
    CellText formula;  // R1C1, in the document's formula pool; empty when none
    std::int32_t hyperlinkColumn = -1;
    std::int32_t hyperlinkRow = -1;
    std::u16string hyperlinkTarget;
};

// One cell of the grid: 32 bytes, its text, runs and extras held by the
// document. The host's cell record is made from it when the writer lays
// out the cell's text block.
struct Cell {
    const CellFormat* format = nullptr;  // owned by the import's cell-format table
    CellText text;
    std::uint32_t runs = 0;   // 1-based in the document's run lists (CellRuns), 0 none
    std::uint32_t extra = 0;  // 1-based in the document's extras, 0 none
    std::uint16_t mergeFlags = 0;
    std::int8_t type = -1;  // CellType, -1 until set
    bool hasFormula = false;

    // No text, no formula and no merge flag: a cell the trim may drop.
    [[nodiscard]] bool IsBlank() const;
};
static_assert(sizeof(Cell) == 32);

struct Row {
    std::vector<Cell> cells;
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
    OutputDocument() = default;
    // Cells point into the document's pools.
    OutputDocument(const OutputDocument&) = delete;
    OutputDocument& operator=(const OutputDocument&) = delete;

    std::vector<std::shared_ptr<Row>> rows;
    // Always one of the current row's cells (or none); a row that grows
    // keeps it pointing at its cell.
    Cell* currentCell = nullptr;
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
    std::uint64_t cellTextLimit = kMaxCellTextUnits;  // tests of the writer's own checks lift it
    ChunkPool<char16_t> texts;                        // the cells' display texts
    ChunkPool<QVFontBlock> runs;                      // the cells' own runs
    std::vector<RunList> runLists;                    // by Cell::runs
    std::vector<CellExtra> extras;                    // by Cell::extra
    ChunkPool<char16_t> formulas;                     // their formula texts, each kept once
    // Each column's width in twips, set by FinishSheet.
    std::vector<std::uint32_t> columnWidths;
    // The font list keyed by the value of each font (its 90 bytes), for the lookup.
    std::unordered_map<QVLogFont, std::uint16_t, LogFontHash, LogFontEqual> fontIndex;
    // The font looked up last and its index: runs mostly repeat it.
    QVLogFont lastFont;
    std::uint16_t lastFontIndex = 0;
    // Rows are made in chunks of one allocation each, so that a skipped row
    // costs no allocation.
    std::shared_ptr<Row[]> rowChunk;
    std::size_t rowChunkUsed = 0;
};

// ---- Grid growth --------------------------------------------------------

// A blank row from the document's current chunk.
[[nodiscard]] std::shared_ptr<Row> MakeRow(OutputDocument& document);
// GrowGridToCell past its common case.
void GrowGridToCellSlow(OutputDocument& document);
// Rows up to the current row index, cells of the current row up to the
// current column index; current row and cell set to them. Throws 9 for a
// position outside the sheet, 3 past the cell budget.
inline void GrowGridToCell(OutputDocument& document) {
    // Mostly the next cell of the row being read, with room for it and
    // under the budget (a row is never longer than the sheet is wide).
    const std::size_t row = std::size_t(document.currentRowIndex);
    const std::size_t column = std::size_t(document.currentColumnIndex);
    if (Row* const current = document.currentRow.get();
        current != nullptr && column == current->cells.size() && column < current->cells.capacity() &&
        column < std::size_t(kMaxSheetColumns) && row < document.rows.size() &&
        document.rows[row].get() == current && document.cellCount < document.cellBudget) [[likely]] {
        ++document.cellCount;
        document.columnCount = std::max(document.columnCount, std::int32_t(column + 1));
        document.currentCell = &current->cells.emplace_back();
        return;
    }
    GrowGridToCellSlow(document);
}
// A new last row with the given height; its cells come later.
void AppendRow(OutputDocument& document, bool customHeight, std::uint32_t height);
// (current column, current row).
[[nodiscard]] inline A1Position GetCurrentCellPosition(const OutputDocument& document) {
    return {document.currentColumnIndex, document.currentRowIndex};
}
[[nodiscard]] std::int32_t RowCount(const OutputDocument& document);
[[nodiscard]] std::int32_t ColumnCount(const OutputDocument& document);
// Widens the sheet's extent to at least columns x rows (new rows have no
// custom height). Throws 9 beyond the sheet limits.
void GrowGridExtent(OutputDocument& document, std::int32_t columns, std::int32_t rows);
// The cell at (column, row) of the extent, made when it does not exist yet;
// none outside the extent. Throws 3 past the cell budget.
// The pointer holds until the cell's row grows.
[[nodiscard]] Cell* CellAt(OutputDocument& document, std::int32_t column, std::int32_t row);

// ---- Formulas and hyperlinks -------------------------------------------

// The cell's extras, none when it has none.
[[nodiscard]] const CellExtra* FindCellExtra(const OutputDocument& document, const Cell& cell);
// The cell's extras, made when it has none.
[[nodiscard]] CellExtra& CellExtraOf(OutputDocument& document, Cell& cell);
// The cell's R1C1 formula, empty when none.
[[nodiscard]] std::u16string_view CellFormula(const OutputDocument& document, const Cell& cell);
// Keeps a copy of the formula text as the cell's formula and returns it;
// cells of a shared formula are given the text their first cell kept.
CellText SetCellFormula(OutputDocument& document, Cell& cell, std::u16string_view formula);
void SetCellFormula(OutputDocument& document, Cell& cell, CellText kept);

// ---- Text and runs ------------------------------------------------------

// The cell's own runs, none when its text has only its format's font.
[[nodiscard]] inline RunList CellRuns(const OutputDocument& document, const Cell& cell) {
    return cell.runs == 0 ? RunList() : document.runLists[cell.runs - 1];
}

// Appends text to the current cell (drops units 0 and 1 and unpaired
// surrogates, turns line feeds into 0x0B) and adds or extends one run.
// Returns the number of units appended. Throws 9 without a current cell,
// 3 past the text budget or when the cell's text grows past its limit
// (kMaxCellTextUnits).
std::size_t AppendCellText(OutputDocument& document, std::u16string_view text, const QVLogFont* runFont);
// Shows text kept elsewhere for the document's life (a shared string) as
// the text of the current cell when the cell has none yet and the text
// needs no change; otherwise appends it as AppendCellText does. Either way
// it counts against the text budget. Returns the number of units shown.
std::size_t ShareCellText(OutputDocument& document, std::u16string_view text);
// Whether AppendCellText keeps every unit of text as it is.
[[nodiscard]] bool KeepsUnchanged(std::u16string_view text);
// ShareCellText with what KeepsUnchanged gives for text already known, for
// a text shown many times.
std::size_t ShareCellText(OutputDocument& document, std::u16string_view text, bool unchanged);
// The run font, else the cell format's font when its apply flags include
// the font, else the default font; extends the last run when equal. A
// cell whose text has only the format's font keeps no run of its own.
// before: the text's length before the units the run is for.
void AddRunFontBlock(OutputDocument& document, Cell& cell, const QVLogFont* runFont, std::size_t before);
// The one run of a cell without runs of its own: the format's font (or the
// default font) over the whole text.
[[nodiscard]] QVFontBlock ImpliedRun(OutputDocument& document, const Cell& cell);
// Whether two runs have one format: all but where they start and how long
// they are.
[[nodiscard]] bool SameRunFormat(const QVFontBlock& a, const QVFontBlock& b);

// ---- End of sheet -------------------------------------------------------

// Drops trailing empty rows and columns, makes the grid rectangular and
// sets the column widths; afterwards no current cell.
void FinishSheet(OutputDocument& document);
void TrimGrid(OutputDocument& document);

// Where a cell of a finished row sits: its x position and width in twips
// (the first cell of a merged range spans the range's columns).
struct CellPlacement {
    std::uint32_t x = 0;
    std::uint32_t width = 0;
};
// One placement per cell of the row.
void PlaceRow(const OutputDocument& document, const Row& row, CellPlacement* placements);
[[nodiscard]] CellPlacement PlaceCell(const OutputDocument& document, std::int32_t column, std::int32_t row);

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
