/*
 * Resolves, writes, shifts and evaluates the cell references of a formula, single cells and
 * ranges, in A1 and R1C1 notation. A single reference keeps its column and row as text; Resolve
 * turns them into a 0-based position, from which rectangles, host cell numbers and text in either
 * notation are made. A range is two single references or a direction seen from the current cell.
 * Evaluation looks up no cell: it reads the texts bound to the node, which must be in place
 * beforehand. Failures come back as status codes, except in the text writers, which report them
 * through ThrowStatus.
 */
#include "formula/CellReferenceNodes.h"

#include <limits>
#include <utility>

#include "base/A1Reference.h"
#include "base/EvaluationStatus.h"
#include "calc/CalculationResult.h"
#include "calc/OperatorApplication.h"
#include "formula/CellPosition.h"
#include "formula/FormulaTables.h"

namespace Vexlor::ExcelFormulas {

using Calculation::CalculationResult;

namespace {

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r';
}

// Columns and rows share one upper bound. The parameter is 64 bits wide so that callers can add an
// offset first and test the sum, negative ones included, before narrowing it.
bool InSheet(std::int64_t coordinate) { return coordinate >= 0 && coordinate <= kMaxCoordinate; }

// A decimal's units, written back to front from the end of a buffer.
class DecimalUnits {
public:
    explicit DecimalUnits(std::int64_t value) {
        // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
        // counterpart does not fit the signed type.
        std::uint64_t magnitude =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        // The test comes after the first digit so that 0 is written as "0" and not as an empty
        // text.
        do {
            *--first_ = static_cast<char16_t>(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) *--first_ = u'-';
    }
    // The view points into this object's own buffer, so it must not be used after the object is
    // gone.
    [[nodiscard]] std::u16string_view View() const {
        return {first_, static_cast<std::size_t>(units_ + kSize - first_)};
    }

private:
    static constexpr std::size_t kSize = 24;  // a sign and the 19 digits of any 64-bit value
    char16_t units_[kSize];
    // Starts one past the end and moves down with each unit. As it points into the object's own
    // array, an object is used where it was made and not copied.
    char16_t* first_ = units_ + kSize;
};

// The temporary lives until the end of the statement, so its units are copied into out before the
// buffer disappears.
void AppendDecimal(std::u16string& out, std::int64_t value) { out += DecimalUnits(value).View(); }

// Column letters for a 0-based column inside the sheet.
std::u16string Letters(std::int64_t column) {
    // The cast does not check its argument; both callers pass a column that has already passed the
    // sheet bound.
    return Vexlor::Import::ColumnLetters(static_cast<std::int32_t>(column));
}

// The host cell number of a position; none beyond 32 bits.
std::optional<std::uint32_t> CellNumberOf(std::int64_t column, std::int64_t row, std::uint32_t columns) {
    // The inverse of PositionOfCell, computed in 64 bits so that an oversized number is seen and
    // not wrapped: column 2, row 3 in a table of 10 columns gives 3 * 10 + 2 + 1 = 33. Neither
    // coordinate may be negative.
    const std::uint64_t number =
        static_cast<std::uint64_t>(row) * columns + static_cast<std::uint64_t>(column) + 1;
    if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// Brackets, blanks and lower case letters are refused. A relative part is therefore stored bare,
// as "R-2", and whether it is relative is known from the node's absolute flags, not from this
// text.
bool IsR1C1Unit(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'-';
}

char16_t UpperAscii(char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - (u'a' - u'A') : unit; }

// Whether a name reads, in any case, as a cell reference of either style
// (A1, XFD5, R, C, RC, R1C1, R2, C3) or as a logical (TRUE, FALSE): spreadsheets
// take such a name for the reference or the value unless it is quoted.
bool LooksLikeReference(std::u16string_view sheet) {
    std::u16string upper(sheet);
    for (char16_t& unit : upper) unit = UpperAscii(unit);
    if (upper == u"TRUE" || upper == u"FALSE") return true;
    // Moves i past a run of digits and tells whether there was one. The index is changed even
    // where the answer is ignored.
    const auto digits = [&](std::size_t& i) {
        const std::size_t start = i;
        while (i < upper.size() && upper[i] >= u'0' && upper[i] <= u'9') ++i;
        return i > start;
    };
    // Letters and a row number.
    std::size_t i = 0;
    while (i < upper.size() && upper[i] >= u'A' && upper[i] <= u'Z') ++i;
    // The order matters: digits(i) has to advance i before it is compared with the end. Any one to
    // three letters count, without a look at the last column, so "ZZZ1" is taken for a reference
    // while "ABCD1" is not.
    if (i > 0 && i <= 3 && digits(i) && i == upper.size()) return true;
    // R and C, each with an optional number.
    i = 0;
    if (i < upper.size() && upper[i] == u'R') {
        ++i;
        // The answer is dropped because the number is optional: "R" and "R2" both go on to the
        // test for C.
        digits(i);
    }
    if (i < upper.size() && upper[i] == u'C') {
        ++i;
        digits(i);
    }
    // The whole name must be used up, so "RC" and "C3" match but "CR" does not, since its R is
    // left over after the C.
    return i > 0 && i == upper.size();
}

// A sheet name reads back without quotes only when the unquoted reader takes
// every unit of it as a sheet name: the name scan starts at an ASCII letter
// or "_" and goes on over letters, digits, "_", "." and units beyond ASCII,
// and the whole does not read as a reference or a logical. Anything else
// ("/", blanks, operators, a first unit beyond ASCII, A1, R1C1, TRUE) is quoted.
bool NeedsQuotes(std::u16string_view sheet) {
    // Must come before sheet.front(), which needs at least one unit. It also quotes a span whose
    // first name is missing.
    if (sheet.empty()) return true;
    const auto isLetter = [](char16_t unit) {
        return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || unit == u'_';
    };
    // The first unit has a stricter rule than the rest: "2024" is quoted for its leading digit,
    // while "Y2024x" stays plain.
    if (!isLetter(sheet.front()) || LooksLikeReference(sheet)) return true;
    for (const char16_t unit : sheet) {
        const bool plain = isLetter(unit) || (unit >= u'0' && unit <= u'9') || unit == u'.' || unit >= 0x80;
        if (!plain) return true;
    }
    return false;
}

void AppendQuoted(std::u16string& out, std::u16string_view text) {
    for (const char16_t unit : text) {
        // Inside quotes an apostrophe is doubled, so "Q1's" becomes "Q1''s". The enclosing quotes
        // are left to the caller, because one pair can cover several names.
        if (unit == u'\'') out += u'\'';
        out += unit;
    }
}

}  // namespace

// Takes leading blanks, one optional sign and digits, and ignores whatever follows the digits. The
// result lies in the signed 32-bit range when isSigned is set, otherwise in 0 to 4294967295.
std::optional<std::int64_t> ReadReferenceNumber(std::u16string_view text, bool isSigned) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    bool digit = false;
    bool beyond = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        digit = true;
        // Once the value has passed 2^32 it no longer grows, though the remaining digits are still
        // consumed. A digit run of any length therefore cannot overflow the 64-bit sum.
        if (!beyond) {
            value = value * 10 + (text[i] - u'0');
            if (value > 0xFFFFFFFFLL + 1) beyond = true;
        }
    }
    // A text without digits, such as "" or "-", is no number and must not be mistaken for 0.
    if (!digit || beyond) return std::nullopt;
    if (negative) value = -value;
    if (isSigned) {
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    } else if (value < 0 || value > 0xFFFFFFFFLL) {
        return std::nullopt;
    }
    return value;
}

