/*
 * Reads one cell or range reference, with its qualifier if there is one, by state machines that
 * take a unit or a small group of units per step. The reference machine hands a leading qualifier
 * to a prefix tokenizer, which in turn runs workbook and sheet name tokenizers over the same text.
 * Each nested tokenizer starts at its caller's cursor, and the caller copies its texts and takes
 * over its cursor only after checking that it accepted. An accepting machine leaves its cursor on
 * a unit rather than past it, so the steps back before Accept must match the number of units read.
 */
#include "formula/CellReferenceTokenizer.h"

namespace {

// Zero has a character class of its own, so Digit here means 1 to 9. A row or an absolute number
// must open with such a digit, while later digits are tested with IsDigit: A10 is read whole, but
// the 0 of A0 opens no row.
bool IsNonZeroDigit(char16_t c) { return ClassOf(c) == FormulaCharClass::Digit; }
// An unquoted sheet name ends its usefulness at any operator character,
// "/" (division) included.
bool BreaksUnquotedName(char16_t c) { return IsTerminator(c); }

}  // namespace

// Reference machine -------------------------------------------------------

namespace {

ReferenceState StateOfStart(ReferenceStartState start) {
    switch (start) {
        case ReferenceStartState::R1C1Part: return ReferenceState::R1C1PartStart;
        case ReferenceStartState::A1Dollar: return ReferenceState::A1Dollar;
        case ReferenceStartState::A1Column: return ReferenceState::A1Column;
        case ReferenceStartState::A1Row: return ReferenceState::A1Row;
        case ReferenceStartState::QualifierFirst: return ReferenceState::Qualifier;
    }
    // Reached only by a value outside the enumeration, which is then treated like QualifierFirst.
    return ReferenceState::Qualifier;
}

}  // namespace

// The start state must fit r1c1, since the two are stored without a cross-check: the state picks
// the steps that run, while PartValid and the style chosen after a qualifier depend on r1c1.
CellReferenceTokenizer::CellReferenceTokenizer(std::u16string_view text, std::int32_t start,
                                               std::int32_t lastIndex, std::uint32_t* errorPosition,
                                               bool r1c1, ReferenceStartState startState)
    : Tokenizer(text, start, lastIndex, errorPosition),
      r1c1(r1c1),
      referenceState(StateOfStart(startState)) {}

// Judges the part being read when it is about to end. Alone, an R1C1 part may be a row or a column
// (R2), but an A1 part needs both, so A or 1 fails. In a range the second part must have the shape
// of the first: 1:3 passes, while 1:$C fails because endColumn is filled.
bool CellReferenceTokenizer::PartValid() const {
    if (!inSecondPart) return r1c1 || (!column.empty() && !row.empty());
    switch (firstPartKind) {
        case FirstPartKind::RowOnly: return endColumn.empty();
        case FirstPartKind::ColumnOnly: return endRow.empty();
        case FirstPartKind::Both: return !endColumn.empty() && !endRow.empty();
    }
    return false;
}

// Records the shape of the first part for PartValid, then sets inSecondPart. From there on the
// accessors Column, Row and their absolute marks lead to the end fields, so the same steps fill
// the second part without touching the first.
void CellReferenceTokenizer::BeginSecondPart(ReferenceState next) {
    firstPartKind = (!column.empty() && !row.empty()) ? FirstPartKind::Both
                    : !column.empty()                 ? FirstPartKind::ColumnOnly
                                                      : FirstPartKind::RowOnly;
    inSecondPart = true;
    referenceState = next;
}

void CellReferenceTokenizer::FinishReferencePart(char16_t c) {
    if (!PartValid()) {
        // The unit c that ended the part has already been read, so cursor - 1 is its own position
        // and the error points at it.
        RejectAt(cursor - 1);
        return;
    }
    OnTerminator(c);
}

// Runs after each unit that could be the last of a reference, because no terminator follows to
// finish the part. Before the end of the range it does nothing and the machine reads on. At the
// end, A1:B is rejected: its first part has a row and its second has none.
void CellReferenceTokenizer::AcceptReferenceAtEnd() {
    if (!AtEnd()) return;
    if (PartValid()) {
        // The cursor has moved past the last unit by now, and an accepted token must end on that
        // unit.
        cursor = lastIndex;
        Accept();
    } else {
        RejectAt(lastIndex);
    }
}

