// The table of distinct cell formats of one text block: every cell's
// table-cell record with its row's height and the borders it shares with
// its neighbours in the block, kept once (found by hashing, compared by all
// 80 bytes) in first-use order; each cell gets its 1-based index. Cells
// are keyed by the block's record keys (TextBlock::recordKeys), so that
// cells whose formats are alike in value find the entry of the cell above.
// Tested by tests/hostdoc/CellFormatTableTest.cpp.
#pragma once

#include <vector>

#include "hostdoc/TextBlock.h"
#include "import/StyleRecords.h"

namespace Vexlor::Import {

// Empties table, fills it and sets every cell record's format index
// (covered cells included; the records are laid out when they are not yet).
// Throws 9 past 65535 distinct formats.
void BuildCellFormatTable(TextBlock& block, std::vector<CellInfo>& table);

}  // namespace Vexlor::Import