// Empty texts mean absent parts. The possible forms are '[Book]Sheet'!, '[Book]First:Last'!,
// Sheet! and First:Last!, the last two with quotes when a name needs them.
void WriteSheetPrefix(std::u16string& out, std::u16string_view workbook, std::u16string_view sheet,
                      std::u16string_view secondSheet) {
    if (!workbook.empty()) {
        // With a workbook the quotes are written without asking NeedsQuotes, and a single pair
        // encloses the bracketed workbook and the sheet names.
        out += u"'[";
        AppendQuoted(out, workbook);
        out += u']';
        AppendQuoted(out, sheet);
        if (!secondSheet.empty()) {
            out += u':';
            AppendQuoted(out, secondSheet);
        }
        out += u"'!";
        return;
    }
    if (sheet.empty() && secondSheet.empty()) return;
    // One name that needs quotes puts the whole span in quotes: Jan and My Sheet give 'Jan:My
    // Sheet'!. The names cannot be quoted separately, as the pair stands around the colon too.
    const bool quote = NeedsQuotes(sheet) || (!secondSheet.empty() && NeedsQuotes(secondSheet));
    if (quote) out += u'\'';
    if (quote) {
        AppendQuoted(out, sheet);
    } else {
        out += sheet;
    }
    if (!secondSheet.empty()) {
        out += u':';
        if (quote) {
            AppendQuoted(out, secondSheet);
        } else {
            out += secondSheet;
        }
    }
    if (quote) out += u'\'';
    out += u'!';
}

