#include "numfmt/NumberRenderer.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <exception>
#include <new>
#include <stdexcept>

#include "numfmt/DateTimeRenderer.h"
#include "numfmt/NumberFormatParser.h"
#include "base/StrictNumber.h"
#include "base/TextSplit.h"

namespace Vexlor::Import::Parsers {
namespace {

constexpr char16_t kDecimalPoint = u'.';
constexpr char16_t kThousandsSeparator = u',';

// Fraction digits past this are zeros for every double (the smallest
// subnormal has 1074), so longer runs are padded instead of computed.
constexpr std::uint64_t kMaxComputedDecimals = 1100;

void AppendAscii(std::u16string& out, const char* first, const char* last) {
    out.reserve(out.size() + static_cast<std::size_t>(last - first));
    for (const char* p = first; p != last; ++p) out.push_back(static_cast<char16_t>(*p));
}

// The number of binary digits after the point of a finite value in (0, 1),
// which is also the number of its exact decimal fraction digits.
int FractionBits(double value) {
    int exponent = 0;
    double mantissa = std::frexp(value, &exponent);  // value = mantissa * 2^exponent
    auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    int lowest = exponent - 53 + std::countr_zero(bits);  // value = odd * 2^lowest
    return lowest < 0 ? -lowest : 0;
}

// frac in (0, 1) rounded to `decimals` digits, half away from zero on its
// exact value. Returns "0.ddd" or, when the digits carry, "1.000".
std::string RoundFraction(double frac, int decimals) {
    std::string text(static_cast<std::size_t>(decimals) + 8, '\0');
    char* first = text.data();
    if (FractionBits(frac) == decimals + 1) {
        // An exact tie: the digit after the last kept one is a 5 and nothing
        // follows it. Round the kept digits up.
        auto result = std::to_chars(first, first + text.size(), frac, std::chars_format::fixed, decimals + 1);
        text.resize(static_cast<std::size_t>(result.ptr - first) - 1);
        std::size_t i = text.size();
        while (i-- > 0) {
            if (text[i] == '.') continue;
            if (text[i] == '9') {
                text[i] = '0';
                continue;
            }
            ++text[i];
            break;
        }
        return text;
    }
    auto result = std::to_chars(first, first + text.size(), frac, std::chars_format::fixed, decimals);
    text.resize(static_cast<std::size_t>(result.ptr - first));
    return text;
}

std::u16string IntegerText(double value) {
    std::array<char, 400> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 0);
    std::u16string out;
    AppendAscii(out, buffer.data(), result.ptr);
    return out;
}

bool IsDigitPlaceholder(const FragmentPtr& fragment) { return fragment->type == FragmentType::DigitPlaceholder; }

}  // namespace

void TrimTrailingZeros(std::u16string& out, std::u16string_view text) {
    if (text.empty() || text.find(u'.') == std::u16string_view::npos || text.find(u'e') != std::u16string_view::npos) {
        out.assign(text);
        return;
    }
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == u'0') --end;
    if (end > 0 && text[end - 1] == u'.') --end;
    out.assign(text.substr(0, end));
}

std::u16string GeneralNumberText(double value) {
    if (value == 0) return u"0";  // also negative zero
    if (std::isnan(value)) return u"nan";
    std::array<char, 64> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 10);
    std::u16string text;
    AppendAscii(text, buffer.data(), result.ptr);
    std::u16string out;
    TrimTrailingZeros(out, text);
    return out;
}

void RenderNumber(std::u16string& out, double value) {
    const ParsedNumberFormat& parsed = CurrentNumberFormat();
    if (parsed.kind != FormatKind::Number) throw static_cast<std::uint16_t>(9);
    if (parsed.sections.empty()) throw std::out_of_range("no section");
    if (!std::isfinite(value)) throw std::domain_error("not finite");
    const FormatSection& section = parsed.sections.front();

    bool negative = value < 0;
    value = std::fabs(value);

    std::size_t first = section.size();
    std::size_t last = section.size();
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (!IsDigitPlaceholder(section[i])) continue;
        if (first == section.size()) first = i;
        last = i;
    }
    bool hasDigits = first != section.size();

    // Separators right after the last digit placeholder scale by 1000 each.
    for (std::size_t i = hasDigits ? last + 1 : 0;
         i < section.size() && section[i]->type == FragmentType::ThousandsSeparator; ++i) {
        static_cast<ThousandsSeparatorFragment&>(*section[i]).scales = true;
        value /= 1000;
    }
    for (const FragmentPtr& fragment : section)
        if (fragment->type == FragmentType::Percent && value != 0 && std::isfinite(value)) value *= 100;
    if (!std::isfinite(value)) throw std::overflow_error("percent overflow");

    std::uint64_t integerDigits = 0, integerZeros = 0, fractionZeros = 0, fractionOptionals = 0;
    bool inFraction = false;
    bool groupingDecided = false, grouping = false;
    for (const FragmentPtr& fragment : section) {
        if (!inFraction) {
            if (fragment->type == FragmentType::DigitPlaceholder) {
                auto& digits = static_cast<const DigitPlaceholderFragment&>(*fragment);
                integerDigits += digits.count;
                if (digits.kind == DigitKind::Zero) integerZeros += digits.count;
            } else if (fragment->type == FragmentType::ThousandsSeparator && !groupingDecided) {
                groupingDecided = true;
                grouping = !static_cast<const ThousandsSeparatorFragment&>(*fragment).scales;
            } else if (fragment->type == FragmentType::DecimalPoint) {
                inFraction = true;
            }
        } else if (fragment->type == FragmentType::DigitPlaceholder) {
            auto& digits = static_cast<const DigitPlaceholderFragment&>(*fragment);
            (digits.kind == DigitKind::Zero ? fractionZeros : fractionOptionals) += digits.count;
        }
    }

    std::uint64_t decimals = fractionZeros + fractionOptionals;
    double integerPart;
    std::u16string fraction;
    if (decimals > 0) {
        integerPart = std::floor(value);
        double frac = value - integerPart;
        if (frac > 0) {
            int computed = static_cast<int>(std::min(decimals, kMaxComputedDecimals));
            std::string text = RoundFraction(frac, computed);
            if (text[0] == '1') integerPart += 1;
            AppendAscii(fraction, text.data() + 2, text.data() + text.size());
        }
    } else {
        integerPart = std::round(value);
    }

    std::u16string integer = IntegerText(integerPart);
    if (integer.size() < integerZeros) integer.insert(0, integerZeros - integer.size(), u'0');
    while (fraction.size() > fractionZeros && fraction.back() == u'0') fraction.pop_back();
    if (fraction.size() < fractionZeros) fraction.append(fractionZeros - fraction.size(), u'0');

    std::u16string number;
    number.reserve(integer.size() + integer.size() / 3 + fraction.size() + 2);
    if (negative) number.push_back(u'-');
    if (!(integerDigits == 0 && integer == u"0")) {
        if (grouping) {
            for (std::size_t i = 0; i < integer.size(); ++i) {
                if (i > 0 && (integer.size() - i) % 3 == 0) number.push_back(kThousandsSeparator);
                number.push_back(integer[i]);
            }
        } else {
            number += integer;
        }
    }
    if (!fraction.empty()) {
        number.push_back(kDecimalPoint);
        number += fraction;
    }

    out.clear();
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (hasDigits && i == first) {
            out += number;
            i = last;
            continue;
        }
        const NumberFormatFragment& fragment = *section[i];
        switch (fragment.type) {
        case FragmentType::Text: out += static_cast<const TextFragment&>(fragment).text; break;
        case FragmentType::CurrencyFormat: out += static_cast<const CurrencyFormatFragment&>(fragment).symbol; break;
        case FragmentType::Percent: out.push_back(u'%'); break;
        default: break;
        }
    }
}