void CellReferenceTokenizer::EndBeforeColon() {
    // The cursor is one past the blank, which follows the ":": the token
    // ends on the unit before the ":".
    inSecondPart = false;
    // With inSecondPart cleared, the first part is judged as if no ":" had followed. A1: B2
    // therefore yields A1, but A: B is rejected, since a lone A1 column is no reference.
    if (!PartValid()) {
        Reject();
        return;
    }
    // In "A1: B2" the ":" is at 2 and the blank at 3, so the cursor is 4 here and goes back to 1,
    // the digit of A1.
    cursor -= 3;
    Accept();
}

// When a second part opens, the first is not checked by PartValid. This is what lets the A of A:C
// through, though it could not stand alone; "A:" at the end of the text goes to
// FinishReferencePart and is rejected.
void CellReferenceTokenizer::OnColon(ReferenceState next) {
    if (AtEnd())
        FinishReferencePart(u':');
    else
        BeginSecondPart(next);
}

void CellReferenceTokenizer::Step() {
    switch (referenceState) {
        case ReferenceState::Qualifier: StepQualifier(); return;
        // The second part is only peeked at, because the state chosen here reads that same unit
        // again as its own first one. Reading it here would lose a column letter or a digit.
        case ReferenceState::A1SecondPart: {  // peek
            const char16_t c = PeekChar();
            if (c == u'$') {
                // A "$" does not yet tell a column from a row, so it is let through for every kind
                // of first part. A mismatch such as A:$3 is caught later by PartValid.
                referenceState = ReferenceState::A1Dollar;
            } else if (IsUpper(c) && firstPartKind != FirstPartKind::RowOnly) {
                referenceState = ReferenceState::A1Column;
            } else if (IsNonZeroDigit(c) && firstPartKind == FirstPartKind::RowOnly) {
                referenceState = ReferenceState::A1Row;
            } else if (c == u' ') {
                // EndBeforeColon counts back from one past the blank, so the peeked blank has to
                // be stepped over first.
                ++cursor;
                EndBeforeColon();
            } else {
                ++cursor;
                Reject();
            }
            return;
        }
        case ReferenceState::R1C1PartStart:
        case ReferenceState::RowPart:
        case ReferenceState::ColumnPart:
        case ReferenceState::R1C1SecondPart: StepR1C1(ReadChar()); return;
        case ReferenceState::A1Dollar:
        case ReferenceState::A1Column:
        case ReferenceState::A1RowDollar:
        case ReferenceState::A1Row: StepA1(ReadChar()); return;
    }
}

// The letter is kept as the first unit of the text, so a part without a number is still not empty.
// PartValid and BeginSecondPart rely on this, as they take an empty text to mean that the part is
// absent.
void CellReferenceTokenizer::OpenAxis(Axis axis) {
    PartText(axis).push_back(axis == Axis::Row ? u'R' : u'C');
    referenceState = axis == Axis::Row ? ReferenceState::RowPart : ReferenceState::ColumnPart;
    // Row and column share axisPhase. In R5C3 it still says NumberDigits from the 5 when the C is
    // met, so it must be set back for the column.
    axisPhase = AxisPhase::AfterLetter;
    AcceptReferenceAtEnd();
}

void CellReferenceTokenizer::StepR1C1(char16_t c) {
    switch (referenceState) {
        case ReferenceState::R1C1PartStart:
            if (c == u'R')
                OpenAxis(Axis::Row);
            else if (c == u'C')
                OpenAxis(Axis::Column);
            else
                Reject();
            return;
        case ReferenceState::RowPart: StepAxis(Axis::Row, c); return;
        case ReferenceState::ColumnPart: StepAxis(Axis::Column, c); return;
        // R2:R4C1 gets past this test, as its second part opens with R. PartValid refuses it at
        // the end, because a row-only first part allows no end column.
        case ReferenceState::R1C1SecondPart:
            // The second part opens on the axis the first part began with.
            if (firstPartKind == FirstPartKind::ColumnOnly && c == u'C')
                OpenAxis(Axis::Column);
            else if (firstPartKind != FirstPartKind::ColumnOnly && c == u'R')
                OpenAxis(Axis::Row);
            else if (c == u' ')
                EndBeforeColon();
            else
                Reject();
            return;
        default: Reject(); return;
    }
}

