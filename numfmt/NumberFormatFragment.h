// The parsed form of a spreadsheet number-format code: sections of
// fragments, one fragment per element of the code (a run of digit
// placeholders, a run of date letters, literal text, a bracket element ...).
// Each fragment writes itself back in format-code syntax and in the host
// engine's simpler number-format syntax, and checks its own run length.
// Fragments are made with std::make_shared of their concrete class and held
// as std::shared_ptr<NumberFormatFragment>; a cached parse shares them.
// Tested by tests/numfmt/NumberFormatFragmentTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vexlor::Import::Parsers {

enum class FragmentType : std::uint32_t {
    Text = 0,                // literal text: unquoted, escaped or quoted
    Exponent = 1,            // "E+00", "E-0"
    Color = 2,               // "[Red]"
    LocaleCode = 3,          // "[$-409]"
    CurrencyFormat = 4,      // "[$€-407]"
    Condition = 5,           // "[>100]"
    TimeFormat = 6,          // a run of one date/time letter, "[h]", "b1"
    DigitPlaceholder = 7,    // a run of "0", "#" or "?"
    DecimalPoint = 8,        // "."
    ThousandsSeparator = 9,  // ","
    TextPlaceholder = 10,    // "@"
    Percent = 11,            // "%"
    RepeatNextChar = 12,     // "*" and a fill character
    AmPm = 13,               // "AM/PM" or "A/P"
    NextCharWidth = 14,      // "_" and a character whose width is left blank
};

enum class TimeFormatKind : std::uint32_t {
    Year = 1,
    Month = 2,
    Day = 3,
    Hour = 4,
    Minute = 5,  // an "m" run resolved as minutes, or elapsed minutes
    Second = 6,
    R = 7,    // kept, not rendered
    G = 8,    // kept, not rendered
    E = 9,    // kept, not rendered
    B1 = 10,  // calendar id, kept, not rendered
    B2 = 11,  // calendar id, kept, not rendered
};

enum class DigitKind : std::uint32_t {
    Zero = 1,      // "0"
    Hash = 2,      // "#"
    Question = 3,  // "?"
};

// The 18 characters a code may show without quotes or a backslash.
[[nodiscard]] bool IsLiteralChar(char16_t c) noexcept;

// The base class is itself the fragment of the three elements without data
// (decimal point, text placeholder, percent), so it cannot be final; its
// destructor is virtual so that destroying one through the base is sound.
class NumberFormatFragment {
public:
    explicit NumberFormatFragment(FragmentType type) : type(type) {}
    virtual ~NumberFormatFragment() = default;
    NumberFormatFragment(const NumberFormatFragment&) = delete;
    NumberFormatFragment& operator=(const NumberFormatFragment&) = delete;

    // Throws std::logic_error("NOT IMPLEMENTED") for a base object of any
    // type other than 8, 10 and 11.
    [[nodiscard]] virtual std::u16string ToFormatString() const;
    // Empty when the host syntax has no such element.
    [[nodiscard]] virtual std::u16string ToHostFormatString() const;
    [[nodiscard]] virtual bool IsValid() const { return true; }

    FragmentType type;
};

using FragmentPtr = std::shared_ptr<NumberFormatFragment>;
using FormatSection = std::vector<FragmentPtr>;

class TextFragment final : public NumberFormatFragment {
public:
    explicit TextFragment(std::u16string text, bool quoted = false)
        : NumberFormatFragment(FragmentType::Text), text(std::move(text)), quoted(quoted) {}
    [[nodiscard]] std::u16string ToFormatString() const override;
    [[nodiscard]] std::u16string ToHostFormatString() const override { return ToFormatString(); }

    std::u16string text;
    bool quoted = false;
    bool localizedSeparator = false;  // a date "/" replaced by the user's separator
};

class ExponentFragment final : public NumberFormatFragment {
public:
    explicit ExponentFragment(bool minus) : NumberFormatFragment(FragmentType::Exponent), minus(minus) {}
    [[nodiscard]] std::u16string ToFormatString() const override;
    [[nodiscard]] std::u16string ToHostFormatString() const override { return {}; }
    [[nodiscard]] bool IsValid() const override { return digitCount > 0; }

    bool minus = false;
    std::uint32_t digitCount = 0;
};

class ColorFragment final : public NumberFormatFragment {
public:
    explicit ColorFragment(std::uint32_t color) : NumberFormatFragment(FragmentType::Color), color(color) {}
    [[nodiscard]] std::u16string ToFormatString() const override;
    [[nodiscard]] std::u16string ToHostFormatString() const override { return {}; }

    std::uint32_t color;  // 0x00BBGGRR
};

class LocaleCodeFragment final : public NumberFormatFragment {
public:
    explicit LocaleCodeFragment(std::u16string code)
        : NumberFormatFragment(FragmentType::LocaleCode), code(std::move(code)) {}
    [[nodiscard]] std::u16string ToFormatString() const override;
    [[nodiscard]] std::u16string ToHostFormatString() const override { return {}; }

    std::u16string code;
};

class CurrencyFormatFragment final : public NumberFormatFragment {
public:
    CurrencyFormatFragment(std::u16string symbol, std::u16string locale)
        : NumberFormatFragment(FragmentType::CurrencyFormat),
          symbol(std::move(symbol)),
          locale(std::move(locale)) {}
    [[nodiscard]] std::u16string ToFormatString() const override;
    [[nodiscard]] std::u16string ToHostFormatString() const override;

    std::u16string symbol;
    std::u16string locale;  // empty: the bracket had no "-"
};

