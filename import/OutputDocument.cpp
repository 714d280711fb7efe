/*
 * Builds the grid of one sheet and lays it out. The reader sets a position, GrowGridToCellSlow
 * makes that cell current, and AppendCellText or ShareCellText gives it text, with runs added
 * where a font differs from the format's. FinishSheet must come after all cells: it trims the
 * grid, makes it rectangular and sets the column widths that PlaceRow turns into positions. Cells
 * hold pointers and 1-based indexes into pools of the document, so they mean nothing without it.
 * The measuring context and the sheet defaults are shared by the whole process.
 */
#include "import/OutputDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

#include "base/FilterResult.h"
#include "import/CellFormat.h"
#include "import/TextMeasure.h"
#include "package/DomNode.h"
#include "package/XmlNames.h"
#include "package/XmlSimpleTypeParser.h"

namespace Vexlor::Import {

namespace {

// Null until SetMeasuringDeviceContext is called; while it is null, column widths come from a
// fixed fallback instead of a measurement.
HDC measuringContext = nullptr;

// Called before the cells are made, so a sheet past its budget fails before the memory is taken.
void CountCells(OutputDocument& document, std::uint64_t added) {
    document.cellCount += added;
    if (document.cellCount > document.cellBudget) ThrowResult(ResultOutOfMemory);
}

constexpr std::size_t kRowChunk = 1024;

// Pads row to at least count cells. A row read cell by cell grows one cell
// at a time: its list starts at the widest row's length (a little at most,
// so that one wide row cannot make every narrow row large), then doubles.
// The current cell follows its row when the row's cells move.
void GrowRow(OutputDocument& document, Row& row, std::size_t count) {
    if (row.cells.size() >= count) return;
    CountCells(document, count - row.cells.size());
    if (count > row.cells.capacity()) {
        // Applies only to the first allocation. In a sheet 5 columns wide a new row reserves 5
        // cells, then 10, then 20; in one 40 columns wide it starts at 16.
        const std::size_t start =
            row.cells.capacity() == 0 ? std::min<std::size_t>(std::size_t(document.columnCount), 16) : 0;
        // The current cell is always one of the current row's.
        const bool holdsCurrent = document.currentCell != nullptr && &row == document.currentRow.get();
        const std::size_t current = holdsCurrent ? std::size_t(document.currentCell - row.cells.data()) : 0;
        row.cells.reserve(std::max({count, 2 * row.cells.capacity(), start}));
        if (holdsCurrent) document.currentCell = row.cells.data() + current;
    }
    row.cells.resize(count);
}

void GrowRows(OutputDocument& document, std::int64_t count) {
    // Checked before the loop, so a far-off row number fails at once instead of after a long run
    // of allocations. A count at or below the present one adds nothing.
    if (count > kMaxSheetRows) ThrowResult(ResultFailure);
    while (std::int64_t(document.rows.size()) < count) document.rows.push_back(MakeRow(document));
}

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and is then held at the
// largest 32-bit value.
std::uint32_t SaturatingAdd(std::uint32_t a, std::uint32_t b) {
    std::uint64_t sum = std::uint64_t(a) + b;
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(sum);
}

std::int32_t SaturateToInt32(double value) {
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // gives the minimum instead of reaching the cast, which is undefined for it.
    if (!(value > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace

QVFontBlock MakeDefaultFontBlock() { return QVFontBlock{}; }

bool Cell::IsBlank() const {
    // A format or a hyperlink alone does not keep a cell, but a merge flag does, so the empty
    // lower rows of a merged range are not blank.
    return text.empty() && !hasFormula &&
           (mergeFlags & (kMergeRightOfFirst | kMergeBelowFirst | kMergeLeftOfLast)) == 0;
}

std::shared_ptr<Row> MakeRow(OutputDocument& document) {
    if (!document.rowChunk || document.rowChunkUsed == kRowChunk) {
        document.rowChunk = std::make_shared<Row[]>(kRowChunk);
        document.rowChunkUsed = 0;
    }
    // The pointer refers to one row but shares ownership of the whole chunk, so the chunk lives as
    // long as any row handed out from it.
    return std::shared_ptr<Row>(document.rowChunk, &document.rowChunk[document.rowChunkUsed++]);
}

void GrowGridToCellSlow(OutputDocument& document) {
    const std::int64_t row = document.currentRowIndex;
    const std::int64_t column = document.currentColumnIndex;
    if (row < 0 || column < 0 || row >= kMaxSheetRows || column >= kMaxSheetColumns)
        ThrowResult(ResultFailure);
    // The order matters: the row must exist before it is looked up, and the column count is raised
    // before GrowRow, which sizes a new row's first allocation by it.
    GrowRows(document, row + 1);
    document.columnCount = std::max(document.columnCount, std::int32_t(column + 1));
    // Cells mostly follow each other in one row: the row is held already.
    if (document.currentRow.get() != document.rows[std::size_t(row)].get())
        document.currentRow = document.rows[std::size_t(row)];
    GrowRow(document, *document.currentRow, std::size_t(column + 1));
    // Taken last, because GrowRow may move the row's cells.
    document.currentCell = &document.currentRow->cells[std::size_t(column)];
}

void AppendRow(OutputDocument& document, bool customHeight, std::uint32_t height) {
    // Going through GrowRows keeps the sheet's row limit in force. The current row and cell stay
    // as they are.
    GrowRows(document, std::int64_t(document.rows.size()) + 1);
    document.rows.back()->customHeight = customHeight;
    document.rows.back()->height = height;
}

std::int32_t RowCount(const OutputDocument& document) {
    return static_cast<std::int32_t>(document.rows.size());
}

std::int32_t ColumnCount(const OutputDocument& document) { return document.columnCount; }

void GrowGridExtent(OutputDocument& document, std::int32_t columns, std::int32_t rows) {
    if (columns > kMaxSheetColumns || rows > kMaxSheetRows) ThrowResult(ResultFailure);
    GrowRows(document, rows);
    document.columnCount = std::max(document.columnCount, columns);
}

Cell* CellAt(OutputDocument& document, std::int32_t column, std::int32_t row) {
    if (row < 0 || column < 0 || row >= RowCount(document) || column >= document.columnCount) return nullptr;
    Row& r = *document.rows[std::size_t(row)];
    // The extent may be wider than this row. With 10 columns in the extent and 3 cells in the row,
    // asking for column 6 grows the row to 7 cells and counts 4 against the budget.
    GrowRow(document, r, std::size_t(column) + 1);
    return &r.cells[std::size_t(column)];
}

const CellExtra* FindCellExtra(const OutputDocument& document, const Cell& cell) {
    return cell.extra == 0 ? nullptr : &document.extras[cell.extra - 1];
}

// The reference points into a vector, so it holds only until another cell is given its first
// extras.
CellExtra& CellExtraOf(OutputDocument& document, Cell& cell) {
    if (cell.extra == 0) {
        // The index is stored in 32 bits with 0 meaning none, so the list may not outgrow what the
        // field can number.
        if (document.extras.size() >= 0xFFFFFFFFu) ThrowResult(ResultOutOfMemory);
        document.extras.emplace_back();
        cell.extra = static_cast<std::uint32_t>(document.extras.size());
    }
    return document.extras[cell.extra - 1];
}

std::u16string_view CellFormula(const OutputDocument& document, const Cell& cell) {
    const CellExtra* extra = FindCellExtra(document, cell);
    return extra != nullptr ? extra->formula.view() : std::u16string_view();
}

CellText SetCellFormula(OutputDocument& document, Cell& cell, std::u16string_view formula) {
    // Kept formulas count against the text budget: the R1C1 text of a
    // formula may be several times as long as the text it was read from.
    if (document.textUnits + formula.size() > document.textBudget) ThrowResult(ResultOutOfMemory);
    document.textUnits += formula.size();
    // A null list asks for a fresh place in the pool. Close then ends it after this formula, so
    // the next one starts right behind it and cannot overwrite it.
    char16_t* const start = document.formulas.Grow(nullptr, 0, formula.size());
    std::copy(formula.begin(), formula.end(), start);
    document.formulas.Close(start, formula.size());
    const CellText kept(start, static_cast<std::uint32_t>(formula.size()));
    SetCellFormula(document, cell, kept);
    return kept;
}

// Neither copies nor counts the text, so a formula shared by many cells is charged to the text
// budget once. The units must outlive the cell, as those in the document's pool do.
void SetCellFormula(OutputDocument& document, Cell& cell, CellText kept) {
    // Clearing a formula on a cell without extras has nothing to undo, and no entry is made for
    // it.
    if (kept.empty() && cell.extra == 0) return;
    CellExtra& extra = CellExtraOf(document, cell);
    extra.formula = kept;
    cell.hasFormula = !kept.empty();
}

namespace {

// A unit a cell's text does not keep as it is: units 0 and 1 (dropped), a
// line feed (made 0x0B) and a surrogate (kept only in a pair).
// Without a branch, so that a run of units is tested with vector compares.
constexpr bool NeedsChange(char16_t c) { return (c <= 1) | (c == 10) | ((c & 0xF800) == 0xD800); }

// Most units, printable and below the surrogates, are told apart from
// those by one compare.
constexpr bool MayNeedChange(char16_t c) { return char16_t(c - 0x20) >= char16_t(0xD800 - 0x20); }

// Whether any of the count units from units on needs a change, with one
// branch (vector compares for a constant count).
template <std::size_t count>
[[gnu::always_inline]] inline bool AnyNeedsChange(const char16_t* units) {
    unsigned changed = 0;
    for (std::size_t k = 0; k < count; ++k) changed |= unsigned(NeedsChange(units[k]));
    return changed != 0;
}

// The units that lead text and are kept as they are: blocks of 16 units
// (long texts), then one of 8 (a number's display text), each with one
// branch, then unit by unit. With out (room for all of text), they are
// copied there as they are found, in the same pass.
template <bool copy>
[[gnu::always_inline]] inline std::size_t UnchangedPrefix(std::u16string_view text, char16_t* out) {
    const char16_t* const units = text.data();
    const std::size_t size = text.size();
    // 27 plain units are taken as one block of 16, one of 8 and 3 single units. A block that holds
    // a unit to change is not copied; the later steps find the exact place.
    std::size_t i = 0;
    for (; i + 16 <= size && !AnyNeedsChange<16>(units + i); i += 16)
        if constexpr (copy) std::memcpy(out + i, units + i, 16 * sizeof(char16_t));
    if (i + 8 <= size && !AnyNeedsChange<8>(units + i)) {
        if constexpr (copy) std::memcpy(out + i, units + i, 8 * sizeof(char16_t));
        i += 8;
    }
    for (; i < size; ++i) {
        const char16_t c = units[i];
        // Any surrogate ends the prefix, even one in a valid pair, because pairs are judged only
        // in the slower loop of AppendCellText.
        if (MayNeedChange(c) && NeedsChange(c)) break;
        if constexpr (copy) out[i] = c;
    }
    return i;
}

// Text in the format's font needs no run of its own until another font
// follows.
constexpr bool NeedsRun(const Cell& cell, const QVLogFont* runFont) {
    // Once a cell has runs, text in the format's own font needs one too; otherwise the runs would
    // no longer cover the whole text.
    return runFont != nullptr || cell.runs != 0;
}
// AddRunFontBlock for text that needs a run.
void AddRun(OutputDocument& document, Cell& cell, const QVLogFont* runFont, std::size_t before);

}  // namespace

std::size_t AppendCellText(OutputDocument& document, std::u16string_view text, const QVLogFont* runFont) {
    if (!document.currentCell) ThrowResult(ResultFailure);
    if (text.empty()) return 0;
    Cell& cell = *document.currentCell;
    // Tested with the units given, before any are dropped, so it may refuse slightly early. Only
    // the units really kept are counted further down.
    if (document.textUnits + text.size() > document.textBudget) ThrowResult(ResultOutOfMemory);
    // Text that is last in the pool grows in place. Any other text, including a shared string
    // shown by ShareCellText, is first copied to the pool's end, so the shared units are never
    // written to.
    const std::size_t before = cell.text.size();
    // The units kept are at most the units given.
    char16_t* const start = document.texts.Grow(cell.text.data(), before, text.size());
    char16_t* out = start + before;
    // Units kept as they are are copied as they are checked.
    const std::size_t plain = UnchangedPrefix<true>(text, out);
    out += plain;
    // Units a, 0, line feed, b come out as a, 0x0B, b: four given, three appended.
    for (std::size_t i = plain; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == 0 || c == 1) continue;
        if (c == 10) {
            *out++ = 0x0B;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            // A pair must lie within one call. A high unit that ends the text is dropped, and so
            // is a low unit that opens the next call.
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                *out++ = c;
                *out++ = text[++i];
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            continue;
        } else {
            *out++ = c;
        }
    }
    const std::size_t size = std::size_t(out - start);
    // Gives back the room reserved for dropped units, so the next list starts directly after the
    // last unit kept.
    document.texts.Close(start, size);
    if (size > document.cellTextLimit) ThrowResult(ResultOutOfMemory);
    cell.text = CellText(start, static_cast<std::uint32_t>(size));
    const std::size_t appended = size - before;
    document.textUnits += appended;
    // Runs only after the cell has its new text, since AddRun takes the run's end from the text's
    // length. Nothing appended means no run, so empty runs do not arise here.
    if (appended > 0 && NeedsRun(cell, runFont)) AddRun(document, cell, runFont, before);
    return appended;
}

// False for text with any surrogate, paired or not, so ShareCellText copies such text instead of
// sharing it.
bool KeepsUnchanged(std::u16string_view text) { return UnchangedPrefix<false>(text, nullptr) == text.size(); }

std::size_t ShareCellText(OutputDocument& document, std::u16string_view text) {
    return ShareCellText(document, text, KeepsUnchanged(text));
}

// The fallback also reports the errors: AppendCellText throws when there is no current cell, and
// when text that needs no change is over the cell's limit.
std::size_t ShareCellText(OutputDocument& document, std::u16string_view text, bool unchanged) {
    // Kept as it is only when AppendCellText would keep every unit.
    if (!unchanged || !document.currentCell || !document.currentCell->text.empty() || text.empty() ||
        text.size() > document.cellTextLimit)
        return AppendCellText(document, text, nullptr);
    if (document.textUnits + text.size() > document.textBudget) ThrowResult(ResultOutOfMemory);
    // Only the pointer and length are kept, so the caller's units must neither move nor change
    // while the grid is in use.
    document.currentCell->text = CellText(text.data(), static_cast<std::uint32_t>(text.size()));
    document.textUnits += text.size();
    return text.size();
}

namespace {

// The document font list's index: the 90 bytes of a font to its 1-based index.
std::uint16_t FindOrAddDocumentFont(OutputDocument& document, const QVLogFont& font) {
    // Index 0 marks the remembered font as not set, which works because real indexes start at 1.
    if (document.lastFontIndex != 0 && SameBytes(document.lastFont, font)) return document.lastFontIndex;
    if (auto found = document.fontIndex.find(font); found != document.fontIndex.end()) {
        document.lastFont = font;
        document.lastFontIndex = found->second;
        return found->second;
    }
    // A run's font index has 16 bits.
    if (document.fonts.size() >= kMaxDocumentFonts) ThrowResult(ResultOutOfMemory);
    auto copy = CopyLogFont(font);
    // The last unit of the face is zeroed in the listed copy, so its name always ends. The lookup
    // key keeps the bytes as given, so the same font is found again.
    copy->face[31] = 0;
    document.fonts.push_back(copy);
    // Taken after the push, so the first font gets 1. The limit above keeps the index within 16
    // bits.
    auto index = static_cast<std::uint16_t>(document.fonts.size());
    document.fontIndex.emplace(font, index);
    document.lastFont = font;
    document.lastFontIndex = index;
    return index;
}

// At the default cell text limit each length fits; the clamp matters when that limit is raised.
std::uint16_t ClampToU16(std::size_t value) {
    return value > 0xFFFF ? std::uint16_t(0xFFFF) : std::uint16_t(value);
}

}  // namespace

bool SameRunFormat(const QVFontBlock& a, const QVFontBlock& b) {
    // Runs equal here are merged by AddRun, so a format field added to the record must be compared
    // here too, or text that differs in it would lose the difference.
    return a.font == b.font && a.reserved0 == b.reserved0 && a.textColor == b.textColor &&
           a.fieldId == b.fieldId && a.fieldFlags == b.fieldFlags && a.inField == b.inField &&
           a.background == b.background && a.reserved1 == b.reserved1 && a.reserved2 == b.reserved2 &&
           a.verticalPosition == b.verticalPosition;
}

namespace {

// The run the font gives, over no text yet.
QVFontBlock RunOfFont(OutputDocument& document, const Cell& cell, const QVLogFont* runFont) {
    const QVLogFont* font = runFont;
    if (font == nullptr && cell.format != nullptr && (cell.format->applyFlags & kApplyFont) &&
        cell.format->font)
        font = cell.format->font.get();
    if (font == nullptr) {
        SheetDefaults& defaults = GetSheetDefaults();
        font = defaults.defaultFont.get();
    }
    QVFontBlock run = MakeDefaultFontBlock();
    // Building a run may add its font to the document's list, so this can throw when the list is
    // full, even for a run that is not stored.
    run.font = FindOrAddDocumentFont(document, *font);
    if (font->color != kAutoForeground) run.textColor = font->color;
    // The two records number these differently: 1 in the font is subscript and becomes 0x02, while
    // 2 is superscript and becomes 0x01.
    if (font->verticalAlign == 1) run.verticalPosition = 0x02;
    if (font->verticalAlign == 2) run.verticalPosition = 0x01;
    return run;
}

void PushRun(OutputDocument& document, Cell& cell, const QVFontBlock& run) {
    if (cell.runs == 0) {
        if (document.runLists.size() >= 0xFFFFFFFFu) ThrowResult(ResultOutOfMemory);
        document.runLists.emplace_back();
        cell.runs = static_cast<std::uint32_t>(document.runLists.size());
    }
    RunList& list = document.runLists[cell.runs - 1];
    const std::size_t size = list.size();
    if (size >= 0xFFFFFFFFu) ThrowResult(ResultOutOfMemory);
    // If another cell's runs were added since, the list moves to the end of the pool. The stored
    // view is therefore replaced below, and views taken earlier go stale.
    QVFontBlock* const start = document.runs.Grow(list.data(), size, 1);
    start[size] = run;
    document.runs.Close(start, size + 1);
    list = RunList(start, static_cast<std::uint32_t>(size + 1));
}

}  // namespace

QVFontBlock ImpliedRun(OutputDocument& document, const Cell& cell) {
    QVFontBlock run = RunOfFont(document, cell, nullptr);
    run.length = ClampToU16(cell.text.size());
    return run;
}

void AddRunFontBlock(OutputDocument& document, Cell& cell, const QVLogFont* runFont, std::size_t before) {
    if (NeedsRun(cell, runFont)) AddRun(document, cell, runFont, before);
}

namespace {

void AddRun(OutputDocument& document, Cell& cell, const QVLogFont* runFont, std::size_t before) {
    // The first run of its own makes the earlier text's font explicit. With "abc" already there
    // and "de" added in another font, the cell gets a run at 0 of length 3, then one at 3 of
    // length 2.
    if (cell.runs == 0 && before > 0) {
        QVFontBlock implied = RunOfFont(document, cell, nullptr);
        implied.length = ClampToU16(before);
        PushRun(document, cell, implied);
    }
    QVFontBlock run = RunOfFont(document, cell, runFont);
    const std::size_t length = cell.text.size();
    // Read after the implied run is pushed, since that creates or moves the list.
    const RunList runs = CellRuns(document, cell);
    if (!runs.empty() && SameRunFormat(runs.back(), run)) {
        // A reference into the pool, so the stored run itself is lengthened. Adding "f" in the
        // same font to the example above makes the second run 6 - 3 = 3 long.
        QVFontBlock& last = runs.back();
        last.length = ClampToU16(length - std::min<std::size_t>(last.start, length));
        return;
    }
    std::size_t start = runs.empty() ? 0 : std::size_t(runs.back().start) + runs.back().length;
    run.start = ClampToU16(start);
    // The start is limited to the text's length, so the unsigned subtraction cannot wrap.
    run.length = ClampToU16(length - std::min(start, length));
    PushRun(document, cell, run);
}

}  // namespace

void TrimGrid(OutputDocument& document) {
    // Only rows at the end are dropped; a blank row between others stays, so row numbers do not
    // shift.
    auto rowHasContent = [](const Row& row) {
        return std::any_of(row.cells.begin(), row.cells.end(), [](const Cell& c) { return !c.IsBlank(); });
    };
    while (!document.rows.empty() && !rowHasContent(*document.rows.back())) document.rows.pop_back();

    // Each row is searched from its right end and only beyond the widest column found so far.
    // Merge flags do not count here, so a merged range that reaches past the last text or formula
    // is cut.
    std::size_t columns = 0;
    for (const auto& row : document.rows)
        for (std::size_t c = row->cells.size(); c > columns; --c) {
            const Cell& cell = row->cells[c - 1];
            if (!cell.text.empty() || cell.hasFormula) {
                columns = c;
                break;
            }
        }
    if (columns == 0) {
        // Rows of no cells are no table: an empty document.
        document.rows.clear();
        document.columnCount = 0;
        document.cellCount = 0;
        return;
    }
    // Tests the full rectangle before any row is padded, as many short rows and one wide row can
    // need far more cells than were counted while reading.
    if (std::uint64_t(columns) * document.rows.size() > document.cellBudget) ThrowResult(ResultOutOfMemory);
    for (auto& row : document.rows) {
        if (row->cells.size() > columns) row->cells.resize(columns);
        if (row->cells.size() < columns) {
            // Reserving the exact width first avoids the spare room a vector may add when it grows
            // by itself.
            row->cells.reserve(columns);
            row->cells.resize(columns);
        }
        // A range cut at the right edge must end there. For B1:D1 trimmed to three columns, C1
        // loses the flag that promises a further cell and becomes the range's last.
        row->cells.back().mergeFlags &= std::uint16_t(~kMergeLeftOfLast);
    }
    document.columnCount = static_cast<std::int32_t>(columns);
    document.cellCount = std::uint64_t(columns) * document.rows.size();
}

void FinishSheet(OutputDocument& document) {
    // Cleared before the trim, which may move or drop the cell it points to.
    document.currentCell = nullptr;
    document.columnWidths.clear();
    if (document.rows.empty()) return;
    document.currentRow.reset();
    TrimGrid(document);
    if (document.rows.empty()) return;

    // Width of every column: the first format in list order that covers it.
    const std::size_t columns = document.rows.front()->cells.size();
    std::vector<std::uint32_t> widths(columns, 0);
    // Column c points to itself while open and to a later column once taken. The extra last entry
    // is never taken, so a search past the final column always ends there.
    std::vector<std::size_t> nextOpen(columns + 1);  // next column not yet given a width
    std::iota(nextOpen.begin(), nextOpen.end(), std::size_t(0));
    // The second loop points each column passed on the way straight at the result, so overlapping
    // formats do not walk the same columns again and again.
    auto findOpen = [&](std::size_t c) {
        std::size_t root = c;
        while (nextOpen[root] != root) root = nextOpen[root];
        while (nextOpen[c] != root) c = std::exchange(nextOpen[c], root);
        return root;
    };
    for (const auto& format : document.columnFormats) {
        if (format->firstColumn < 0 || format->lastColumn < format->firstColumn) continue;
        const std::size_t last = std::min<std::size_t>(std::size_t(format->lastColumn) + 1, columns);
        // With 4 columns, a format for 0 to 1 of width 500 and then one for 1 to 3 of width 900,
        // the second starts at column 2, giving 500, 500, 900, 900.
        for (std::size_t c = findOpen(std::min<std::size_t>(std::size_t(format->firstColumn), columns));
             c < last; c = findOpen(c)) {
            widths[c] = format->width;
            nextOpen[c] = c + 1;
        }
    }
    const std::uint32_t defaultWidth = DefaultColumnWidth();
    // Zero stands for no width here, so a column whose format gives 0 also takes the default.
    for (std::uint32_t& width : widths)
        if (width == 0) width = defaultWidth;
    document.columnWidths = std::move(widths);
}

// The array needs room for one placement per cell. With widths 100, 200, 300 and the first two
// cells merged, the first gets x 0 and width 300, the second x 100 and width 200, the third x 300.
void PlaceRow(const OutputDocument& document, const Row& row, CellPlacement* placements) {
    std::uint32_t x = 0;
    CellPlacement* anchor = nullptr;
    const std::size_t columns = std::min(row.cells.size(), document.columnWidths.size());
    for (std::size_t c = 0; c < columns; ++c) {
        CellPlacement& placement = placements[c];
        placement.x = x;
        placement.width = document.columnWidths[c];
        const std::uint16_t flags = row.cells[c].mergeFlags;
        if (anchor != nullptr) {
            anchor->width = SaturatingAdd(anchor->width, placement.width);
            if (!(flags & kMergeLeftOfLast)) anchor = nullptr;
        } else if ((flags & kMergeLeftOfLast) && !(flags & kMergeBelowFirst)) {
            // Only the range's top row gets a widened first cell; in its lower rows each cell
            // keeps its own column's width.
            anchor = &placement;
        }
        x = SaturatingAdd(x, placement.width);
    }
}

// Lays out the whole row to answer for one cell, so PlaceRow is the better choice for many. Before
// FinishSheet there are no widths, and the result is all zero.
CellPlacement PlaceCell(const OutputDocument& document, std::int32_t column, std::int32_t row) {
    if (row < 0 || std::size_t(row) >= document.rows.size()) return {};
    const Row& r = *document.rows[std::size_t(row)];
    if (column < 0 || std::size_t(column) >= r.cells.size() ||
        std::size_t(column) >= document.columnWidths.size())
        return {};
    std::vector<CellPlacement> placements(r.cells.size());
    PlaceRow(document, r, placements.data());
    return placements[std::size_t(column)];
}

HDC GetMeasuringDeviceContext() { return measuringContext; }
void SetMeasuringDeviceContext(HDC context) { measuringContext = context; }

namespace {
SheetDefaults MakeLoadTimeDefaults() {
    SheetDefaults defaults;
    auto font = std::make_shared<QVLogFont>();
    // Negative twentieths of a point, the same form FontParser writes: size 11 gives -220.
    font->height = static_cast<std::int16_t>(-20 * defaults.defaultFontSize);
    font->SetFaceName(defaults.defaultFace);
    defaults.defaultFont = font;
    return defaults;
}
}  // namespace

SheetDefaults& GetSheetDefaults() {
    static SheetDefaults defaults = MakeLoadTimeDefaults();
    return defaults;
}

// Also forgets the cached column width, so the next call of DefaultColumnWidth measures again.
void ResetSheetDefaults() { GetSheetDefaults() = MakeLoadTimeDefaults(); }

std::uint32_t DefaultColumnWidth() {
    SheetDefaults& defaults = GetSheetDefaults();
    if (defaults.defaultColumnWidth == 0xFFFFFFFF) {
        // Without a measuring context this is 960 + 45 = 1005. That result is cached as well, so a
        // context set later has no effect until the defaults are reset.
        double width = double(ColumnWidthFromCharacters(defaults.defaultWidthInCharacters,
                                                        defaults.defaultFace, defaults.defaultFontSize)) +
                       45;
        // The sheet reader skips widths beyond the limit; this only guards it.
        defaults.defaultColumnWidth = width <= 0                 ? 0u
                                      : width >= kMaxColumnWidth ? kMaxColumnWidth
                                                                 : std::uint32_t(width);
    }
    return defaults.defaultColumnWidth;
}

std::int32_t ColumnWidthFromCharacters(double characters, std::u16string_view face, double points) {
    constexpr std::int32_t fallback = 960;
    if (face.empty() || GetMeasuringDeviceContext() == nullptr) return fallback;
    std::optional<int> digit = MeasureMaxDigitWidth(face, points);
    if (!digit || *digit <= 0) return fallback;
    const double w = *digit;
    // For 10 characters and a digit width of 100: 128 / 100 is cut to 1, (1 + 2560) / 256 * 100 is
    // about 1000.4, cut to 1000, and the result is 1045.
    double inner = std::trunc((std::trunc(128.0 / w) + characters * 256.0) / 256.0 * w);
    return SaturateToInt32(RoundHalfAway(inner + 45));
}

std::shared_ptr<ColumnFormat> ReadColumnFormat(const std::vector<std::shared_ptr<DOM::Attribute>>& attributes,
                                               const std::vector<std::shared_ptr<CellFormat>>& cellFormats) {
    auto format = std::make_shared<ColumnFormat>();
    format->width = DefaultColumnWidth();
    // Without attributes the format is returned not valid, with the default width and no style.
    if (attributes.empty()) return format;
    format->valid = true;
    double characters = -1;
    for (const auto& attribute : attributes) {
        if (attribute->namespaceId != NamespaceID::SpreadsheetML &&
            attribute->namespaceId != NamespaceID::SpreadsheetMLStrict)
            continue;
        std::int32_t n = 0;
        switch (attribute->nameId) {
            case AttributeID::min:
                if (XmlSimpleTypeParser::TryParseInt(attribute->value, &n) && n >= 1)
                    format->firstColumn = n - 1;
                break;
            case AttributeID::max:
                if (XmlSimpleTypeParser::TryParseInt(attribute->value, &n) && n >= 1)
                    format->lastColumn = n - 1;
                break;
            case AttributeID::style:
                // An index outside the table leaves the style empty, and the table's first format
                // then takes its place below.
                if (XmlSimpleTypeParser::TryParseInt(attribute->value, &n) && n >= 0 &&
                    std::size_t(n) < cellFormats.size())
                    format->style = cellFormats[std::size_t(n)];
                break;
            case AttributeID::width: {
                double width = 0;
                // Only noted here, because the measurement needs the style's font and the style
                // attribute may come later.
                if (XmlSimpleTypeParser::ParseDouble(attribute->value, &width)) characters = width;
                break;
            }
            default: break;
        }
    }
    // The format is still returned. A last column before the first is not caught here; FinishSheet
    // skips such a format.
    if (format->firstColumn < 0 || format->lastColumn < 0) format->valid = false;
    if (!format->style && !cellFormats.empty()) format->style = cellFormats.front();
    if (characters > 0 && format->style && format->style->font) {
        const QVLogFont& font = *format->style->font;
        // Turns the font's height back into points without its sign: -220 gives 11.
        const std::int32_t width =
            ColumnWidthFromCharacters(characters, font.FaceName(), std::fabs(font.height / 20.0));
        // A width that does not fit the field is skipped like one that does not parse.
        if (width >= 0 && std::uint32_t(width) <= kMaxColumnWidth) format->width = std::uint32_t(width);
    }
    return format;
}

}  // namespace Vexlor::Import
