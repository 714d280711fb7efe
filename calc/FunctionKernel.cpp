/*
 * Flattens nested arrays of values into a single sequence and builds the small result values that
 * kernels return. One walker with an explicit stack does the deep traversal. FlattenArguments goes
 * through ForEachFlattened in the header, which handles the outer levels itself and comes back to
 * VisitNestedArray only for arrays inside arrays.
 */
#include "calc/FunctionKernel.h"

#include <cmath>
#include <utility>

namespace Vexlor::ExcelFormulas::Calculation {
namespace {

// One array being walked: its rows (null for the argument list itself), the
// row and the element next in turn.
struct Frame {
    // Both pointers are borrowed, so the arrays must stay alive and unchanged during the walk.
    const CalculationResult::Rows* rows;
    const ArgumentList* row;
    std::size_t rowIndex;
    std::size_t next;
};

// visit(entry) for every scalar below the start frame in order, nested
// arrays expanded in place with a stack of their own.
template <typename Visit>
void WalkNested(Frame start, Visit&& visit) {
    // For the entries 1, {2, 3}, 4 the visits are 1, 2, 3, 4: the inner array's frame sits on top
    // until it is used up, then the outer one resumes.
    std::vector<Frame> stack{start};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // Also true at once for an empty row, which is skipped without a visit.
        if (frame.next == frame.row->size()) {
            if (frame.rows && ++frame.rowIndex < frame.rows->size()) {
                frame.row = &(*frame.rows)[frame.rowIndex];
                frame.next = 0;
            } else {
                stack.pop_back();
            }
            continue;
        }
        // Advanced before a nested array is pushed, so the walk resumes behind it. The entry lives
        // in the row, not in the stack, and stays valid when the push moves the frames.
        const ValuePtr& entry = (*frame.row)[frame.next++];
        if (!entry || entry->Kind() != ResultKind::Array) {
            visit(entry);
            continue;
        }
        const CalculationResult::Rows& rows = entry->GetArray();
        // An empty array adds nothing, and it has no front row to point at.
        if (!rows.empty()) stack.push_back({&rows, &rows.front(), 0, 0});
    }
}

void AppendFlattened(ArgumentList& out, const ArgumentList& top) {
    WalkNested({nullptr, &top, 0, 0}, [&out](const ValuePtr& entry) { out.push_back(entry); });
}

}  // namespace

void VisitNestedArray(const CalculationResult& array, void (*visit)(void*, const ValuePtr&), void* context) {
    const CalculationResult::Rows& rows = array.GetArray();
    if (rows.empty()) return;
    WalkNested({&rows, &rows.front(), 0, 0}, [&](const ValuePtr& entry) { visit(context, entry); });
}

ArgumentList FlattenArguments(const ArgumentList& arguments) {
    std::size_t count = 0;
    // The first pass only counts, so the list is allocated once at its final size.
    ForEachFlattened(arguments, [&count](const ValuePtr&) { ++count; });
    ArgumentList out;
    out.reserve(count);
    ForEachFlattened(arguments, [&out](const ValuePtr& entry) { out.push_back(entry); });
    return out;
}

ArgumentList FlattenArrayRows(const CalculationResult::Rows& rows) {
    ArgumentList out;
    for (const auto& row : rows) AppendFlattened(out, row);
    return out;
}

CalculationResult NumberValue(double number) {
    CalculationResult result;
    // Only NaN is replaced; an infinity goes on to SetNumber.
    if (std::isnan(number))
        result.SetError(kErrorNum);
    else
        result.SetNumber(number);
    return result;
}

CalculationResult ErrorValue(std::int32_t id) {
    CalculationResult result;
    result.SetError(id);
    return result;
}

CalculationResult LogicalValue(bool value) {
    CalculationResult result;
    result.SetLogical(value);
    return result;
}

CalculationResult StringValue(std::u16string text) {
    CalculationResult result;
    result.SetString(text);
    return result;
}

CalculationResult ArrayValue(CalculationResult::Rows rows) {
    CalculationResult result;
    result.SetArray(std::move(rows));
    return result;
}

// Both bounds are inclusive. Entries of the list are counted as they stand, so an array or a null
// entry counts as one.
void RequireCount(const ArgumentList& arguments, std::size_t low, std::size_t high) {
    if (arguments.size() < low || arguments.size() > high) ThrowStatus(StatusInvalidArgument);
}

}  // namespace Vexlor::ExcelFormulas::Calculation
