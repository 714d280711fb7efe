// Cell and range references of the parse tree. A reference keeps the texts
// it was written with and resolves them on demand against the cell that
// holds the formula: A1 parts are letters and a 1-based row, R1C1 parts are
// "R"/"C" with an absolute 1-based number or a relative offset. Direction
// ranges (ABOVE, BELOW, LEFT, RIGHT) are ranges without ends.
//
// Reference arithmetic is 64-bit: a row or column outside 0..kMaxCoordinate
// does not resolve, and nothing wraps on overlong digits or letters.
// Tested by tests/formula/CellReferenceNodesTest.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/ParseTree.h"

namespace Vexlor::ExcelFormulas {

// Largest 0-based row or column a reference can resolve to.
inline constexpr std::int64_t kMaxCoordinate = 0x7FFFFFFE;
// Most cells one enumeration of input cells may list; more is status 18.
inline constexpr std::size_t kMaxInputCells = 16u * 1024u * 1024u;
// Column bound that bounds nothing.
inline constexpr std::uint32_t kNoColumnBound = 0xFFFFFFFFu;

enum class ReferenceType : std::uint32_t {
    Single = 0,
    Range = 1,
};

enum class RangeDirection : std::uint32_t {
    Explicit = 0,  // start:end
    Above = 1,     // the current column above the formula's cell
    Below = 2,     // the current column below it (needs the row count)
    Left = 3,      // the current row to its left
    Right = 4,     // the current row to its right
};

// The 0-based cells a reference covers, both ends included.
struct CellRectangle {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const CellRectangle&, const CellRectangle&) = default;
};

// Moves by (columns, rows).
struct CellDelta {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
};

class CellReference : public Formula {
public:
    // True only without workbook and sheet: other sheets cannot be computed.
    [[nodiscard]] bool IsValid() const override;
    // "#REF!" when deleted; else the prefix (quoted where it would not read
    // back) and the reference text. A workbook without a sheet throws 11.
    void WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style,
                   bool parens) const override;

    // The value of the bound cell texts into result (reset first, source set
    // to this node). A reference with a prefix gives 8.
    virtual std::uint16_t Evaluate(Calculation::CalculationResult& result) const = 0;
    // Moves the parts whose absolute flag equals absoluteParts; 18 when a
    // part cannot be read or would leave the sheet, 9 for an end without style.
    virtual std::uint16_t Shift(CellDelta delta, const CellPosition& current, bool absoluteParts) = 0;
    // The covered cells. 18 for a reference that does not resolve or lies
    // beyond the column count, 21 for BELOW without a row count.
    virtual std::uint16_t GetRectangle(CellRectangle& out, const CellPosition& current, std::uint32_t columns,
                                       std::uint32_t rows) const = 0;
    [[nodiscard]] virtual bool IsRowAbsolute() const = 0;
    [[nodiscard]] virtual bool IsColumnAbsolute() const = 0;
    [[nodiscard]] virtual bool IsRowRelative() const = 0;
    [[nodiscard]] virtual bool IsColumnRelative() const = 0;
    // The reference without its prefix. Throws 9 for a style other than A1
    // or R1C1 and 18 for a reference that does not resolve.
    virtual void GetReferenceText(std::u16string& out, const CellPosition& current,
                                  ReferenceStyle style) const = 0;

    [[nodiscard]] const std::u16string& Workbook() const { return workbook_; }
    [[nodiscard]] const std::u16string& Sheet() const { return sheet_; }
    [[nodiscard]] const std::u16string& SecondSheet() const { return secondSheet_; }
    void SetPrefix(std::u16string_view workbook, std::u16string_view sheet, std::u16string_view secondSheet);
    void SetWorkbook(std::u16string_view workbook) { workbook_ = workbook; }
    [[nodiscard]] bool HasPrefix() const {
        return !workbook_.empty() || !sheet_.empty() || !secondSheet_.empty();
    }
    [[nodiscard]] ReferenceType Type() const { return type_; }
    [[nodiscard]] bool IsDeleted() const { return deleted_ != 0; }
    void SetDeleted(bool deleted) { deleted_ = deleted ? 1 : 0; }

protected:
    CellReference(ReferenceType type, std::uint32_t position)
        : Formula(NodeKind::CellReference, position), type_(type) {}

    // The start that collecting input cells shares: 8 for an invalid
    // reference, 9 without columns or for a cell outside the table; else
    // cells is emptied and current holds the formula's cell.
    std::uint16_t StartCollecting(std::vector<std::uint32_t>& cells, std::uint32_t cell,
                                  std::uint32_t columns, CellPosition& current) const;

private:
    std::u16string workbook_;
    std::u16string sheet_;
    std::u16string secondSheet_;
    ReferenceType type_;
    std::uint8_t deleted_ = 0;
};

class SingleCellRef final : public CellReference {
public:
    // style 0 marks a range end not yet filled.
    SingleCellRef(std::u16string_view columnPart, std::u16string_view rowPart, std::uint32_t style,
                  std::uint32_t position);

    std::uint16_t CollectInputCells(std::vector<std::uint32_t>& cells, std::uint32_t cell,
                                    std::uint32_t columns, std::uint32_t rows) const override;
    std::uint16_t Evaluate(Calculation::CalculationResult& result) const override;
    std::uint16_t Shift(CellDelta delta, const CellPosition& current, bool absoluteParts) override;
    std::uint16_t GetRectangle(CellRectangle& out, const CellPosition& current, std::uint32_t columns,
                               std::uint32_t rows) const override;
    [[nodiscard]] bool IsRowAbsolute() const override { return rowAbsolute_ != 0; }
    [[nodiscard]] bool IsColumnAbsolute() const override { return columnAbsolute_ != 0; }
    [[nodiscard]] bool IsRowRelative() const override { return rowAbsolute_ == 0; }
    [[nodiscard]] bool IsColumnRelative() const override { return columnAbsolute_ == 0; }
    void GetReferenceText(std::u16string& out, const CellPosition& current,
                          ReferenceStyle style) const override;

