#include "hostdoc/TextBlock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "base/FilterResult.h"
#include "import/CellFormat.h"
#include "numfmt/NumberFormatConversion.h"

namespace Vexlor {

template <class Index>
void HashIndex<Index>::Insert(std::uint64_t hash, Index index) {
    if (2 * (count_ + 1) > slots_.size()) {
        std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots_.size()));
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old)
            if (slot.index != 0) {
                std::size_t k = slot.spread & mask;
                while (slots_[k].index != 0) k = (k + 1) & mask;
                slots_[k] = slot;
            }
    }
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t spread = Spread(hash);
    std::size_t k = spread & mask;
    while (slots_[k].index != 0) k = (k + 1) & mask;
    slots_[k] = Slot{spread, index};
    ++count_;
}

// The room grew with the entries, so emptying costs what filling did.
template <class Index>
void HashIndex<Index>::Clear() {
    if (count_ != 0) std::fill(slots_.begin(), slots_.end(), Slot{});
    count_ = 0;
}

template class HashIndex<std::uint16_t>;
template class HashIndex<std::uint32_t>;

}  // namespace Vexlor

namespace Vexlor::Import {

namespace {

// A block's record keys past this many go when it is cleared.
constexpr std::size_t kLargeRecordKeys = std::size_t(1) << 16;

// How many cells ahead a format is loaded as the blocks are cut (a cell
// costs little there), and an index slot as a block's cells are built.
constexpr std::size_t kFormatsAhead = 32;
constexpr std::size_t kSlotsAhead = 16;

// Next 1-based index of a list whose index has 16 bits.
std::uint16_t NextIndex(std::size_t size) {
    if (size >= kMaxBlockEntries) ThrowResult(ResultOutOfMemory);
    return static_cast<std::uint16_t>(size + 1);
}

constexpr std::array<TabStop, 14> kDefaultTabStops = [] {
    std::array<TabStop, 14> stops{};
    for (std::size_t k = 0; k < stops.size(); ++k)
        stops[k] = TabStop{1, static_cast<std::uint16_t>(1134 * (k + 1))};
    return stops;
}();

std::uint16_t AlignmentBits(const Cell& cell) {
    HorizontalAlignment alignment = HorizontalAlignment::General;
    if (cell.format != nullptr && (cell.format->applyFlags & kApplyAlignment))
        alignment = cell.format->horizontal;
    switch (alignment) {
        case HorizontalAlignment::Center:
        case HorizontalAlignment::CenterContinuous: return kAlignCenter;
        case HorizontalAlignment::Distributed:
        case HorizontalAlignment::Justify: return kAlignJustify;
        case HorizontalAlignment::Right: return kAlignRight;
        case HorizontalAlignment::Fill:
        case HorizontalAlignment::Left: return 0;
        case HorizontalAlignment::General:
            if (cell.type == CellTypeBoolean) return kAlignCenter;
            if (cell.type == CellTypeDate || cell.type == CellTypeNumber) return kAlignRight;
            return 0;
    }
    return 0;
}

void FillTabStops(QVParagraph& paragraph) {
    TabStop tabs[14];
    std::memcpy(tabs, paragraph.tabs, sizeof tabs);
    if (tabs[0].position == 32767) {
        std::copy(kDefaultTabStops.begin(), kDefaultTabStops.end(), tabs);
    } else {
        std::size_t n = 0;
        while (n < 14 && tabs[n].position != 32767) ++n;
        if (n == 14) return;
        const std::uint16_t p = tabs[n - 1].position;
        std::size_t m = 0;
        while (m < 14 && kDefaultTabStops[m].position <= p) ++m;
        if (m == 14) return;
        if (n < m) {
            for (std::size_t k = 0; m + k < 14; ++k) tabs[n + k] = kDefaultTabStops[m + k];
        } else {
            for (std::size_t k = n; k < 14; ++k) tabs[k] = kDefaultTabStops[k];
        }
    }
    std::memcpy(paragraph.tabs, tabs, sizeof tabs);
}

}  // namespace

QVFieldData MakeFieldData() { return QVFieldData{}; }

BlockCounts& BlockCounts::operator+=(const BlockCounts& other) {
    textUnits += other.textUnits;
    cells += other.cells;
    visible += other.visible;
    runs += other.runs;
    extraUnits += other.extraUnits;
    codedCells += other.codedCells;
    codeUnits += other.codeUnits;
    mergeFlags |= other.mergeFlags;
    return *this;
}

void BlockIndexes::Grow(std::size_t entry) { slots_.resize(std::max(entry + 1, 2 * slots_.size())); }

std::uint32_t DocumentLookups::HostFormatOf(std::u16string_view code) {
    const std::uint64_t codeHash = HashText(code);
    if (const std::uint32_t found =
            hostFormatIndex.Find(codeHash, [&](std::uint32_t i) { return hostFormats[i - 1].code == code; }))
        return found;
    HostFormat host;
    host.code = code;
    host.text = HostNumberFormat(code);
    host.hash = HashText(host.text);
    hostFormats.push_back(std::move(host));
    const auto index = static_cast<std::uint32_t>(hostFormats.size());
    hostFormatIndex.Insert(codeHash, index);
    return index;
}

std::uint32_t DocumentLookups::HostFormatOf(const NumberFormatEntry& entry) {
    const auto address = reinterpret_cast<std::uintptr_t>(&entry);
    if (const std::uint32_t found = entryIndex.Find(
            address, [&](std::uint32_t i) { return hostFormatOfEntry[i - 1].entry == &entry; }))
        return hostFormatOfEntry[found - 1].hostFormat;
    const std::uint32_t hostFormat = HostFormatOf(entry.code);
    hostFormatOfEntry.push_back({&entry, hostFormat});
    entryIndex.Insert(address, static_cast<std::uint32_t>(hostFormatOfEntry.size()));
    return hostFormat;
}

std::uint32_t DocumentLookups::ParagraphOf(const QVParagraph& paragraph) {
    // Formats made one after the other mostly have one paragraph record
    // (bench/ImportBench styles: all of them).
    if (lastParagraph != 0 && SameBytes(paragraphs[lastParagraph - 1].paragraph, paragraph))
        return lastParagraph;
    lastParagraph = FindOrAddParagraph(paragraph);
    return lastParagraph;
}

std::uint32_t DocumentLookups::FindOrAddParagraph(const QVParagraph& paragraph) {
    const std::uint64_t key = HashBytes(&paragraph, sizeof paragraph);
    if (const std::uint32_t found = paragraphIndex.Find(
            key, [&](std::uint32_t i) { return SameBytes(paragraphs[i - 1].paragraph, paragraph); }))
        return found;
    MadeParagraph made;
    made.paragraph = paragraph;
    made.format = ParagraphTemplate();
    made.format.paragraph = paragraph;
    FillTabStops(made.format.paragraph);
    made.hash = HashBytes(&made.format, sizeof made.format);
    paragraphs.push_back(made);
    const auto index = static_cast<std::uint32_t>(paragraphs.size());
    paragraphIndex.Insert(key, index);
    return index;
}

namespace {

// A run's fields, without the padding between them, for its hash (the
// last ones overlap: runs are compared in full).
std::array<std::uint64_t, 3> RunFields(const QVFontBlock& run) {
    return {std::uint64_t(run.font) | std::uint64_t(run.start) << 16 | std::uint64_t(run.length) << 32 |
                std::uint64_t(run.reserved0) << 48,
            std::uint64_t(run.textColor) | std::uint64_t(run.fieldId) << 32 |
                std::uint64_t(run.fieldFlags) << 48 | std::uint64_t(run.inField) << 56,
            std::uint64_t(run.background) | std::uint64_t(run.reserved1) << 32 |
                std::uint64_t(run.reserved2) << 48 | std::uint64_t(run.verticalPosition) << 56};
}

bool SameRun(const QVFontBlock& a, const QVFontBlock& b) {
    return a.start == b.start && a.length == b.length && SameRunFormat(a, b);
}

}  // namespace

std::uint32_t DocumentLookups::RunOf(const QVFontBlock& run) {
    // Formats of one font mostly give it one run (bench/ImportBench styles:
    // 500 fonts, a cell's font mostly not the one before).
    if (run.font < runOfFont.size())
        if (const std::uint32_t last = runOfFont[run.font]; last != 0 && SameRun(runs[last - 1], run))
            return last;
    const auto fields = RunFields(run);
    const std::uint64_t hash = HashBytes(fields.data(), sizeof fields);
    std::uint32_t index = runIndex.Find(hash, [&](std::uint32_t i) { return SameRun(runs[i - 1], run); });
    if (index == 0) {
        runs.push_back(run);
        index = static_cast<std::uint32_t>(runs.size());
        runIndex.Insert(hash, index);
    }
    if (run.font >= runOfFont.size()) runOfFont.resize(std::size_t(run.font) + 1, 0);
    runOfFont[run.font] = index;
    return index;
}

const CellInfo* DocumentLookups::RecordLike(const CellInfo& record) {
    // Formats made one after the other mostly differ in their fonts alone
    // (bench/ImportBench styles: a fill per 500 formats).
    if (lastRecord != nullptr && SameBytes(*lastRecord, record)) return lastRecord;
    lastRecord = FindOrAddRecord(record);
    return lastRecord;
}

const CellInfo* DocumentLookups::FindOrAddRecord(const CellInfo& record) {
    const std::uint64_t hash = HashBytes(&record, sizeof record);
    if (const std::uint32_t found =
            recordIndex.Find(hash, [&](std::uint32_t i) { return SameBytes(*records[i - 1], record); }))
        return records[found - 1];
    records.push_back(&record);
    recordIndex.Insert(hash, static_cast<std::uint32_t>(records.size()));
    return &record;
}

std::uint16_t DocumentLookups::AddFontsLike(const std::vector<std::shared_ptr<QVLogFont>>& fonts,
                                            std::uint16_t font) {
    // Fonts join the document as the cells' formats first need them.
    if (sameFonts.empty()) sameFonts.push_back(0);
    while (sameFonts.size() <= fonts.size()) {
        const auto index = static_cast<std::uint16_t>(sameFonts.size());
        const QVLogFont& value = *fonts[index - 1];
        const std::uint64_t hash = HashBytes(&value, sizeof value);
        std::uint32_t first =
            fontValueIndex.Find(hash, [&](std::uint32_t i) { return SameBytes(*fonts[i - 1], value); });
        if (first == 0) {
            fontValueIndex.Insert(hash, index);
            first = index;
        }
        sameFonts.push_back(static_cast<std::uint16_t>(first));
    }
    return sameFonts[font];
}

TextBlock::TextBlock(std::vector<std::shared_ptr<Row>> blockRows, OutputDocument& doc)
    : rows(std::move(blockRows)), document(&doc) {
    (void)AddUniqueString(*this, GetSheetDefaults().defaultFace);
}

void TextBlock::Clear() {
    textLength = 0;
    // A block's records grow with its cells, covered ones too: they go.
    records.clear();
    records.shrink_to_fit();
    fontBlocks.clear();
    fonts.clear();
    paragraphBlocks.clear();
    paragraphFormats.clear();
    strings.clear();
    stringText.clear();
    fields.clear();
    cellFormats.clear();
    // Kept for the next block unless covered cells made it large.
    recordKeys.clear();
    if (recordKeys.capacity() > kLargeRecordKeys) recordKeys.shrink_to_fit();
    paragraphIndex.Clear();
    stringIndex.Clear();
    cellFormatIndex.Clear();
    recentFormulas = {};
    nextRecentFormula = 0;
    ++lookups.block;  // the block's indexes of the document's entries go with its lists
}

const CellInfo* CellRecordKey(const Cell& cell) {
    return cell.format != nullptr ? &cell.format->cellInfo : nullptr;
}

const TabStop* DefaultTabStops() { return kDefaultTabStops.data(); }

BigPar ParagraphTemplate() { return BigPar{}; }

void LayOutCellRecords(TextBlock& block) {
    std::size_t cells = 0;
    for (const auto& row : block.rows) cells += row->cells.size();
    if (block.records.size() == cells) return;
    block.records.clear();
    block.records.reserve(cells);
    std::vector<CellPlacement> placements;
    // The records of the row placed last, as every row like it starts.
    std::vector<CellRecord> prepared;
    const Row* placed = nullptr;
    // Where a row's cells sit follows from the column widths and their merge
    // flags: a row with the flags of the row before sits as that one does.
    // Without merged cells (as counted when the block was cut) the lengths
    // alone tell (bench/ImportBench numbers: its rows are placed alike).
    const bool merges = block.counts.cells != cells || block.counts.mergeFlags != 0;
    auto samePlacement = [merges](const Row& a, const Row& b) {
        return a.cells.size() == b.cells.size() &&
               (!merges ||
                std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(),
                           [](const Cell& x, const Cell& y) { return x.mergeFlags == y.mergeFlags; }));
    };
    for (const auto& row : block.rows) {
        if (placed == nullptr || !samePlacement(*placed, *row)) {
            placements.resize(row->cells.size());
            PlaceRow(*block.document, *row, placements.data());
            prepared.assign(row->cells.size(), CellRecord{});
            for (std::size_t c = 0; c < row->cells.size(); ++c) {
                prepared[c].x = placements[c].x;
                prepared[c].width = placements[c].width;
                prepared[c].mergeFlags = row->cells[c].mergeFlags;
            }
            placed = row.get();
        }
        block.records.insert(block.records.end(), prepared.begin(), prepared.end());
    }
}

