#include "hostdoc/CellFormatTable.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "base/FilterResult.h"
#include "import/CellFormat.h"

namespace Vexlor::Import {

namespace {

// Takes the neighbour's facing side when it is wider and either the own side
// has no border or both have the same colour.
void MergeSide(CellInfo& own, int side, const CellInfo* neighbour, int facing) {
    if (neighbour == nullptr) return;
    const auto ownWidth = static_cast<std::int16_t>(own.borderWidth[side]);
    const auto otherWidth = static_cast<std::int16_t>(neighbour->borderWidth[facing]);
    if (otherWidth <= ownWidth) return;
    if (ownWidth != 0 && own.borderColor[side] != neighbour->borderColor[facing]) return;
    own.borderWidth[side] = neighbour->borderWidth[facing];
    own.borderColor[side] = neighbour->borderColor[facing];
}

constexpr int kLeft = 0, kTop = 1, kRight = 2, kBottom = 3;

// What decides a cell's entry: its own record, the facing records of its
// neighbours in the block (none at the block's edges or without a format),
// the merge flags that keep a side its own, and its row's custom height.
struct EntryKey {
    const CellInfo* own = nullptr;
    const CellInfo* above = nullptr;
    const CellInfo* below = nullptr;
    const CellInfo* left = nullptr;
    const CellInfo* right = nullptr;
    std::uint32_t customHeight = 0;  // 0 none
    std::uint16_t mergeFlags = 0;
    std::uint16_t belowMergeFlags = 0;
    bool operator==(const EntryKey&) const = default;
};

// The cell's record with its row's height and its neighbours' borders.
CellInfo MakeEntry(const EntryKey& key, std::uint16_t defaultRowHeight) {
    CellInfo info = key.own != nullptr ? *key.own : CellInfo{};
    if (key.customHeight != 0)
        // Heights beyond the 16-bit field saturate below the unset marker.
        info.rowHeight = static_cast<std::uint16_t>(std::min<std::uint32_t>(key.customHeight, 0xFFFE));
    if (info.rowHeight == kUnsetRowHeight && static_cast<std::int16_t>(defaultRowHeight) > 0)
        info.rowHeight = defaultRowHeight;
    if (!(key.mergeFlags & kMergeBelowFirst)) MergeSide(info, kTop, key.above, kBottom);
    if (!(key.mergeFlags & kMergeLeftOfLast)) MergeSide(info, kRight, key.right, kLeft);
    if (!(key.belowMergeFlags & kMergeBelowFirst)) MergeSide(info, kBottom, key.below, kTop);
    if (!(key.mergeFlags & kMergeRightOfFirst)) MergeSide(info, kLeft, key.left, kRight);
    return info;
}

// A cell as its neighbours see it.
struct NeighbourSlot {
    const CellInfo* info = nullptr;  // none without a format
    std::uint16_t mergeFlags = 0;
};

// The table's entries, each kept once: found by the last one, else by hash.
class Entries {
public:
    Entries(std::vector<CellInfo>& table, EntryIndex& index, std::uint16_t defaultRowHeight)
        : table_(table), index_(index), defaultRowHeight_(defaultRowHeight) {}

    // The 1-based index of the key's entry, added when new.
    std::uint16_t Find(const EntryKey& key) {
        const CellInfo info = MakeEntry(key, defaultRowHeight_);
        // Neighbouring cells mostly share their entry (bench/ImportBench
        // styles: cells of formats of their own, alike in fill and border).
        if (last_ != 0 && SameBytes(table_[last_ - 1], info)) return last_;
        const std::uint64_t hash = HashBytes(&info, sizeof info);
        if (const std::uint16_t found =
                index_.Find(hash, [&](std::uint16_t i) { return SameBytes(table_[i - 1], info); }))
            return last_ = found;
        if (table_.size() >= kMaxBlockEntries) ThrowResult(ResultOutOfMemory);
        table_.push_back(info);
        last_ = static_cast<std::uint16_t>(table_.size());
        index_.Insert(hash, last_);
        return last_;
    }

private:
    std::vector<CellInfo>& table_;
    EntryIndex& index_;
    std::uint16_t defaultRowHeight_;
    std::uint16_t last_ = 0;
};

// The slots of the rows around the one whose keys are made: a row's cells
// as their neighbours see them (by their record keys), by column, between
// two empty slots, so that a neighbour beyond either end of the row is
// none. Three rows are at hand, row r in buffer r % 3; a row beyond the
// block's edges is a row of empty slots. start: the index of row r's first
// cell among the block's cells.
class NeighbourRows {
public:
    NeighbourRows(const std::vector<std::shared_ptr<Row>>& rows, const CellInfo* const* keys,
                  std::size_t width)
        : rows_(rows), keys_(keys), stride_(width + 2), slots_((kBuffers + 1) * stride_) {}

    [[nodiscard]] const NeighbourSlot* Above(std::size_t r, std::size_t start) {
        return r == 0 ? Empty() : Of(r - 1, start - rows_[r - 1]->cells.size());
    }
    [[nodiscard]] const NeighbourSlot* Here(std::size_t r, std::size_t start) { return Of(r, start); }
    [[nodiscard]] const NeighbourSlot* Below(std::size_t r, std::size_t start) {
        return r + 1 == rows_.size() ? Empty() : Of(r + 1, start + rows_[r]->cells.size());
    }

private:
    static constexpr std::size_t kBuffers = 3;
    static constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();