namespace {

// A row part as ReadReferenceNumber reads it; the usual few plain digits
// are summed at once.
std::optional<std::int64_t> ReadRowNumber(std::u16string_view part) {
    // Nine digits reach at most 999999999, which is inside the unsigned 32-bit range, so the short
    // sum needs no range check. Empty and longer parts take the general reader.
    if (part.empty() || part.size() > 9) return ReadReferenceNumber(part, false);
    std::int64_t value = 0;
    for (const char16_t unit : part) {
        // A sign, blank or other unit starts the part again from its beginning in the general
        // reader, so both paths give the same answer.
        if (unit < u'0' || unit > u'9') return ReadReferenceNumber(part, false);
        value = value * 10 + (unit - u'0');
    }
    return value;
}

}  // namespace

// ---- CellReference ----------------------------------------------------------

bool CellReference::IsValid() const { return !HasPrefix(); }

void CellReference::SetPrefix(std::u16string_view workbook, std::u16string_view sheet,
                              std::u16string_view secondSheet) {
    workbook_ = workbook;
    sheet_ = sheet;
    secondSheet_ = secondSheet;
}

void CellReference::WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style,
                              bool) const {
    // Tested before the prefix is written, so a deleted reference appears as the bare error text
    // without its workbook or sheet.
    if (IsDeleted()) {
        out += ErrorConstantText(ErrorRef);
        return;
    }
    // A workbook needs a sheet beside it; the check stands before the first append, so out has not
    // been touched when the reference is rejected.
    if (!workbook_.empty() && sheet_.empty()) ThrowStatus(StatusSyntaxError);
    WriteSheetPrefix(out, workbook_, sheet_, secondSheet_);
    // Writes the cell or range itself in the derived class. Prefix handling stays here, so a range
    // gets one prefix for both ends.
    GetReferenceText(out, current, style);
}

// ---- SingleCellRef ----------------------------------------------------------

SingleCellRef::SingleCellRef(std::u16string_view columnPart, std::u16string_view rowPart, std::uint32_t style,
                             std::uint32_t position)
    : CellReference(ReferenceType::Single, position),
      columnPart_(columnPart),
      rowPart_(rowPart),
      style_(style) {}

// Reads upper case column letters and a 1-based row into a 0-based position. The column bound is
// exclusive, and out is column 0, row 0 whenever false comes back.
bool ReadA1Position(std::u16string_view column, std::u16string_view row, std::uint32_t columnBound,
                    CellPosition& out) {
    out = {};
    if (column.empty()) return false;
    std::int64_t letters = 0;
    for (const char16_t unit : column) {
        if (unit < u'A' || unit > u'Z') return false;
        // Letters count in base 26 with A as 1 and no zero: "AB" is 1 * 26 + 2 = 28, hence index
        // 27.
        letters = letters * 26 + (unit - u'A' + 1);
        // Checking inside the loop ends a long run of letters before the sum can overflow.
        if (letters > kMaxCoordinate + 1) return false;
    }
    const std::int64_t columnIndex = letters - 1;
    const auto rowNumber = ReadRowNumber(row);
    // Rows in the text start at 1, so row 0 is refused before 1 is subtracted.
    if (!rowNumber || *rowNumber == 0 || *rowNumber - 1 > kMaxCoordinate) return false;
    if (static_cast<std::uint64_t>(columnIndex) >= columnBound) return false;
    out = {static_cast<std::uint32_t>(columnIndex), static_cast<std::uint32_t>(*rowNumber - 1)};
    return true;
}

