/*
 * Answers host requests by parsing the formula into a tree on the stack, walking that tree and
 * copying the result out last. Parsing comes before the column and position checks, so a malformed
 * formula is a syntax error even when the column count is 0 as well. The walks run inside
 * StatusOf, which turns a status thrown deep in the tree into the return value. Memory for the
 * host is allocated only once the walk has ended, so no error path has to free any.
 */
#include "formula/FormulaService.h"

#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/EvaluationStatus.h"
#include "formula/CellPosition.h"
#include "formula/CellReferenceNodes.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTables.h"
#include "formula/ParseTree.h"
#include "formula/ReferenceUpdater.h"
#include "formula/TreeWalks.h"

namespace Vexlor::ExcelFormulas {

namespace {

// Parses into root; false on any parser failure. Running out of memory is
// no parser failure: std::bad_alloc passes.
bool Parse(const char16_t* formula, Formula& root, bool r1c1, std::uint32_t& errorPosition) {
    try {
        ParseFormula(formula, root, r1c1, errorPosition);
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

// The text as a new BSTR in *out; false when it cannot be allocated.
bool StoreText(const std::u16string& text, BSTR* out) {
    *out = SysAllocString(text.c_str());
    // SysAllocString copies up to the first NUL and returns null when memory is short; callers
    // turn false into StatusCalculationFailed.
    return *out != nullptr;
}

// The status body returns, or the status it throws; any other failure but
// memory running out (which passes) is 9.
template <typename Body>
std::uint16_t StatusOf(Body&& body) {
    try {
        return body();
    } catch (std::uint16_t status) {
        return status;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return StatusInvalidArgument;
    }
}

}  // namespace

std::uint16_t GetFormulaInputCells(std::uint32_t cell, const char16_t* formula, std::uint32_t columns,
                                   std::uint32_t rows, HGLOBAL* out) {
    if (out == nullptr || formula == nullptr) return StatusInvalidArgument;
    *out = nullptr;
    Formula root(kNoPosition);
    std::uint32_t scratch = 0;
    if (!Parse(formula, root, true, scratch)) return StatusSyntaxError;
    // Without a row count a BELOW range has no last row, so this is answered before the walk would
    // have to expand it.
    if (rows == 0 && ContainsBelowRange(root)) return StatusRowCountNeeded;
    std::vector<std::uint32_t> cells;
    const std::uint16_t status = StatusOf([&] { return root.CollectInputCells(cells, cell, columns, rows); });
    if (status != StatusSuccess) return status;
    cells.push_back(0);  // before the block is made, so that nothing can fail after it
    // Two input cells give three entries and 12 bytes; a formula that reads no cell still yields a
    // 4-byte block holding only the 0.
    const SIZE_T bytes = cells.size() * sizeof(std::uint32_t);
    // With GMEM_FIXED the handle is the address itself, so the copy below needs no GlobalLock.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes);
    if (block == nullptr) return StatusCalculationFailed;
    std::memcpy(block, cells.data(), bytes);
    *out = block;
    return StatusSuccess;
}

std::uint16_t ConvertFormula(const char16_t* formula, std::uint32_t cell, std::uint32_t columns,
                             std::uint16_t direction, BSTR* out) {
    if (out == nullptr || formula == nullptr) return StatusInvalidArgument;
    *out = nullptr;
    if (direction != 1 && direction != 2) return StatusNotSupported;
    const bool fromR1C1 = direction == 1;
    // The text is written in the opposite style to the one parsed: direction 1 reads R1C1 and
    // writes A1.
    const ReferenceStyle style = fromR1C1 ? ReferenceStyleA1 : ReferenceStyleR1C1;
    Formula root(kNoPosition);
    std::uint32_t scratch = 0;
    if (!Parse(formula, root, fromR1C1, scratch)) return StatusSyntaxError;
    if (columns == 0) return StatusInvalidArgument;
    const auto current = PositionOfCell(cell, columns);
    if (!current) return StatusInvalidArgument;
    std::u16string text;
    const std::uint16_t status = StatusOf([&]() -> std::uint16_t {
        text = root.ToString(*current, style, false);
        return StatusSuccess;
    });
    if (status != StatusSuccess) return status;
    // An empty text is still a success; *out then keeps the null set at the top.
    if (!text.empty() && !StoreText(text, out)) return StatusCalculationFailed;
    return StatusSuccess;
}

std::uint16_t UpdateCellReferences(const char16_t* formula, std::uint32_t cell, std::uint32_t columns,
                                   std::uint32_t firstCell, std::uint32_t lastCell, std::int32_t insert,
                                   BSTR* out) {
    if (out == nullptr || formula == nullptr) return StatusInvalidArgument;
    *out = nullptr;
    Formula root(kNoPosition);
    std::uint32_t scratch = 0;
    if (!Parse(formula, root, true, scratch)) return StatusSyntaxError;
    if (columns == 0) return StatusInvalidArgument;
    const auto current = PositionOfCell(cell, columns);
    const auto first = PositionOfCell(firstCell, columns);
    const auto last = PositionOfCell(lastCell, columns);
    if (!current || !first || !last) return StatusInvalidArgument;
    // The selection is a block of this table's rows or columns.
    for (const CellPosition* p : {&*first, &*last}) {
        // Both corners are bounded before the casts to signed integers below.
        if (p->column > kMaxCoordinate || p->row > kMaxCoordinate) return StatusInvalidArgument;
    }
    // A block of rows starts in column 0 and a block of columns in row 0. With 5 columns, cell 6
    // (row 1, column 0) and cell 3 (row 0, column 2) may open a selection, while cell 8 (row 1,
    // column 2) may not.
    if (first->column > 0 && first->row > 0) return StatusInvalidArgument;
    const CellRectangle selection{
        static_cast<std::int32_t>(first->column), static_cast<std::int32_t>(first->row),
        static_cast<std::int32_t>(last->column), static_cast<std::int32_t>(last->row)};
    const std::uint32_t mode = insert != 0 ? ShiftInsert : ShiftDelete;
    std::u16string text;
    const std::uint16_t status = StatusOf([&] {
        // Relative references are written from the formula's cell after the
        // change, so those near the table's edge still resolve.
        CellPosition moved = *current;
        const std::uint16_t shifted = ShiftCellReferences(root, *current, selection, columns, mode, &moved);
        // The text is written whatever the shift reported, so the status for deleted references
        // still comes with a formula.
        text = root.ToString(moved, ReferenceStyleR1C1, false);
        return shifted;
    });
    // A failure leaves no text: text is set last, by one assignment.
    if (status == StatusInvalidArgument) return status;
    // Statuses other than StatusInvalidArgument get here. One thrown inside the walk leaves text
    // empty, so *out stays null and the last line returns that status.
    if (!text.empty() && !StoreText(text, out)) return StatusCalculationFailed;
    return status;
}

std::uint16_t ValidateFormula(const char16_t* formula, std::uint32_t* errorPosition, std::uint32_t style) {
    if (errorPosition == nullptr || formula == nullptr) return StatusInvalidArgument;
    Formula root(kNoPosition);
    if (!Parse(formula, root, style == 1, *errorPosition)) {
        // A parse failure that recorded no index is reported as 0, so the marker value does not
        // reach the host from here.
        if (*errorPosition == kNoPosition) *errorPosition = 0;
        return StatusSyntaxError;
    }
    return StatusOf([&]() -> std::uint16_t {
        // The position left by the parse is cleared only after this check has passed, so an
        // accepted formula reports 0.
        if (!root.CheckOperandOperatorSequence(*errorPosition)) return StatusSyntaxError;
        *errorPosition = 0;
        for (const Function* call : root.CollectFunctions()) {
            const FunctionInfo* info = call->Info();
            // A function without a table entry, or with a minimum of -1, has no limits to check.
            if (info == nullptr || info->minArguments == -1) continue;
            const auto count = static_cast<std::int64_t>(call->Children().size());
            // Both limits are inclusive: with 1 to 3, calls with 0 or 4 children fail. The first
            // such call in CollectFunctions order decides the position.
            if (count < info->minArguments || count > info->maxArguments) {
                // An unset end position such as 0xFFFFFFFF is negative as a signed value, and
                // *errorPosition then stays 0.
                if (static_cast<std::int32_t>(call->EndPosition()) >= 0) *errorPosition = call->EndPosition();
                return StatusArgumentCountOutOfRange;
            }
        }
        return StatusSuccess;
    });
}

}  // namespace Vexlor::ExcelFormulas