void FormatNumber(std::u16string& out, double value, std::u16string_view code, bool rejectNonFinite) {
    if (rejectNonFinite && !std::isfinite(value)) throw static_cast<std::uint16_t>(19);
    if (!code.empty()) {
        try {
            const ParsedNumberFormat& parsed = ParseNumberFormat(code, true);
            switch (parsed.kind) {
            case FormatKind::Number:
                RenderNumber(out, value);
                return;
            case FormatKind::DateTime:
                out = RenderDateTime(value);
                return;
            case FormatKind::Undetermined:
                break;
            }
        } catch (const std::bad_alloc&) {
            throw;  // only a format error falls back to the General form
        } catch (const std::exception&) {
        }
    }
    out = GeneralNumberText(value);
}

std::u16string FormatNumber(double value, std::u16string_view code, bool rejectNonFinite) {
    std::u16string out;
    FormatNumber(out, value, code, rejectNonFinite);
    return out;
}

void FormatCellText(std::u16string& out, std::u16string_view valueText, std::u16string_view code) {
    double number = 0;
    if (ParseStrictDouble(valueText, &number))
        FormatNumber(out, number, code, false);
    else
        out.assign(valueText);
}

std::u16string FormatCellText(std::u16string_view valueText, std::u16string_view code) {
    std::u16string out;
    FormatCellText(out, valueText, code);
    return out;
}

namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a number at `start`: blanks, a sign, digits with an optional point
// and fraction (at least one digit), and an exponent when it is complete.
// On failure *stop is where the read stopped.
bool ReadNumberAt(std::u16string_view text, std::size_t start, double* value, std::size_t* stop) {
    std::size_t i = start;
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::size_t begin = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) {
        *stop = i;
        return false;
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) ++j;
            i = j;
        }
    }
    std::string ascii;
    ascii.reserve(i - begin);
    for (std::size_t k = begin; k < i; ++k) ascii.push_back(static_cast<char>(text[k]));
    const char* first = ascii.data();
    if (*first == '+') ++first;
    double number = 0;
    auto result = std::from_chars(first, ascii.data() + ascii.size(), number);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small reads as it rounds (towards zero); too large is no number.
        static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        number = strtod_l(ascii.c_str(), nullptr, classic);
        if (std::isinf(number)) {
            *stop = i;
            return false;
        }
    } else if (result.ec != std::errc()) {
        *stop = i;
        return false;
    }
    *value = number;
    return true;
}

}  // namespace

bool TryParseDouble(std::u16string_view text, double* value) {
    if (text.empty()) return false;
    double number = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t stop = start;
        if (ReadNumberAt(text, start, &number, &stop)) break;
        if (stop >= text.size()) return false;
        start = stop + 1;
        if (start >= text.size()) return false;
    }
    if (text.back() == u'%') number /= 100;
    if (value) *value = number;
    return true;
}

std::uint16_t FormatValueList(const char16_t* code, const char16_t* texts, std::int32_t length, BSTR* out) {
    if (!out || length <= 0) return 9;
    std::vector<const char16_t*> list = SplitNulSeparatedList(texts, static_cast<std::uint32_t>(length));
    if (list.empty()) return 9;
    std::u16string_view first(list.front());
    std::u16string result;
    double number = 0;
    if (TryParseDouble(first, &number))
        FormatNumber(result, number, code ? std::u16string_view(code) : std::u16string_view(), false);
    else
        result.assign(first);
    if (result.size() > 0x7FFFFFFF) return 9;
    BSTR text = SysAllocStringLen(result.data(), static_cast<UINT>(result.size()));
    if (!text) return 9;
    *out = text;
    return 0;
}

}  // namespace Vexlor::Import::Parsers