// Absolute parts are written as 1-based numbers, relative ones as bracketed distances from the
// current cell. Row 4 absolute and column 2 relative, seen from column 1, give R5C[1]; a distance
// of zero is written out as [0].
void WriteR1C1Position(std::u16string& out, const CellPosition& position, bool rowAbsolute,
                       bool columnAbsolute, const CellPosition& current) {
    // The whole text is put together here and added at once.
    char16_t units[2 * 24 + 6];
    std::size_t count = 0;
    // Does not check the bound. The buffer has room for two numbers of up to 24 units plus two
    // letters and four brackets.
    const auto put = [&](char16_t unit) { units[count++] = unit; };
    const auto putPart = [&](char16_t letter, bool absolute, std::int64_t number) {
        put(letter);
        if (!absolute) put(u'[');
        const DecimalUnits digits(number);  // named: it must outlive the loop over its units
        for (const char16_t unit : digits.View()) put(unit);
        if (!absolute) put(u']');
    };
    putPart(u'R', rowAbsolute,
            rowAbsolute ? std::int64_t{position.row} + 1
                        : std::int64_t{position.row} - std::int64_t{current.row});
    putPart(u'C', columnAbsolute,
            columnAbsolute ? std::int64_t{position.column} + 1
                           : std::int64_t{position.column} - std::int64_t{current.column});
    out.append(units, count);
}

bool SingleCellRef::ParseA1(CellPosition& out, std::uint32_t columnBound) const {
    return ReadA1Position(columnPart_, rowPart_, columnBound, out);
}

// Returns the numbers as they are written: 1-based for an absolute part, a signed distance for a
// relative one. Turning them into a position is left to ResolveR1C1 and ShiftAxis.
bool SingleCellRef::ParseR1C1(std::int32_t& column, std::int32_t& row) const {
    column = 0;
    row = 0;
    // The letter must be followed by something, which also makes substr(1) valid on both parts.
    if (rowPart_.size() < 2 || columnPart_.size() < 2) return false;
    for (const char16_t unit : rowPart_)
        if (!IsR1C1Unit(unit)) return false;
    for (const char16_t unit : columnPart_)
        if (!IsR1C1Unit(unit)) return false;
    // The signed reader keeps the value inside 32 bits, so the casts below lose nothing.
    const auto rowNumber = ReadReferenceNumber(std::u16string_view(rowPart_).substr(1), true);
    const auto columnNumber = ReadReferenceNumber(std::u16string_view(columnPart_).substr(1), true);
    if (!rowNumber || !columnNumber) return false;
    column = static_cast<std::int32_t>(*columnNumber);
    row = static_cast<std::int32_t>(*rowNumber);
    return true;
}

bool SingleCellRef::ResolveR1C1(CellPosition& out, const CellPosition& current,
                                std::uint32_t columnBound) const {
    std::int32_t columnNumber = 0;
    std::int32_t rowNumber = 0;
    if (!ParseR1C1(columnNumber, rowNumber)) return false;
    // The base is -1 for an absolute part, turning 1-based into 0-based, and the current row for a
    // relative one. Absolute 5 and relative -2 seen from row 6 both give row 4.
    const std::int64_t row = (IsRowAbsolute() ? -1 : std::int64_t{current.row}) + rowNumber;
    const std::int64_t column = (IsColumnAbsolute() ? -1 : std::int64_t{current.column}) + columnNumber;
    // Stored before the range checks, so out means something only when true is returned.
    out = {static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)};
    if (!InSheet(column) || !InSheet(row)) return false;
    return static_cast<std::uint64_t>(column) < columnBound;
}

bool SingleCellRef::Resolve(CellPosition& out, const CellPosition& current, std::uint32_t columnBound) const {
    // Goes by the notation the reference was stored in, not the one wanted for output. A style of
    // neither kind, such as the 0 of a new range's ends, does not resolve.
    switch (style_) {
        case ReferenceStyleA1: return ParseA1(out, columnBound);
        case ReferenceStyleR1C1: return ResolveR1C1(out, current, columnBound);
        default: out = {}; return false;
    }
}

// The rectangle covers one cell, with inclusive edges. The row count is not looked at here; a
// caller that cares about the table's height tests it, as CollectInputCells does.
std::uint16_t SingleCellRef::GetRectangle(CellRectangle& out, const CellPosition& current,
                                          std::uint32_t columns, std::uint32_t) const {
    out = {};
    CellPosition position;
    if (!Resolve(position, current, columns)) return StatusInvalidReference;
    const auto column = static_cast<std::int32_t>(position.column);
    const auto row = static_cast<std::int32_t>(position.row);
    out = {column, row, column, row};
    return StatusSuccess;
}