std::vector<std::vector<std::shared_ptr<Row>>> GroupMergedRows(const OutputDocument& document) {
    std::vector<std::vector<std::shared_ptr<Row>>> groups;
    for (const auto& row : document.rows) {
        const bool continues = std::any_of(row->cells.begin(), row->cells.end(), [](const Cell& c) {
            return (c.mergeFlags & kMergeBelowFirst) != 0;
        });
        if (groups.empty() || !continues) groups.emplace_back();
        groups.back().push_back(row);
    }
    return groups;
}

namespace {

// Walks the cells of rows, across rows, a fixed distance ahead of the cell
// worked on and starts load(cell) on each: what a cell needs from far
// apart in memory is on its way while the cells before it are worked on.
template <class Load>
class CellsAhead {
public:
    CellsAhead(const std::vector<std::shared_ptr<Row>>& rows, std::size_t distance, Load load)
        : rows_(rows), load_(load) {
        for (std::size_t k = 0; k < distance; ++k) Next();
    }
    void Next() {
        if (cell_ == end_) [[unlikely]] {
            for (; cell_ == end_ && row_ < rows_.size(); ++row_) {
                cell_ = rows_[row_]->cells.data();
                end_ = cell_ + rows_[row_]->cells.size();
            }
            if (cell_ == end_) return;
        }
        load_(*cell_++);
    }

private:
    const std::vector<std::shared_ptr<Row>>& rows_;
    Load load_;
    std::size_t row_ = 0;  // the next row to start
    const Cell* cell_ = nullptr;
    const Cell* end_ = nullptr;
};

// Counts one row's cells, as its block is cut. A column's cells mostly
// share one format: the code of the format seen last is at hand
// (bench/ImportBench numbers).
struct RowCounter {
    const OutputDocument& document;
    const CellFormat* format = nullptr;  // none: no number format either
    std::size_t codeUnits = 0;           // of format's code
    bool coded = false;                  // format has a number format

