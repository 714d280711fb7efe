/*
 * Recognises operand literals by stepping a cursor over one stretch of text until the machine
 * accepts or rejects. The machines share a few endings: a literal stops at the end of its stretch
 * or just before a terminator, and the cursor is moved back to match. The name machine runs a
 * qualifier machine ahead of itself, and the array machine runs the literal machines on its
 * elements. Nested machines write to the same error position, where Record keeps an earlier index
 * and SetError replaces it, so the choice between them decides which failure is reported.
 */
#include "formula/FormulaTokenizer.h"

#include <algorithm>
#include <vector>

#include "formula/FormulaTables.h"

namespace {

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Folds only the first argument, so the second must already be in upper case. Letters outside
// ASCII are compared as they are.
bool EqualsUpper(std::u16string_view s, std::u16string_view upper) {
    if (s.size() != upper.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (AsciiUpper(s[i]) != upper[i]) return false;
    return true;
}

}  // namespace

// The smaller bound is taken in 64 bits: for a text of 3 units a last index of 10 becomes 2. An
// empty text gives -1, so a machine starting at 0 is at its end at once and Run rejects it without
// a step.
Tokenizer::Tokenizer(std::u16string_view text, std::int32_t start, std::int32_t lastIndex,
                     std::uint32_t* errorPosition)
    : cursor(start),
      text(text),
      lastIndex(std::min<std::int64_t>(lastIndex, static_cast<std::int64_t>(text.size()) - 1)),
      errorPosition(errorPosition) {}

// Call this directly after ReadChar, when the cursor is one past c. In "12+" the "+" is read at
// index 2 and leaves the cursor at 3; going back 2 puts it on the "2" at index 1.
void Tokenizer::OnTerminator(char16_t c) {
    if (IsTerminator(c)) {
        cursor -= 2;
        Accept();
    } else {
        Reject();
    }
}

// Keeps the first index recorded; later failures leave it alone.
void Tokenizer::Record(std::int32_t p) const {
    if (errorPosition && *errorPosition == kNoErrorPosition) *errorPosition = static_cast<std::uint32_t>(p);
}

// Overwrites whatever is there, even an index from an earlier machine.
void Tokenizer::SetError(std::int32_t p) const {
    if (errorPosition) *errorPosition = static_cast<std::uint32_t>(p);
}

// ReadChar has already moved on, so cursor - 1 is the character that was refused.
void Tokenizer::Reject() {
    Record(cursor - 1);
    state = TokenizerState::Rejected;
}

// For failures found after several characters were read, where cursor - 1 would no longer point at
// the start of the trouble.
void Tokenizer::RejectAt(std::int32_t p) {
    SetError(p);
    state = TokenizerState::Rejected;
}

// Does nothing while characters remain, so the machine keeps running. Call it only after a
// character that may be the token's last.
void Tokenizer::EndCheck() {
    if (AtEnd()) {
        cursor = lastIndex;
        Accept();
    }
}

// After "TRUE" the stretch must end or a terminator must follow: "TRUE+" is accepted with the
// cursor on the "E", "TRUEX" is rejected.
void Tokenizer::FinishLiteral() {
    if (AtEnd()) {
        cursor -= 1;
        Accept();
        return;
    }
    OnTerminator(ReadChar());
}

// Numbers -----------------------------------------------------------------

void NumericalConstantTokenizer::Append(char16_t c) {
    // Accepts when c was the last character, so states in which the number is still incomplete
    // push to tokenText themselves instead of calling this.
    tokenText.push_back(c);
    EndCheck();
}

void NumericalConstantTokenizer::Step() {
    // This step consumes nothing; the next one reads the same character in the state chosen here.
    if (numberState == NumberState::Peek) {
        const char16_t c = PeekChar();
        if (IsDigit(c)) {
            numberState = NumberState::IntegerDigits;
        } else if (c == u'.') {
            numberState = NumberState::LeadingDot;
        } else {
            // Reject records cursor - 1, so stepping forward first makes it name the peeked
            // character.
            ++cursor;
            Reject();
        }
        return;
    }
    const char16_t c = ReadChar();
    switch (numberState) {
        case NumberState::IntegerDigits:
        case NumberState::FractionDigits:
            if (IsDigit(c)) {
                Append(c);
            } else if (c == u'.' && numberState == NumberState::IntegerDigits) {
                // Only one "." is taken: in "1.2.3" the second one reaches OnTerminator and
                // rejects. "1." at the end of the stretch is a number.
                numberState = NumberState::FractionDigits;
                Append(c);
            } else if (c == u'E' || c == u'e') {
                // An exponent mark needs something after it, so "1E" is rejected here rather than
                // accepted by the end check.
                if (AtEnd()) {
                    Reject();
                } else {
                    tokenText.push_back(c);
                    numberState = NumberState::AfterExponentMark;
                }
            } else {
                OnTerminator(c);
            }
            break;
        case NumberState::LeadingDot:
            if (AtEnd()) {
                Reject();
            } else {
                // A leading dot gets a zero in the token text only: ".5" becomes "0.5", while the
                // cursor still counts the two characters read.
                tokenText = u"0";
                numberState = NumberState::FractionDigits;
                Append(u'.');
            }
            break;
        case NumberState::AfterExponentMark:
            if (IsDigit(c)) {
                numberState = NumberState::ExponentDigits;
                Append(c);
            } else if (c == u'+' || c == u'-') {
                if (AtEnd()) {
                    Reject();
                } else {
                    // The sign is pushed without an end check, because a digit must still follow:
                    // "1E+5" is a number, "1E+" is not.
                    tokenText.push_back(c);
                    numberState = NumberState::AfterExponentSign;
                }
            } else {
                Reject();
            }
            break;
        case NumberState::AfterExponentSign:
            if (IsDigit(c)) {
                numberState = NumberState::ExponentDigits;
                Append(c);
            } else {
                Reject();
            }
            break;
        case NumberState::ExponentDigits:
            // The exponent takes digits alone, so "1E5.2" rejects at the dot.
            if (IsDigit(c))
                Append(c);
            else
                OnTerminator(c);
            break;
        case NumberState::Peek:  // decided above
            Reject();
            break;
    }
}

// TRUE and FALSE ----------------------------------------------------------

void LogicalConstantTokenizer::Step() {
    const std::int32_t first = cursor;
    const char16_t c = ReadChar();
    std::u16string_view rest;
    std::u16string_view word;
    // Only upper case matches here, unlike the direction words.
    if (c == u'T') {
        rest = u"RUE";
        word = u"TRUE";
    } else if (c == u'F') {
        rest = u"ALSE";
        word = u"FALSE";
    } else {
        Reject();
        return;
    }
    // Read gives an empty view when the word would reach past the stretch, so "TRU" fails the
    // comparison instead of running over.
    if (Read(static_cast<std::int32_t>(rest.size())) != rest) {
        RejectAt(first - 1);
        return;
    }
    tokenText = word;
    FinishLiteral();
}

// Error literals ----------------------------------------------------------

void ErrorConstantTokenizer::Step() {
    const std::int32_t hash = cursor;
    if (ReadChar() != u'#') {
        Reject();
        return;
    }
    // The texts come from the error table; after the letters read to tell
    // them apart, the rest of the text must follow exactly.
    using namespace Vexlor::ExcelFormulas;
    ErrorConstantID id = ErrorNone;
    // Counts the characters already read, so that substr leaves exactly what must follow. For
    // "#NAME?" three are read and "ME?" remains; for "#NUM!" four are read and "!" remains.
    std::size_t known = 2;  // "#" and the letter
    switch (ReadChar()) {
        case u'D': id = ErrorDivideByZero; break;
        case u'G': id = ErrorGettingData; break;
        case u'R': id = ErrorRef; break;
        case u'V': id = ErrorValue; break;
        case u'N':
            known = 3;
            switch (ReadChar()) {
                case u'/': id = ErrorNotAvailable; break;
                case u'A': id = ErrorName; break;
                case u'U':
                    known = 4;
                    switch (ReadChar()) {
                        case u'L': id = ErrorNull; break;
                        case u'M': id = ErrorNum; break;
                        default: RejectAt(hash); return;
                    }
                    break;
                default: RejectAt(hash); return;
            }
            break;
        // The position recorded here is the character after "#"; the deeper mismatches report the
        // "#" itself.
        default: Reject(); return;
    }
    const std::u16string_view word = ErrorConstantTable[static_cast<std::size_t>(id)].text;
    // A table text must hold at least known characters, or substr throws.
    const std::u16string_view rest = word.substr(known);
    if (Read(static_cast<std::int32_t>(rest.size())) != rest) {
        RejectAt(hash);
        return;
    }
    tokenText = word;
    FinishLiteral();
}

// Direction words ---------------------------------------------------------

void CellRangeDirectionTokenizer::Step() {
    const std::int32_t first = cursor;
    std::u16string_view rest;
    TokenDirection found = TokenDirection::None;
    switch (AsciiUpper(ReadChar())) {
        case u'A':
            rest = u"BOVE";
            found = TokenDirection::Above;
            break;
        case u'B':
            rest = u"ELOW";
            found = TokenDirection::Below;
            break;
        case u'L':
            rest = u"EFT";
            found = TokenDirection::Left;
            break;
        case u'R':
            rest = u"IGHT";
            found = TokenDirection::Right;
            break;
        default: Reject(); return;
    }
    // The first letter was folded above and the rest is folded here, so "Left" and "lEFT" both
    // match.
    if (!EqualsUpper(Read(static_cast<std::int32_t>(rest.size())), rest)) {
        RejectAt(first);
        return;
    }
    // Set before the ending is checked: "LEFTX" is rejected with a direction already stored, so
    // read it only after Accepted.
    direction = found;
    FinishLiteral();
}

// Qualifiers --------------------------------------------------------------

void WorkbookNameTokenizer::AppendOrStop(char16_t c) {
    // A qualifier still needs its closing character, so an ordinary character in the last place of
    // the stretch means there is none.
    if (AtEnd()) {
        RejectAt(lastIndex);
        return;
    }
    tokenText.push_back(c);
}

void WorkbookNameTokenizer::Step() {
    const char16_t c = ReadChar();
    if (workbookState == QualifierNameState::WithOperators) {
        // Once an operator character has been taken, only "]" ends the name; a "!" is now part of
        // it.
        switch (ClassOf(c)) {
            case FormulaCharClass::Apostrophe:
                // A doubled apostrophe stands for one: "a b''s]" gives the name "a b's". A single
                // one rejects.
                if (ReadChar() == u'\'')
                    AppendOrStop(u'\'');
                else
                    Reject();
                return;
            case FormulaCharClass::Star:
            case FormulaCharClass::Colon:
                specialSeen = true;
                Reject();
                return;
            case FormulaCharClass::Question:
            case FormulaCharClass::LeftBracket: Reject(); return;
            case FormulaCharClass::RightBracket:
                // The cursor stays on the closing character, not on the name's last one, so the
                // caller can see what ended the qualifier.
                cursor -= 1;
                Accept();
                return;
            default: AppendOrStop(c); return;
        }
    }
    // The first character or a plain name.
    switch (ClassOf(c)) {
        case FormulaCharClass::Bang:
            if (workbookState == QualifierNameState::Plain) {
                cursor -= 1;
                Accept();
                return;
            }
            break;
        case FormulaCharClass::RightBracket:
            if (workbookState == QualifierNameState::Plain) {
                cursor -= 1;
                Accept();
            } else {
                // A "]" in first place would leave an empty name.
                Reject();
            }
            return;
        case FormulaCharClass::Apostrophe:
        case FormulaCharClass::Question:
        case FormulaCharClass::LeftBracket: Reject(); return;
        case FormulaCharClass::Star:
        case FormulaCharClass::Colon:
            specialSeen = true;
            Reject();
            return;
        case FormulaCharClass::Slash:
            // IsOperatorChar leaves "/" out, so it is tested on its own; without stopAtOperator it
            // is an ordinary name character.
            if (stopAtOperator) {
                Reject();
                return;
            }
            break;
        default: break;
    }
    if (!IsOperatorChar(c)) {
        workbookState = QualifierNameState::Plain;
        AppendOrStop(c);
        return;
    }
    if (stopAtOperator) {
        Reject();
        return;
    }
    containsOperator = true;
    // There is no way back to Plain: from the next character on, the stricter switch at the top
    // applies.
    workbookState = QualifierNameState::WithOperators;
    AppendOrStop(c);
}

// Names -------------------------------------------------------------------

void NameTokenizer::Step() {
    if (nameState == NameState::Start) {
        // The qualifier has a cursor of its own, so when it fails the name is read again from the
        // same start. It may leave an error index although the name is then accepted: for "Rate"
        // alone the scan runs to the end and sets 3.
        WorkbookNameTokenizer qualifier(text, cursor, lastIndex, errorPosition, true);
        qualifier.RunAs<WorkbookNameTokenizer>();
        qualifierMetSpecial = qualifier.specialSeen;
        // Only "!" ends a name's qualifier: a "]" with no "[" before it is
        // no qualifier (Sheet1]A1 is no name of Sheet1).
        if (qualifier.Accepted() && !qualifier.containsOperator &&
            text[static_cast<std::size_t>(qualifier.cursor)] == u'!') {
            prefix = qualifier.tokenText;
            // In "Sheet1!Rate" the qualifier stops on the "!" at index 6 and the name starts at 7.
            cursor = qualifier.cursor + 1;
        }
    }
    // If the "!" ended the stretch, this reads NUL, which is no name character, and the machine
    // rejects.
    const char16_t c = ReadChar();
    const auto k = ClassOf(c);
    // Digits count only after the first character, so "1a" is no name and "a1" is.
    const bool nameChar =
        k == FormulaCharClass::Upper || k == FormulaCharClass::Lower || k == FormulaCharClass::Backslash ||
        k == FormulaCharClass::Underscore ||
        (nameState == NameState::Body && (k == FormulaCharClass::Zero || k == FormulaCharClass::Digit));
    if (nameChar) {
        tokenText.push_back(c);
        nameState = NameState::Body;
        EndCheck();
    } else if (nameState == NameState::Start) {
        Reject();
    } else {
        // Only a terminator may follow a name; "Rate(" is rejected.
        OnTerminator(c);
    }
}

// Arrays ------------------------------------------------------------------

std::unique_ptr<Constant> ArrayTokenizer::ReadElement(std::int32_t s, std::int32_t e) {
    // The element covers s to e inclusive, so two separators side by side, as in {1,,2}, give s >
    // e.
    if (s > e) return nullptr;
    std::int32_t i = s;
    bool negative = false;
    if (text[static_cast<std::size_t>(i)] == u'-') {
        while (i <= e && text[static_cast<std::size_t>(i)] == u'-') ++i;
        if (i > e) return nullptr;
        // Remembered only to refuse a minus before a string, an error literal or a logical;
        // numbers may carry several.
        negative = true;
    }
    const char16_t c = text[static_cast<std::size_t>(i)];
    if (IsOperatorChar(c)) return nullptr;
    std::unique_ptr<Constant> element;
    switch (ClassOf(c)) {
        case FormulaCharClass::Quote: {
            // One quote alone is no string.
            if (negative || e <= i || text[static_cast<std::size_t>(e)] != u'"') return nullptr;
            for (std::int32_t j = i + 1; j < e; ++j) {
                if (text[static_cast<std::size_t>(j)] != u'"') continue;
                // A quote inside must be one of a pair that ends before the closing quote. The
                // element "a""" passes, while "a"" fails because the second half of its pair would
                // be the closing quote.
                if (j + 1 < e && text[static_cast<std::size_t>(j) + 1] == u'"')
                    ++j;
                else
                    return nullptr;
            }
            return std::make_unique<StringConstant>(i, e, text);
        }
        case FormulaCharClass::Hash: {
            if (negative) return nullptr;
            ErrorConstantTokenizer t(text, i, e, errorPosition);
            t.RunAs<ErrorConstantTokenizer>();
            // When the machine rejects, element stays null and the array fails with it.
            if (t.Accepted()) element = std::make_unique<ErrorConstant>(i, t, text);
            break;
        }
        case FormulaCharClass::Upper: {
            if (negative || (c != u'T' && c != u'F')) return nullptr;
            LogicalConstantTokenizer t(text, i, e, errorPosition);
            t.RunAs<LogicalConstantTokenizer>();
            if (t.Accepted()) element = std::make_unique<LogicalConstant>(i, t, text);
            break;
        }
        case FormulaCharClass::Dot:
        case FormulaCharClass::Zero:
        case FormulaCharClass::Digit: {
            NumericalConstantTokenizer t(text, i, e, errorPosition);
            t.RunAs<NumericalConstantTokenizer>();
            if (t.Accepted()) element = std::make_unique<NumericalConstant>(i, t, text);
            break;
        }
        default: return nullptr;
    }
    // The literal, with its "%" run, must fill the element: {1+2} is no array.
    if (element && element->end != e) return nullptr;
    return element;
}

void ArrayTokenizer::Step() {
    // The whole array is read in this one step, with i as the running index; the cursor stays on
    // the "{" until the end.
    const std::int32_t open = cursor;
    std::vector<ArrayConstant::Row> rows(1);
    std::int32_t elementStart = open + 1;
    for (std::int32_t i = open + 1; i <= lastIndex; ++i) {
        const char16_t c = text[static_cast<std::size_t>(i)];
        if (c != u',' && c != u';' && c != u'}') continue;
        // For "{1,-2;3,4}" starting at 0 the elements are 1 to 1, 3 to 4, 6 to 6 and 8 to 8, in
        // two rows of two.
        auto element = ReadElement(elementStart, i - 1);
        if (!element) {
            // Record leaves an index that an element's own machine has already set.
            Record(open - 1);
            state = TokenizerState::Rejected;
            return;
        }
        rows.back().push_back(std::move(element));
        elementStart = i + 1;
        if (c == u';') rows.emplace_back();
    }
    // Reached with an empty row when no separator was met, as for "{" alone, or when the stretch
    // ends in ";".
    if (rows.back().empty()) {
        Record(open - 1);
        state = TokenizerState::Rejected;
        return;
    }
    result = std::make_unique<ArrayConstant>(open, lastIndex, std::move(rows), text);
    cursor = lastIndex;
    Accept();
}
