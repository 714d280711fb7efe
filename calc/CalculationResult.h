// The value of any formula sub-expression: blank, string, number, logical,
// worksheet error or array. Worksheet errors ("#DIV/0!", "#VALUE!", ...) are
// values of kind Error, never exceptions; misuse of a value (a getter of the
// wrong kind, text of a Blank) throws EvaluationStatus 9.
//
// Copies share the text and the array elements; setters make a new text.
// Setters keep the source reference and the range-element flag, so a value
// read from a cell still knows its cell after a sign or an arithmetic
// operator rewrote it. Tested by tests/calc/CalculationResultTest.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/CellPosition.h"

namespace Vexlor::ExcelFormulas {
class CellReference;
}

namespace Vexlor::ExcelFormulas::Calculation {

enum class ResultKind : std::uint32_t {
    Blank = 0,    // the default; an omitted argument
    String = 1,   // text, held in a shared string
    Number = 2,   // a double, any value including NaN and infinities
    Logical = 3,  // TRUE or FALSE
    Error = 4,    // a worksheet error, by error-constant id
    Array = 5,    // rows of shared elements
};

// Error-constant id that marks "no error".
inline constexpr std::int32_t kNoError = -1;

// Texts compared with "A".."Z" folded to lower case, then by UTF-16 unit; a
// text that ends first is the smaller. Negative, zero or positive.
[[nodiscard]] int CompareTextIgnoringCase(std::u16string_view a, std::u16string_view b);

class CalculationResult {
public:
    using Element = std::shared_ptr<CalculationResult>;
    using Row = std::vector<Element>;
    using Rows = std::vector<Row>;
    // Works on the left value with the right operand's number.
    using Accumulator = void (*)(CalculationResult& left, double right);

    CalculationResult() = default;

    // count Blank values in one allocation, for the elements of one array:
    // Element(block, &block[i]) shares the block without allocating.
    [[nodiscard]] static std::shared_ptr<CalculationResult[]> MakeElementBlock(std::size_t count) {
        return std::make_shared<CalculationResult[]>(count);
    }

    [[nodiscard]] ResultKind Kind() const { return kind_; }
    [[nodiscard]] bool IsKind(ResultKind kind) const { return kind_ == kind; }

    // The text of a String; throws 9 for another kind or a String without text.
    [[nodiscard]] const std::u16string& GetString() const;
    // The shared text, possibly null (only a String has one).
    [[nodiscard]] const std::shared_ptr<const std::u16string>& Text() const { return text_; }
    void SetString(std::u16string_view text);

    // The raw number field (meaningful for a Number).
    [[nodiscard]] double Number() const { return number_; }
    void SetNumber(double number);

    // The error id of an Error; throws 9 for another kind.
    [[nodiscard]] std::int32_t GetError() const;
    void SetError(std::int32_t id);

    // The truth value of a Logical; throws 9 for another kind.
    [[nodiscard]] bool GetLogical() const;
    void SetLogical(bool value);

    // The rows of an Array; throws 9 for another kind.
    [[nodiscard]] const Rows& GetArray() const;
    [[nodiscard]] Rows& MutableArray();
    void SetArray(Rows rows);
    // Elements of an Array, all rows together; throws 9 for another kind.
    [[nodiscard]] std::size_t ElementCount() const;

    // Back to Blank with every field at its default, source and flag included.
    void Reset() { *this = CalculationResult(); }

    // The reference node whose bound cell text produced the value, or null.
    [[nodiscard]] const CellReference* Source() const { return source_; }
    void SetSource(const CellReference* source) { source_ = source; }
    // Set for elements of a range, of an array constant and of CHOOSE's picks.
    [[nodiscard]] bool IsRangeElement() const { return rangeElement_ != 0; }
    void SetRangeElement(bool value) { rangeElement_ = value ? 1 : 0; }
    // Set on a call's argument that is a bare single-cell reference in the
    // tree (no operators of its own): the value is that cell's own, which N
    // and TYPE read again from the cell's text. Every argument is marked
    // anew, so a value computed from the cell never counts as its own.
    [[nodiscard]] bool IsOwnCellValue() const { return ownCellValue_ != 0; }
    void SetOwnCellValue(bool value) { ownCellValue_ = value ? 1 : 0; }

    // Text of the value. Numbers go through the number-format code (empty:
    // General); a non-finite number throws 19, a Blank or a String without
    // text throws 9. Arrays read {1,2;3}, elements in the General form.
    [[nodiscard]] std::u16string ToText(std::u16string_view code = {}) const;
    // Number: itself; Logical: 1 or 0; Array: its first element; else 0.
    [[nodiscard]] double ToNumber() const;
    // Replaces kind and value by those of a host cell text: exact "TRUE" and
    // "FALSE" are logicals, then the first number found, else the text.
    // Source and range-element flag stay.
    void FromCellText(std::u16string_view text);

    // Same kind (not Error) and equal; strings without regard to case.
    [[nodiscard]] static bool Equals(const CalculationResult& a, const CalculationResult& b);
    // Same kind (not Error) and a before b; strings without regard to case.
    [[nodiscard]] static bool Less(const CalculationResult& a, const CalculationResult& b);

    // left op= right for the four arithmetic operators: an Error on the right
    // wins; logicals and strings from cells count as numbers; anything else
    // not a number gives "#VALUE!".
    static CalculationResult& ApplyArithmetic(CalculationResult& left, const CalculationResult& right,
                                              Accumulator accumulator);
    // pow(base, exponent) for two Numbers, the exponent's Error, else "#VALUE!".
    [[nodiscard]] static CalculationResult Power(const CalculationResult& base,
                                                 const CalculationResult& exponent);

private:
    // Clears text, number, error, logical and rows; keeps source and flag.
    void ClearValue();

    ResultKind kind_ = ResultKind::Blank;
    std::shared_ptr<const std::u16string> text_;
    double number_ = 0.0;
    std::int32_t error_ = kNoError;
    std::uint8_t logical_ = 0;
    Rows rows_;
    const CellReference* source_ = nullptr;
    std::uint8_t rangeElement_ = 0;
    std::uint8_t ownCellValue_ = 0;
};

void AddAccumulator(CalculationResult& left, double right);
void SubtractAccumulator(CalculationResult& left, double right);
void MultiplyAccumulator(CalculationResult& left, double right);
// Division by 0.0 makes left "#DIV/0!".
void DivideAccumulator(CalculationResult& left, double right);

}  // namespace Vexlor::ExcelFormulas::Calculation
