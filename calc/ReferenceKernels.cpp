/*
 * Writes cell addresses as text and reports where references start and how large they are. ROW and
 * COLUMN share PositionKernel, ROWS and COLUMNS share SizeKernel, and a flag picks the axis. Both
 * helpers work from the reference behind a value, reached through Source(), and not from the cell
 * contents. Rows and columns count from 0 inside and from 1 in arguments and results, hence the
 * additions and subtractions of 1.
 */
#include "calc/ReferenceKernels.h"

#include <optional>
#include <string>

#include "base/A1Reference.h"
#include "calc/NumberReading.h"
#include "formula/CellReferenceNodes.h"

namespace Vexlor::ExcelFormulas::Calculation {
namespace {

void AppendDecimal(std::u16string& out, std::int64_t n) {
    for (char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
}

// A whole number of ADDRESS: a Number truncated into [low, high].
std::optional<std::int64_t> AddressNumber(const ValuePtr& value, std::int64_t low, std::int64_t high) {
    // Stricter than ReadNumber: the text "3" and TRUE do not count as numbers here.
    if (!IsKind(value, ResultKind::Number)) return std::nullopt;
    return TruncateToInteger(value->ToNumber(), low, high);
}

// The cell a ROW or COLUMN argument points at: the start of its reference.
std::optional<CellPosition> ReferencedCell(const ValuePtr& value, const CellPosition& current) {
    if (!HasSource(value)) return std::nullopt;
    const CellReference* source = value->Source();
    // A range is represented by its start cell. Anything that is not a Range is cast to
    // SingleCellRef, so a further reference type would need its own branch.
    const SingleCellRef* cell = source->Type() == ReferenceType::Range
                                    ? &static_cast<const RangeCellRef*>(source)->Start()
                                    : static_cast<const SingleCellRef*>(source);
    CellPosition out;
    switch (cell->Style()) {
        case ReferenceStyleA1:
            if (!cell->ParseA1(out, kNoColumnBound)) return std::nullopt;
            return out;
        case ReferenceStyleR1C1:
            // R1C1 references can be relative, so they are resolved against the current cell,
            // which the A1 style does without.
            if (!cell->ResolveR1C1(out, current, kNoColumnBound)) return std::nullopt;
            return out;
        default: return std::nullopt;
    }
}

CalculationResult PositionKernel(const ArgumentList& arguments, const CellPosition& current, bool wantRow) {
    // Too many arguments give an error value here, where SizeKernel relies on RequireCount.
    if (arguments.size() > 1) return ErrorValue(kErrorRef);
    // Without an argument the current position itself is the answer: a row stored as 4 is reported
    // as 5.
    if (arguments.empty())
        return NumberValue(static_cast<double>(wantRow ? current.row : current.column) + 1.0);
    std::optional<CellPosition> cell = ReferencedCell(arguments[0], current);
    if (!cell) return ErrorValue(kErrorRef);
    return NumberValue(static_cast<double>(wantRow ? cell->row : cell->column) + 1.0);
}

// The rectangle of the range a value came from; none when it has no bound
// the kernel can know. BELOW and RIGHT run to the table's edge: their size
// is that of the cells bound to them (one column or one row).
std::optional<CellRectangle> MeasuredRectangle(const ValuePtr& value, const CellPosition& current) {
    // Used without a null test, because SizeKernel has already checked HasSource.
    const CellReference* source = value->Source();
    if (source->Type() == ReferenceType::Range) {
        const auto& range = *static_cast<const RangeCellRef*>(source);
        const RangeDirection direction = range.Direction();
        if (direction == RangeDirection::Below || direction == RangeDirection::Right) {
            // The outer size is the number of rows. The width is taken from the first row alone,
            // so an empty first row counts as nothing bound.
            const auto& bound = range.BoundValues();
            if (bound.empty() || bound.front().empty()) return std::nullopt;
            const auto height = static_cast<std::int64_t>(bound.size());
            const auto width = static_cast<std::int64_t>(bound.front().size());
            // Checked while still in 64 bits, before the casts below narrow the sizes.
            if (height > kMaxCoordinate || width > kMaxCoordinate) return std::nullopt;
            // The true position does not matter, since SizeKernel uses only differences. Ten rows
            // of one column give right 0 and bottom 9, hence ROWS 10 and COLUMNS 1.
            return CellRectangle{0, 0, static_cast<std::int32_t>(width - 1),
                                 static_cast<std::int32_t>(height - 1)};
        }
    }
    CellRectangle rectangle;
    // Single references and the remaining range directions are measured by the reference itself; a
    // failure ends as "#REF!" in SizeKernel.
    if (source->GetRectangle(rectangle, current, kNoColumnBound, 0) != StatusSuccess) return std::nullopt;
    return rectangle;
}

CalculationResult SizeKernel(const ArgumentList& arguments, const CellPosition& current, bool wantRows) {
    RequireCount(arguments, 1, 1);
    const ValuePtr& value = arguments[0];
    // The kind is tested before the source, so a plain number is "#VALUE!" whether or not it came
    // from a cell.
    if (!IsKind(value, ResultKind::Array)) return ErrorValue(kErrorValue);
    // An array without a source raises a status and does not become an error value in the cell.
    if (!HasSource(value)) ThrowStatus(StatusNotSupported);
    std::optional<CellRectangle> r = MeasuredRectangle(value, current);
    if (!r) return ErrorValue(kErrorRef);
    // Widened to 64 bits before subtracting, so the difference cannot overflow. The later + 1
    // counts both ends: top 2 and bottom 5 make 4 rows.
    std::int64_t size = wantRows ? std::int64_t{r->bottom} - r->top : std::int64_t{r->right} - r->left;
    return NumberValue(static_cast<double>(size + 1));
}

}  // namespace

const char16_t* OwnCellText(const CalculationResult& value) {
    const CellReference* source = value.Source();
    // The type test must precede the cast below, which holds for a Single reference only.
    if (!source || source->Type() != ReferenceType::Single || !value.IsOwnCellValue()) return nullptr;
    const char16_t* text = static_cast<const SingleCellRef*>(source)->BoundText();
    return text ? text : u"";
}

CalculationResult Address::Calculate(const ArgumentList& arguments, const CellPosition&) const {
    // Counted by hand and not with RequireCount, so that a wrong count is also reported as
    // "#NUM!".
    if (arguments.size() < 2 || arguments.size() > 5) return ErrorValue(kErrorNum);
    std::optional<std::int64_t> row = AddressNumber(arguments[0], 1, kInt32Max);
    if (!row) return ErrorValue(kErrorNum);
    std::optional<std::int64_t> column = AddressNumber(arguments[1], 1, kInt32Max);
    if (!column) return ErrorValue(kErrorNum);
    std::int64_t absNum = 1;
    // A null entry keeps the default, so a later argument can be given without this one. The next
    // two optional arguments work the same way.
    if (arguments.size() > 2 && arguments[2]) {
        std::optional<std::int64_t> n = AddressNumber(arguments[2], 1, 4);
        if (!n) return ErrorValue(kErrorNum);
        absNum = *n;
    }
    bool a1 = true;
    if (arguments.size() > 3 && arguments[3]) {
        // Only a Logical is taken; a 0 or 1 in its place gives "#NUM!".
        if (!IsKind(arguments[3], ResultKind::Logical)) return ErrorValue(kErrorNum);
        a1 = arguments[3]->GetLogical();
    }
    std::u16string sheet;
    if (arguments.size() > 4 && arguments[4]) {
        if (!IsKind(arguments[4], ResultKind::String)) return ErrorValue(kErrorNum);
        sheet = TextOf(arguments[4]);
    }
    // For row 3 and column 2 in A1 style, 1 gives $B$3, 2 gives B$3, 3 gives $B3 and 4 gives B3.
    const bool rowAbsolute = absNum == 1 || absNum == 2;
    const bool columnAbsolute = absNum == 1 || absNum == 3;
    std::u16string text;
    // The "!" is written only with a sheet text, so an empty one leaves no stray mark.
    if (!sheet.empty()) text = sheet + u"!";
    if (a1) {
        if (columnAbsolute) text += u'$';
        // The column was limited to 1 through kInt32Max above, so column - 1 is not negative and
        // fits 32 bits.
        text += Vexlor::Import::ColumnLetters(static_cast<std::int32_t>(*column - 1));
        if (rowAbsolute) text += u'$';
        AppendDecimal(text, *row);
    } else {
        // Relative parts get brackets around the numbers as given, not around offsets from the
        // current cell: row 3, column 2 with 4 gives R[3]C[2].
        text += rowAbsolute ? u"R" : u"R[";
        AppendDecimal(text, *row);
        if (!rowAbsolute) text += u']';
        text += columnAbsolute ? u"C" : u"C[";
        AppendDecimal(text, *column);
        if (!columnAbsolute) text += u']';
    }
    return StringValue(std::move(text));
}

// The current cell serves twice: as the answer when there is no argument, and as the base for
// relative references.
CalculationResult Row::Calculate(const ArgumentList& arguments, const CellPosition& current) const {
    return PositionKernel(arguments, current, true);
}
CalculationResult Column::Calculate(const ArgumentList& arguments, const CellPosition& current) const {
    return PositionKernel(arguments, current, false);
}
// Unlike ROW, this needs exactly one argument; the current cell only helps to resolve its
// reference.
CalculationResult Rows::Calculate(const ArgumentList& arguments, const CellPosition& current) const {
    return SizeKernel(arguments, current, true);
}
CalculationResult Columns::Calculate(const ArgumentList& arguments, const CellPosition& current) const {
    return SizeKernel(arguments, current, false);
}

}  // namespace Vexlor::ExcelFormulas::Calculation
