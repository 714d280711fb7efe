/*
 * Holds the code that turns cell text into typed values, combines and compares them, and prints
 * them again. Each setter first clears all value fields and then stores its own, so fields of
 * other kinds sit at their defaults. The operators in CalculationTree.cpp copy their left operand,
 * let ApplyArithmetic rewrite that copy through an accumulator, and use Equals and Less for the
 * comparisons. ToNumber and ToText are the conversions the operators lean on, and both handle
 * nested arrays without recursing through the levels.
 */
#include "calc/CalculationResult.h"

#include <cmath>
#include <utility>

#include "base/EvaluationStatus.h"
#include "formula/FormulaTables.h"
#include "numfmt/NumberRenderer.h"

namespace Vexlor::ExcelFormulas::Calculation {

namespace {

// Folds ASCII letters only; an accented capital and its small form stay different units and
// compare as unequal.
char16_t FoldCase(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// A Logical, or a String read from a cell, takes part in arithmetic as its
// number; every other value keeps its kind.
bool CountsAsNumber(const CalculationResult& value) {
    // The source decides for a String: "abc" read from a cell enters arithmetic as 0, because
    // ToNumber gives 0 for text, while a literal "abc" leads to "#VALUE!".
    return value.IsKind(ResultKind::Logical) ||
           (value.IsKind(ResultKind::String) && value.Source() != nullptr);
}

// The number of a text that is nothing but an optional "-", digits and at
// most one "." with digits on its left, at most 15 digits in all: the digits
// and the power of ten are exact doubles, so one division rounds as the
// general reader does. False for every other text, which that reader reads.
bool ReadPlainDecimal(std::u16string_view text, double& number) {
    // Traced on "-12.50": mantissa 1250, fraction 2, 1250 / 100 = 12.5, result -12.5. The output
    // is written only on success, so the caller's variable is untouched when the general reader
    // has to take over.
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative) ++i;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = -1;   // digits after the point; -1 before any point
    bool whole = false;  // a digit before the point
    for (; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= u'0' && unit <= u'9') {
            // Leading zeros count too. The cap keeps the mantissa below 10^15, which a double
            // holds exactly, and keeps fraction within kPowers.
            if (++digits > 15) return false;
            mantissa = mantissa * 10 + (unit - u'0');
            if (fraction >= 0)
                ++fraction;
            else
                whole = true;
        } else if (unit == u'.' && fraction < 0 && whole) {
            // Reached once at most: a second point, or one with no digit before it as in ".5",
            // falls to the refusal below. "5." passes and reads as 5.
            fraction = 0;
        } else {
            return false;
        }
    }
    // Refuses the empty text and a lone "-".
    if (!whole) return false;
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double value = static_cast<double>(mantissa);
    // The test also keeps the -1 of a text without a point from being used as an index.
    if (fraction > 0) value /= kPowers[fraction];
    number = negative ? -value : value;
    return true;
}

}  // namespace

// The first differing folded unit decides: "Abc" against "abD" gives -1 because c comes before d.
// Length matters only when one text is a prefix of the other.
int CompareTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t x = FoldCase(a[i]);
        const char16_t y = FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Leaves kind_ alone, so a caller must set it afterwards or the old kind would stand over empty
// fields.
void CalculationResult::ClearValue() {
    text_.reset();
    number_ = 0.0;
    error_ = kNoError;
    logical_ = 0;
    rows_.clear();
}

const std::u16string& CalculationResult::GetString() const {
    // A String can lack its text: moving from a value empties the shared pointer but leaves the
    // kind.
    if (kind_ != ResultKind::String || !text_) ThrowStatus(StatusInvalidArgument);
    return *text_;
}

void CalculationResult::SetString(std::u16string_view text) {
    // The copy is made before clearing because the view may point into this value's own text,
    // which ClearValue could free.
    auto made = std::make_shared<const std::u16string>(text);
    ClearValue();
    kind_ = ResultKind::String;
    text_ = std::move(made);
}

void CalculationResult::SetNumber(double number) {
    ClearValue();
    kind_ = ResultKind::Number;
    number_ = number;
}

std::int32_t CalculationResult::GetError() const {
    if (kind_ != ResultKind::Error) ThrowStatus(StatusInvalidArgument);
    return error_;
}

