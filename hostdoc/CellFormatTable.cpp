#include "hostdoc/CellFormatTable.h"

#include <algorithm>
#include <string>

#include "base/FilterResult.h"
#include "import/CellFormat.h"

namespace Vexlor::Import {

namespace {

const CellInfo* ReferenceInfo(const Cell* cell) {
    return cell != nullptr && cell->format != nullptr ? &cell->format->cellInfo : nullptr;
}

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

// A row's cells as their neighbours see them, by column, between two empty
// slots: so a neighbour beyond either end of the row, or of the block, is none.
struct NeighbourSlot {
    const CellInfo* info = nullptr;  // none without a format
    std::uint16_t mergeFlags = 0;
};

// The first slot stays empty as made.
void FillSlots(const Row* row, NeighbourSlot* slots, std::size_t count) {
    const std::size_t cells = row != nullptr ? row->cells.size() : 0;
    for (std::size_t j = 0; j < cells; ++j)
        slots[j + 1] = {ReferenceInfo(&row->cells[j]), row->cells[j].mergeFlags};
    std::fill(slots + cells + 1, slots + count, NeighbourSlot{});
}

// The table's entries, each kept once: found by the last one, else by hash.
class Entries {
public:
    Entries(std::vector<CellInfo>& table, EntryIndex& index, std::uint16_t defaultRowHeight)
        : table_(table), index_(index), defaultRowHeight_(defaultRowHeight) {}

    // The 1-based index of the key's entry, added when new.
    std::uint16_t Find(const EntryKey& key) {
        const CellInfo info = MakeEntry(key, defaultRowHeight_);
        // Neighbouring cells mostly share their format.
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

}  // namespace

void BuildCellFormatTable(TextBlock& block, std::vector<CellInfo>& table) {
    table.clear();
    // The block's own index when the table is its own; else one for this call.
    EntryIndex scratch;
    EntryIndex& index = &table == &block.cellFormats ? block.cellFormatIndex : scratch;
    index.Clear();
    Entries entries(table, index, GetSheetDefaults().defaultRowHeight);
    const auto& rows = block.rows;
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row->cells.size());
    // A column's cells mostly repeat the key of the cell above: its last
    // key and entry, by column.
    struct ColumnEntry {
        EntryKey key;
        std::uint16_t entry = 0;  // 0 none yet
    };
    std::vector<ColumnEntry> byColumn(width);
    // The slots of the rows around the one whose keys are made, row r in
    // buffer r % 3; rows beyond the block's edges have only empty slots.
    // Four rows of slots in one list: three buffers, then the empty row.
    const std::size_t stride = width + 2;
    std::vector<NeighbourSlot> slots(4 * stride);
    std::size_t filled[3] = {0, 0, 0};  // the row each buffer holds, plus one; 0 none
    auto slotsOf = [&](std::size_t r) -> const NeighbourSlot* {
        if (r >= rows.size()) return slots.data() + 3 * stride;  // before the first row too: r wrapped
        NeighbourSlot* buffer = slots.data() + (r % 3) * stride;
        if (filled[r % 3] != r + 1) {
            FillSlots(rows[r].get(), buffer, stride);
            filled[r % 3] = r + 1;
        }
        return buffer;
    };
    // Rows whose slots are equal: the same formats and merge flags (the
    // formats alone without merged cells, as counted when the block was cut).
    std::size_t cellCount = 0;
    for (const auto& row : rows) cellCount += row->cells.size();
    const bool merges = block.counts.cells != cellCount || block.counts.mergeFlags != 0;
    auto sameSlots = [merges](const Row& a, const Row& b) {
        if (a.cells.size() != b.cells.size()) return false;
        if (!merges)
            return std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(),
                              [](const Cell& x, const Cell& y) { return x.format == y.format; });
        return std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(), [](const Cell& x, const Cell& y) {
            return x.format == y.format && x.mergeFlags == y.mergeFlags;
        });
    };
    // A row like the row before, between rows like them both, with the
    // same height, has every key of the row before: it repeats its entries.
    bool likeAbove = false, aboveLikeItsAbove = false;
    std::uint32_t aboveCustomHeight = 0;
    LayOutCellRecords(block);
    CellRecord* record = block.records.data();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = *rows[i];
        const Row* next = i + 1 < rows.size() ? rows[i + 1].get() : nullptr;
        const std::uint32_t customHeight = row.customHeight ? row.height : 0;
        const std::size_t cells = row.cells.size();
        const bool likeBelow = next != nullptr && sameSlots(row, *next);
        const bool repeats = aboveLikeItsAbove && likeAbove && likeBelow && customHeight == aboveCustomHeight;
        aboveLikeItsAbove = likeAbove;
        likeAbove = likeBelow;  // for the next row
        aboveCustomHeight = customHeight;
        if (repeats) {
            for (std::size_t j = 0; j < cells; ++j, ++record)
                record->formatIndex = (record - cells)->formatIndex;
            continue;
        }
        const NeighbourSlot* above = slotsOf(i - 1);
        const NeighbourSlot* here = slotsOf(i);
        const NeighbourSlot* below = slotsOf(i + 1);
        for (std::size_t j = 0; j < cells; ++j, ++record) {
            EntryKey key;
            key.own = here[j + 1].info;
            key.above = above[j + 1].info;
            key.below = below[j + 1].info;
            key.left = here[j].info;
            key.right = here[j + 2].info;
            key.customHeight = customHeight;
            key.mergeFlags = here[j + 1].mergeFlags;
            key.belowMergeFlags = below[j + 1].mergeFlags;
            ColumnEntry& column = byColumn[j];
            if (column.entry == 0 || !(column.key == key)) column = {key, entries.Find(key)};
            record->formatIndex = column.entry;
        }
    }
}

}  // namespace Vexlor::Import
