/*
 * Turns a formula's text and the texts of the cells it reads into one display text. The main path
 * parses the formula, splits the input list, binds the texts to the references and only then
 * evaluates the tree and renders its value. A null formula bypasses all of that and formats the
 * input list directly. Failures travel both as returned statuses and as thrown std::uint16_t
 * values, and the outermost function turns either kind, and anything else thrown, into a returned
 * status.
 */
#include "calc/FormulaResult.h"

#include <new>
#include <string>
#include <vector>

#include "base/EvaluationStatus.h"
#include "base/TextSplit.h"
#include "calc/CalculationResult.h"
#include "calc/CalculationTree.h"
#include "formula/CellReferenceNodes.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTables.h"
#include "numfmt/NumberRenderer.h"

namespace Vexlor::ExcelFormulas::Calculation {
namespace {

// Cells count from 1, row by row, while the position counts from 0. With 26 columns, cell 28 gives
// 27 % 26 = 1 and 27 / 26 = 1, the second column of the second row. The columns must not be 0;
// both callers reject that before they get here.
CellPosition PositionOfCell(std::uint32_t cell, std::uint32_t columns) {
    return CellPosition{(cell - 1u) % columns, (cell - 1u) / columns};
}

// Whether groups and calls nest deeper than kMaxCalculationDepth below root,
// found with a stack of its own.
bool NestsTooDeeply(const Formula& root) {
    struct Frame {
        const ParseTreeNode* node;
        std::size_t depth;
    };
    // The root has depth 0 and does not count as a level itself.
    std::vector<Frame> pending{{&root, 0}};
    while (!pending.empty()) {
        // Copied, not referenced: the pop and the pushes below would leave a reference into the
        // vector dangling.
        const Frame frame = pending.back();
        pending.pop_back();
        for (const auto& child : frame.node->Children()) {
            if (child->Kind() != NodeKind::Formula && child->Kind() != NodeKind::Function) continue;
            // With a limit of 64, a group at depth 64 is still pushed; a group or call directly
            // inside it would be 65 and ends the search.
            if (frame.depth + 1 > kMaxCalculationDepth) return true;
            pending.push_back({child.get(), frame.depth + 1});
        }
    }
    return false;
}

// Frees a text already made for *out: a failure hands back none.
void DropText(BSTR* out) {
    if (!*out) return;
    SysFreeString(*out);
    *out = nullptr;
}

}  // namespace

std::uint16_t BindInputValues(Formula& root, const std::vector<const char16_t*>& texts,
                              const CellPosition& current, std::uint32_t columns, std::uint32_t rows) {
    // Index of the next unused text, shared by all references, so the order of the collected
    // references decides which text each one gets.
    std::size_t cursor = 0;
    for (CellReference* reference : root.CollectCellReferences()) {
        if (reference->Type() == ReferenceType::Single) {
            auto* single = static_cast<SingleCellRef*>(reference);
            // A reference that names no cell (C, R[-1]C in row 1) is 18, as
            // in the other formula exports.
            CellPosition position;
            // Resolved before the count is checked, so a reference without a cell is reported as
            // such even when the texts have run out too.
            if (!single->Resolve(position, current, kNoColumnBound)) return StatusInvalidReference;
            if (cursor == texts.size()) return StatusInvalidArgument;
            single->SetBoundText(texts[cursor++]);
            continue;
        }
        auto* range = static_cast<RangeCellRef*>(reference);
        CellRectangle rectangle;
        std::uint16_t status = range->GetRectangle(rectangle, current, columns, rows);
        // Passed on unchanged so that the caller can tell a missing row count from the other range
        // failures, which are all folded into one status below.
        if (status == StatusRowCountNeeded) return StatusRowCountNeeded;
        if (status != StatusSuccess) return StatusCalculationFailed;
        // Both edges are inclusive: left 2 and right 4 make a width of 3. Widening to 64 bits
        // before subtracting lets reversed edges come out as zero or negative instead of wrapping
        // to a huge size.
        const std::int64_t width = std::int64_t{rectangle.right} - rectangle.left + 1;
        const std::int64_t height = std::int64_t{rectangle.bottom} - rectangle.top + 1;
        if (width <= 0 || height <= 0) return StatusCalculationFailed;
        // Both sides are below 2^32, so the product cannot overflow.
        const auto left = static_cast<std::int64_t>(texts.size() - cursor);
        if (width * height > left) return StatusInvalidArgument;
        auto& bound = range->BoundValues();
        // Binding again replaces the earlier texts instead of adding to them.
        bound.clear();
        bound.reserve(static_cast<std::size_t>(height));
        // Texts are taken row by row. A range 3 wide and 2 high with the cursor at 4 takes texts 4
        // to 6 and then 7 to 9, and leaves the cursor at 10.
        for (std::int64_t r = 0; r < height; ++r) {
            auto first = texts.begin() + static_cast<std::ptrdiff_t>(cursor);
            bound.emplace_back(first, first + static_cast<std::ptrdiff_t>(width));
            cursor += static_cast<std::size_t>(width);
        }
    }
    // Texts left over after the last reference are not an error.
    return StatusSuccess;
}

// Expects the references to be bound already. Only thrown statuses are caught here; other
// exceptions, such as a failed allocation, pass through to the caller.
std::uint16_t CalculateFormulaResult(Formula& root, std::uint32_t cell, std::uint32_t columns,
                                     const char16_t* numberFormat, BSTR* out) {
    if (columns == 0 || !out) return StatusInvalidArgument;
    *out = nullptr;
    const CellPosition current = PositionOfCell(cell, columns);
    try {
        if (NestsTooDeeply(root)) return StatusCalculationFailed;
        CalculationResult value;
        if (std::uint16_t status = EvaluateFormula(root, current, value)) return status;
        // An error value is a successful evaluation, so it arrives with status 0 and has to be
        // turned into a status here.
        if (value.IsKind(ResultKind::Error))
            return value.GetError() == ErrorRef ? StatusInvalidReference : StatusCalculationFailed;
        if (value.IsKind(ResultKind::Array)) return StatusCalculationFailed;
        std::u16string text =
            value.ToText(numberFormat ? std::u16string_view(numberFormat) : std::u16string_view());
        // The caller owns this string and releases it with SysFreeString.
        BSTR made = SysAllocString(text.c_str());
        if (!made) return StatusCalculationFailed;
        *out = made;
        return StatusSuccess;
    } catch (std::uint16_t status) {
        return status;
    }
}

std::uint16_t GetFormulaResult(std::uint32_t cell, const char16_t* formula, const char16_t* numberFormat,
                               std::uint32_t columns, std::uint32_t rows, const char16_t* inputs,
                               std::uint32_t inputsLength, BSTR* out) {
    if (!out) return StatusInvalidArgument;
    *out = nullptr;
    try {
        if (!formula) {
            // The length is handed on as a signed 32-bit number, so anything above 0x7FFFFFFF is
            // capped; a plain cast could turn it negative.
            const auto length =
                static_cast<std::int32_t>(inputsLength > 0x7FFFFFFFu ? 0x7FFFFFFFu : inputsLength);
            return Vexlor::Import::Parsers::FormatValueList(numberFormat, inputs, length, out);
        }
        Formula root(kNoPosition);
        // The inner try keeps parser failures apart: even a status thrown by the parser becomes a
        // syntax error here and never reaches the outer handlers.
        try {
            std::uint32_t errorPosition = 0;
            ParseFormula(formula, root, true, errorPosition);
        } catch (const std::bad_alloc&) {
            throw;  // a failed calculation, not a syntax error
        } catch (...) {
            return StatusSyntaxError;
        }
        std::vector<const char16_t*> texts = Vexlor::Import::SplitNulSeparatedList(inputs, inputsLength);
        // Must come before the position is computed, which divides by the columns.
        if (columns == 0) return StatusInvalidArgument;
        const CellPosition current = PositionOfCell(cell, columns);
        if (std::uint16_t status = BindInputValues(root, texts, current, columns, rows)) return status;
        return CalculateFormulaResult(root, cell, columns, numberFormat, out);
    } catch (std::uint16_t status) {
        DropText(out);
        return status;
    } catch (...) {
        // Memory exhausted, or a failure thrown from below as no status.
        DropText(out);
        return StatusCalculationFailed;
    }
}

}  // namespace Vexlor::ExcelFormulas::Calculation
