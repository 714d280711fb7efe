// Character state machines that recognise the operand literals of formula
// text: numbers, TRUE/FALSE, error literals, the direction words, defined
// names with their qualifier, and array literals. A machine is given the
// text, a start index and an inclusive last index, and is stepped until it
// accepts or rejects; on acceptance its cursor is on the token's last
// character and its fields hold what the token constructors copy.
//
// Input is untrusted: no machine reads past the end of the text or past its
// own stretch (a literal never takes characters that follow the stretch),
// and Run stops a machine that makes no progress. The qualifier scan of a
// name stops at the first operator character (a qualifier holding one is
// never taken), so a name costs what it consumes.
// Tested by tests/formula/TokenizerTest.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formula/Token.h"

// Character classes of formula text; characters from U+0100 up are Other.
enum class FormulaCharClass : std::uint8_t {
    Other,         // anything not listed
    Blank,         // U+0020
    Percent,       // %
    Ampersand,     // &
    Star,          // *
    Plus,          // +
    Comma,         // ,
    Minus,         // -
    Slash,         // /
    Colon,         // :
    Less,          // <
    Equal,         // =
    Greater,       // >
    Caret,         // ^
    Zero,          // 0
    Digit,         // 1-9
    Upper,         // A-Z
    Lower,         // a-z
    Dollar,        // $
    Apostrophe,    // '
    Quote,         // "
    LeftBracket,   // [
    RightBracket,  // ]
    Bang,          // !
    Question,      // ?
    Backslash,     // backslash
    Underscore,    // _
    Dot,           // .
    Hash,          // #
    LeftParen,     // (
    RightParen,    // )
    LeftBrace,     // {
    RightBrace,    // }
    Semicolon,     // ;
};

namespace detail {
constexpr std::array<FormulaCharClass, 256> MakeFormulaCharClasses() {
    std::array<FormulaCharClass, 256> t{};
    for (auto& c : t) c = FormulaCharClass::Other;
    t[' '] = FormulaCharClass::Blank;
    t['%'] = FormulaCharClass::Percent;
    t['&'] = FormulaCharClass::Ampersand;
    t['*'] = FormulaCharClass::Star;
    t['+'] = FormulaCharClass::Plus;
    t[','] = FormulaCharClass::Comma;
    t['-'] = FormulaCharClass::Minus;
    t['/'] = FormulaCharClass::Slash;
    t[':'] = FormulaCharClass::Colon;
    t['<'] = FormulaCharClass::Less;
    t['='] = FormulaCharClass::Equal;
    t['>'] = FormulaCharClass::Greater;
    t['^'] = FormulaCharClass::Caret;
    t['0'] = FormulaCharClass::Zero;
    for (int c = '1'; c <= '9'; ++c) t[c] = FormulaCharClass::Digit;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = FormulaCharClass::Upper;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = FormulaCharClass::Lower;
    t['$'] = FormulaCharClass::Dollar;
    t['\''] = FormulaCharClass::Apostrophe;
    t['"'] = FormulaCharClass::Quote;
    t['['] = FormulaCharClass::LeftBracket;
    t[']'] = FormulaCharClass::RightBracket;
    t['!'] = FormulaCharClass::Bang;
    t['?'] = FormulaCharClass::Question;
    t['\\'] = FormulaCharClass::Backslash;
    t['_'] = FormulaCharClass::Underscore;
    t['.'] = FormulaCharClass::Dot;
    t['#'] = FormulaCharClass::Hash;
    t['('] = FormulaCharClass::LeftParen;
    t[')'] = FormulaCharClass::RightParen;
    t['{'] = FormulaCharClass::LeftBrace;
    t['}'] = FormulaCharClass::RightBrace;
    t[';'] = FormulaCharClass::Semicolon;
    return t;
}
}  // namespace detail

inline constexpr std::array<FormulaCharClass, 256> kFormulaCharClasses = detail::MakeFormulaCharClasses();

[[nodiscard]] constexpr FormulaCharClass ClassOf(char16_t c) {
    return c < 256 ? kFormulaCharClasses[c] : FormulaCharClass::Other;
}

