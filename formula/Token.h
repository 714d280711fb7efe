// Formula tokens: the pieces that formula text is cut into before the parse
// tree is built. Structural tokens (groups, function calls, strings, arrays)
// come from the parser's character scan; operand tokens (references, numbers,
// logical and error literals, names) from the tokenizers. Every operand-like
// token records its text stretch, the operator characters directly in front
// of it (prefix operators) and the percent signs behind it (postfix
// operators); the parser later decides which of those is the infix operator.
//
// These classes live in the global namespace on purpose: `::CellReference`
// and the literal constants are tokens, not the parse-tree nodes of the same
// names in Vexlor::ExcelFormulas.
//
// Positions are 0-based UTF-16 indexes into the formula text, which outlives
// every token of one parse. Scans are linear in what they consume.
// Tested by tests/formula/TokenizerTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NumericalConstantTokenizer;
class LogicalConstantTokenizer;
class ErrorConstantTokenizer;
class CellRangeDirectionTokenizer;
class NameTokenizer;
class CellReferenceTokenizer;

// The value of GetType; 1 is not used.
enum class TokenType : std::uint32_t {
    PrefixOperator = 0,           // an operator character in front of an operand
    PostfixOperator = 2,          // a "%" behind an operand
    ExpressionConcatenation = 3,  // a stretch of text covered by child tokens
    ParenthesisPair = 4,          // a parenthesised group
    FunctionExpression = 5,       // a function call
    CellReference = 6,            // a cell or range reference, or a direction word
    NumericalConstant = 7,        // a number literal
    LogicalConstant = 8,          // TRUE or FALSE
    ErrorConstant = 9,            // an error literal such as #N/A
    StringConstant = 10,          // a double-quoted string
    NameToken = 11,               // a defined name, perhaps qualified
    ArrayConstant = 12,           // an array literal {...}
};

// The direction words of the host's tables.
enum class TokenDirection : std::uint32_t {
    None = 0,   // an ordinary reference
    Left = 1,   // LEFT
    Above = 2,  // ABOVE
    Right = 3,  // RIGHT
    Below = 4,  // BELOW
};

class Token {
public:
    explicit Token(std::uint32_t position) : position(position) {}
    std::uint32_t position;  // index of the token's first character
};

class PrefixOperator : public Token {
public:
    PrefixOperator(std::uint32_t position, std::u16string text) : Token(position), text(std::move(text)) {}
    virtual ~PrefixOperator() = default;
    [[nodiscard]] virtual TokenType GetType() const { return TokenType::PrefixOperator; }
    std::u16string text;  // the symbol as written (" ", "+", "<=", ...)
};

class PostfixOperator : public Token {
public:
    explicit PostfixOperator(std::uint32_t position) : Token(position), text(u"%") {}
    virtual ~PostfixOperator() = default;
    [[nodiscard]] virtual TokenType GetType() const { return TokenType::PostfixOperator; }
    std::u16string text;  // always "%"
};

class Expression : public Token {
public:
    explicit Expression(std::uint32_t position) : Token(position) {}
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    [[nodiscard]] virtual TokenType GetType() const = 0;
    virtual ~Expression() = default;

    bool isArgument = false;                        // an argument segment or argument group
    std::int32_t begin = -1;                        // first index, prefix operators (or the comma) included
    std::int32_t end = -1;                          // last index, percent signs included
    bool precededByComma = false;                   // the operator scan stopped at a comma
    std::vector<PrefixOperator> prefixOperators;    // in text order
    std::vector<PostfixOperator> postfixOperators;  // in text order
};

// Walks back from `from` over operator characters, blanks and "<=" ">=" "<>",
// records them as the expression's prefix operators (in text order) and
// returns its begin. Stops at a comma (returning the comma's index, with
// precededByComma set) or at any other character. A run of blanks directly in
// front of the token, with no operator character between it and the previous
// operand, becomes one " " operator when blankAllowed is set.
std::int32_t ScanPrefixOperators(Expression& expression, std::int32_t from, std::u16string_view text,
                                 bool blankAllowed);
// Collects the "%" run starting at `from`; returns the index of the last one
// (from - 1 when there is none).
std::int32_t ScanPostfixOperators(Expression& expression, std::int32_t from, std::u16string_view text);

class ExpressionConcatenation : public Expression {
public:
    // A stretch innerBegin..innerEnd; empty or all-blank stretches are blank
    // and run no scans (begin = end = innerEnd).
    ExpressionConcatenation(std::int32_t innerBegin, std::int32_t innerEnd, std::u16string_view text);
    [[nodiscard]] TokenType GetType() const override { return TokenType::ExpressionConcatenation; }