void CalculationResult::SetError(std::int32_t id) {
    ClearValue();
    kind_ = ResultKind::Error;
    error_ = id;
}

bool CalculationResult::GetLogical() const {
    if (kind_ != ResultKind::Logical) ThrowStatus(StatusInvalidArgument);
    return logical_ != 0;
}

void CalculationResult::SetLogical(bool value) {
    ClearValue();
    kind_ = ResultKind::Logical;
    logical_ = value ? 1 : 0;
}

const CalculationResult::Rows& CalculationResult::GetArray() const {
    if (kind_ != ResultKind::Array) ThrowStatus(StatusInvalidArgument);
    return rows_;
}

CalculationResult::Rows& CalculationResult::MutableArray() {
    if (kind_ != ResultKind::Array) ThrowStatus(StatusInvalidArgument);
    return rows_;
}

// Rows arrive by value, so they survive ClearValue even when copied from this same value; the
// elements themselves stay shared.
void CalculationResult::SetArray(Rows rows) {
    ClearValue();
    kind_ = ResultKind::Array;
    rows_ = std::move(rows);
}

// Counts slots: a null element counts, and a nested array counts as one.
std::size_t CalculationResult::ElementCount() const {
    std::size_t count = 0;
    for (const Row& row : GetArray()) count += row.size();
    return count;
}

std::u16string CalculationResult::ToText(std::u16string_view code) const {
    switch (kind_) {
        case ResultKind::Blank: ThrowStatus(StatusInvalidArgument);
        case ResultKind::String: return GetString();
        case ResultKind::Number: {
            std::u16string out;
            // Only this case uses the code; array elements below are printed without it.
            Vexlor::Import::Parsers::FormatNumber(out, number_, code, true);
            return out;
        }
        case ResultKind::Logical: return logical_ ? u"TRUE" : u"FALSE";
        case ResultKind::Error: return std::u16string(ErrorConstantText(error_));
        case ResultKind::Array: break;
    }
    // Elements in the General form; elements that are arrays themselves are
    // written in place, walked with a stack.
    std::u16string out;
    struct Frame {
        const Rows* rows;
        std::size_t row;
        std::size_t column;
    };
    std::vector<Frame> frames{{&rows_, 0, 0}};
    out += u'{';
    while (!frames.empty()) {
        Frame& frame = frames.back();
        // Checked before any row is read, so an array without rows prints as "{}".
        if (frame.row == frame.rows->size()) {
            out += u'}';
            frames.pop_back();
            continue;
        }
        const Row& row = (*frame.rows)[frame.row];
        if (frame.column == row.size()) {
            ++frame.row;
            frame.column = 0;
            if (frame.row < frame.rows->size()) out += u';';
            continue;
        }
        if (frame.column > 0) out += u',';
        // The column advances before a nested array is pushed, so the outer frame resumes at the
        // next element. The push may also move the frames, so the frame reference must not be used
        // after it.
        const Element& element = row[frame.column++];
        if (!element) ThrowStatus(StatusInvalidArgument);
        if (element->kind_ == ResultKind::Array) {
            out += u'{';
            frames.push_back({&element->rows_, 0, 0});
        } else {
            // Never recurses deeper than one call, since arrays took the other branch. A Blank
            // element throws here.
            out += element->ToText();
        }
    }
    return out;
}

void CalculationResult::FromCellText(std::u16string_view text) {
    if (text == u"TRUE") {
        SetLogical(true);
        return;
    }
    if (text == u"FALSE") {
        SetLogical(false);
        return;
    }
    // Most cell texts are plain decimals: read them without the general
    // reader's search through the text.
    double number = 0.0;
    // The order matters for speed only if the plain reader refuses everything it cannot read
    // exactly, which is why it has the digit cap.
    if (ReadPlainDecimal(text, number) || Vexlor::Import::Parsers::TryParseDouble(text, &number)) {
        SetNumber(number);
        return;
    }
    SetString(text);
}

