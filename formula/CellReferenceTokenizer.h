// The cell-reference machine: one cell or range reference in the A1 style
// (A1, $B$2, A1:C3, A:C, 1:3) or the R1C1 style (R1C1, R[-1]C[2], RC, R2,
// C3, R1C1:R2C2), optionally behind a workbook and sheet qualifier (Sheet1!,
// 'My sheet'!, Sheet1:Sheet3!, [Book]Sheet1!, '[My book]Sheet 1'!). It
// collects the column and row texts of the one or two parts, their absolute
// marks and the qualifier; the `::CellReference` token copies them.
//
// A1 texts hold letters and digits only (the "$" marks go into the flags);
// R1C1 row texts start with "R" and column texts with "C", followed by the
// number or signed offset without brackets. Column letters are upper case.
// An unquoted sheet name holds no operator character (nor "/"): its scan
// stops at the first one. Tested by tests/formula/CellReferenceTokenizerTest.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formula/FormulaTokenizer.h"

// Start states of the reference machine.
enum class ReferenceStartState : std::uint32_t {
    R1C1Part = 0,      // R1C1: the text starts with R or C
    A1Dollar = 14,     // A1: "$"
    A1Column = 15,     // A1: a letter A-Z
    A1Row = 17,        // A1: a digit 1-9
    QualifierFirst = 19,  // a workbook or sheet qualifier comes first
};

class CellReferenceTokenizer : public Tokenizer {
public:
    CellReferenceTokenizer(std::u16string_view text, std::int32_t start, std::int32_t lastIndex,
                           std::uint32_t* errorPosition, bool r1c1, ReferenceStartState startState)
        : Tokenizer(text, start, lastIndex, errorPosition),
          r1c1(r1c1),
          referenceState(static_cast<std::uint32_t>(startState)) {}
    void Step() override;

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
    bool r1c1;
    bool inSecondPart = false;
    std::uint32_t firstPartKind = 2;  // 0 row only, 1 column only, 2 both
    std::uint32_t referenceState;

private:
    std::u16string& Column() { return inSecondPart ? endColumn : column; }
    std::u16string& Row() { return inSecondPart ? endRow : row; }
    bool& ColumnAbsolute() { return inSecondPart ? endColumnAbsolute : columnAbsolute; }
    bool& RowAbsolute() { return inSecondPart ? endRowAbsolute : rowAbsolute; }
    [[nodiscard]] bool PartValid() const;
    void BeginSecondPart(std::uint32_t nextState);
    void FinishReferencePart(char16_t c);
    void AcceptReferenceAtEnd();  // the end test
    // ":" in the first part: at the end it finishes the part, else the
    // second part starts in nextState.
    void OnColon(std::uint32_t nextState);
    void StepR1C1(char16_t c);
    void StepA1(char16_t c);
    void StepQualifier();
};

// A qualifier up to and on its "!": [workbook] and sheet, or sheet:sheet.
class WorkSheetPrefixTokenizer : public Tokenizer {
public:
    using Tokenizer::Tokenizer;
    void Step() override;

    std::u16string tokenText;
    std::u16string sheet;
    std::u16string secondSheet;
    std::u16string workbook;
    std::uint32_t prefixState = 0;

private:
    bool ReadUnquotedSheetPrefix();
    bool ReadQuotedSheetPrefix();
};

// One sheet name, or two joined by ":", up to the "!" or closing quote.
class SheetNameTokenizer : public Tokenizer {
public:
    // An unquoted name rejects at its first operator character or "/".
    SheetNameTokenizer(std::u16string_view text, std::int32_t start, std::int32_t lastIndex,
                       std::uint32_t* errorPosition, bool unquoted)
        : Tokenizer(text, start, lastIndex, errorPosition), unquoted(unquoted) {}
    void Step() override;

    std::u16string tokenText;
    std::u16string sheet;
    std::u16string secondSheet;
    bool firstSheetHasOperator = false;
    bool secondSheetHasOperator = false;
    bool specialSeen = false;  // a "*", "/" or ":" was met
    std::uint32_t sheetState = 0;
    bool afterDoubledQuote = false;
    bool inSecondSheet = false;
    bool unquoted;

private:
    void AppendOrStop(char16_t c);
    bool& CurrentFlag() { return inSecondSheet ? secondSheetHasOperator : firstSheetHasOperator; }
};
