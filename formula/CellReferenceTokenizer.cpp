#include "formula/CellReferenceTokenizer.h"

namespace {

bool IsNonZeroDigit(char16_t c) { return ClassOf(c) == FormulaCharClass::Digit; }
bool IsUpper(char16_t c) { return ClassOf(c) == FormulaCharClass::Upper; }
// An unquoted sheet name ends its usefulness at any operator character,
// "/" (division) included.
bool BreaksUnquotedName(char16_t c) { return IsTerminator(c); }

}  // namespace

// Reference machine -------------------------------------------------------

bool CellReferenceTokenizer::PartValid() const {
    if (!inSecondPart) return r1c1 || (!column.empty() && !row.empty());
    switch (firstPartKind) {
        case 0: return endColumn.empty();
        case 1: return endRow.empty();
        default: return !endColumn.empty() && !endRow.empty();
    }
}

void CellReferenceTokenizer::BeginSecondPart(std::uint32_t nextState) {
    firstPartKind = (!column.empty() && !row.empty()) ? 2u : (!column.empty() ? 1u : 0u);
    inSecondPart = true;
    referenceState = nextState;
}

void CellReferenceTokenizer::FinishReferencePart(char16_t c) {
    if (!PartValid()) {
        RejectAt(cursor - 1);
        return;
    }
    OnTerminator(c);
}

void CellReferenceTokenizer::AcceptReferenceAtEnd() {
    if (!AtEnd()) return;
    if (PartValid()) {
        cursor = lastIndex;
        Accept();
    } else {
        RejectAt(lastIndex);
    }
}

void CellReferenceTokenizer::OnColon(std::uint32_t nextState) {
    if (AtEnd())
        FinishReferencePart(u':');
    else
        BeginSecondPart(nextState);
}

void CellReferenceTokenizer::Step() {
    if (referenceState == 19) {
        StepQualifier();
        return;
    }
    if (referenceState == 18) {  // second A1 part: peek
        const char16_t c = PeekChar();
        if (c == u'$') {
            referenceState = 14;
        } else if (IsUpper(c) && firstPartKind != 0) {
            referenceState = 15;
        } else if (IsNonZeroDigit(c) && firstPartKind == 0) {
            referenceState = 17;
        } else {
            ++cursor;
            Reject();
        }
        return;
    }
    const char16_t c = ReadChar();
    if (referenceState <= 13)
        StepR1C1(c);
    else
        StepA1(c);
}

void CellReferenceTokenizer::StepR1C1(char16_t c) {
    const bool colonOpensEnd = c == u':' && !inSecondPart;
    switch (referenceState) {
        case 0:  // part start
            if (c == u'R') {
                Row().push_back(u'R');
                referenceState = 1;
                AcceptReferenceAtEnd();
            } else if (c == u'C') {
                Column().push_back(u'C');
                referenceState = 7;
                AcceptReferenceAtEnd();
            } else {
                Reject();
            }
            return;
        case 1:  // after R
        case 5:  // after R[n]
        case 6:  // row number digits
            if (referenceState == 1 && c == u'[') {
                if (AtEnd())
                    Reject();
                else
                    referenceState = 2;
            } else if (referenceState == 1 && IsNonZeroDigit(c)) {
                Row().push_back(c);
                RowAbsolute() = true;
                referenceState = 6;
                AcceptReferenceAtEnd();
            } else if (referenceState == 6 && IsDigit(c)) {
                Row().push_back(c);
                AcceptReferenceAtEnd();
            } else if (c == u'C') {
                Column().push_back(u'C');
                referenceState = 7;
                AcceptReferenceAtEnd();
            } else if (colonOpensEnd) {
                OnColon(13);
            } else {
                FinishReferencePart(c);
            }
            return;
        case 2:  // after R[
        case 3:  // after a sign
        case 8:  // after C[
        case 9: {  // after a sign
            const bool onRow = referenceState <= 3;
            if (AtEnd()) {
                Reject();
            } else if (IsDigit(c)) {
                (onRow ? Row() : Column()).push_back(c);
                referenceState = onRow ? 4 : 10;
            } else if (c == u'+' || c == u'-') {
                (onRow ? Row() : Column()).push_back(c);
                referenceState = onRow ? 3 : 9;
            } else {
                Reject();
            }
            return;
        }
        case 4:    // row offset digits
        case 10: {  // column offset digits
            const bool onRow = referenceState == 4;
            if (IsDigit(c)) {
                if (AtEnd()) {
                    Reject();
                } else {
                    (onRow ? Row() : Column()).push_back(c);
                }
            } else if (c == u']') {
                referenceState = onRow ? 5 : 11;
                AcceptReferenceAtEnd();
            } else {
                Reject();
            }
            return;
        }
        case 7:  // after C
        case 11:  // after C[n]
        case 12:  // column number digits
            if (referenceState == 7 && c == u'[') {
                if (AtEnd())
                    Reject();
                else
                    referenceState = 8;
            } else if (referenceState == 7 && IsNonZeroDigit(c)) {
                Column().push_back(c);
                ColumnAbsolute() = true;
                referenceState = 12;
                AcceptReferenceAtEnd();
            } else if (referenceState == 12 && IsDigit(c)) {
                Column().push_back(c);
                AcceptReferenceAtEnd();
            } else if (colonOpensEnd) {
                OnColon(13);
            } else {
                FinishReferencePart(c);
            }
            return;
        case 13:  // second part start
            if (firstPartKind == 1 && c == u'C') {
                Column().push_back(u'C');
                referenceState = 7;
                AcceptReferenceAtEnd();
            } else if (firstPartKind != 1 && c == u'R') {
                Row().push_back(u'R');
                referenceState = 1;
                AcceptReferenceAtEnd();
            } else {
                Reject();
            }
            return;
        default:
            Reject();
            return;
    }
}

