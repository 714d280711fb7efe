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

// Where the token search starts the reference machine.
enum class ReferenceStartState : std::uint32_t {
    R1C1Part,        // R1C1: the text starts with R or C
    A1Dollar,        // A1: "$"
    A1Column,        // A1: a letter A-Z
    A1Row,           // A1: a digit 1-9
    QualifierFirst,  // a workbook or sheet qualifier comes first
};

// States of the reference machine. The R1C1 row and column parts run the
// same steps on their own axis (AxisPhase); the row part may go on into a
// column part.
enum class ReferenceState : std::uint8_t {
    R1C1PartStart,   // R1C1: "R" or "C" opens a part
    RowPart,         // R1C1: in the row part, at axisPhase
    ColumnPart,      // R1C1: in the column part, at axisPhase
    R1C1SecondPart,  // R1C1: after ":", the second part's letter
    A1Dollar,        // A1: on a "$" before a column or a row
    A1Column,        // A1: column letters
    A1RowDollar,     // A1: after the "$" of the row
    A1Row,           // A1: row digits
    A1SecondPart,    // A1: after ":", peeking at the second part
    Qualifier,       // the workbook or sheet qualifier first
};

// Where an R1C1 row ("R...") or column ("C...") part stands.
enum class AxisPhase : std::uint8_t {
    AfterLetter,   // after the R or C
    AfterBracket,  // after "[", before the offset
    AfterSign,     // after a "+" or "-" of the offset
    OffsetDigits,  // in the offset's digits, before "]"
    AfterOffset,   // after the "]"
    NumberDigits,  // in an absolute number
};

// Which parts the first part of a range has; the second must match.
enum class FirstPartKind : std::uint8_t {
    RowOnly,     // a row and no column (R2, 1)
    ColumnOnly,  // a column and no row (C3, A)
    Both,        // a column and a row
};

class CellReferenceTokenizer : public Tokenizer, public ReferenceParts {
public:
    CellReferenceTokenizer(std::u16string_view text, std::int32_t start, std::int32_t lastIndex,
                           std::uint32_t* errorPosition, bool r1c1, ReferenceStartState startState);
    void Step() override;

    bool r1c1;
    bool inSecondPart = false;
    FirstPartKind firstPartKind = FirstPartKind::Both;
    ReferenceState referenceState;
    AxisPhase axisPhase = AxisPhase::AfterLetter;

private:
    enum class Axis : std::uint8_t { Row, Column };

    std::u16string& Column() { return inSecondPart ? endColumn : column; }
    std::u16string& Row() { return inSecondPart ? endRow : row; }
    bool& ColumnAbsolute() { return inSecondPart ? endColumnAbsolute : columnAbsolute; }
    bool& RowAbsolute() { return inSecondPart ? endRowAbsolute : rowAbsolute; }
    std::u16string& PartText(Axis axis) { return axis == Axis::Row ? Row() : Column(); }
    bool& PartAbsolute(Axis axis) { return axis == Axis::Row ? RowAbsolute() : ColumnAbsolute(); }
    [[nodiscard]] bool PartValid() const;
    void BeginSecondPart(ReferenceState next);
    void FinishReferencePart(char16_t c);
    void AcceptReferenceAtEnd();  // the end test
    // ":" in the first part: at the end it finishes the part, else the
    // second part starts in next.
    void OnColon(ReferenceState next);
    // A blank after the ":": the reference is the first part alone and the
    // ":" an operator, as with a blank before it (A1: B2 reads as A1 :B2).
    void EndBeforeColon();
    // Opens the row or column part after its letter, which is appended.
    void OpenAxis(Axis axis);
    void StepR1C1(char16_t c);
    void StepAxis(Axis axis, char16_t c);
    void StepA1(char16_t c);
    void StepQualifier();
};

// A qualifier up to and on its "!": [workbook] and sheet, or sheet:sheet.
class WorkSheetPrefixTokenizer : public Tokenizer {
public:
    using Tokenizer::Tokenizer;
    void Step() override;

    enum class PrefixState : std::uint8_t {
        Start,                 // peek: a quote, "[" or an unquoted name
        AfterQuote,            // after the opening quote
        AfterQuoteBracket,     // after quote and "[": the workbook
        AfterQuotedWorkbook,   // after the quoted workbook's "]": the sheet
        AfterBracket,          // after "[": the workbook
        AfterBracketWorkbook,  // after the bracketed workbook's "]": the sheet
    };

    std::u16string tokenText;
    std::u16string sheet;
    std::u16string secondSheet;
    std::u16string workbook;
    PrefixState prefixState = PrefixState::Start;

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
    QualifierNameState sheetState = QualifierNameState::FirstUnit;
    bool afterDoubledQuote = false;
    bool inSecondSheet = false;
    bool unquoted;

private:
    void StepFirstUnit(char16_t c, FormulaCharClass k);
    void StepPlain(char16_t c, FormulaCharClass k);
    void StepWithOperators(char16_t c, FormulaCharClass k);
    void TakeNameUnit(char16_t c);
    void StartSecondSheet();
    void AppendOrStop(char16_t c);
    bool& CurrentFlag() { return inSecondSheet ? secondSheetHasOperator : firstSheetHasOperator; }
};
