#include "formula/ReferenceUpdater.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/A1Reference.h"
#include "base/EvaluationStatus.h"

namespace Vexlor::ExcelFormulas {

namespace {

struct Change {
    bool rowAxis;
    bool insert;
    bool blockBefore;    // the block lies before the formula's cell
    std::int64_t first;  // the block on the axis, both ends included
    std::int64_t last;
    std::int64_t count;
    std::int64_t formulaBefore;  // the formula's coordinate before the change
    std::int64_t formulaAfter;   // and after it
};

bool InSheet(std::int64_t coordinate) { return coordinate >= 0 && coordinate <= kMaxCoordinate; }

// Where an end at coordinate x lands. low/high tell which end of a range it
// is, for an end inside a deleted block.
std::int64_t MovedCoordinate(const Change& change, std::int64_t x, bool absolute, bool isLow) {
    if (change.insert) {
        // Absolute ends follow their cells from the block's first row on;
        // relative ones keep their cell up to the block (before the
        // formula) or from the block on (after it).
        if (absolute || !change.blockBefore) return x >= change.first ? x + change.count : x;
        return x <= change.last ? x : x + change.count;
    }
    if (x < change.first) return x;
    if (x > change.last) return x - change.count;
    return isLow ? change.first : change.first - 1;
}

void AppendDecimal(std::u16string& out, std::int64_t value) {
    const std::string digits = std::to_string(value);
    out.append(digits.begin(), digits.end());
}

// Writes the axis part of one end for its new coordinate, in the end's own
// notation; the other part stays.
void WriteAxisPart(SingleCellRef& end, const Change& change, std::int64_t coordinate) {
    if (!InSheet(coordinate)) return;  // would leave the sheet: unchanged
    const bool absolute = change.rowAxis ? end.IsRowAbsolute() : end.IsColumnAbsolute();
    std::u16string part;
    if (end.Style() == ReferenceStyleR1C1) {
        part = change.rowAxis ? u"R" : u"C";
        AppendDecimal(part, absolute ? coordinate + 1 : coordinate - change.formulaAfter);
    } else if (change.rowAxis) {
        AppendDecimal(part, coordinate + 1);
    } else {
        part = Vexlor::Import::ColumnLetters(static_cast<std::int32_t>(coordinate));
    }
    if (change.rowAxis) {
        end.SetRowPart(part);
    } else {
        end.SetColumnPart(part);
    }
}

// The coordinate of an end on the axis against the formula's cell.
bool EndCoordinate(const SingleCellRef& end, const CellPosition& current, bool rowAxis,
                   std::int64_t& coordinate) {
    CellPosition position;
    if (!end.Resolve(position, current, kNoColumnBound)) return false;
    coordinate = rowAxis ? position.row : position.column;
    return true;
}

}  // namespace

std::uint16_t ShiftCellReferences(Formula& root, const CellPosition& current, const CellRectangle& selection,
                                  std::uint32_t columns, std::uint32_t mode, CellPosition* moved) {
    Change change{};
    if (selection.left == 0 && std::int64_t{selection.right} == std::int64_t{columns} - 1) {
        change.rowAxis = true;
        change.first = selection.top;
        change.last = selection.bottom;
    } else if (selection.top == 0) {
        change.rowAxis = false;
        change.first = selection.left;
        change.last = selection.right;
    } else {
        return StatusInvalidArgument;
    }
    if (mode != ShiftInsert && mode != ShiftDelete) return StatusInvalidArgument;
    if (change.last < change.first) return StatusInvalidArgument;
    change.insert = mode == ShiftInsert;
    change.count = change.last - change.first + 1;
    const std::int64_t c = change.rowAxis ? current.row : current.column;
    if (change.last < c) {
        change.blockBefore = true;
    } else if (change.first <= c) {
        return StatusInvalidArgument;
    }
    change.formulaBefore = c;
    change.formulaAfter = !change.blockBefore ? c : change.insert ? c + change.count : c - change.count;
    if (moved != nullptr) {
        *moved = current;
        const auto after =
            static_cast<std::uint32_t>(std::min<std::int64_t>(change.formulaAfter, 0xFFFFFFFFLL));
        (change.rowAxis ? moved->row : moved->column) = after;
    }

    std::uint16_t status = StatusSuccess;
    for (CellReference* reference : root.CollectCellReferences()) {
        // Another sheet's cells do not move: such a reference keeps naming
        // the same cells, so only its relative parts follow the formula.
        const bool otherTable = reference->HasPrefix();
        std::int64_t low = 0;
        if (!otherTable) {
            CellRectangle rectangle;
            const std::uint16_t rectangleStatus =
                reference->GetRectangle(rectangle, current, kNoColumnBound, 0);
            if (rectangleStatus != StatusSuccess) ThrowStatus(EvaluationStatus(rectangleStatus));
            low = change.rowAxis ? rectangle.top : rectangle.left;
            const std::int64_t high = change.rowAxis ? rectangle.bottom : rectangle.right;
            if (!change.insert && change.first <= low && high <= change.last) {
                reference->SetDeleted(true);
                status = StatusInvalidReference;
                continue;
            }
        }
        std::vector<SingleCellRef*> ends;
        if (reference->Type() == ReferenceType::Single) {
            ends.push_back(static_cast<SingleCellRef*>(reference));
        } else {
            auto* range = static_cast<RangeCellRef*>(reference);
            if (range->Direction() != RangeDirection::Explicit) continue;  // no ends to move
            ends.push_back(&range->Start());
            ends.push_back(&range->End());
        }
        // Resolve every end before any of them changes.
        std::vector<std::int64_t> coordinates(ends.size());
        bool readable = true;
        for (std::size_t i = 0; i < ends.size(); ++i)
            readable = readable && EndCoordinate(*ends[i], current, change.rowAxis, coordinates[i]);
        if (!readable) continue;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const bool absolute = change.rowAxis ? ends[i]->IsRowAbsolute() : ends[i]->IsColumnAbsolute();
            const bool isLow = coordinates[i] == low;
            WriteAxisPart(
                *ends[i], change,
                otherTable ? coordinates[i] : MovedCoordinate(change, coordinates[i], absolute, isLow));
        }
    }
    return status;
}

}  // namespace Vexlor::ExcelFormulas