void SingleCellRef::GetReferenceText(std::u16string& out, const CellPosition& current,
                                     ReferenceStyle style) const {
    if (style != ReferenceStyleA1 && style != ReferenceStyleR1C1) ThrowStatus(StatusInvalidArgument);
    CellPosition position;
    // Going through the position is what converts between notations: a relative B5 seen from
    // column 0, row 2 becomes R[2]C[1]. No table width applies, so a column outside the table can
    // still be written as text.
    if (!Resolve(position, current, kNoColumnBound)) ThrowStatus(StatusInvalidReference);
    if (style == ReferenceStyleA1) {
        if (IsColumnAbsolute()) out += u'$';
        out += Letters(position.column);
        if (IsRowAbsolute()) out += u'$';
        AppendDecimal(out, std::int64_t{position.row} + 1);
        return;
    }
    WriteR1C1Position(out, position, IsRowAbsolute(), IsColumnAbsolute(), current);
}

// The common start of both CollectInputCells methods: it checks the arguments, empties the list
// and finds the formula's own position. The list keeps its old content when the first two checks
// fail.
std::uint16_t CellReference::StartCollecting(std::vector<std::uint32_t>& cells, std::uint32_t cell,
                                             std::uint32_t columns, CellPosition& current) const {
    if (!IsValid()) return StatusNotSupported;
    if (columns == 0) return StatusInvalidArgument;
    cells.clear();
    const auto position = PositionOfCell(cell, columns);
    // Since columns is not 0 at this point, a missing position means cell number 0.
    if (!position) return StatusInvalidArgument;
    current = *position;
    return StatusSuccess;
}

std::uint16_t SingleCellRef::CollectInputCells(std::vector<std::uint32_t>& cells, std::uint32_t cell,
                                               std::uint32_t columns, std::uint32_t rows) const {
    CellPosition current;
    if (std::uint16_t status = StartCollecting(cells, cell, columns, current)) return status;
    CellPosition position;
    if (!Resolve(position, current, columns)) return StatusInvalidReference;
    // A row count of 0 means the height is unknown, and the row is then not limited by the table.
    if (rows != 0 && position.row >= rows) return StatusInvalidReference;
    const auto number = CellNumberOf(position.column, position.row, columns);
    if (!number) return StatusInvalidReference;
    // For a formula in cell 12 of a 5-column table, at column 1 and row 2, the relative reference
    // one row up gives 1 * 5 + 1 + 1 = 7.
    cells.push_back(*number);
    return StatusSuccess;
}

std::uint16_t SingleCellRef::Evaluate(CalculationResult& result) const {
    result.Reset();
    result.SetSource(this);
    if (!IsValid()) return StatusNotSupported;
    // A reference with nothing bound to it is evaluated like an empty cell.
    const std::u16string_view text = boundText_ ? std::u16string_view(boundText_) : u"";
    std::size_t minusCount = 0;
    for (const Operator& op : PrefixOperators())
        if (op.Id() == kOperatorMinus) ++minusCount;
    std::size_t stripped = 0;
    while (stripped < text.size() && text[stripped] == u'-') ++stripped;
    // Signs from the formula and from the cell text are counted together and their parity decides:
    // a minus before a cell holding "-5" makes two, so the result is 5.
    minusCount += stripped;
    std::size_t percentCount = 0;
    for (const Operator& op : PostfixOperators())
        if (op.Id() == kOperatorPercent) ++percentCount;
    result.FromCellText(text.substr(stripped));
    // The kind is known only after the text without its signs has been read. Text that is neither
    // a number nor a logical is returned with its signs and without the operators applied.
    if (!result.IsKind(Calculation::ResultKind::Number)) {
        // The minus signs belong to the text when what follows is no number.
        if (stripped > 0) result.FromCellText(text);
        // A logical takes its signs as a logical constant does: -TRUE is -1.
        if (result.IsKind(Calculation::ResultKind::Logical)) {
            if (const std::uint16_t status = Calculation::ApplyPrefixOperators(*this, result)) return status;
            return Calculation::ApplyPostfixOperators(*this, result);
        }
        return StatusSuccess;
    }
    double number = result.Number();
    if (minusCount % 2 == 1) number *= -1.0;
    // Each percent sign scales once, so a cell holding 50 with one sign gives 0.5 and with two
    // gives 0.005.
    for (std::size_t i = 0; i < percentCount; ++i) number *= 0.01;
    result.SetNumber(number);
    return StatusSuccess;
}