// One step of a row or column part: R, R5, R[-1] and the same with C. Only
// the row part goes on into a column part ("C" after it).
void CellReferenceTokenizer::StepAxis(Axis axis, char16_t c) {
    // False in the second part, so a further ":" never opens a third one; it ends the reference
    // through FinishReferencePart like other units that do not continue it.
    const bool colonOpensEnd = c == u':' && !inSecondPart;
    switch (axisPhase) {
        case AxisPhase::AfterLetter:
        case AxisPhase::AfterOffset:
        case AxisPhase::NumberDigits:
            // A part may end in any of these three phases, which is why they share the branches
            // below. A bracket or a number can open only directly after the letter.
            if (axisPhase == AxisPhase::AfterLetter && c == u'[') {
                if (AtEnd())
                    Reject();
                else
                    axisPhase = AxisPhase::AfterBracket;
            } else if (axisPhase == AxisPhase::AfterLetter && IsNonZeroDigit(c)) {
                PartText(axis).push_back(c);
                // A number without brackets is absolute. The bracketed offset and the bare letter
                // leave the mark false.
                PartAbsolute(axis) = true;
                axisPhase = AxisPhase::NumberDigits;
                AcceptReferenceAtEnd();
            } else if (axisPhase == AxisPhase::NumberDigits && IsDigit(c)) {
                PartText(axis).push_back(c);
                AcceptReferenceAtEnd();
            } else if (axis == Axis::Row && c == u'C') {
                // The row part can go over to a column from each of these phases, as in RC, R5C3
                // and R[-1]C[2]. In a column part a C falls through to the end of the part
                // instead.
                OpenAxis(Axis::Column);
            } else if (colonOpensEnd) {
                OnColon(ReferenceState::R1C1SecondPart);
            } else {
                FinishReferencePart(c);
            }
            return;
        case AxisPhase::AfterBracket:
        case AxisPhase::AfterSign:
            // Even a valid digit is rejected as the last unit, since the offset still needs its
            // "]".
            if (AtEnd()) {
                Reject();
            } else if (IsDigit(c)) {
                // Brackets are never stored, but the sign is: R[-1] builds up the text as R, R-,
                // R-1.
                PartText(axis).push_back(c);
                axisPhase = AxisPhase::OffsetDigits;
            } else if (c == u'+' || c == u'-') {
                PartText(axis).push_back(c);
                axisPhase = AxisPhase::AfterSign;
            } else {
                Reject();
            }
            return;
        case AxisPhase::OffsetDigits:
            if (IsDigit(c)) {
                if (AtEnd())
                    Reject();
                else
                    PartText(axis).push_back(c);
            } else if (c == u']') {
                axisPhase = AxisPhase::AfterOffset;
                AcceptReferenceAtEnd();
            } else {
                Reject();
            }
            return;
    }
}

