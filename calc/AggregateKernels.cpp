#include "calc/AggregateKernels.h"

#include <algorithm>
#include <optional>

#include "calc/NumberReading.h"

namespace Vexlor::ExcelFormulas::Calculation {
namespace {

constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

// The kind test must come first, because the text is read only from a String. A Blank is therefore
// not an empty text.
bool IsEmptyText(const ValuePtr& value) { return IsKind(value, ResultKind::String) && TextOf(value).empty(); }

// The number a kernel takes from one flattened entry, or none: a range
// element counts only as a Number, a text as the number it reads as; one
// that does not read counts as 0 where UnreadIsZero, else as none.
template <bool UnreadIsZero>
std::optional<double> NumericTerm(const ValuePtr& entry) {
    if (!entry) return std::nullopt;
    if (IsRangeElement(entry) && entry->Kind() != ResultKind::Number) return std::nullopt;
    switch (entry->Kind()) {
        case ResultKind::String: {
            std::optional<double> number = ParseStrictNumber(TextOf(entry));
            if constexpr (UnreadIsZero)
                return number.value_or(0.0);
            else
                return number;
        }
        case ResultKind::Number: return entry->ToNumber();
        case ResultKind::Logical: return entry->GetLogical() ? 1.0 : 0.0;
        case ResultKind::Blank:
        case ResultKind::Error:
        case ResultKind::Array: return std::nullopt;
    }
    return std::nullopt;
}

// SUM-like kernels: a text that does not read is left out.
std::optional<double> SumTerm(const ValuePtr& entry) { return NumericTerm<false>(entry); }

// MAX and MIN: a text that does not read counts as 0.
std::optional<double> ExtremeTerm(const ValuePtr& entry) { return NumericTerm<true>(entry); }

// Finds the largest or smallest term in one pass. The best value starts out absent rather than 0,
// so MAX of -5 and -3 gives -3; starting from 0 would give 0. Only when no entry has a term does
// the result fall back to 0.
CalculationResult Extreme(const ArgumentList& arguments, bool wantMax) {
    RequireCount(arguments, 1, kUnbounded);
    std::optional<double> best;
    ForEachFlattened(arguments, [&best, wantMax](const ValuePtr& entry) {
        std::optional<double> x = ExtremeTerm(entry);
        if (!x) return;
        if (!best || (wantMax ? *x > *best : *x < *best)) best = *x;
    });
    return NumberValue(best.value_or(0.0));
}

enum class PairTerm { DifferenceOfSquares, SumOfSquares, SquaredDifference };

// Adds one term per pair of elements standing at the same place in row order. For {1,2} and {3,4},
// SquaredDifference gives (1-3)² + (2-4)² = 8, SumOfSquares gives 10 + 20 = 30 and
// DifferenceOfSquares gives -8 + -12 = -20.
CalculationResult PairwiseSum(const ArgumentList& arguments, PairTerm term) {
    RequireCount(arguments, 2, 2);
    if (!IsKind(arguments[0], ResultKind::Array) || !IsKind(arguments[1], ResultKind::Array))
        return ErrorValue(kErrorValue);
    // Only the total counts are compared, not the shapes: two rows of three pair with three rows
    // of two, element by element in flattened order.
    if (arguments[0]->ElementCount() != arguments[1]->ElementCount()) return ErrorValue(kErrorNA);
    ArgumentList xs = FlattenArrayRows(arguments[0]->GetArray());
    ArgumentList ys = FlattenArrayRows(arguments[1]->GetArray());
    std::size_t n = std::min(xs.size(), ys.size());
    bool anyPair = false;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // A pair counts only when both sides are Numbers. If either one is not, its partner is
        // dropped too, which keeps the remaining pairs aligned.
        if (!IsKind(xs[i], ResultKind::Number) || !IsKind(ys[i], ResultKind::Number)) continue;
        double x = xs[i]->ToNumber();
        double y = ys[i]->ToNumber();
        anyPair = true;
        switch (term) {
            case PairTerm::DifferenceOfSquares: sum += x * x - y * y; break;
            case PairTerm::SumOfSquares: sum += x * x + y * y; break;
            case PairTerm::SquaredDifference: sum += (x - y) * (x - y); break;
        }
    }
    // The flag tells "no numeric pair at all", an error, from pairs whose terms happen to add up
    // to 0, a valid sum.
    if (!anyPair) return ErrorValue(kErrorDivZero);
    return NumberValue(sum);
}

}  // namespace

CalculationResult Sum::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, kUnbounded);
    double sum = 0.0;
    ForEachFlattened(arguments, [&sum](const ValuePtr& entry) {
        if (std::optional<double> x = SumTerm(entry)) sum += *x;
    });
    return NumberValue(sum);
}

