// The token search: covers the text between the structural tokens of a
// concatenation with operand tokens (ExpressionConcatenation::Tokenize), by
// trying the machines in a fixed order on a gap and keeping the first token
// whose operator scan reaches back to the gap's start.
//
// Every trial run gets a scratch error position that is thrown away. Only
// operator characters (and a comma at the gap's start) may stand between the
// gap's start and a token, so the search stops at the first character that
// is no operator character: one call costs what the machines consume there,
// and covering a formula is linear in its length.
// Tested by tests/formula/TokenizerTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "formula/CellReferenceTokenizer.h"
#include "formula/Token.h"

// The next operand token of the gap s..e, or null when none starts there.
[[nodiscard]] std::unique_ptr<Expression> NextExpression(std::int32_t s, std::int32_t e, bool r1c1,
                                                         std::u16string_view text);

// A reference read by the reference machine from `start` in `startState`.
[[nodiscard]] std::unique_ptr<CellReference> TryCellReference(std::int32_t start, std::int32_t lastIndex,
                                                              ReferenceStartState startState, bool r1c1,
                                                              std::u16string_view text);

// A direction word, a qualified reference (Sheet1!A1, Sheet1!$A$1,
// Sheet1:Sheet3!A1) or a name (Rate, Sheet1!Rate) starting at a letter, "\"
// or "_"; null when none.
[[nodiscard]] std::unique_ptr<Expression> TryNameOrDirection(std::int32_t start, std::int32_t lastIndex,
                                                             bool r1c1, std::u16string_view text);