    // Before each cell, ahead.Next() runs.
    template <class Ahead>
    void Count(BlockCounts& counts, const Row& row, Ahead& ahead) {
        counts.cells += row.cells.size();
        std::uint64_t visible = 0, textUnits = 0, runs = 0, codedCells = 0, units = 0;
        std::uint16_t merged = 0;
        for (const Cell& cell : row.cells) {
            ahead.Next();
            merged |= cell.mergeFlags;
            if (IsCovered(cell)) continue;
            ++visible;
            textUnits += 1 + cell.text.size();
            runs += cell.runs == 0 ? 1 : CellRuns(document, cell).size();
            // Most cells have no extras: no call to find them (bench/ImportBench numbers).
            if (cell.extra != 0)
                if (const CellExtra* more = FindCellExtra(document, cell))
                    counts.extraUnits += more->hyperlinkTarget.size() + more->formula.size();
            if (cell.format != format) {
                format = cell.format;
                coded = format != nullptr && format->numberFormat;
                codeUnits = coded ? format->numberFormat->code.size() : 0;
            }
            if (coded) {
                ++codedCells;
                units += codeUnits;
            }
        }
        counts.visible += visible;
        counts.textUnits += textUnits;
        counts.runs += runs;
        counts.codedCells += codedCells;
        counts.codeUnits += units;
        counts.mergeFlags |= merged;
    }
};

}  // namespace