class ConditionFragment final : public NumberFormatFragment {
public:
    ConditionFragment(std::uint32_t op, std::u16string value)
        : NumberFormatFragment(FragmentType::Condition), op(op), value(std::move(value)) {}
    [[nodiscard]] std::u16string ToFormatString() const override;
    [[nodiscard]] std::u16string ToHostFormatString() const override { return {}; }

    std::uint32_t op;      // a row of the formula operator table
    std::u16string value;  // the text after the operator, unread
};

class TimeFormatFragment final : public NumberFormatFragment {
public:
    TimeFormatFragment(TimeFormatKind kind, std::uint32_t count, bool elapsed)
        : NumberFormatFragment(FragmentType::TimeFormat), kind(kind), count(count), elapsed(elapsed) {}
    [[nodiscard]] std::u16string ToFormatString() const override;
    [[nodiscard]] std::u16string ToHostFormatString() const override;
    [[nodiscard]] bool IsValid() const override;

    TimeFormatKind kind;
    std::uint32_t count;  // run length, at least 1 ("y" is a two-digit year, "yyy" a four-digit one)
    bool elapsed;         // "[h]", "[mm]", "[ss]"
};

class DigitPlaceholderFragment final : public NumberFormatFragment {
public:
    DigitPlaceholderFragment(DigitKind kind, std::uint32_t count)
        : NumberFormatFragment(FragmentType::DigitPlaceholder), kind(kind), count(count) {}
    [[nodiscard]] std::u16string ToFormatString() const override;
    [[nodiscard]] std::u16string ToHostFormatString() const override;

    DigitKind kind;
    std::uint32_t count;  // run length, at least 1
};

class ThousandsSeparatorFragment final : public NumberFormatFragment {
public:
    ThousandsSeparatorFragment() : NumberFormatFragment(FragmentType::ThousandsSeparator) {}
    [[nodiscard]] std::u16string ToFormatString() const override { return u","; }
    [[nodiscard]] std::u16string ToHostFormatString() const override { return u","; }

    // Set by the number renderer on the separators right after the last
    // digit placeholder: each divides the value by 1000.
    bool scales = false;
};

class RepeatNextCharFragment final : public NumberFormatFragment {
public:
    explicit RepeatNextCharFragment(char16_t c)
        : NumberFormatFragment(FragmentType::RepeatNextChar), character(c) {}
    [[nodiscard]] std::u16string ToFormatString() const override { return {u'*', character}; }
    [[nodiscard]] std::u16string ToHostFormatString() const override { return {}; }

    char16_t character;
};

class AMPMFragment final : public NumberFormatFragment {
public:
    explicit AMPMFragment(bool shortForm)
        : NumberFormatFragment(FragmentType::AmPm),
          shortForm(shortForm),
          am(shortForm ? u"A" : u"AM"),
          pm(shortForm ? u"P" : u"PM") {}
    // The markers of the short form as the code writes them ("a"/"p" ...).
    AMPMFragment(bool shortForm, std::u16string am, std::u16string pm)
        : NumberFormatFragment(FragmentType::AmPm),
          shortForm(shortForm),
          am(std::move(am)),
          pm(std::move(pm)) {}
    [[nodiscard]] std::u16string ToFormatString() const override { return am + u"/" + pm; }
    // The host syntax knows the upper-case markers only.
    [[nodiscard]] std::u16string ToHostFormatString() const override { return shortForm ? u"A/P" : u"AM/PM"; }

    bool shortForm;     // "A/P"
    std::u16string am;  // shown before noon
    std::u16string pm;  // shown from noon
};

class NextCharWidthFragment final : public NumberFormatFragment {
public:
    explicit NextCharWidthFragment(char16_t c)
        : NumberFormatFragment(FragmentType::NextCharWidth), character(c) {}
    [[nodiscard]] std::u16string ToFormatString() const override { return {u'_', character}; }
    [[nodiscard]] std::u16string ToHostFormatString() const override { return {}; }

    char16_t character;
};

enum class FormatKind : std::uint32_t {
    Undetermined = 0,
    Number = 1,
    DateTime = 2,
};

// One piece of a date/time section's text: a literal, or a field of the
// value's parts written as the fragment it comes from says.
struct DateTimeStep {
    enum class Kind : std::uint8_t {
        Text,
        Year2,
        Year4,
        Month,
        MonthShort,
        MonthFull,
        MonthLetter,
        Day,
        DayShort,
        DayFull,
        Hour,
        TotalHours,
        Minute,
        TotalMinutes,
        Second,
        TotalSeconds,
        Fraction,
        LocaleDecimalPoint,
        AmPm,
    };
    Kind kind = Kind::Text;
    std::uint32_t count = 0;  // a field's run length; a fraction's "0" count
    // Text: the literal; AmPm: the markers before and from noon. Views of
    // the section's own fragments.
    std::u16string_view text, other;
    // A one-unit literal that follows the step (0: none), written with it.
    char16_t then = 0;
};

// What rendering a date or time needs of the first section for every
// value, worked out on first use: a parse does not change once made.
struct DateTimeSectionTraits {
    bool known = false;
    bool elapsed = false;  // "[h]", "[mm]", "[ss]"
    bool amPm = false;
    std::uint32_t fractionDigits = 0;  // the longest run of "0"
    std::vector<DateTimeStep> steps;   // the section's pieces, in order
    // The parts the steps show, as DateTimeRenderer's part bits; all
    // until the steps are known.
    std::uint8_t partsShown = 0xFF;
};

struct ParsedNumberFormat {
    std::vector<FormatSection> sections;  // a section may be empty
    FormatKind kind = FormatKind::Undetermined;
    mutable DateTimeSectionTraits dateTimeTraits;
};

}  // namespace Vexlor::Import::Parsers
