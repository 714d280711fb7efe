/*
 * Builds operand tokens that know the operators written around them. Each scanning constructor
 * takes an operand already located in the text, walks left from it for the operators before it and
 * right for percent signs after it, and stores the outermost indices as begin and end. The
 * position handed to the base stays the operand's own start, so in "1+-2%" the operand 2 has
 * position 3 but spans 1 to 4. Parentheses and function calls use the same two scans, started
 * outside the closing parenthesis and before the opening one or the name.
 */
#include "formula/Token.h"

#include <algorithm>

#include "formula/CellReferenceTokenizer.h"
#include "formula/FormulaTokenizer.h"

namespace {

// An index outside the text reads as a null character, which matches no operator, so callers can
// probe past either end without their own bounds test.
char16_t CharAt(std::u16string_view text, std::int32_t i) {
    return (i >= 0 && static_cast<std::size_t>(i) < text.size()) ? text[static_cast<std::size_t>(i)] : u'\0';
}

}  // namespace

// Returns the leftmost index that belongs to the operand: the start of its operators, the comma
// before it, or one past the character that stopped the walk. With from below 0 the operand opens
// the text and nothing is stored. blankAllowed decides whether a lone blank counts as an operator,
// as it does between two references, or is mere spacing.
std::int32_t ScanPrefixOperators(Expression& expression, std::int32_t from, std::u16string_view text,
                                 bool blankAllowed) {
    if (from < 0) return 0;
    // Collected back to front and reversed once, so a long run stays linear.
    std::vector<PrefixOperator> found;
    // A blank becomes an operator only if no symbol turns up on either side of it. In "A1 B1" the
    // scan for B1 records " ", while in "A1 + B1" the "+" cancels the blank on its right and
    // forbids the one on its left, leaving "+" alone.
    bool pendingBlank = false;
    bool blankPermitted = blankAllowed;
    std::int32_t result = 0;
    for (std::int32_t i = from;; --i) {
        const char16_t c = CharAt(text, i);
        std::u16string_view symbol;  // built into a string only when taken
        std::int32_t at = i;
        switch (c) {
            case u' ':
                pendingBlank = blankPermitted;
                if (i == 0) break;
                continue;
            case u'&':
            case u'*':
            case u'+':
            case u'-':
            case u'/':
            case u':':
            case u'<':
            case u'^': symbol = text.substr(static_cast<std::size_t>(i), 1); break;
            // Walking left meets the second character of "<=" or ">=" first, so the one before it
            // must be checked here. The extra decrement consumes both characters and makes the
            // recorded position that of the first.
            case u'=':
                if (i > 0 && (CharAt(text, i - 1) == u'<' || CharAt(text, i - 1) == u'>')) {
                    symbol = text.substr(static_cast<std::size_t>(i) - 1, 2);
                    at = --i;
                } else {
                    symbol = u"=";
                }
                break;
            case u'>':
                if (i > 0 && CharAt(text, i - 1) == u'<') {
                    symbol = u"<>";
                    at = --i;
                } else {
                    symbol = u">";
                }
                break;
            // The comma lies inside the returned span but is not stored as an operator; a pending
            // blank is dropped. In "F(1, 2)" the operand 2 starts at 5 and gets begin 3.
            case u',':
                expression.precededByComma = true;
                result = i;
                break;
            // A percent sign also lands here, so in "A1%+B1" it ends the scan for B1 and stays
            // with A1.
            default:
                if (pendingBlank) found.emplace_back(static_cast<std::uint32_t>(i), u" ");
                result = i + 1;
                break;
        }
        if (symbol.empty()) break;  // a blank at 0, a comma or an operand character ends the scan
        found.emplace_back(static_cast<std::uint32_t>(at), std::u16string(symbol));
        pendingBlank = false;
        blankPermitted = false;
        if (i == 0) break;
    }
    std::reverse(found.begin(), found.end());
    // This replaces the whole list, whereas the postfix scan appends to its list; running both
    // twice on one token would therefore duplicate only the percent signs.
    expression.prefixOperators = std::move(found);
    return result;
}

// Returns the index of the last percent sign, or from - 1, the operand's own last character, when
// there is none. Blanks are not skipped, so "5 %" yields no postfix operator here.
std::int32_t ScanPostfixOperators(Expression& expression, std::int32_t from, std::u16string_view text) {
    std::int32_t i = from;
    while (i >= 0 && static_cast<std::size_t>(i) < text.size() && text[static_cast<std::size_t>(i)] == u'%') {
        expression.postfixOperators.emplace_back(static_cast<std::uint32_t>(i));
        ++i;
    }
    return i - 1;
}

// innerBegin and innerEnd are both inclusive, and an empty span is given as innerBegin greater
// than innerEnd.
ExpressionConcatenation::ExpressionConcatenation(std::int32_t innerBegin, std::int32_t innerEnd,
                                                 std::u16string_view text)
    : Expression(static_cast<std::uint32_t>(innerBegin)), innerBegin(innerBegin), innerEnd(innerEnd) {
    bool blank = innerBegin > innerEnd;
    if (!blank) {
        blank = true;
        for (std::int32_t i = innerBegin; i <= innerEnd; ++i) {
            if (CharAt(text, i) != u' ') {
                blank = false;
                break;
            }
        }
    }
    // An empty or all-blank span gets no operator scan, so its operator lists and comma flag are
    // left alone. begin and end collapse to innerEnd, which for an empty span is the index just
    // before innerBegin.
    if (blank) {
        isBlank = true;
        begin = end = innerEnd;
        return;
    }
    begin = ScanPrefixOperators(*this, innerBegin - 1, text, true);
    end = ScanPostfixOperators(*this, innerEnd + 1, text);
}