// Moves one axis, and on it only a part whose absoluteness equals absoluteParts. A part that does
// not qualify keeps its place, yet both texts are written anew in normal form, so a row "007"
// becomes "7".
std::uint16_t SingleCellRef::ShiftAxis(bool rowAxis, std::int64_t delta, const CellPosition& current,
                                       bool absoluteParts) {
    const bool moveRow = rowAxis && IsRowAbsolute() == absoluteParts;
    const bool moveColumn = !rowAxis && IsColumnAbsolute() == absoluteParts;
    if (style_ == ReferenceStyleA1) {
        CellPosition position;
        if (!ParseA1(position, kNoColumnBound)) return StatusInvalidReference;
        const std::int64_t column = std::int64_t{position.column} + (moveColumn ? delta : 0);
        const std::int64_t row = std::int64_t{position.row} + (moveRow ? delta : 0);
        // Checked before the first assignment, so a refused move leaves both texts as they were.
        if (!InSheet(column) || !InSheet(row)) return StatusInvalidReference;
        columnPart_ = Letters(column);
        rowPart_.clear();
        AppendDecimal(rowPart_, row + 1);
        return StatusSuccess;
    }
    if (style_ == ReferenceStyleR1C1) {
        std::int32_t columnNumber = 0;
        std::int32_t rowNumber = 0;
        if (!ParseR1C1(columnNumber, rowNumber)) return StatusInvalidReference;
        std::int64_t row =
            IsRowAbsolute() ? std::int64_t{rowNumber} - 1 : std::int64_t{rowNumber} + current.row;
        std::int64_t column =
            IsColumnAbsolute() ? std::int64_t{columnNumber} - 1 : std::int64_t{columnNumber} + current.column;
        // The reference must lie inside the sheet before the move as well as after it; a move
        // cannot bring an outside reference back in.
        if (!InSheet(column) || !InSheet(row)) return StatusInvalidReference;
        if (moveRow) row += delta;
        if (moveColumn) column += delta;
        if (!InSheet(column) || !InSheet(row)) return StatusInvalidReference;
        columnPart_ = u"C";
        // Goes back to the stored form, 1-based or as a distance from the same current cell.
        // Relative row -2 seen from row 6 is row 4; moved by 3 it is row 7 and is stored as "R1",
        // without brackets.
        AppendDecimal(columnPart_, IsColumnAbsolute() ? column + 1 : column - current.column);
        rowPart_ = u"R";
        AppendDecimal(rowPart_, IsRowAbsolute() ? row + 1 : row - current.row);
        return StatusSuccess;
    }
    return StatusInvalidArgument;
}

std::uint16_t SingleCellRef::Shift(CellDelta delta, const CellPosition& current, bool absoluteParts) {
    if (style_ != ReferenceStyleA1 && style_ != ReferenceStyleR1C1) return StatusInvalidArgument;
    // Both axes at once: nothing changes unless the whole move is possible.
    SingleCellRef moved = *this;
    std::uint16_t status = moved.ShiftAxis(false, delta.columns, current, absoluteParts);
    if (status == StatusSuccess) status = moved.ShiftAxis(true, delta.rows, current, absoluteParts);
    if (status != StatusSuccess) return status;
    // These two texts are what ShiftAxis changes in the copy, so taking them over completes the
    // move.
    columnPart_ = std::move(moved.columnPart_);
    rowPart_ = std::move(moved.rowPart_);
    return StatusSuccess;
}

// ---- RangeCellRef -----------------------------------------------------------

RangeCellRef::RangeCellRef(RangeDirection direction, std::uint32_t position)
    : CellReference(ReferenceType::Range, position),
      start_(u"", u"", 0, kNoPosition),
      end_(u"", u"", 0, kNoPosition),
      direction_(direction) {}

// These four ask whether either end qualifies, so absolute and relative are not opposites for a
// range: with A$1:A5 both row questions are true.
bool RangeCellRef::IsRowAbsolute() const { return start_.IsRowAbsolute() || end_.IsRowAbsolute(); }
bool RangeCellRef::IsColumnAbsolute() const { return start_.IsColumnAbsolute() || end_.IsColumnAbsolute(); }
bool RangeCellRef::IsRowRelative() const { return start_.IsRowRelative() || end_.IsRowRelative(); }
bool RangeCellRef::IsColumnRelative() const { return start_.IsColumnRelative() || end_.IsColumnRelative(); }