void CellReferenceTokenizer::StepA1(char16_t c) {
    const bool colonOpensEnd = c == u':' && !inSecondPart;
    switch (referenceState) {
        case 14: {  // at "$"
            if (AtEnd()) {
                Reject();
                return;
            }
            const char16_t next = ReadChar();
            if (IsUpper(next)) {
                ColumnAbsolute() = true;
                Column().push_back(next);
                referenceState = 15;
                AcceptReferenceAtEnd();
            } else if (IsNonZeroDigit(next)) {
                RowAbsolute() = true;
                Row().push_back(next);
                referenceState = 17;
                AcceptReferenceAtEnd();
            } else {
                Reject();
            }
            return;
        }
        case 15:  // column letters
            if (IsUpper(c)) {
                Column().push_back(c);
                AcceptReferenceAtEnd();
            } else if (c == u'$') {
                if (AtEnd()) {
                    Reject();
                } else {
                    RowAbsolute() = true;
                    referenceState = 16;
                }
            } else if (IsNonZeroDigit(c)) {
                Row().push_back(c);
                referenceState = 17;
                AcceptReferenceAtEnd();
            } else if (colonOpensEnd) {
                OnColon(18);
            } else {
                FinishReferencePart(c);
            }
            return;
        case 16:  // after the row "$"
            if (IsNonZeroDigit(c)) {
                Row().push_back(c);
                referenceState = 17;
                AcceptReferenceAtEnd();
            } else {
                Reject();
            }
            return;
        case 17:  // row digits
            if (IsDigit(c)) {
                Row().push_back(c);
                AcceptReferenceAtEnd();
            } else if (colonOpensEnd) {
                OnColon(18);
            } else {
                FinishReferencePart(c);
            }
            return;
        default:
            Reject();
            return;
    }
}

void CellReferenceTokenizer::StepQualifier() {
    WorkSheetPrefixTokenizer prefix(text, cursor, lastIndex, errorPosition);
    prefix.Run();
    if (!prefix.Accepted()) {
        Reject();
        return;
    }
    workbook = prefix.workbook;
    sheet = prefix.sheet;
    secondSheet = prefix.secondSheet;
    cursor = prefix.cursor + 1;  // past the "!"
    if (r1c1) {
        referenceState = 0;
        return;
    }
    const char16_t c = PeekChar();
    if (c == u'$') {
        referenceState = 14;
    } else if (IsUpper(c)) {
        referenceState = 15;
    } else if (IsNonZeroDigit(c)) {
        referenceState = 17;
    } else {
        ++cursor;
        Reject();
    }
}

// Qualifier ---------------------------------------------------------------

bool WorkSheetPrefixTokenizer::ReadUnquotedSheetPrefix() {
    SheetNameTokenizer name(text, cursor, lastIndex, errorPosition, true);
    name.Run();
    if (!name.Accepted() || name.firstSheetHasOperator) return false;
    sheet = name.sheet;
    secondSheet = name.secondSheet;
    cursor = name.cursor;
    if (ReadChar() != u'!') return false;
    cursor -= 1;
    Accept();
    return true;
}

bool WorkSheetPrefixTokenizer::ReadQuotedSheetPrefix() {
    SheetNameTokenizer name(text, cursor, lastIndex, errorPosition, false);
    name.Run();
    if (!name.Accepted()) return false;
    if (!name.firstSheetHasOperator && name.specialSeen) return false;
    sheet = name.sheet;
    secondSheet = name.secondSheet;
    cursor = name.cursor;
    if (Read(2) != u"'!") return false;
    cursor -= 1;
    Accept();
    return true;
}