// Stores the span without scanning or testing for blanks. Derived constructors use it because
// their operators lie outside the parentheses, not directly beside the inner text.
ExpressionConcatenation::ExpressionConcatenation(std::uint32_t position, std::int32_t innerBegin,
                                                 std::int32_t innerEnd)
    : Expression(position), innerBegin(innerBegin), innerEnd(innerEnd) {}

ParenthesisPair::ParenthesisPair(std::int32_t open, std::int32_t close, std::u16string_view text)
    : ExpressionConcatenation(static_cast<std::uint32_t>(open), open + 1, close - 1) {
    begin = ScanPrefixOperators(*this, open - 1, text, true);
    end = ScanPostfixOperators(*this, close + 1, text);
}

// Leaves both scans to the derived class, since a function's prefix operators stand before its
// name rather than before the parenthesis.
ParenthesisPair::ParenthesisPair(std::uint32_t position, std::int32_t open, std::int32_t close)
    : ExpressionConcatenation(position, open + 1, close - 1) {}

// In "-SUM(A1)%" nameStart is 1, so the left scan begins at 0 and finds "-", while the right scan
// begins after close and finds "%".
FunctionExpression::FunctionExpression(std::int32_t nameStart, std::u16string name, std::int32_t open,
                                       std::int32_t close, std::u16string_view text)
    : ParenthesisPair(static_cast<std::uint32_t>(nameStart), open, close), name(std::move(name)) {
    begin = ScanPrefixOperators(*this, nameStart - 1, text, false);
    end = ScanPostfixOperators(*this, close + 1, text);
}

// The cast moves only the ReferenceParts base out of t; its cursor is still needed below. The
// cursor is the index of the token's last character, hence the + 1 before the right scan.
CellReference::CellReference(std::int32_t start, CellReferenceTokenizer&& t, std::u16string_view text)
    : Expression(static_cast<std::uint32_t>(start)), ReferenceParts(static_cast<ReferenceParts&&>(t)) {
    begin = ScanPrefixOperators(*this, start - 1, text, true);
    end = ScanPostfixOperators(*this, static_cast<std::int32_t>(t.cursor) + 1, text);
}

// Only the direction is taken from this tokenizer; the reference parts keep their default state.
CellReference::CellReference(std::int32_t start, const CellRangeDirectionTokenizer& t,
                             std::u16string_view text)
    : Expression(static_cast<std::uint32_t>(start)), direction(t.direction) {
    begin = ScanPrefixOperators(*this, start - 1, text, true);
    end = ScanPostfixOperators(*this, static_cast<std::int32_t>(t.cursor) + 1, text);
}

// Constants pass false for blanks, so spacing before a number is skipped and never recorded as an
// operator.
NumericalConstant::NumericalConstant(std::int32_t start, const NumericalConstantTokenizer& t,
                                     std::u16string_view text)
    : Constant(static_cast<std::uint32_t>(start)), literal(t.tokenText) {
    begin = ScanPrefixOperators(*this, start - 1, text, false);
    end = ScanPostfixOperators(*this, static_cast<std::int32_t>(t.cursor) + 1, text);
}

LogicalConstant::LogicalConstant(std::int32_t start, const LogicalConstantTokenizer& t,
                                 std::u16string_view text)
    : Constant(static_cast<std::uint32_t>(start)), literal(t.tokenText) {
    begin = ScanPrefixOperators(*this, start - 1, text, false);
    end = ScanPostfixOperators(*this, static_cast<std::int32_t>(t.cursor) + 1, text);
}

ErrorConstant::ErrorConstant(std::int32_t start, const ErrorConstantTokenizer& t, std::u16string_view text)
    : Constant(static_cast<std::uint32_t>(start)), literal(t.tokenText) {
    begin = ScanPrefixOperators(*this, start - 1, text, false);
    end = ScanPostfixOperators(*this, static_cast<std::int32_t>(t.cursor) + 1, text);
}

StringConstant::StringConstant(std::int32_t openQuote, std::int32_t closeQuote, std::u16string_view text)
    : Constant(static_cast<std::uint32_t>(openQuote)) {
    bool droppedBefore = false;
    for (std::int32_t i = openQuote + 1; i < closeQuote; ++i) {
        const char16_t c = CharAt(text, i);
        // The first quote of a doubled pair is dropped and the second is kept, as the flag is set
        // when it arrives. The content a""b thus becomes a"b, and four quotes in a row become two.
        if (c == u'"' && !droppedBefore) {
            droppedBefore = true;
            continue;
        }
        droppedBefore = false;
        literal.push_back(c);
    }
    begin = ScanPrefixOperators(*this, openQuote - 1, text, false);
    end = ScanPostfixOperators(*this, closeQuote + 1, text);
}

NameToken::NameToken(std::int32_t start, const NameTokenizer& t, std::u16string_view text)
    : Constant(static_cast<std::uint32_t>(start)), literal(t.tokenText), prefix(t.prefix) {
    begin = ScanPrefixOperators(*this, start - 1, text, false);
    end = ScanPostfixOperators(*this, static_cast<std::int32_t>(t.cursor) + 1, text);
}

ArrayConstant::ArrayConstant(std::int32_t openBrace, std::int32_t closeBrace, std::vector<Row> rows,
                             std::u16string_view text)
    : Constant(static_cast<std::uint32_t>(openBrace)), rows(std::move(rows)) {
    begin = ScanPrefixOperators(*this, openBrace - 1, text, false);
    end = ScanPostfixOperators(*this, closeBrace + 1, text);
}
