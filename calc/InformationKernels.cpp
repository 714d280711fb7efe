/*
 * Kernels that test one value, join truth values or pick one of their arguments. The IS functions
 * other than ISREF go through FirstEntry, which checks the count and flattens; the kernels that
 * convert or choose read their arguments by position, so an Array stays an Array there. AND and OR
 * share Connective, ISEVEN and ISODD share Parity, each pair told apart by a flag. #VALUE! comes
 * back as a result, while a failed count check throws.
 */
#include "calc/InformationKernels.h"

#include <cmath>
#include <optional>

#include "calc/NumberReading.h"
#include "calc/ReferenceKernels.h"

namespace Vexlor::ExcelFormulas::Calculation {
namespace {

constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

// The entry an IS function decides on: the first scalar of its argument, a
// null entry (Blank) when there is none.
ValuePtr FirstEntry(const ArgumentList& arguments) {
    RequireCount(arguments, 1, 1);
    ArgumentList entries = FlattenArguments(arguments);
    return entries.empty() ? ValuePtr{} : entries.front();
}

// A null entry counts as Blank, so TextOf, which throws on null, is reached only with a String. A
// String without a text still throws 9 rather than counting as empty.
bool IsNonEmptyText(const ValuePtr& value) {
    return IsKind(value, ResultKind::String) && !TextOf(value).empty();
}

// Parity of the truncated double; NaN and the infinities have none.
CalculationResult Parity(const ArgumentList& arguments, bool wantOdd) {
    ValuePtr entry = FirstEntry(arguments);
    if (!IsKind(entry, ResultKind::Number)) return ErrorValue(kErrorValue);
    double x = entry->ToNumber();
    if (!std::isfinite(x)) return ErrorValue(kErrorValue);
    // fmod keeps the sign of the dividend: -3.7 truncates to -3 with remainder -1, so the test is
    // against 0 and not against 1.
    bool odd = std::fmod(std::trunc(x), 2.0) != 0.0;
    return LogicalValue(odd == wantOdd);
}

// The text check is a pass of its own, so its outcome does not depend on argument order:
// OR(TRUE,"x") gives #VALUE! although TRUE alone would settle it.
CalculationResult Connective(const ArgumentList& arguments, bool isAnd) {
    RequireCount(arguments, 1, kUnbounded);
    ArgumentList entries = FlattenArguments(arguments);
    for (const ValuePtr& entry : entries) {
        if (!IsKind(entry, ResultKind::String) || IsRangeElement(entry)) continue;
        // Outside a range, a String passes only if it has a source and its text is empty; one
        // without a source gives #VALUE! even when empty.
        if (!HasSource(entry) || !TextOf(entry).empty()) return ErrorValue(kErrorValue);
    }
    std::optional<bool> result;
    for (const ValuePtr& entry : entries) {
        if (!entry) continue;
        std::optional<bool> truth;
        switch (entry->Kind()) {
            case ResultKind::Logical: truth = entry->GetLogical(); break;
            case ResultKind::Number: truth = entry->ToNumber() != 0.0; break;
            case ResultKind::String:
                // A String that got past the first pass makes AND false, while OR passes over it:
                // for a range with TRUE and a text, AND gives FALSE and OR gives TRUE.
                if (isAnd) return LogicalValue(false);
                break;
            case ResultKind::Blank:
            case ResultKind::Error:
            case ResultKind::Array: break;
        }
        if (!truth) continue;
        // Without a break, the last truth value stands for all of them, as they were all equal.
        // AND(2,0,5) stops at 0 and never reads 5.
        result = *truth;
        if (isAnd && !*truth) break;
        if (!isAnd && *truth) break;
    }
    if (!result) return ErrorValue(kErrorValue);
    return LogicalValue(*result);
}

// A copy of a chosen argument; an omitted one is the Number 0.
CalculationResult CopyOrZero(const ValuePtr& value) {
    if (!value) return NumberValue(0.0);
    return *value;
}

}  // namespace

CalculationResult IsEven::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return Parity(arguments, false);
}
CalculationResult IsOdd::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return Parity(arguments, true);
}

CalculationResult IsLogical::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return LogicalValue(IsKind(FirstEntry(arguments), ResultKind::Logical));
}
CalculationResult IsNumber::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return LogicalValue(IsKind(FirstEntry(arguments), ResultKind::Number));
}
CalculationResult IsText::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return LogicalValue(IsNonEmptyText(FirstEntry(arguments)));
}
CalculationResult IsNonText::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return LogicalValue(!IsNonEmptyText(FirstEntry(arguments)));
}
// TRUE needs a String with an empty text; a null entry is a Blank, not a String, and gives FALSE.
CalculationResult IsBlank::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    ValuePtr entry = FirstEntry(arguments);
    return LogicalValue(IsKind(entry, ResultKind::String) && TextOf(entry).empty());
}

// Looks at the argument itself, not at its first entry; an omitted one is null and gives FALSE.
CalculationResult IsRef::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, 1);
    return LogicalValue(HasSource(arguments[0]));
}