// blank % & * + , - / : < = > ^ : the characters that may end a literal.
[[nodiscard]] constexpr bool IsTerminator(char16_t c) {
    switch (ClassOf(c)) {
        case FormulaCharClass::Blank:
        case FormulaCharClass::Percent:
        case FormulaCharClass::Ampersand:
        case FormulaCharClass::Star:
        case FormulaCharClass::Plus:
        case FormulaCharClass::Comma:
        case FormulaCharClass::Minus:
        case FormulaCharClass::Slash:
        case FormulaCharClass::Colon:
        case FormulaCharClass::Less:
        case FormulaCharClass::Equal:
        case FormulaCharClass::Greater:
        case FormulaCharClass::Caret: return true;
        default: return false;
    }
}

// The terminators without "/".
[[nodiscard]] constexpr bool IsOperatorChar(char16_t c) { return c != u'/' && IsTerminator(c); }

// "0" to "9" and "A" to "Z", the Zero and Digit classes and the Upper
// class, tested as ranges: the plain-formula scan reads every unit with them.
[[nodiscard]] constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
[[nodiscard]] constexpr bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

namespace detail {
constexpr bool RangesMatchClasses() {
    for (char16_t c = 0; c < 256; ++c) {
        const FormulaCharClass k = ClassOf(c);
        if (IsDigit(c) != (k == FormulaCharClass::Zero || k == FormulaCharClass::Digit)) return false;
        if (IsUpper(c) != (k == FormulaCharClass::Upper)) return false;
    }
    return true;
}
static_assert(RangesMatchClasses());
}  // namespace detail

[[nodiscard]] constexpr bool IsLetter(char16_t c) {
    const auto k = ClassOf(c);
    return k == FormulaCharClass::Upper || k == FormulaCharClass::Lower;
}

enum class TokenizerState : std::uint32_t {
    Running = 0,   // more steps to go
    Accepted = 1,  // the cursor is on the token's last character
    Rejected = 2,  // not this kind of token
};

// "Nothing recorded yet" for an error position.
inline constexpr std::uint32_t kNoErrorPosition = 0xFFFFFFFFu;

class Tokenizer {
public:
    // The stretch is start..lastIndex, clipped to the text.
    Tokenizer(std::u16string_view text, std::int32_t start, std::int32_t lastIndex,
              std::uint32_t* errorPosition);
    virtual ~Tokenizer() = default;
    virtual void Step() = 0;

    // Steps until the machine accepts or rejects; a machine still running
    // when its stretch is used up is rejected.
    void Run() {
        RunSteps([this] { Step(); });
    }
    // Run for a machine of known type: its steps are called directly.
    template <class Machine>
    void RunAs() {
        RunSteps([this] { static_cast<Machine*>(this)->Machine::Step(); });
    }

    // Characters at the cursor; empty when they would reach past the stretch.
    [[nodiscard]] std::u16string_view Peek(std::int32_t n) const {
        if (cursor < 0 || n < 0 || AtEnd()) return {};
        if (static_cast<std::int64_t>(cursor) + n - 1 > lastIndex) return {};
        return text.substr(static_cast<std::size_t>(cursor), static_cast<std::size_t>(n));
    }
    std::u16string_view Read(std::int32_t n) {
        const auto s = Peek(n);
        cursor += n;
        return s;
    }
    // The character at the cursor, or NUL past the stretch.
    [[nodiscard]] char16_t PeekChar() const {
        return (cursor >= 0 && !AtEnd()) ? text[static_cast<std::size_t>(cursor)] : u'\0';
    }
    char16_t ReadChar() {
        const char16_t c = PeekChar();
        ++cursor;
        return c;
    }
    // A terminator accepts with the cursor moved back onto the token's last
    // character; anything else rejects.
    void OnTerminator(char16_t c);

    [[nodiscard]] bool AtEnd() const { return cursor > lastIndex; }
    [[nodiscard]] bool Accepted() const { return state == TokenizerState::Accepted; }

