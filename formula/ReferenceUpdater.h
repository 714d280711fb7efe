// Rewrites a formula's references when whole rows or whole columns of its
// table are inserted or deleted, so that they still name the same cells;
// ranges cut by a deletion shrink, references wholly inside a deleted block
// are marked deleted (written "#REF!"). References to other sheets or
// workbooks keep naming the same cells: the change is in this table only.
//
// current is the formula's cell as the host numbers it while the block's
// cells exist: after an insertion, before a deletion; its text is still the
// one written at its place before the change. Each end of a reference is
// resolved once against current, moved by its own kind (relative or
// absolute), and written back against current moved past the block (when
// the block lies before the formula). For a deletion that is the formula's
// new place; for an insertion, resolving and writing are both off by the
// block's size, which cancels. A range whose ends differ in kind therefore
// moves correctly. Tested by
// tests/formula/ReferenceUpdaterTest.cpp.
#pragma once

#include <cstdint>

#include "formula/CellReferenceNodes.h"

namespace Vexlor::ExcelFormulas {

enum ShiftMode : std::uint32_t {
    ShiftInsert = 0,
    ShiftDelete = 1,
};

// selection: the block from the first to the last selected cell; whole rows
// when it spans every column, else whole columns when it starts in row 0.
// Returns 0, 18 when a reference was deleted, or 9 for a selection that is
// neither, a last cell before the first, another mode, or the formula's
// cell inside the block. Throws 8 for a defined name, 18 for a reference
// that does not resolve and 21 for a BELOW range. When moved is given and
// the change is accepted, it receives the cell the rewritten tree is to be
// written against (current moved past the block when the block lies
// before it).
std::uint16_t ShiftCellReferences(Formula& root, const CellPosition& current, const CellRectangle& selection,
                                  std::uint32_t columns, std::uint32_t mode, CellPosition* moved = nullptr);

}  // namespace Vexlor::ExcelFormulas