    // The A1 position; fails for letters outside A..Z, a row of 0 or beyond
    // 32 bits, or a column not below the bound.
    [[nodiscard]] bool ParseA1(CellPosition& out, std::uint32_t columnBound) const;
    // The raw R1C1 numbers (column, row), unresolved; fails for parts
    // shorter than two units, other characters, or numbers beyond 32 bits.
    [[nodiscard]] bool ParseR1C1(std::int32_t& column, std::int32_t& row) const;
    // The R1C1 position against the current cell; fails outside the sheet
    // or not below the column bound.
    [[nodiscard]] bool ResolveR1C1(CellPosition& out, const CellPosition& current,
                                   std::uint32_t columnBound) const;
    // The position by the reference's own style.
    [[nodiscard]] bool Resolve(CellPosition& out, const CellPosition& current,
                               std::uint32_t columnBound) const;

    [[nodiscard]] const std::u16string& ColumnPart() const { return columnPart_; }
    [[nodiscard]] const std::u16string& RowPart() const { return rowPart_; }
    void SetColumnPart(std::u16string_view part) { columnPart_ = part; }
    void SetRowPart(std::u16string_view part) { rowPart_ = part; }
    void SetColumnAbsolute(bool absolute) { columnAbsolute_ = absolute ? 1 : 0; }
    void SetRowAbsolute(bool absolute) { rowAbsolute_ = absolute ? 1 : 0; }
    [[nodiscard]] std::uint32_t Style() const { return style_; }
    void SetStyle(std::uint32_t style) { style_ = style; }
    // The host's text of the cell, owned by the caller; null reads as empty.
    [[nodiscard]] const char16_t* BoundText() const { return boundText_; }
    void SetBoundText(const char16_t* text) { boundText_ = text; }

    // Moves one axis only (rows when rowAxis); the other part stays.
    std::uint16_t ShiftAxis(bool rowAxis, std::int64_t delta, const CellPosition& current,
                            bool absoluteParts);

private:
    std::u16string columnPart_;
    std::uint8_t columnAbsolute_ = 0;
    std::u16string rowPart_;
    std::uint8_t rowAbsolute_ = 0;
    const char16_t* boundText_ = nullptr;
    std::uint32_t style_;
};

class RangeCellRef final : public CellReference {
public:
    using BoundRow = std::vector<const char16_t*>;

    RangeCellRef(RangeDirection direction, std::uint32_t position);

    std::uint16_t CollectInputCells(std::vector<std::uint32_t>& cells, std::uint32_t cell,
                                    std::uint32_t columns, std::uint32_t rows) const override;
    std::uint16_t Evaluate(Calculation::CalculationResult& result) const override;
    std::uint16_t Shift(CellDelta delta, const CellPosition& current, bool absoluteParts) override;
    std::uint16_t GetRectangle(CellRectangle& out, const CellPosition& current, std::uint32_t columns,
                               std::uint32_t rows) const override;
    [[nodiscard]] bool IsRowAbsolute() const override;
    [[nodiscard]] bool IsColumnAbsolute() const override;
    [[nodiscard]] bool IsRowRelative() const override;
    [[nodiscard]] bool IsColumnRelative() const override;
    void GetReferenceText(std::u16string& out, const CellPosition& current,
                          ReferenceStyle style) const override;

    // Puts the lower column and row first where both ends share the style
    // and the absolute flag of that axis. Called once the ends are filled.
    void OrderEnds();

    [[nodiscard]] SingleCellRef& Start() { return start_; }
    [[nodiscard]] const SingleCellRef& Start() const { return start_; }
    [[nodiscard]] SingleCellRef& End() { return end_; }
    [[nodiscard]] const SingleCellRef& End() const { return end_; }
    [[nodiscard]] RangeDirection Direction() const { return direction_; }
    // The host's texts of the range's cells, row by row, owned by the caller.
    [[nodiscard]] std::vector<BoundRow>& BoundValues() { return boundValues_; }
    [[nodiscard]] const std::vector<BoundRow>& BoundValues() const { return boundValues_; }

private:
    SingleCellRef start_;
    SingleCellRef end_;
    std::vector<BoundRow> boundValues_;
    RangeDirection direction_;
};

// Reads a decimal the way reference parts are read: leading blanks and one
// sign accepted, reading stops at the first unit that is no digit. None when
// there is no digit or the value does not fit 32 bits (int32 when isSigned,
// else uint32, where a negative value does not fit either).
[[nodiscard]] std::optional<std::int64_t> ReadReferenceNumber(std::u16string_view text, bool isSigned);

// The 0-based position of A1 column letters and row digits, as a single
// reference reads its parts; fails as SingleCellRef::ParseA1 does.
[[nodiscard]] bool ReadA1Position(std::u16string_view column, std::u16string_view row,
                                  std::uint32_t columnBound, CellPosition& out);

// A resolved position as the R1C1 text of a reference in the current cell:
// absolute parts by number, relative ones as bracketed offsets.
void WriteR1C1Position(std::u16string& out, const CellPosition& position, bool rowAbsolute,
                       bool columnAbsolute, const CellPosition& current);

// The prefix of a reference or name as it must be written to read back:
// plain when every unit may stand unquoted, else in single quotes with
// embedded quotes doubled.
void WriteSheetPrefix(std::u16string& out, std::u16string_view workbook, std::u16string_view sheet,
                      std::u16string_view secondSheet);

}  // namespace Vexlor::ExcelFormulas