std::uint16_t RangeCellRef::GetRectangle(CellRectangle& out, const CellPosition& current,
                                         std::uint32_t columns, std::uint32_t rows) const {
    out = {};
    if (direction_ == RangeDirection::Explicit) {
        CellPosition a;
        CellPosition b;
        if (!start_.Resolve(a, current, columns) || !end_.Resolve(b, current, columns))
            return StatusInvalidReference;
        const auto ac = static_cast<std::int32_t>(a.column);
        const auto ar = static_cast<std::int32_t>(a.row);
        const auto bc = static_cast<std::int32_t>(b.column);
        const auto br = static_cast<std::int32_t>(b.row);
        // The ends may name any two opposite corners: C5:A2 gives columns 0 to 2 and rows 1 to 4,
        // edges included.
        out = {std::min(ac, bc), std::min(ar, br), std::max(ac, bc), std::max(ar, br)};
        return StatusSuccess;
    }
    // BELOW is the one direction that needs the table's height; the others work with a row count
    // of 0.
    if (direction_ == RangeDirection::Below && rows == 0) return StatusRowCountNeeded;
    // The current cell itself must lie inside the sheet.
    if (!InSheet(current.column) || !InSheet(current.row)) return StatusInvalidReference;
    const auto column = static_cast<std::int32_t>(current.column);
    const auto row = static_cast<std::int32_t>(current.row);
    // Subtracting in 64 bits turns a count of 0 into -1 instead of a huge number, so RIGHT finds
    // no column in a table without columns.
    const auto lastColumn = std::min<std::int64_t>(std::int64_t{columns} - 1, kMaxCoordinate);
    const auto lastRow = std::min<std::int64_t>(std::int64_t{rows} - 1, kMaxCoordinate);
    switch (direction_) {
        case RangeDirection::Above:
            // A direction with no cells in it is an invalid reference, not an empty rectangle.
            // From column 2, row 3, ABOVE covers rows 0 to 2 of column 2.
            if (row == 0) return StatusInvalidReference;
            out = {column, 0, column, row - 1};
            break;
        case RangeDirection::Below:
            if (row >= lastRow) return StatusInvalidReference;
            out = {column, row + 1, column, static_cast<std::int32_t>(lastRow)};
            break;
        case RangeDirection::Left:
            if (column == 0) return StatusInvalidReference;
            out = {0, row, column - 1, row};
            break;
        case RangeDirection::Right:
            if (column >= lastColumn) return StatusInvalidReference;
            out = {column + 1, row, static_cast<std::int32_t>(lastColumn), row};
            break;
        case RangeDirection::Explicit: break;
    }
    return StatusSuccess;
}

void RangeCellRef::GetReferenceText(std::u16string& out, const CellPosition& current,
                                    ReferenceStyle style) const {
    // Direction words are the same in both notations and are written without resolving them, even
    // where the direction holds no cells.
    switch (direction_) {
        case RangeDirection::Above: out += u"ABOVE"; return;
        case RangeDirection::Below: out += u"BELOW"; return;
        case RangeDirection::Left: out += u"LEFT"; return;
        case RangeDirection::Right: out += u"RIGHT"; return;
        case RangeDirection::Explicit: break;
    }
    start_.GetReferenceText(out, current, style);
    out += u':';
    end_.GetReferenceText(out, current, style);
}

std::uint16_t RangeCellRef::CollectInputCells(std::vector<std::uint32_t>& cells, std::uint32_t cell,
                                              std::uint32_t columns, std::uint32_t rows) const {
    CellPosition current;
    if (std::uint16_t status = StartCollecting(cells, cell, columns, current)) return status;
    CellRectangle rectangle;
    const std::uint16_t status = GetRectangle(rectangle, current, columns, rows);
    if (status != StatusSuccess) return status;
    // Explicit ends are not checked against the height by GetRectangle, so it is done here when
    // the height is known.
    if (rows != 0 && static_cast<std::uint32_t>(rectangle.bottom) >= rows) return StatusInvalidReference;
    // Count before allocating, and check the largest cell number once.
    const std::uint64_t count = std::uint64_t(rectangle.right - rectangle.left + 1) *
                                std::uint64_t(rectangle.bottom - rectangle.top + 1);
    if (count > kMaxInputCells) return StatusInvalidReference;
    // The bottom right cell has the largest number, so when it fits 32 bits the cast in the loop
    // is exact for the whole rectangle.
    if (!CellNumberOf(rectangle.right, rectangle.bottom, columns)) return StatusInvalidReference;
    cells.reserve(count);
    // Row by row, which gives ascending numbers: B2:C3 in a 5-column table yields 7, 8, 12, 13.
    for (std::int64_t row = rectangle.top; row <= rectangle.bottom; ++row)
        for (std::int64_t column = rectangle.left; column <= rectangle.right; ++column)
            cells.push_back(static_cast<std::uint32_t>(row * columns + column + 1));
    return StatusSuccess;
}