void CellReferenceTokenizer::StepA1(char16_t c) {
    const bool colonOpensEnd = c == u':' && !inSecondPart;
    switch (referenceState) {
        // The unit passed in is the "$" itself, so the unit that decides between column and row is
        // read within the same step. This needs the end test first.
        case ReferenceState::A1Dollar: {
            if (AtEnd()) {
                Reject();
                return;
            }
            const char16_t next = ReadChar();
            if (IsUpper(next)) {
                ColumnAbsolute() = true;
                Column().push_back(next);
                referenceState = ReferenceState::A1Column;
                AcceptReferenceAtEnd();
            } else if (IsNonZeroDigit(next)) {
                // A "$" directly before a digit belongs to a row without a column, as in $1:$3.
                RowAbsolute() = true;
                Row().push_back(next);
                referenceState = ReferenceState::A1Row;
                AcceptReferenceAtEnd();
            } else {
                Reject();
            }
            return;
        }
        case ReferenceState::A1Column:
            if (IsUpper(c)) {
                Column().push_back(c);
                AcceptReferenceAtEnd();
            } else if (c == u'$') {
                if (AtEnd()) {
                    Reject();
                } else {
                    // After column letters a "$" can only mark the row, so the flag is set before
                    // the digit is seen. A1RowDollar then insists on a digit from 1 to 9.
                    RowAbsolute() = true;
                    referenceState = ReferenceState::A1RowDollar;
                }
            } else if (IsNonZeroDigit(c)) {
                Row().push_back(c);
                referenceState = ReferenceState::A1Row;
                AcceptReferenceAtEnd();
            } else if (colonOpensEnd) {
                OnColon(ReferenceState::A1SecondPart);
            } else {
                // Letters followed by another unit are enough only in the second part of a column
                // range. In A:C+1 the C ends well at the "+", while A+1 is rejected here for want
                // of a row.
                FinishReferencePart(c);
            }
            return;
        case ReferenceState::A1RowDollar:
            if (IsNonZeroDigit(c)) {
                Row().push_back(c);
                referenceState = ReferenceState::A1Row;
                AcceptReferenceAtEnd();
            } else {
                Reject();
            }
            return;
        case ReferenceState::A1Row:
            if (IsDigit(c)) {
                Row().push_back(c);
                AcceptReferenceAtEnd();
            } else if (colonOpensEnd) {
                OnColon(ReferenceState::A1SecondPart);
            } else {
                FinishReferencePart(c);
            }
            return;
        default: Reject(); return;
    }
}

// Runs once, before any part is read, and then picks the state for the first part. Without an
// accepted qualifier the whole reference is rejected, with no retry as an unqualified one.
void CellReferenceTokenizer::StepQualifier() {
    WorkSheetPrefixTokenizer prefix(text, cursor, lastIndex, errorPosition);
    prefix.RunAs<WorkSheetPrefixTokenizer>();
    if (!prefix.Accepted()) {
        Reject();
        return;
    }
    workbook = prefix.workbook;
    sheet = prefix.sheet;
    secondSheet = prefix.secondSheet;
    // The prefix tokenizer stops on the "!", so one more step reaches the first unit of the
    // reference.
    cursor = prefix.cursor + 1;  // past the "!"
    if (r1c1) {
        referenceState = ReferenceState::R1C1PartStart;
        return;
    }
    // A1 states read their own first unit, so it is only peeked at here. R1C1PartStart tests its
    // letter itself, which is why that style has already returned.
    const char16_t c = PeekChar();
    if (c == u'$') {
        referenceState = ReferenceState::A1Dollar;
    } else if (IsUpper(c)) {
        referenceState = ReferenceState::A1Column;
    } else if (IsNonZeroDigit(c)) {
        referenceState = ReferenceState::A1Row;
    } else {
        ++cursor;
        Reject();
    }
}

// Qualifier ---------------------------------------------------------------

bool WorkSheetPrefixTokenizer::ReadUnquotedSheetPrefix() {
    SheetNameTokenizer name(text, cursor, lastIndex, errorPosition, true);
    name.RunAs<SheetNameTokenizer>();
    // A name flagged as holding an operator character needs quotes, so it is refused here. This
    // test comes before anything is copied.
    if (!name.Accepted() || name.firstSheetHasOperator) return false;
    sheet = name.sheet;
    secondSheet = name.secondSheet;
    cursor = name.cursor;
    // The name scan also stops at an apostrophe, so the unit it stopped on must be checked.
    // Stepping back afterwards leaves the cursor on the "!", where StepQualifier expects it.
    if (ReadChar() != u'!') return false;
    cursor -= 1;
    Accept();
    return true;
}