double CalculationResult::ToNumber() const {
    // Arrays read their first element; walk down nested first elements
    // without recursion.
    const CalculationResult* value = this;
    while (value->kind_ == ResultKind::Array) {
        // An empty array, an empty first row or a null first element reads as 0. Otherwise {5,6;7}
        // gives 5.
        if (value->rows_.empty() || value->rows_.front().empty() || !value->rows_.front().front()) return 0.0;
        value = value->rows_.front().front().get();
    }
    switch (value->kind_) {
        case ResultKind::Number: return value->number_;
        case ResultKind::Logical: return value->logical_ ? 1.0 : 0.0;
        case ResultKind::Blank:
        case ResultKind::String:
        case ResultKind::Error:
        case ResultKind::Array: return 0.0;
    }
    return 0.0;
}

// Two Blanks, two Errors or two Arrays are not equal, so CompareOperands, which negates this for
// "<>", answers TRUE for them. NaN does not equal itself.
bool CalculationResult::Equals(const CalculationResult& a, const CalculationResult& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case ResultKind::String:
            return a.text_ && b.text_ && CompareTextIgnoringCase(*a.text_, *b.text_) == 0;
        case ResultKind::Number: return a.number_ == b.number_;
        case ResultKind::Logical: return a.logical_ == b.logical_;
        case ResultKind::Blank:
        case ResultKind::Error:
        case ResultKind::Array: return false;
    }
    return false;
}

// Values of different kinds have no order. CompareOperands gets "<=" and ">=" by negating this, so
// 1 against a text gives TRUE for both.
bool CalculationResult::Less(const CalculationResult& a, const CalculationResult& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case ResultKind::String: return a.text_ && b.text_ && CompareTextIgnoringCase(*a.text_, *b.text_) < 0;
        case ResultKind::Number: return a.number_ < b.number_;
        case ResultKind::Logical: return a.logical_ < b.logical_;
        case ResultKind::Blank:
        case ResultKind::Error:
        case ResultKind::Array: return false;
    }
    return false;
}

CalculationResult& CalculationResult::ApplyArithmetic(CalculationResult& left, const CalculationResult& right,
                                                      Accumulator accumulator) {
    // Tested first, so the right Error wins over one on the left. A left Error would end as
    // "#VALUE!" below; SubtreeEvaluation passes it on before it gets here.
    if (right.kind_ == ResultKind::Error) {
        left.SetError(right.error_);
        return left;
    }
    if (CountsAsNumber(left)) left.SetNumber(left.ToNumber());
    const bool rightIsNumber = right.kind_ == ResultKind::Number || CountsAsNumber(right);
    // For a right operand that is no number this is just the raw field, and the accumulator is not
    // called with it.
    const double rightNumber = CountsAsNumber(right) ? right.ToNumber() : right.number_;
    if (left.kind_ == ResultKind::Number && rightIsNumber) {
        accumulator(left, rightNumber);
    } else {
        left.SetError(ErrorValue);
    }
    return left;
}

// Unlike ApplyArithmetic it converts nothing, so a Logical base gives "#VALUE!". The result is a
// fresh value without a source. A NaN, as from a negative base with a fractional exponent, is left
// for PowerOperands to turn into "#NUM!".
CalculationResult CalculationResult::Power(const CalculationResult& base, const CalculationResult& exponent) {
    CalculationResult result;
    if (exponent.kind_ == ResultKind::Error) {
        result.SetError(exponent.error_);
    } else if (base.kind_ == ResultKind::Number && exponent.kind_ == ResultKind::Number) {
        result.SetNumber(std::pow(base.number_, exponent.number_));
    } else {
        result.SetError(ErrorValue);
    }
    return result;
}

// The sum is computed before SetNumber clears the old number. Accumulators expect left to be a
// Number already, which ApplyArithmetic ensures.
void AddAccumulator(CalculationResult& left, double right) { left.SetNumber(left.Number() + right); }

void SubtractAccumulator(CalculationResult& left, double right) { left.SetNumber(left.Number() - right); }

void MultiplyAccumulator(CalculationResult& left, double right) { left.SetNumber(left.Number() * right); }

void DivideAccumulator(CalculationResult& left, double right) {
    // Negative zero matches as well. A NaN divisor does not; its NaN quotient becomes "#NUM!" in
    // Arithmetic.
    if (right == 0.0) {
        left.SetError(ErrorDivideByZero);
    } else {
        left.SetNumber(left.Number() / right);
    }
}

}  // namespace Vexlor::ExcelFormulas::Calculation
