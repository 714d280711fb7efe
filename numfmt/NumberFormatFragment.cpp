/*
 * Turns the fragments of a parsed number format back into text, either in format-code syntax or in
 * the host's simpler one. Each writer works from its fragment's own fields; a condition also looks
 * up its operator's symbol in the formula operator table. Run lengths are judged apart from
 * writing: the parser asks IsValid before it adds an open run to a section, so the writers here do
 * not check lengths again.
 */
#include "numfmt/NumberFormatFragment.h"

#include <stdexcept>

#include "base/OperatorTable.h"

namespace Vexlor::Import::Parsers {

// The writer and the parser share this set: TextFragment puts a backslash before characters
// outside it, and the parser takes those inside it as text before it looks for format symbols.
// Adding a character that is also a symbol, such as "#", would stop the parser from reaching that
// symbol's case.
bool IsLiteralChar(char16_t c) noexcept {
    switch (c) {
        case u' ':
        case u'!':
        case u'$':
        case u'&':
        case u'\'':
        case u'(':
        case u')':
        case u'+':
        case u'-':
        case u'/':
        case u':':
        case u'<':
        case u'=':
        case u'>':
        case u'^':
        case u'{':
        case u'}':
        case u'~': return true;
        default: return false;
    }
}

std::u16string NumberFormatFragment::ToFormatString() const {
    switch (type) {
        case FragmentType::DecimalPoint: return u".";
        case FragmentType::TextPlaceholder: return u"@";
        case FragmentType::Percent: return u"%";
        // Reached only by a base object of another type, since the classes with data override this
        // method.
        default: throw std::logic_error("NOT IMPLEMENTED");
    }
}

std::u16string NumberFormatFragment::ToHostFormatString() const {
    switch (type) {
        case FragmentType::DecimalPoint: return u".";
        case FragmentType::Percent: return u"%";
        default: return {};
    }
}

std::u16string TextFragment::ToFormatString() const {
    // The text holds the user's separator here, so the neutral "/" is written instead; parsing the
    // result localizes it again.
    if (localizedSeparator) return u"/";
    std::u16string out;
    out.reserve(text.size() * 2 + 2);
    if (!quoted) {
        for (char16_t c : text) {
            // The parser shows an escaped character as it stands, so "x" comes out as \x and "-"
            // stays bare.
            if (!IsLiteralChar(c)) out.push_back(u'\\');
            out.push_back(c);
        }
        return out;
    }
    out.push_back(u'"');
    for (char16_t c : text) {
        // Inside quotes only these two need a backslash: a bare quote would end the text early,
        // and a bare backslash would swallow the next character. The text a"b is written "a\"b".
        if (c == u'"' || c == u'\\') out.push_back(u'\\');
        out.push_back(c);
    }
    out.push_back(u'"');
    return out;
}

std::u16string ExponentFragment::ToFormatString() const {
    // An exponent read from a lower-case "e" is also written with "E".
    std::u16string out = minus ? u"E-" : u"E+";
    out.append(digitCount, u'0');
    return out;
}

std::u16string ColorFragment::ToFormatString() const {
    // The low byte is red and the high byte blue, so 0x0000FF is red and 0xFF0000 is blue.
    switch (color) {
        case 0x000000: return u"[Black]";
        case 0x0000FF: return u"[Red]";
        case 0x00FF00: return u"[Green]";
        case 0x00FFFF: return u"[Yellow]";
        case 0xFF0000: return u"[Blue]";
        case 0xFF00FF: return u"[Magenta]";
        case 0xFFFF00: return u"[Cyan]";
        case 0xFFFFFF: return u"[White]";
        default: return u"[UNKNOWN COLOR]";
    }
}

std::u16string LocaleCodeFragment::ToFormatString() const { return u"[$-" + code + u"]"; }

std::u16string CurrencyFormatFragment::ToFormatString() const {
    std::u16string out = u"[$" + symbol;
    if (!locale.empty()) out += u"-" + locale;
    out += u"]";
    return out;
}

// The symbol becomes a quoted literal and the locale is dropped: "[$€-407]" gives "€" in quotes.
std::u16string CurrencyFormatFragment::ToHostFormatString() const { return u"\"" + symbol + u"\""; }

std::u16string ConditionFragment::ToFormatString() const {
    using ExcelFormulas::OperatorTable;
    std::u16string out = u"[";
    // The operator is stored as a row number, so the bound is checked before the table is read.
    if (op < OperatorTable.size())
        out += OperatorTable[op].symbol;
    else
        out += u"UNKNOWN OPERATOR";
    out += value;
    out += u"]";
    return out;
}

namespace {

std::u16string_view LetterText(TimeFormatKind kind) {
    switch (kind) {
        case TimeFormatKind::Year: return u"y";
        case TimeFormatKind::Month: return u"m";
        case TimeFormatKind::Day: return u"d";
        // Months and minutes share "m". The parser tells them apart by their neighbours, so the
        // text needs no mark of its own.
        case TimeFormatKind::Hour: return u"h";
        case TimeFormatKind::Minute: return u"m";
        case TimeFormatKind::Second: return u"s";
        case TimeFormatKind::R: return u"r";
        case TimeFormatKind::G: return u"g";
        case TimeFormatKind::E: return u"e";
        case TimeFormatKind::B1: return u"b1";
        case TimeFormatKind::B2: return u"b2";
    }
    return {};
}

// Writes the unit count times, in one pair of brackets if asked: "h", 2 and true give "[hh]". An
// empty unit gives an empty string, without brackets.
std::u16string Repeat(std::u16string_view unit, std::uint32_t count, bool brackets) {
    std::u16string out;
    if (unit.empty()) return out;
    out.reserve(unit.size() * count + 2);
    if (brackets) out.push_back(u'[');
    for (std::uint32_t i = 0; i < count; ++i) out.append(unit);
    if (brackets) out.push_back(u']');
    return out;
}

}  // namespace

std::u16string TimeFormatFragment::ToFormatString() const { return Repeat(LetterText(kind), count, elapsed); }

std::u16string TimeFormatFragment::ToHostFormatString() const {
    switch (kind) {
        case TimeFormatKind::Year:
            // "y" reads as the two-digit year, "yyy" as the four-digit one.
            return Repeat(LetterText(kind), count == 1 ? 2 : count == 3 ? 4 : count, elapsed);
        case TimeFormatKind::Month:
        case TimeFormatKind::Day:
        case TimeFormatKind::Hour:
        case TimeFormatKind::Minute:
        case TimeFormatKind::Second: return Repeat(LetterText(kind), count, elapsed);
        case TimeFormatKind::R:
        case TimeFormatKind::G:
        case TimeFormatKind::E:
        case TimeFormatKind::B1:
        case TimeFormatKind::B2: return {};
    }
    return {};
}

// CommitFragment calls this for runs built letter by letter. Elapsed fields and calendar ids are
// added to the section directly, with their counts already limited by the parser. "mmmmm" passes,
// while "yyyyy" and "hhh" are refused.
bool TimeFormatFragment::IsValid() const {
    switch (kind) {
        case TimeFormatKind::Year: return count >= 1 && count <= 4;
        case TimeFormatKind::Month: return count >= 1 && count <= 5;
        case TimeFormatKind::Day: return count >= 1 && count <= 4;
        case TimeFormatKind::Hour:
        case TimeFormatKind::Minute:
        case TimeFormatKind::Second:
        case TimeFormatKind::R:
        case TimeFormatKind::E: return count == 1 || count == 2;
        case TimeFormatKind::G: return count >= 1 && count <= 3;
        case TimeFormatKind::B1:
        case TimeFormatKind::B2: return true;
    }
    return true;
}

std::u16string DigitPlaceholderFragment::ToFormatString() const {
    switch (kind) {
        case DigitKind::Zero: return std::u16string(count, u'0');
        case DigitKind::Hash: return std::u16string(count, u'#');
        case DigitKind::Question: return std::u16string(count, u'?');
    }
    return {};
}

std::u16string DigitPlaceholderFragment::ToHostFormatString() const {
    switch (kind) {
        case DigitKind::Zero: return std::u16string(count, u'0');
        case DigitKind::Hash:
        case DigitKind::Question: return std::u16string(count, u'#');
    }
    return {};
}

}  // namespace Vexlor::Import::Parsers