    // The empty row after the buffers.
    [[nodiscard]] const NeighbourSlot* Empty() const { return slots_.data() + kBuffers * stride_; }
    // Row r's slots, filled when its buffer holds another row.
    const NeighbourSlot* Of(std::size_t r, std::size_t start) {
        const std::size_t buffer = r % kBuffers;
        NeighbourSlot* slots = slots_.data() + buffer * stride_;
        if (held_[buffer] != r) {
            const Row& row = *rows_[r];
            const CellInfo* const* keys = keys_ + start;
            slots[0] = NeighbourSlot{};
            for (std::size_t j = 0; j < row.cells.size(); ++j)
                slots[j + 1] = {keys[j], row.cells[j].mergeFlags};
            std::fill(slots + row.cells.size() + 1, slots + stride_, NeighbourSlot{});
            held_[buffer] = r;
        }
        return slots;
    }

    const std::vector<std::shared_ptr<Row>>& rows_;
    const CellInfo* const* keys_;  // the block's record keys
    std::size_t stride_;
    std::vector<NeighbourSlot> slots_;  // the buffers, then the empty row
    std::size_t held_[kBuffers] = {kNoRow, kNoRow, kNoRow};
};

// Rows whose slots are equal: the same formats and merge flags (the formats
// alone without merged cells in the block).
bool SameSlots(const Row& a, const Row& b, bool merges) {
    if (a.cells.size() != b.cells.size()) return false;
    if (!merges)
        return std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(),
                          [](const Cell& x, const Cell& y) { return x.format == y.format; });
    return std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(), [](const Cell& x, const Cell& y) {
        return x.format == y.format && x.mergeFlags == y.mergeFlags;
    });
}

// A row like the row before, between rows like them both, with the same
// height, has every key of the row before: it repeats its entries (bench/
// ImportBench numbers: its rows repeat one another's formats).
class RepeatedRows {
public:
    // Whether the next row repeats the row before; likeBelow: it is like
    // the row after it.
    bool Next(bool likeBelow, std::uint32_t customHeight) {
        const bool repeats = aboveLikeItsAbove_ && likeAbove_ && likeBelow && customHeight == aboveHeight_;
        aboveLikeItsAbove_ = likeAbove_;
        likeAbove_ = likeBelow;
        aboveHeight_ = customHeight;
        return repeats;
    }

private:
    bool likeAbove_ = false, aboveLikeItsAbove_ = false;
    std::uint32_t aboveHeight_ = 0;
};

// The key of cell j of a row, from the slots of the rows around it.
EntryKey KeyOf(const NeighbourSlot* above, const NeighbourSlot* here, const NeighbourSlot* below,
               std::size_t j, std::uint32_t customHeight) {
    EntryKey key;
    key.own = here[j + 1].info;
    key.above = above[j + 1].info;
    key.below = below[j + 1].info;
    key.left = here[j].info;
    key.right = here[j + 2].info;
    key.customHeight = customHeight;
    key.mergeFlags = here[j + 1].mergeFlags;
    key.belowMergeFlags = below[j + 1].mergeFlags;
    return key;
}

// A column's cells mostly repeat the key of the cell above: its last key
// and entry, by column (bench/ImportBench numbers).
struct ColumnEntry {
    EntryKey key;
    std::uint16_t entry = 0;  // 0 none yet
};

}  // namespace

void BuildCellFormatTable(TextBlock& block, std::vector<CellInfo>& table) {
    table.clear();
    // The block's own index when the table is its own; else one for this call.
    EntryIndex scratch;
    EntryIndex& index = &table == &block.cellFormats ? block.cellFormatIndex : scratch;
    index.Clear();
    Entries entries(table, index, GetSheetDefaults().defaultRowHeight);
    const auto& rows = block.rows;
    std::size_t width = 0, cellCount = 0;
    for (const auto& row : rows) {
        width = std::max(width, row->cells.size());
        cellCount += row->cells.size();
    }
    // Without merged cells, as counted when the block was cut, rows compare by their formats.
    const bool merges = block.counts.cells != cellCount || block.counts.mergeFlags != 0;
    LayOutCellRecords(block);
    // Keyed as the paragraphs were built, else by the formats' own records.
    if (block.recordKeys.size() != block.records.size()) {
        block.recordKeys.clear();
        for (const auto& row : rows)
            for (const Cell& cell : row->cells) block.recordKeys.push_back(CellRecordKey(cell));
    }
    std::vector<ColumnEntry> byColumn(width);
    NeighbourRows neighbours(rows, block.recordKeys.data(), width);
    RepeatedRows repeated;
    CellRecord* record = block.records.data();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = *rows[i];
        const std::size_t cells = row.cells.size();
        const std::uint32_t customHeight = row.customHeight ? row.height : 0;
        const bool likeBelow = i + 1 < rows.size() && SameSlots(row, *rows[i + 1], merges);
        if (repeated.Next(likeBelow, customHeight)) {
            for (std::size_t j = 0; j < cells; ++j, ++record)
                record->formatIndex = (record - cells)->formatIndex;
            continue;
        }
        const auto start = static_cast<std::size_t>(record - block.records.data());
        const NeighbourSlot* above = neighbours.Above(i, start);
        const NeighbourSlot* here = neighbours.Here(i, start);
        const NeighbourSlot* below = neighbours.Below(i, start);
        for (std::size_t j = 0; j < cells; ++j, ++record) {
            const EntryKey key = KeyOf(above, here, below, j, customHeight);
            ColumnEntry& column = byColumn[j];
            if (column.entry == 0 || !(column.key == key)) column = {key, entries.Find(key)};
            record->formatIndex = column.entry;
        }
    }
}

}  // namespace Vexlor::Import