    std::int32_t cursor;
    std::u16string_view text;
    std::int32_t lastIndex;
    TokenizerState state = TokenizerState::Running;
    std::uint32_t* errorPosition;

protected:
    void Record(std::int32_t p) const;
    void SetError(std::int32_t p) const;
    void Accept() { state = TokenizerState::Accepted; }
    // Records cursor - 1 and rejects.
    void Reject();
    void RejectAt(std::int32_t p);  // sets p and rejects
    // The end check: past the stretch, the cursor goes back onto its last
    // character and the machine accepts.
    void EndCheck();
    // After a literal's fixed letters: end of stretch, or a terminator.
    void FinishLiteral();

private:
    template <class StepFn>
    void RunSteps(StepFn step) {
        // Every step consumes a character or changes state towards one that
        // does; the stall count is a guard, never reached by the machines.
        int stalls = 0;
        while (!AtEnd() && state == TokenizerState::Running) {
            const std::int32_t before = cursor;
            step();
            if (cursor <= before && state == TokenizerState::Running) {
                if (++stalls > 8) break;
            } else {
                stalls = 0;
            }
        }
        if (state == TokenizerState::Running) Reject();
    }
};

// States of the number machine.
enum class NumberState : std::uint8_t {
    Peek,               // peeks the first character
    IntegerDigits,      // digits before any "."
    LeadingDot,         // a "." that opens the number
    FractionDigits,     // digits after the "."
    AfterExponentMark,  // after "E" or "e"
    AfterExponentSign,  // after the exponent's sign
    ExponentDigits,     // the exponent's digits
};

class NumericalConstantTokenizer : public Tokenizer {
public:
    // Peek decides the start; the token search starts in IntegerDigits on a
    // digit and in LeadingDot on ".".
    NumericalConstantTokenizer(std::u16string_view text, std::int32_t start, std::int32_t lastIndex,
                               std::uint32_t* errorPosition, NumberState numberState = NumberState::Peek)
        : Tokenizer(text, start, lastIndex, errorPosition), numberState(numberState) {}
    void Step() override;
    void Append(char16_t c);

    std::u16string tokenText;
    NumberState numberState;
};

class LogicalConstantTokenizer : public Tokenizer {
public:
    using Tokenizer::Tokenizer;
    void Step() override;
    std::u16string tokenText;
};

class ErrorConstantTokenizer : public Tokenizer {
public:
    using Tokenizer::Tokenizer;
    void Step() override;
    std::u16string tokenText;
};

// ABOVE, BELOW, LEFT, RIGHT in any mix of case.
class CellRangeDirectionTokenizer : public Tokenizer {
public:
    using Tokenizer::Tokenizer;
    void Step() override;
    TokenDirection direction = TokenDirection::None;
};

// States of the workbook and sheet name machines.
enum class QualifierNameState : std::uint8_t {
    FirstUnit,      // the name's first character
    Plain,          // a name without operator characters so far
    WithOperators,  // a name holding operator characters (quoted only)
};

// A workbook or sheet qualifier up to its "!" or "]" (the opening "[" or
// quote already consumed). Never accepts at the end of its stretch.
class WorkbookNameTokenizer : public Tokenizer {
public:
    // With stopAtOperator set the machine rejects at the first operator
    // character or "/" (an unquoted qualifier, where one is no use).
    WorkbookNameTokenizer(std::u16string_view text, std::int32_t start, std::int32_t lastIndex,
                          std::uint32_t* errorPosition, bool stopAtOperator = false)
        : Tokenizer(text, start, lastIndex, errorPosition), stopAtOperator(stopAtOperator) {}
    void Step() override;

    std::u16string tokenText;
    bool containsOperator = false;
    bool specialSeen = false;  // a "*" or ":" was met
    QualifierNameState workbookState = QualifierNameState::FirstUnit;
    bool stopAtOperator;

private:
    void AppendOrStop(char16_t c);
};

// A letter, "\" or "_" followed by letters, digits, "\" and "_", optionally
// after a qualifier without operator characters ending in "!" or "]".
class NameTokenizer : public Tokenizer {
public:
    using Tokenizer::Tokenizer;
    void Step() override;

    enum class NameState : std::uint8_t {
        Start,  // the qualifier scan, then the name's first character
        Body,   // letters, digits, "\" and "_"
    };

    std::u16string tokenText;
    std::u16string prefix;
    NameState nameState = NameState::Start;
    bool qualifierMetSpecial = false;  // the qualifier scan stopped at "*" or ":"
};

// Reads "{...}" from the "{" at the start to the "}" at the last index.
class ArrayTokenizer : public Tokenizer {
public:
    using Tokenizer::Tokenizer;
    void Step() override;
    std::unique_ptr<ArrayConstant> result;  // set on acceptance, taken by the caller

private:
    std::unique_ptr<Constant> ReadElement(std::int32_t s, std::int32_t e);
};