// Expects the opening quote to be consumed already, along with the bracketed workbook if there is
// one. The name scan ends on the closing quote, and Read(2) then demands that quote and the "!"
// together.
bool WorkSheetPrefixTokenizer::ReadQuotedSheetPrefix() {
    SheetNameTokenizer name(text, cursor, lastIndex, errorPosition, false);
    name.RunAs<SheetNameTokenizer>();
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
        // Start only peeks, because an unquoted name has no opening mark to skip and its first
        // unit must be left for the sheet name scan.
        case PrefixState::Start: {
            const char16_t c = PeekChar();
            if (c == u'\'') {
                ++cursor;
                prefixState = PrefixState::AfterQuote;
            } else if (c == u'[') {
                ++cursor;
                prefixState = PrefixState::AfterBracket;
            } else if (!ReadUnquotedSheetPrefix()) {
                ++cursor;
                Reject();
            }
            return;
        }
        case PrefixState::AfterQuote:
            if (PeekChar() == u'[') {
                ++cursor;
                prefixState = PrefixState::AfterQuoteBracket;
            } else if (!ReadQuotedSheetPrefix()) {
                ++cursor;
                Reject();
            }
            return;
        case PrefixState::AfterQuoteBracket: {
            WorkbookNameTokenizer book(text, cursor, lastIndex, errorPosition);
            book.RunAs<WorkbookNameTokenizer>();
            if (!book.Accepted()) {
                Reject();
                return;
            }
            workbook = book.tokenText;
            cursor = book.cursor;
            // The workbook scan leaves the closing unit unread, so the "]" is checked and consumed
            // here before the sheet name starts.
            if (ReadChar() == u']')
                prefixState = PrefixState::AfterQuotedWorkbook;
            else
                Reject();
            return;
        }
        // The quote opened before the "[" is still open and closes after the sheet, as in '[My
        // book]Sheet 1'!, so the quoted reader is the one to use.
        case PrefixState::AfterQuotedWorkbook:
            if (!ReadQuotedSheetPrefix()) Reject();
            return;
        case PrefixState::AfterBracket: {
            WorkbookNameTokenizer book(text, cursor, lastIndex, errorPosition);
            book.RunAs<WorkbookNameTokenizer>();
            // Without quotes around the qualifier, a workbook name that contains an operator is
            // refused; the quoted branch above has no such test.
            if (!book.Accepted() || book.containsOperator) {
                Reject();
                return;
            }
            workbook = book.tokenText;
            cursor = book.cursor;
            const char16_t c = ReadChar();
            if (c == u']')
                prefixState = PrefixState::AfterBracketWorkbook;
            else if (c != u'!')  // "!" reads a further workbook name that replaces this one
                Reject();
            return;
        }
        case PrefixState::AfterBracketWorkbook:
            if (!ReadUnquotedSheetPrefix()) Reject();
            return;
    }
}

// Sheet names -------------------------------------------------------------

void SheetNameTokenizer::AppendOrStop(char16_t c) {
    // A sheet name must be followed by a quote or "!", so a name unit at the very end of the range
    // means the qualifier is incomplete. The unit is not stored.
    if (AtEnd()) {
        RejectAt(lastIndex);
        return;
    }
    // The joined text leaves out the ":": Sheet1:Sheet3 gives Sheet1Sheet3 here, while sheet and
    // secondSheet keep the two names apart.
    tokenText.push_back(c);
    (inSecondSheet ? secondSheet : sheet).push_back(c);
}

namespace {

// Characters no sheet name holds, quoted or not.
bool IsForbiddenInSheetName(FormulaCharClass k) {
    return k == FormulaCharClass::Question || k == FormulaCharClass::LeftBracket ||
           k == FormulaCharClass::Backslash || k == FormulaCharClass::RightBracket;
}

}  // namespace

// A unit of the name that is no quote, "!" or ":": kept, and an operator
// character marks the current sheet as one that needs its quotes.
void SheetNameTokenizer::TakeNameUnit(char16_t c) {
    if (unquoted && BreaksUnquotedName(c)) {
        Reject();
    } else if (!IsOperatorChar(c)) {
        sheetState = QualifierNameState::Plain;
        AppendOrStop(c);
    } else if (specialSeen) {
        Reject();
    } else {
        // The flag goes to the sheet being read, chosen by inSecondSheet. One operator character
        // is enough; WithOperators takes later ones without testing for them.
        CurrentFlag() = true;
        sheetState = QualifierNameState::WithOperators;
        AppendOrStop(c);
    }
}