CalculationResult SumSq::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, kUnbounded);
    // Direct arguments are checked before anything is added, so one text or logical argument turns
    // the whole result into an error. Inside an array such entries are merely passed over by the
    // loop below.
    for (const ValuePtr& argument : arguments)
        if (!IsKind(argument, ResultKind::Number) && !IsKind(argument, ResultKind::Array))
            return ErrorValue(kErrorValue);
    double sum = 0.0;
    ForEachFlattened(arguments, [&sum](const ValuePtr& entry) {
        if (!IsKind(entry, ResultKind::Number)) return;
        double x = entry->ToNumber();
        sum += x * x;
    });
    return NumberValue(sum);
}

CalculationResult Product::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, kUnbounded);
    // Absent until the first factor arrives. This lets an empty product give 0, where a start
    // value of 1 would give 1.
    std::optional<double> product;
    ForEachFlattened(arguments, [&product](const ValuePtr& entry) {
        if (!entry) return;
        std::optional<double> x;
        switch (entry->Kind()) {
            case ResultKind::String: x = ParseStrictNumber(TextOf(entry)); break;
            case ResultKind::Number: x = entry->ToNumber(); break;
            case ResultKind::Logical: x = entry->GetLogical() ? 1.0 : 0.0; break;
            case ResultKind::Blank:
            case ResultKind::Error:
            case ResultKind::Array: break;
        }
        if (!x) return;
        product = product ? *product * *x : *x;
    });
    return NumberValue(product.value_or(0.0));
}

// Works in two passes: the first counts the entries that share in the mean, the second adds each
// number already scaled by 1/kept. For 2 and 4 the factor is 0.5 and the sum is 1 + 2 = 3.
CalculationResult Average::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    ArgumentList entries = FlattenArguments(arguments);
    std::size_t kept = 0;
    for (const ValuePtr& entry : entries) {
        if (!entry) continue;
        if (IsRangeElement(entry) && entry->Kind() != ResultKind::Number) continue;
        if (IsEmptyText(entry)) continue;
        ++kept;
    }
    if (kept == 0) return ErrorValue(kErrorDivZero);
    // The zero count has returned by now, so this division has a divisor of at least 1.
    double f = 1.0 / static_cast<double>(kept);
    double sum = 0.0;
    for (const ValuePtr& entry : entries) {
        // These three tests must stay the same as in the counting loop. The factor was fixed by
        // that count, so an entry tested differently here would skew the mean.
        if (!entry) continue;
        if (IsRangeElement(entry) && entry->Kind() != ResultKind::Number) continue;
        if (IsEmptyText(entry)) continue;
        if (std::optional<double> x = SumTerm(entry)) sum += *x * f;
    }
    return NumberValue(sum);
}

CalculationResult Count::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, kUnbounded);
    double count = 0;
    ForEachFlattened(arguments, [&count](const ValuePtr& entry) {
        if (!entry) return;
        ResultKind kind = entry->Kind();
        // A value that came from a cell or a range counts only when it is a Number already; a text
        // or a logical found there does not count.
        if (IsRangeElement(entry) || HasSource(entry)) {
            if (kind == ResultKind::Number) ++count;
            return;
        }
        // What remains was written or computed in the formula itself, so TRUE counts, and so does
        // a text such as "12" that reads as a number.
        if (kind == ResultKind::Number || kind == ResultKind::Logical ||
            (kind == ResultKind::String && ParseStrictNumber(TextOf(entry))))
            ++count;
    });
    return NumberValue(count);
}

// A non-empty text counts wherever it stands, inside a range too: COUNTA
// counts what is not empty.
CalculationResult CountA::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, kUnbounded);
    double count = 0;
    ForEachFlattened(arguments, [&count](const ValuePtr& entry) {
        if (entry && !IsEmptyText(entry)) ++count;
    });
    return NumberValue(count);
}

CalculationResult CountBlank::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    RequireCount(arguments, 1, 1);
    // Needs an argument that was read from the sheet. A value without a source, such as a literal,
    // gives the error value instead of a count.
    if (!HasSource(arguments[0])) return ErrorValue(kErrorValue);
    double count = 0;
    ForEachFlattened(arguments, [&count](const ValuePtr& entry) {
        if (IsEmptyText(entry)) ++count;
    });
    return NumberValue(count);
}

CalculationResult Max::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return Extreme(arguments, true);
}
CalculationResult Min::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return Extreme(arguments, false);
}
CalculationResult MaxA::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return Extreme(arguments, true);
}
CalculationResult MinA::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return Extreme(arguments, false);
}

// The order of the arguments matters here: the squares of the second array are taken from those of
// the first.
CalculationResult Sumx2my2::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return PairwiseSum(arguments, PairTerm::DifferenceOfSquares);
}
CalculationResult Sumx2py2::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return PairwiseSum(arguments, PairTerm::SumOfSquares);
}
CalculationResult Sumxmy2::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    return PairwiseSum(arguments, PairTerm::SquaredDifference);
}

}  // namespace Vexlor::ExcelFormulas::Calculation