void WorkSheetPrefixTokenizer::Step() {
    switch (prefixState) {
        case 0: {
            const char16_t c = PeekChar();
            if (c == u'\'') {
                ++cursor;
                prefixState = 1;
            } else if (c == u'[') {
                ++cursor;
                prefixState = 4;
            } else if (!ReadUnquotedSheetPrefix()) {
                ++cursor;
                Reject();
            }
            return;
        }
        case 1:  // after the opening quote
            if (PeekChar() == u'[') {
                ++cursor;
                prefixState = 2;
            } else if (!ReadQuotedSheetPrefix()) {
                ++cursor;
                Reject();
            }
            return;
        case 2: {  // after quote and "["
            WorkbookNameTokenizer book(text, cursor, lastIndex, errorPosition);
            book.Run();
            if (!book.Accepted()) {
                Reject();
                return;
            }
            workbook = book.tokenText;
            cursor = book.cursor;
            if (ReadChar() == u']')
                prefixState = 3;
            else
                Reject();
            return;
        }
        case 3:  // after the quoted workbook
            if (!ReadQuotedSheetPrefix()) Reject();
            return;
        case 4: {  // after "["
            WorkbookNameTokenizer book(text, cursor, lastIndex, errorPosition);
            book.Run();
            if (!book.Accepted() || book.containsOperator) {
                Reject();
                return;
            }
            workbook = book.tokenText;
            cursor = book.cursor;
            const char16_t c = ReadChar();
            if (c == u']')
                prefixState = 5;
            else if (c != u'!')  // "!" reads a further workbook name that replaces this one
                Reject();
            return;
        }
        case 5:  // after the bracketed workbook
            if (!ReadUnquotedSheetPrefix()) Reject();
            return;
        default:
            Reject();
            return;
    }
}

// Sheet names -------------------------------------------------------------

void SheetNameTokenizer::AppendOrStop(char16_t c) {
    if (AtEnd()) {
        RejectAt(lastIndex);
        return;
    }
    tokenText.push_back(c);
    (inSecondSheet ? secondSheet : sheet).push_back(c);
}

void SheetNameTokenizer::Step() {
    const char16_t c = ReadChar();
    const auto k = ClassOf(c);
    const bool forbidden = k == FormulaCharClass::Question || k == FormulaCharClass::LeftBracket ||
                           k == FormulaCharClass::Backslash || k == FormulaCharClass::RightBracket;
    switch (sheetState) {
        case 0:  // first character
            if (forbidden || k == FormulaCharClass::Apostrophe) {
                Reject();
                return;
            }
            specialSeen = k == FormulaCharClass::Star || k == FormulaCharClass::Slash || k == FormulaCharClass::Colon;
            if (unquoted && BreaksUnquotedName(c)) {
                Reject();
            } else if (!IsOperatorChar(c)) {
                sheetState = 1;
                AppendOrStop(c);
            } else if (specialSeen) {
                Reject();
            } else {
                CurrentFlag() = true;
                sheetState = 2;
                AppendOrStop(c);
            }
            return;
        case 1:  // plain name
            if (k == FormulaCharClass::Bang || k == FormulaCharClass::Apostrophe) {
                if (!inSecondSheet || firstSheetHasOperator == secondSheetHasOperator) {
                    cursor -= 1;
                    Accept();
                } else {
                    Reject();
                }
            } else if (k == FormulaCharClass::Colon) {
                if (inSecondSheet) {
                    Reject();
                } else {
                    inSecondSheet = true;
                    sheetState = 0;
                }
            } else if (forbidden) {
                Reject();
            } else {
                if (k == FormulaCharClass::Star || k == FormulaCharClass::Slash) specialSeen = true;
                if (unquoted && BreaksUnquotedName(c)) {
                    Reject();
                } else if (!IsOperatorChar(c)) {
                    AppendOrStop(c);
                } else if (specialSeen) {
                    Reject();
                } else {
                    CurrentFlag() = true;
                    sheetState = 2;
                    AppendOrStop(c);
                }
            }
            return;
        case 2:  // name with operator characters
            switch (k) {
                case FormulaCharClass::Bang:
                    cursor -= 1;
                    Accept();
                    return;
                case FormulaCharClass::Apostrophe:
                    if (ReadChar() == u'\'') {
                        afterDoubledQuote = true;
                        AppendOrStop(u'\'');
                    } else {
                        cursor -= 2;
                        Accept();
                    }
                    return;
                case FormulaCharClass::Star:
                case FormulaCharClass::Slash:
                case FormulaCharClass::Question:
                case FormulaCharClass::LeftBracket:
                case FormulaCharClass::Backslash:
                case FormulaCharClass::RightBracket:
                    Reject();
                    return;
                case FormulaCharClass::Colon:
                    if (afterDoubledQuote || inSecondSheet) {
                        Reject();
                    } else {
                        inSecondSheet = true;
                        sheetState = 0;
                    }
                    return;
                default:
                    afterDoubledQuote = false;
                    AppendOrStop(c);
                    return;
            }
        default:
            Reject();
            return;
    }
}