void SheetNameTokenizer::StepFirstUnit(char16_t c, FormulaCharClass k) {
    // Refusing the apostrophe here rules out an empty quoted name as well as one that begins with
    // a quote.
    if (IsForbiddenInSheetName(k) || k == FormulaCharClass::Apostrophe) {
        Reject();
        return;
    }
    // Must be set before TakeNameUnit, which rejects an operator character once specialSeen is
    // true.
    specialSeen = k == FormulaCharClass::Star || k == FormulaCharClass::Slash || k == FormulaCharClass::Colon;
    TakeNameUnit(c);
}

void SheetNameTokenizer::StepPlain(char16_t c, FormulaCharClass k) {
    if (!unquoted && !specialSeen && k == FormulaCharClass::Apostrophe && PeekChar() == u'\'') {
        // A doubled quote in a quoted name ('O''Brien'): one quote of the
        // name, which then reads as one that needs its quotes.
        ++cursor;
        CurrentFlag() = true;
        afterDoubledQuote = true;
        sheetState = QualifierNameState::WithOperators;
        AppendOrStop(u'\'');
    } else if (k == FormulaCharClass::Bang || k == FormulaCharClass::Apostrophe) {
        // A second sheet still in the plain state has no operator flag, so a pair passes here only
        // if the first sheet has none either.
        if (!inSecondSheet || firstSheetHasOperator == secondSheetHasOperator) {
            // Puts the cursor back on the "!" or the quote, which the calling prefix reader reads
            // and checks itself.
            cursor -= 1;
            Accept();
        } else {
            Reject();
        }
    } else if (k == FormulaCharClass::Colon) {
        StartSecondSheet();
    } else if (IsForbiddenInSheetName(k)) {
        Reject();
    } else {
        if (k == FormulaCharClass::Star || k == FormulaCharClass::Slash) specialSeen = true;
        TakeNameUnit(c);
    }
}

void SheetNameTokenizer::StepWithOperators(char16_t c, FormulaCharClass k) {
    switch (k) {
        case FormulaCharClass::Bang:
            cursor -= 1;
            Accept();
            return;
        case FormulaCharClass::Apostrophe:
            // One quote may close the name or be the first of a doubled pair, and only the next
            // unit tells which, so that unit is read too.
            if (ReadChar() == u'\'') {
                afterDoubledQuote = true;
                AppendOrStop(u'\'');
            } else {
                // Two units were read, the quote and the one behind it. In 'O''Brien'! the closing
                // quote is at 9 and the cursor at 11, so it goes back to 9.
                cursor -= 2;
                Accept();
            }
            return;
        case FormulaCharClass::Star:
        case FormulaCharClass::Slash:
        case FormulaCharClass::Question:
        case FormulaCharClass::LeftBracket:
        case FormulaCharClass::Backslash:
        case FormulaCharClass::RightBracket: Reject(); return;
        case FormulaCharClass::Colon:
            // A ":" directly behind a doubled quote is rejected. Any ordinary unit in between
            // clears the mark, and the ":" then starts the second sheet.
            if (afterDoubledQuote)
                Reject();
            else
                StartSecondSheet();
            return;
        default:
            afterDoubledQuote = false;
            AppendOrStop(c);
            return;
    }
}

// A ":" after the first sheet: the second begins; a third is rejected.
void SheetNameTokenizer::StartSecondSheet() {
    if (inSecondSheet) {
        Reject();
        return;
    }
    inSecondSheet = true;
    // Going back to FirstUnit puts the second name through the same opening checks as the first,
    // while inSecondSheet now directs its text and flag to the second fields.
    sheetState = QualifierNameState::FirstUnit;
}

void SheetNameTokenizer::Step() {
    const char16_t c = ReadChar();
    const FormulaCharClass k = ClassOf(c);
    switch (sheetState) {
        case QualifierNameState::FirstUnit: StepFirstUnit(c, k); return;
        case QualifierNameState::Plain: StepPlain(c, k); return;
        case QualifierNameState::WithOperators: StepWithOperators(c, k); return;
    }
}
