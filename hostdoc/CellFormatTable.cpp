#include "hostdoc/CellFormatTable.h"

#include <algorithm>
#include <string>
#include <unordered_map>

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

}  // namespace

void BuildCellFormatTable(TextBlock& block, std::vector<CellInfo>& table) {
    table.clear();
    std::unordered_multimap<std::uint64_t, std::uint16_t> index;
    std::uint16_t last = 0;  // neighbouring cells mostly share their format
    const std::uint16_t defaultRowHeight = GetSheetDefaults().defaultRowHeight;
    const auto& rows = block.rows;
    LayOutCellRecords(block);
    CellRecord* record = block.records.data();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = *rows[i];
        for (std::size_t j = 0; j < row.cells.size(); ++j, ++record) {
            const Cell& cell = row.cells[j];
            CellInfo info = cell.format != nullptr ? cell.format->cellInfo : CellInfo{};

            if (row.customHeight && row.height > 0)
                // Heights beyond the 16-bit field saturate below the unset marker.
                info.rowHeight = static_cast<std::uint16_t>(std::min<std::uint32_t>(row.height, 0xFFFE));
            if (info.rowHeight == kUnsetRowHeight && static_cast<std::int16_t>(defaultRowHeight) > 0)
                info.rowHeight = defaultRowHeight;

            auto neighbour = [&](std::size_t r, std::size_t c) -> const Cell* {
                if (r >= rows.size() || c >= rows[r]->cells.size()) return nullptr;
                return &rows[r]->cells[c];
            };
            const Cell* above = i > 0 ? neighbour(i - 1, j) : nullptr;
            const Cell* below = neighbour(i + 1, j);
            const Cell* left = j > 0 ? neighbour(i, j - 1) : nullptr;
            const Cell* right = neighbour(i, j + 1);
            const std::uint16_t flags = cell.mergeFlags;
            if (!(flags & kMergeBelowFirst)) MergeSide(info, kTop, ReferenceInfo(above), kBottom);
            if (!(flags & kMergeLeftOfLast)) MergeSide(info, kRight, ReferenceInfo(right), kLeft);
            if (!(below != nullptr && (below->mergeFlags & kMergeBelowFirst)))
                MergeSide(info, kBottom, ReferenceInfo(below), kTop);
            if (!(flags & kMergeRightOfFirst)) MergeSide(info, kLeft, ReferenceInfo(left), kRight);

            std::uint16_t found = 0;
            if (last != 0 && SameBytes(table[last - 1], info)) {
                record->formatIndex = last;
                continue;
            }
            const std::uint64_t hash = HashBytes(&info, sizeof info);
            for (auto [it, end] = index.equal_range(hash); it != end && found == 0; ++it)
                if (SameBytes(table[it->second - 1], info)) found = it->second;
            if (found == 0) {
                if (table.size() >= 0xFFFF) ThrowResult(ResultFailure);
                table.push_back(info);
                found = static_cast<std::uint16_t>(table.size());
                index.emplace(hash, found);
            }
            record->formatIndex = last = found;
        }
    }
}

}  // namespace Vexlor::Import