    // Fills the gaps between the children with operand tokens (the token
    // search). On failure sets *errorPosition to the start of the gap that
    // cannot be covered and returns false; what was found stays a child.
    [[nodiscard]] bool Tokenize(std::u16string_view text, bool r1c1, std::uint32_t& errorPosition);

    bool isBlank = false;
    std::vector<std::unique_ptr<Expression>> children;  // ordered by position
    std::int32_t innerBegin;
    std::int32_t innerEnd;

protected:
    // For the groups, which never test for blankness.
    ExpressionConcatenation(std::uint32_t position, std::int32_t innerBegin, std::int32_t innerEnd);
};

class ParenthesisPair : public ExpressionConcatenation {
public:
    ParenthesisPair(std::int32_t open, std::int32_t close, std::u16string_view text);
    [[nodiscard]] TokenType GetType() const override { return TokenType::ParenthesisPair; }

protected:
    ParenthesisPair(std::uint32_t position, std::int32_t open, std::int32_t close);
};

class FunctionExpression : public ParenthesisPair {
public:
    FunctionExpression(std::int32_t nameStart, std::u16string name, std::int32_t open, std::int32_t close,
                       std::u16string_view text);
    [[nodiscard]] TokenType GetType() const override { return TokenType::FunctionExpression; }
    std::u16string name;  // as written
};

// What the reference machine collects and the reference token keeps: the
// column and row texts of the one or two parts, their absolute marks, and
// the qualifier.
struct ReferenceParts {
    bool columnAbsolute = false;
    std::u16string column;
    bool rowAbsolute = false;
    std::u16string row;
    bool endColumnAbsolute = false;
    std::u16string endColumn;
    bool endRowAbsolute = false;
    std::u16string endRow;
    std::u16string workbook;
    std::u16string sheet;
    std::u16string secondSheet;
};

class CellReference : public Expression, public ReferenceParts {
public:
    // From an accepted cell-reference tokenizer that started at `start`;
    // its parts are taken over.
    CellReference(std::int32_t start, CellReferenceTokenizer&& tokenizer, std::u16string_view text);
    // From an accepted direction tokenizer: only the direction is set.
    CellReference(std::int32_t start, const CellRangeDirectionTokenizer& tokenizer, std::u16string_view text);
    [[nodiscard]] TokenType GetType() const override { return TokenType::CellReference; }

    TokenDirection direction = TokenDirection::None;
};

class Constant : public Expression {
public:
    using Expression::Expression;
};

// The literal tokens; literal is the text to keep (see each constructor).
class NumericalConstant : public Constant {
public:
    NumericalConstant(std::int32_t start, const NumericalConstantTokenizer& tokenizer,
                      std::u16string_view text);
    [[nodiscard]] TokenType GetType() const override { return TokenType::NumericalConstant; }
    std::u16string literal;  // as written, "0" put in front of a leading "."
};

class LogicalConstant : public Constant {
public:
    LogicalConstant(std::int32_t start, const LogicalConstantTokenizer& tokenizer, std::u16string_view text);
    [[nodiscard]] TokenType GetType() const override { return TokenType::LogicalConstant; }
    std::u16string literal;  // "TRUE" or "FALSE"
};

class ErrorConstant : public Constant {
public:
    ErrorConstant(std::int32_t start, const ErrorConstantTokenizer& tokenizer, std::u16string_view text);
    [[nodiscard]] TokenType GetType() const override { return TokenType::ErrorConstant; }
    std::u16string literal;  // "#DIV/0!" and the others
};

class StringConstant : public Constant {
public:
    // openQuote < closeQuote, both double quotes; doubled quotes between them
    // become one.
    StringConstant(std::int32_t openQuote, std::int32_t closeQuote, std::u16string_view text);
    [[nodiscard]] TokenType GetType() const override { return TokenType::StringConstant; }
    std::u16string literal;
};

class NameToken : public Constant {
public:
    NameToken(std::int32_t start, const NameTokenizer& tokenizer, std::u16string_view text);
    [[nodiscard]] TokenType GetType() const override { return TokenType::NameToken; }
    std::u16string literal;  // the name
    std::u16string prefix;   // the qualifier without its "!" or "]", or empty
};

class ArrayConstant : public Constant {
public:
    using Row = std::vector<std::unique_ptr<Constant>>;
    ArrayConstant(std::int32_t openBrace, std::int32_t closeBrace, std::vector<Row> rows,
                  std::u16string_view text);
    [[nodiscard]] TokenType GetType() const override { return TokenType::ArrayConstant; }
    std::vector<Row> rows;  // literal tokens in text order
};