std::vector<BlockCut> CutTextBlocks(const OutputDocument& document) {
    std::vector<BlockCut> cuts;
    std::size_t pendingFirst = 0;  // the first row of the block being cut
    BlockCounts running;
    auto close = [&](std::size_t end) {
        if (end > pendingFirst) {
            if (cuts.size() == kMaxTextBlocks) ThrowResult(ResultOutOfMemory);
            cuts.push_back(BlockCut{pendingFirst, end, running});
        }
        pendingFirst = end;
        running = {};
    };
    // The groups of GroupMergedRows, found in place: rows [first, end).
    const auto& rows = document.rows;
    RowCounter counter{document};
    // A sheet of many formats reads each cell's format from far apart: the
    // formats of the cells ahead are loaded while those before them are
    // counted (bench/ImportBench styles).
    CellsAhead formatsAhead(rows, kFormatsAhead, [](const Cell& cell) {
        if (cell.format != nullptr) __builtin_prefetch(&cell.format->numberFormat);
    });
    auto continues = [](const Row& row) {
        return std::any_of(row.cells.begin(), row.cells.end(),
                           [](const Cell& c) { return (c.mergeFlags & kMergeBelowFirst) != 0; });
    };
    for (std::size_t first = 0, end = 0; first < rows.size(); first = end) {
        BlockCounts group;
        for (end = first; end < rows.size() && (end == first || continues(*rows[end])); ++end)
            counter.Count(group, *rows[end], formatsAhead);
        if (running.textUnits + group.textUnits > kMaxBlockText || end - pendingFirst > kMaxBlockRows) {
            close(first);
            if (group.textUnits > kMaxBlockText || end - first > kMaxBlockRows)
                ThrowResult(ResultOutOfMemory);
        }
        running += group;
        if (running.textUnits >= kBlockTextTarget) close(end);
    }
    close(rows.size());
    return cuts;
}

void TextBlock::Restart() {
    Clear();
    rows.clear();
    counts = {};
    (void)AddUniqueString(*this, GetSheetDefaults().defaultFace);
}

std::vector<std::shared_ptr<TextBlock>> BuildTextBlocks(OutputDocument& document) {
    // Cutting can fail: the rows move only once nothing else can.
    const std::vector<BlockCut> cuts = CutTextBlocks(document);
    std::vector<std::shared_ptr<TextBlock>> blocks;
    blocks.reserve(cuts.size());
    for (const BlockCut& cut : cuts) {
        blocks.push_back(std::make_shared<TextBlock>(std::vector<std::shared_ptr<Row>>(), document));
        TextBlock& block = *blocks.back();
        block.rows.reserve(cut.end - cut.first);
        block.counts = cut.counts;
    }
    // The rows move into the room made for them.
    auto& rows = document.rows;
    for (std::size_t b = 0; b < cuts.size(); ++b)
        for (std::size_t r = cuts[b].first; r < cuts[b].end; ++r)
            blocks[b]->rows.push_back(std::move(rows[r]));
    rows.clear();
    return blocks;
}

