// The formula parser: formula text in the A1 or the R1C1 style to the
// children of a parse-tree root. A character scan finds strings, arrays,
// parenthesised groups, function calls and comma-separated arguments; the
// token search covers the rest with operand tokens; the token tree then
// becomes parse-tree nodes, the first operator character between two
// operands being the infix operator and the others unary operators.
//
// Every failure throws std::invalid_argument with a fixed message after
// setting the error position; callers answer status 11. Input is untrusted:
// texts longer than kMaxFormulaLength and parentheses nested deeper than
// kMaxParenthesisDepth are syntax errors; every scan is linear in the text,
// and the nodes are built with a stack of the builder's own, so nesting
// costs heap, not call stack (a host thread of 128 KiB parses any text).
// Tested by tests/formula/ParserTest.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formula/ParseTree.h"
#include "formula/Token.h"

namespace Vexlor::ExcelFormulas {

// Longest formula text that parses, in UTF-16 units.
inline constexpr std::size_t kMaxFormulaLength = 8192;
// Deepest nesting of "(" that parses.
inline constexpr std::size_t kMaxParenthesisDepth = 255;

// The messages of the parser's exceptions.
namespace ParserMessage {
inline constexpr const char* kCommaAtTopLevel =
    "Comma operators are only valid inside formula parenthesis pairs. But there was no opening parenthesis found.";
inline constexpr const char* kNoLeftParenthesis = "No left parenthesis found for closing parenthesis.";
inline constexpr const char* kArrayInArray = "No array in array allowed.";
inline constexpr const char* kMissingOpenBrace = "Missing open brace";
inline constexpr const char* kInvalidArray = "Array is not valid";
inline constexpr const char* kInvalidArgument = "Invalid argument.";
inline constexpr const char* kUncoveredParenthesisScope =
    "Not all characters of the parenthesis scope were assigned to a expression";
inline constexpr const char* kUnclosedParenthesis = "More left parentheses than closing parentheses found";
inline constexpr const char* kUncoveredExpression =
    "Not all characters of this expresion were assigned to an expression";
inline constexpr const char* kInvalidPrefixOperator = "Invalid prefix operator";
inline constexpr const char* kMissingOperator = "Missing operator between two operands";
inline constexpr const char* kEmptyParentheses = "Empty parenthesis pair";
inline constexpr const char* kMissingOperand = "Missing operand before comma";
inline constexpr const char* kNestedTooDeeply = "Parentheses nested too deeply";
inline constexpr const char* kFormulaTooLong = "Formula text too long";
}  // namespace ParserMessage

// Parses the NUL-terminated text (null reads as empty) and adds the parsed
// children to root; r1c1 selects the R1C1 style, else A1. errorPosition is
// set to 0xFFFFFFFF first and holds the offending index when this throws
// std::invalid_argument (a successful parse may leave a value behind).
void ParseFormula(const char16_t* text, Formula& root, bool r1c1, std::uint32_t& errorPosition);

// ParseFormula without its quick way for plain formulas (A1 references,
// unsigned numbers, binary operators and calls, no blanks): every text
// takes the scan, the token search and the node building. ParseFormula
// must give the same tree, positions and failures.
void ParseFormulaInFull(const char16_t* text, Formula& root, bool r1c1, std::uint32_t& errorPosition);

// The import's way for a plain formula (as above) in the A1 style: r1c1 gets
// the text that ToString(current, R1C1) writes after ParseFormula and
// ResolveExternalWorkbookReferences, and cellType what InferResultType
// gives (0 when it leaves the type open). False, with r1c1 cleared, when the
// text is not plain or a reference in it does not resolve: the caller then
// takes the full way, which fails or answers as this would.
[[nodiscard]] bool WritePlainFormulaR1C1(std::u16string_view text, const CellPosition& current,
                                         std::u16string& r1c1, std::uint32_t& cellType);

// The first two stages alone: the token tree of the whole text, its gaps
// covered by operand tokens. No length limit; throws as ParseFormula.
[[nodiscard]] std::unique_ptr<::ExpressionConcatenation> ScanFormula(std::u16string_view text, bool r1c1,
                                                                     std::uint32_t& errorPosition);

}  // namespace Vexlor::ExcelFormulas