// A number straight from one cell is read again from the cell's text with
// the strict reader (a text such as 50% gives 0); a number computed from
// the cell is taken as it is.
CalculationResult N::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, 1);
    const ValuePtr& value = arguments[0];
    switch (KindOf(value)) {
        case ResultKind::Number:
            if (const char16_t* text = OwnCellText(*value))
                return NumberValue(ParseStrictNumber(text).value_or(0.0));
            return NumberValue(value->ToNumber());
        case ResultKind::Logical: return NumberValue(value->GetLogical() ? 1.0 : 0.0);
        case ResultKind::Blank:
        case ResultKind::String:
        case ResultKind::Error:
        case ResultKind::Array: break;
    }
    return NumberValue(0.0);
}

CalculationResult Type::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, 1);
    const ValuePtr& value = arguments[0];
    switch (KindOf(value)) {
        case ResultKind::Number:
            // What counts is whether the cell's text reads as a number, not which number: 0 gives
            // 1, while 50% gives 2 although the value is a Number.
            if (const char16_t* text = OwnCellText(*value))
                return NumberValue(ParseStrictNumber(text) ? 1.0 : 2.0);
            return NumberValue(1.0);
        case ResultKind::String: return NumberValue(2.0);
        case ResultKind::Logical: return NumberValue(4.0);
        case ResultKind::Error:
        case ResultKind::Blank:
        case ResultKind::Array: break;
    }
    return NumberValue(64.0);
}

CalculationResult And::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return Connective(arguments, true);
}
CalculationResult Or::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return Connective(arguments, false);
}

CalculationResult Not::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, 1);
    const ValuePtr& value = arguments[0];
    if (IsKind(value, ResultKind::Logical)) return LogicalValue(!value->GetLogical());
    if (IsKind(value, ResultKind::Number)) return LogicalValue(value->ToNumber() == 0.0);
    return ErrorValue(kErrorValue);
}

// The condition must be a Logical, so IF(1,2,3) gives #VALUE!. IF(FALSE,1) has two entries and
// gives FALSE, but IF(FALSE,1,) has three, the last one null, and gives 0.
CalculationResult If::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, 3);
    if (!IsKind(arguments[0], ResultKind::Logical)) return ErrorValue(kErrorValue);
    if (arguments[0]->GetLogical()) return CopyOrZero(arguments[1]);
    if (arguments.size() == 2) return LogicalValue(false);
    return CopyOrZero(arguments[2]);
}

CalculationResult True::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 0, 0);
    return LogicalValue(true);
}
CalculationResult False::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 0, 0);
    return LogicalValue(false);
}

CalculationResult Na::Calculate(const ArgumentList&, const CellPosition&) const {
    return ErrorValue(kErrorNA);
}

// arguments[0] is the index, so a truncated index is also the subscript of its choice. An Array of
// indexes gives a single row whatever its shape, null indexes left out, and one bad index fails
// the whole call.
CalculationResult Choose::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 2, kUnbounded);
    const auto n = static_cast<std::int64_t>(arguments.size());
    // The position chosen by an index number, or none when out of range.
    auto position = [n](double x) -> std::optional<std::size_t> {
        // With three choices n is 4: 3.9 passes and truncates to 3, while 0.9 and 4 give none. The
        // negated form also turns NaN away.
        if (!(x >= 1.0 && x < static_cast<double>(n))) return std::nullopt;
        std::optional<std::int64_t> p = TruncateToInteger(x, 1, n - 1);
        if (!p) return std::nullopt;
        return static_cast<std::size_t>(*p);
    };
    const ValuePtr& index = arguments[0];
    if (IsKind(index, ResultKind::Number)) {
        std::optional<std::size_t> p = position(index->ToNumber());
        if (!p) return ErrorValue(kErrorValue);
        return CopyOrZero(arguments[*p]);
    }
    if (!IsKind(index, ResultKind::Array)) return ErrorValue(kErrorValue);
    std::vector<ValuePtr> row;
    for (const ValuePtr& element : FlattenArrayRows(index->GetArray())) {
        if (!element) continue;
        if (element->Kind() != ResultKind::Number) return ErrorValue(kErrorValue);
        std::optional<std::size_t> p = position(element->ToNumber());
        if (!p) return ErrorValue(kErrorValue);
        const ValuePtr& chosen = arguments[*p];
        // An Array would nest inside the result row, so it is refused here, though a Number index
        // returns it whole.
        if (IsKind(chosen, ResultKind::Array)) return ErrorValue(kErrorValue);
        auto copy = std::make_shared<CalculationResult>(CopyOrZero(chosen));
        // The mark goes on a copy because the same argument may be chosen again. Connective's text
        // check passes over Strings marked this way.
        copy->SetRangeElement(true);
        row.push_back(std::move(copy));
    }
    CalculationResult::Rows rows;
    rows.push_back(std::move(row));
    return ArrayValue(std::move(rows));
}

}  // namespace Vexlor::ExcelFormulas::Calculation