namespace {

// text's index, with its hash known.
std::uint16_t AddHashedString(TextBlock& block, std::u16string_view text, std::uint64_t hash) {
    if (std::uint16_t found = block.stringIndex.Find(
            hash, [&](std::uint16_t i) { return block.StringText(block.strings[i - 1]) == text; }))
        return found;
    const std::uint16_t index = NextIndex(block.strings.size());
    const auto offset = static_cast<std::uint32_t>(block.stringText.size());
    block.stringText.append(text);
    block.strings.push_back(BlockString{hash, offset, static_cast<std::uint32_t>(text.size())});
    block.stringIndex.Insert(hash, index);
    return index;
}

// format's index, with its hash known.
std::uint16_t AddHashedParagraphFormat(TextBlock& block, const BigPar& format, std::uint64_t hash) {
    if (std::uint16_t found = block.paragraphIndex.Find(
            hash, [&](std::uint16_t i) { return SameBytes(block.paragraphFormats[i - 1], format); }))
        return found;
    const std::uint16_t index = NextIndex(block.paragraphFormats.size());
    block.paragraphFormats.push_back(format);
    block.paragraphIndex.Insert(hash, index);
    return index;
}

}  // namespace

std::uint16_t AddUniqueString(TextBlock& block, std::u16string_view text) {
    return AddHashedString(block, text, HashText(text));
}

std::uint16_t AddParagraphFormat(TextBlock& block, const BigPar& format) {
    return AddHashedParagraphFormat(block, format, HashBytes(&format, sizeof format));
}

namespace {

std::uint16_t NextParagraphStart(const TextBlock& block) {
    return block.paragraphBlocks.empty() ? 1
                                         : static_cast<std::uint16_t>(block.paragraphBlocks.back().last + 1);
}

// An Arabic font reads right to left.
bool IsRightToLeftFont(const QVLogFont& font) { return font.charSet == 178; }

// A paragraph whose first run, from firstRun on, is in an Arabic font reads right to left.
bool StartsRightToLeft(const TextBlock& block, std::size_t firstRun, std::uint16_t first) {
    for (std::size_t i = firstRun; i < block.fontBlocks.size(); ++i) {
        const QVFontBlock& run = block.fontBlocks[i];
        if (run.start > first) break;
        if (run.start == first && run.length != 0 && run.font >= 1 && run.font <= block.fonts.size() &&
            IsRightToLeftFont(block.fonts[run.font - 1]))
            return true;
    }
    return false;
}

// Appends to a list with room reserved: only a list without room takes the
// call that grows it, so appending stays small enough to inline
// (bench/ImportBench numbers: a run and a paragraph a cell).
template <class T>
[[gnu::noinline]] void GrowAndAppend(std::vector<T>& list, const T& item) {
    list.push_back(item);
}
template <class T>
[[gnu::always_inline]] inline void Append(std::vector<T>& list, const T& item) {
    if (list.size() == list.capacity()) [[unlikely]] {
        GrowAndAppend(list, item);
        return;
    }
    list.emplace_back(item);
}

// Inlined: every visible cell has its paragraph (bench/ImportBench numbers).
// The paragraph is made as one word: made field by field on the stack, it
// was read back whole before its last stores had landed.
[[gnu::always_inline]] inline void PushParagraphBlock(TextBlock& block, std::uint16_t format,
                                                      std::uint16_t first) {
    static_assert(sizeof(PgBlock) == 8 && offsetof(PgBlock, first) == 2 && offsetof(PgBlock, last) == 4);
    static_assert(std::endian::native == std::endian::little, "the word's fields in their record order");
    const std::uint16_t last = std::max(static_cast<std::uint16_t>(block.textLength), first);
    const std::uint64_t word = std::uint64_t(format) | std::uint64_t(first) << 16 | std::uint64_t(last) << 32;
    if (block.paragraphBlocks.size() >= kMaxBlockEntries) ThrowResult(ResultOutOfMemory);
    Append(block.paragraphBlocks, std::bit_cast<PgBlock>(word));
}

}  // namespace

void AddParagraphBlock(TextBlock& block, BigPar& format, std::size_t firstRun) {
    const std::uint16_t first = NextParagraphStart(block);
    if (!(format.paragraph.flags & kRightToLeft) && StartsRightToLeft(block, firstRun, first))
        format.paragraph.flags |= kRightToLeft;
    FillTabStops(format.paragraph);
    PushParagraphBlock(block, AddParagraphFormat(block, format), first);
}