std::uint16_t RangeCellRef::Evaluate(CalculationResult& result) const {
    result.Reset();
    result.SetSource(this);
    if (!IsValid()) return StatusNotSupported;
    if (!PrefixOperators().empty()) {
        // A sign before a range makes the value an error, but the evaluation itself has succeeded,
        // hence the success status.
        result.SetError(ErrorValue);
        return StatusSuccess;
    }
    std::size_t count = 0;
    for (const BoundRow& row : boundValues_) count += row.size();
    // The elements share one allocation.
    const auto block = CalculationResult::MakeElementBlock(count);
    // Runs on across the rows without a bounds check, so the count above must cover the same rows
    // as the loops below. Rows may differ in length.
    std::size_t next = 0;
    CalculationResult::Rows values;
    values.reserve(boundValues_.size());
    for (const BoundRow& row : boundValues_) {
        CalculationResult::Row valueRow;
        valueRow.reserve(row.size());
        for (const char16_t* text : row) {
            CalculationResult::Element value(block, &block[next++]);
            // A null text is read as an empty cell, so it still takes its place and the columns
            // stay aligned.
            value->FromCellText(text ? std::u16string_view(text) : u"");
            value->SetSource(this);
            value->SetRangeElement(true);
            valueRow.push_back(std::move(value));
        }
        values.push_back(std::move(valueRow));
    }
    result.SetArray(std::move(values));
    return StatusSuccess;
}

// Both ends move by the same delta, and each decides by its own absolute flags which parts follow.
// Ends still at the constructor's style 0 give StatusInvalidArgument.
std::uint16_t RangeCellRef::Shift(CellDelta delta, const CellPosition& current, bool absoluteParts) {
    std::uint16_t status = start_.Shift(delta, current, absoluteParts);
    if (status != StatusSuccess) return status;
    return end_.Shift(delta, current, absoluteParts);
}

// Orders the two axes independently, so that C1:A5 becomes A1:C5. A range whose ends differ in
// style, have none or cannot be parsed stays as it is.
void RangeCellRef::OrderEnds() {
    if (start_.Style() != end_.Style() || start_.Style() == 0) return;
    std::int64_t startColumn = 0;
    std::int64_t startRow = 0;
    std::int64_t endColumn = 0;
    std::int64_t endRow = 0;
    if (start_.Style() == ReferenceStyleA1) {
        CellPosition a;
        CellPosition b;
        if (!start_.ParseA1(a, kNoColumnBound) || !end_.ParseA1(b, kNoColumnBound)) return;
        startColumn = a.column;
        startRow = a.row;
        endColumn = b.column;
        endRow = b.row;
    } else {
        std::int32_t ac = 0;
        std::int32_t ar = 0;
        std::int32_t bc = 0;
        std::int32_t br = 0;
        // The numbers are compared as written, without a current cell. That is sound because the
        // swaps below require equal absoluteness, so both are 1-based or both are distances from
        // the same cell.
        if (!start_.ParseR1C1(ac, ar) || !end_.ParseR1C1(bc, br)) return;
        startColumn = ac;
        startRow = ar;
        endColumn = bc;
        endRow = br;
    }
    // The absolute flags stay with their ends while the texts change places; swapping a $C with a
    // plain A would give each column the other's flag.
    if (startColumn > endColumn && start_.IsColumnAbsolute() == end_.IsColumnAbsolute()) {
        // A copy of its own, as the next statement overwrites the start's text.
        std::u16string part = start_.ColumnPart();
        start_.SetColumnPart(end_.ColumnPart());
        end_.SetColumnPart(part);
    }
    if (startRow > endRow && start_.IsRowAbsolute() == end_.IsRowAbsolute()) {
        std::u16string part = start_.RowPart();
        start_.SetRowPart(end_.RowPart());
        end_.SetRowPart(part);
    }
}

}  // namespace Vexlor::ExcelFormulas
