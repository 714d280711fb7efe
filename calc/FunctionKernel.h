// The base of the worksheet-function kernels and the helpers they share: the
// argument list, flattening of arrays, and small accessors that read a value
// the way every kernel reads it (a null entry is a Blank value).
//
// Kernels never throw a worksheet error: "#VALUE!", "#NUM!" and the others
// are returned as values. They throw an EvaluationStatus only for a wrong
// argument count (9), a String without a text (9) and the few cases their
// own comments name. A Number result is never NaN: NumberValue turns a NaN
// into "#NUM!". Tested through the kernel tables of tests/calc/.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/EvaluationStatus.h"
#include "calc/CalculationResult.h"
#include "formula/FormulaTables.h"

namespace Vexlor::ExcelFormulas::Calculation {

using ValuePtr = std::shared_ptr<CalculationResult>;
using ArgumentList = std::vector<ValuePtr>;

class FunctionKernel {
public:
    virtual ~FunctionKernel() = default;
    [[nodiscard]] virtual CalculationResult Calculate(const ArgumentList& arguments,
                                                      const CellPosition& current) const = 0;
};

// Every scalar of the arguments in order: arrays expanded row by row, nested
// arrays in place, empty entries kept. Iterative, so nesting depth costs no
// stack.
[[nodiscard]] ArgumentList FlattenArguments(const ArgumentList& arguments);
[[nodiscard]] ArgumentList FlattenArrayRows(const CalculationResult::Rows& rows);

// Every scalar of an Array value in flattened order, nested arrays walked
// with a stack of their own.
void VisitNestedArray(const CalculationResult& array, void (*visit)(void*, const ValuePtr&), void* context);

// visit(entry) for the entries of FlattenArguments, in its order, without
// making the list: arguments and one level of arrays are walked in place.
template <typename Visit>
void ForEachFlattened(const ArgumentList& arguments, Visit&& visit) {
    for (const ValuePtr& argument : arguments) {
        if (!argument || argument->Kind() != ResultKind::Array) {
            visit(argument);
            continue;
        }
        for (const CalculationResult::Row& row : argument->GetArray()) {
            for (const ValuePtr& element : row) {
                if (!element || element->Kind() != ResultKind::Array) {
                    visit(element);
                    continue;
                }
                VisitNestedArray(
                    *element,
                    [](void* context, const ValuePtr& entry) {
                        (*static_cast<std::remove_reference_t<Visit>*>(context))(entry);
                    },
                    &visit);
            }
        }
    }
}

// Error ids of the values the kernels make.
inline constexpr std::int32_t kErrorDivZero = ErrorDivideByZero;
inline constexpr std::int32_t kErrorNA = ErrorNotAvailable;
inline constexpr std::int32_t kErrorNum = ErrorNum;
inline constexpr std::int32_t kErrorRef = ErrorRef;
inline constexpr std::int32_t kErrorValue = ErrorValue;

// Accessors over possibly null entries.
[[nodiscard]] inline ResultKind KindOf(const ValuePtr& value) {
    return value ? value->Kind() : ResultKind::Blank;
}
[[nodiscard]] inline bool IsKind(const ValuePtr& value, ResultKind kind) { return KindOf(value) == kind; }
[[nodiscard]] inline bool HasSource(const ValuePtr& value) { return value && value->Source() != nullptr; }
[[nodiscard]] inline bool IsRangeElement(const ValuePtr& value) { return value && value->IsRangeElement(); }
// The text of a String; one without a text throws 9.
[[nodiscard]] inline const std::u16string& TextOf(const ValuePtr& value) {
    if (!value) ThrowStatus(StatusInvalidArgument);
    return value->GetString();
}

// Result makers. NumberValue gives "#NUM!" for NaN.
[[nodiscard]] CalculationResult NumberValue(double number);
[[nodiscard]] CalculationResult ErrorValue(std::int32_t id);
[[nodiscard]] CalculationResult LogicalValue(bool value);
[[nodiscard]] CalculationResult StringValue(std::u16string text);
[[nodiscard]] CalculationResult ArrayValue(CalculationResult::Rows rows);

// Throws 9 unless the count lies in [low, high].
void RequireCount(const ArgumentList& arguments, std::size_t low, std::size_t high);

// One kernel class per computable function; each adds no data.
#define XF_DECLARE_KERNEL(Name)                                                                \
    class Name final : public FunctionKernel {                                                 \
    public:                                                                                    \
        [[nodiscard]] CalculationResult Calculate(const ArgumentList& arguments,               \
                                                  const CellPosition& current) const override; \
    }

}  // namespace Vexlor::ExcelFormulas::Calculation