namespace {

// The text field of the cell's hyperlink: its id, 0 when it has none.
std::uint16_t AddHyperlinkField(TextBlock& block, const Cell& cell) {
    const CellExtra* extra = FindCellExtra(*block.document, cell);
    if (extra == nullptr || extra->hyperlinkColumn < 0 || extra->hyperlinkRow < 0 ||
        extra->hyperlinkTarget.empty())
        return 0;
    QVFieldData field = MakeFieldData();
    field.text = extra->hyperlinkTarget;
    field.type = 1;
    field.id = NextIndex(block.fields.size());
    block.fields.push_back(std::move(field));
    return block.fields.back().id;
}

// The block's indexes of the document's entries, found inline and added by
// a call: a sheet whose formats are many has most cells meet their style
// first in their block (bench/ImportBench styles).

[[gnu::noinline]] std::uint16_t AddBlockString(TextBlock& block, std::uint32_t hostFormat) {
    const DocumentLookups::HostFormat& host = block.lookups.hostFormats[hostFormat - 1];
    const std::uint16_t index = AddHashedString(block, host.text, host.hash);
    block.stringOfHostFormat.Set(hostFormat, block.lookups.block, index);
    return index;
}

// The block's string of the document's host format (1-based).
inline std::uint16_t BlockStringOf(TextBlock& block, std::uint32_t hostFormat) {
    if (const std::uint16_t known = block.stringOfHostFormat.Get(hostFormat, block.lookups.block))
        return known;
    return AddBlockString(block, hostFormat);
}

[[gnu::noinline]] std::uint16_t AddBlockParagraphFormat(TextBlock& block, std::uint32_t paragraph) {
    const DocumentLookups::MadeParagraph& made = block.lookups.paragraphs[paragraph - 1];
    const std::uint16_t index = AddHashedParagraphFormat(block, made.format, made.hash);
    block.formatOfParagraph.Set(paragraph, block.lookups.block, index);
    return index;
}

// The block's paragraph format of the document's made paragraph (1-based).
inline std::uint16_t BlockParagraphFormatOf(TextBlock& block, std::uint32_t paragraph) {
    if (const std::uint16_t known = block.formatOfParagraph.Get(paragraph, block.lookups.block)) return known;
    return AddBlockParagraphFormat(block, paragraph);
}

// The document font of a run (1-based), checked against the document's list.
const QVLogFont& DocumentFontOf(const TextBlock& block, std::uint16_t font) {
    const auto& fonts = block.document->fonts;
    if (font < 1 || font > fonts.size()) ThrowResult(ResultFailure);
    return *fonts[font - 1];
}

// value: the document font whose first of its value is first.
[[gnu::noinline]] std::uint16_t AddBlockFont(TextBlock& block, const QVLogFont& value, std::uint16_t first) {
    const std::uint16_t index = NextIndex(block.fonts.size());
    block.fonts.push_back(value);
    block.fontOfDocumentFont.Set(first, block.lookups.block, index);
    return index;
}

// The block's font of a document font (1-based, checked).
inline std::uint16_t BlockFontOf(TextBlock& block, std::uint16_t font) {
    const QVLogFont& value = DocumentFontOf(block, font);
    const std::uint16_t first = block.lookups.FirstFontLike(block.document->fonts, font);
    if (const std::uint16_t known = block.fontOfDocumentFont.Get(first, block.lookups.block)) return known;
    return AddBlockFont(block, value, first);
}

// The 1-based index of the host number format of the cell's format in the
// document's lookups; 0 when it has no code.
std::uint32_t HostFormatOfCell(DocumentLookups& lookups, const Cell& cell) {
    if (cell.format == nullptr || !cell.format->numberFormat || cell.format->numberFormat->code.empty())
        return 0;
    return lookups.HostFormatOf(*cell.format->numberFormat);
}

// The 1-based string index of the host number format of the cell's
// format; 0 when it has no code.
std::uint16_t AddNumberFormatString(TextBlock& block, const Cell& cell) {
    const std::uint32_t hostFormat = HostFormatOfCell(block.lookups, cell);
    return hostFormat == 0 ? 0 : BlockStringOf(block, hostFormat);
}

// A cell's runs (its own, else the implied one) in block fonts, placed at
// position and tied to the field when it has one; the last run takes the
// closing line feed.
void AddCellRuns(TextBlock& block, const RunList& runs, std::uint16_t fieldId, std::uint16_t position) {
    for (QVFontBlock run : runs) {
        if (fieldId != 0) {
            run.fieldId = fieldId;
            run.fieldFlags |= 0x10;
            run.inField = 1;
        }
        run.font = BlockFontOf(block, run.font);
        run.start = static_cast<std::uint16_t>(run.start + position);
        block.fontBlocks.push_back(run);
    }
    block.fontBlocks.back().length = static_cast<std::uint16_t>(block.fontBlocks.back().length + 1);
}

// The cell's text and its closing line feed; position moves past them.
void AppendCellText(TextBlock& block, const Cell& cell, CellRecord& record, std::uint16_t& position) {
    block.textLength += cell.text.size();
    record.lastChar = static_cast<std::uint16_t>(block.textLength + 1);
    block.textLength += 1;
    position = static_cast<std::uint16_t>(record.lastChar + 1);
}

// The paragraph record a cell's paragraph format is made of: its format's,
// with the alignment the cell gets; rightToLeft: its first run reads so.
QVParagraph CellParagraph(const Cell& cell, bool rightToLeft) {
    QVParagraph paragraph = cell.format != nullptr ? cell.format->paragraph : QVParagraph{};
    paragraph.flags = static_cast<std::uint16_t>((paragraph.flags & ~kAlignMask) | AlignmentBits(cell));
    if (rightToLeft) paragraph.flags |= kRightToLeft;
    return paragraph;
}

// The host reads these cell types as numbers.
constexpr std::uint32_t kNumericCellTypes =
    (1u << CellTypeDate) | (1u << CellTypeNumber) | (1u << CellTypeString);

bool IsNumericCellType(std::int8_t type) {
    return type >= 0 && type < 32 && ((kNumericCellTypes >> type) & 1) != 0;
}

// A cell with runs of its own or a field: its number-format string, runs,
// text and paragraph, worked out in full.
[[gnu::noinline]] void BuildCellInFull(TextBlock& block, const Cell& cell, CellRecord& record,
                                       std::uint16_t& position, std::uint16_t fieldId) {
    record.numberFormatString = AddNumberFormatString(block, cell);
    const std::size_t firstRun = block.fontBlocks.size();
    RunList runs = CellRuns(*block.document, cell);
    QVFontBlock implied;
    if (runs.empty()) {
        implied = ImpliedRun(*block.document, cell);
        runs = RunList(&implied, 1);
    }
    AddCellRuns(block, runs, fieldId, position);
    AppendCellText(block, cell, record, position);
    // The paragraph format follows from the format's paragraph record and
    // the flags the cell gets here, so the format made for them holds for
    // every cell that gets them.
    const std::uint16_t first = NextParagraphStart(block);
    const QVParagraph paragraph = CellParagraph(cell, StartsRightToLeft(block, firstRun, first));
    PushParagraphBlock(block, BlockParagraphFormatOf(block, block.lookups.ParagraphOf(paragraph)), first);
}

// What a cell without runs of its own or a field gets from its format and
// type, worked out the first time the document meets the pair.
[[gnu::noinline]] DocumentLookups::PlainStyle& MakePlainStyle(TextBlock& block, const Cell& cell,
                                                              std::uint64_t key) {
    DocumentLookups& lookups = block.lookups;
    DocumentLookups::PlainStyle style;
    style.format = cell.format;
    style.type = cell.type;
    QVFontBlock run = ImpliedRun(*block.document, cell);
    run.start = 0;
    run.length = 0;
    // The paragraph's one run, over the whole text and its line feed, starts it.
    const bool rightToLeft = IsRightToLeftFont(DocumentFontOf(block, run.font));
    style.run = lookups.RunOf(run);
    style.hostFormat = HostFormatOfCell(lookups, cell);
    style.paragraph = lookups.ParagraphOf(CellParagraph(cell, rightToLeft));
    if (cell.format != nullptr) style.record = lookups.RecordLike(cell.format->cellInfo);
    DocumentLookups::PlainStyle& added = lookups.plainStyles.push_back(style);
    lookups.plainStyleIndex.Insert(key, static_cast<std::uint32_t>(lookups.plainStyles.size()));
    return added;
}

// The key of a cell's pair: formats lie far apart, the type in the low bits.
std::uint64_t PlainStyleKey(const Cell& cell) {
    return reinterpret_cast<std::uintptr_t>(cell.format) ^ static_cast<std::uint8_t>(cell.type);
}

// The pair's style, found by the document's index.
[[gnu::always_inline]] inline DocumentLookups::PlainStyle& FindPlainStyle(TextBlock& block,
                                                                          const Cell& cell) {
    DocumentLookups& lookups = block.lookups;
    const std::uint64_t key = PlainStyleKey(cell);
    const std::uint32_t found = lookups.plainStyleIndex.Find(key, [&](std::uint32_t i) {
        const DocumentLookups::PlainStyle& style = lookups.plainStyles[i - 1];
        return style.format == cell.format && style.type == cell.type;
    });
    return found != 0 ? lookups.plainStyles[found - 1] : MakePlainStyle(block, cell, key);
}

// The pair's style, with the block's indexes of its entries: the one its
// column met last, else the document's.
[[gnu::always_inline]] inline const DocumentLookups::PlainStyle& PlainStyleOf(
    TextBlock& block, const Cell& cell, DocumentLookups::ColumnStyle& column) {
    DocumentLookups& lookups = block.lookups;
    if (column.style == nullptr || column.format != cell.format || column.type != cell.type) [[unlikely]]
        column = {cell.format, &FindPlainStyle(block, cell), cell.type};
    DocumentLookups::PlainStyle& style = *column.style;
    if (style.block != lookups.block) [[unlikely]] {
        style.blockFont = BlockFontOf(block, lookups.runs[style.run - 1].font);
        style.blockString = style.hostFormat != 0 ? BlockStringOf(block, style.hostFormat) : 0;
        style.paragraphFormat = BlockParagraphFormatOf(block, style.paragraph);
        style.block = lookups.block;
    }
    return style;
}

// A cell without runs of its own or a field gets all but its formula from
// its format and type, its record key too. Its text and paragraph start
// where the one before ended, at position.
[[gnu::always_inline]] inline void AddPlainCell(TextBlock& block, const Cell& cell, CellRecord& record,
                                                std::uint16_t& position, const CellInfo*& recordKey,
                                                DocumentLookups::ColumnStyle& column) {
    const DocumentLookups::PlainStyle& style = PlainStyleOf(block, cell, column);
    recordKey = style.record;
    record.numberFormatString = style.blockString;
    Append(block.fontBlocks, block.lookups.runs[style.run - 1]);
    QVFontBlock& run = block.fontBlocks.back();
    run.font = style.blockFont;
    const std::uint16_t first = position;
    run.start = first;
    run.length = static_cast<std::uint16_t>(std::min<std::size_t>(cell.text.size(), 0xFFFF) + 1);
    AppendCellText(block, cell, record, position);
    PushParagraphBlock(block, style.paragraphFormat, first);
}

// The string of a cell's formula: one added lately, compared in full, or
// found as any other.
std::uint16_t AddFormulaString(TextBlock& block, std::u16string_view formula) {
    for (const std::uint16_t recent : block.recentFormulas)
        if (recent != 0 && block.StringText(block.strings[recent - 1]) == formula) return recent;
    const std::uint16_t index = AddUniqueString(block, formula);
    block.recentFormulas[block.nextRecentFormula] = index;
    block.nextRecentFormula = (block.nextRecentFormula + 1) % block.recentFormulas.size();
    return index;
}

// A visible cell's record, runs, text and paragraph: the one path of every
// cell. Inlined, so that a plain cell costs no call (bench/ImportBench
// numbers: its columns repeat a few formats).
[[gnu::always_inline]] inline void BuildCell(TextBlock& block, const Cell& cell, CellRecord& record,
                                             std::uint16_t& position, const CellInfo*& recordKey,
                                             DocumentLookups::ColumnStyle& column) {
    record.firstChar = static_cast<std::uint16_t>(block.textLength + 1);
    record.numeric = IsNumericCellType(cell.type) ? 1 : 0;
    // Most cells have no extras: no call to find them.
    const std::uint16_t fieldId = cell.extra != 0 ? AddHyperlinkField(block, cell) : 0;
    if (cell.hasFormula) record.formulaString = AddFormulaString(block, CellFormula(*block.document, cell));
    if (fieldId == 0 && cell.runs == 0) {
        AddPlainCell(block, cell, record, position, recordKey, column);
        return;
    }
    recordKey = CellRecordKey(cell);
    BuildCellInFull(block, cell, record, position, fieldId);
}

}  // namespace

namespace {

// An index larger than this is looked up a few cells ahead.
constexpr std::size_t kLargeIndex = std::size_t(256) << 10;

// Every cell of the block, row by row; before each, ahead() runs.
template <class Ahead>
void BuildCells(TextBlock& block, std::uint16_t& position, Ahead ahead) {
    CellRecord* next = block.records.data();
    block.recordKeys.resize(block.records.size());
    const CellInfo** key = block.recordKeys.data();
    auto& columns = block.lookups.styleOfColumn;
    for (const auto& row : block.rows) {
        if (row->cells.size() > columns.size()) [[unlikely]]
            columns.resize(row->cells.size());
        DocumentLookups::ColumnStyle* column = columns.data();
        for (const Cell& cell : row->cells) {
            ahead();
            CellRecord& record = *next++;
            const CellInfo*& recordKey = *key++;
            DocumentLookups::ColumnStyle& columnStyle = *column++;
            if (IsCovered(cell)) {
                record.firstChar = position;
                record.lastChar = static_cast<std::uint16_t>(position - 1);
                recordKey = CellRecordKey(cell);
                continue;
            }
            BuildCell(block, cell, record, position, recordKey, columnStyle);
        }
    }
}

}  // namespace

void BuildParagraphs(TextBlock& block) {
    // Reserved once as counted when the block was cut, so appending never
    // reallocates.
    block.fontBlocks.reserve(block.counts.runs);
    block.paragraphBlocks.reserve(block.counts.visible + 1);
    std::uint16_t position = 1;
    LayOutCellRecords(block);
    // A sheet of many formats finds each cell's pair in a table far larger
    // than the cache: the slots of the cells ahead, across rows, are loaded
    // while the cells before them are built (bench/ImportBench styles).
    const DocumentLookups& lookups = block.lookups;
    if (lookups.plainStyleIndex.Bytes() >= kLargeIndex) {
        CellsAhead slots(block.rows, kSlotsAhead, [&lookups](const Cell& cell) {
            lookups.plainStyleIndex.Prefetch(PlainStyleKey(cell));
        });
        BuildCells(block, position, [&slots] { slots.Next(); });
    } else {
        BuildCells(block, position, [] {});
    }
    PgBlock closing;
    if (block.paragraphBlocks.empty()) {
        // No visible cell: a closing paragraph of the plain format.
        closing.format = AddParagraphFormat(block, [] {
            BigPar format = ParagraphTemplate();
            std::copy_n(DefaultTabStops(), 14, format.paragraph.tabs);
            return format;
        }());
        closing.first = closing.last = 1;
    } else {
        closing = block.paragraphBlocks.back();
        closing.first = closing.last = static_cast<std::uint16_t>(closing.last + 1);
    }
    if (block.paragraphBlocks.size() >= kMaxBlockEntries) ThrowResult(ResultOutOfMemory);
    block.paragraphBlocks.push_back(closing);
}

std::u16string HostNumberFormat(std::u16string_view code) { return Parsers::ConvertNumberFormat(code); }

}  // namespace Vexlor::Import
