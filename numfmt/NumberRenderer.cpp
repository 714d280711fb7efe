#include "numfmt/NumberRenderer.h"

#include <locale.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/StrictNumber.h"
#include "base/TextSplit.h"
#include "numfmt/DateTimeRenderer.h"
#include "numfmt/NumberFormatParser.h"

namespace Vexlor::Import::Parsers {
namespace {

constexpr char16_t kDecimalPoint = u'.';
constexpr char16_t kThousandsSeparator = u',';

void AppendAscii(std::u16string& out, const char* first, const char* last) {
    out.reserve(out.size() + static_cast<std::size_t>(last - first));
    for (const char* p = first; p != last; ++p) out.push_back(static_cast<char16_t>(*p));
}

// A non-negative value as spreadsheets hold it for display: at most 15
// significant digits, value = 0.d1d2...dn x 10^point, without trailing
// zeros (no digits at all for zero). Digits past the 15th are zeros, so
// large values print no binary noise and ties are decided on these digits.
struct DecimalForm {
    static constexpr int kSignificantDigits = 15;
    std::array<char, 24> digits{};
    int count = 0;
    std::int64_t point = 0;

    // Keeps the first `keep` digits, rounding half away from zero; a carry
    // out of the first digit leaves "1" one place higher.
    void RoundTo(std::int64_t keep) {
        if (keep >= count) return;
        if (keep < 0) {
            count = 0;
            return;
        }
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        count = static_cast<int>(keep);
        if (up) {
            int i = count - 1;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') --i;
            if (i < 0) {
                digits[0] = '1';
                count = 1;
                ++point;
                return;
            }
            ++digits[static_cast<std::size_t>(i)];
            count = i + 1;
        }
        while (count > 0 && digits[static_cast<std::size_t>(count - 1)] == '0') --count;
    }

    // The digit at a position counted from the first significant one.
    [[nodiscard]] char16_t DigitAt(std::int64_t index) const {
        return index >= 0 && index < count ? static_cast<char16_t>(digits[static_cast<std::size_t>(index)])
                                           : u'0';
    }
};

// Built from the shortest text that reads back as the value: when it has 15
// digits or fewer it is the value's 15-digit form; longer ones are rounded.
DecimalForm DecimalFormOf(double magnitude) {
    DecimalForm form;
    if (magnitude == 0) return form;
    std::array<char, 40> buffer;
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific);
    const char* p = buffer.data();
    for (; p != result.ptr && *p != 'e'; ++p)
        if (*p != '.') form.digits[static_cast<std::size_t>(form.count++)] = *p;
    int exponent = 0;
    if (p != result.ptr) {
        const char* q = p + 1;
        if (q != result.ptr && *q == '+') ++q;
        std::from_chars(q, result.ptr, exponent);
    }
    form.point = exponent + 1;
    while (form.count > 0 && form.digits[static_cast<std::size_t>(form.count - 1)] == '0') --form.count;
    form.RoundTo(DecimalForm::kSignificantDigits);
    return form;
}

bool IsDigitPlaceholder(const FragmentPtr& fragment) {
    return fragment->type == FragmentType::DigitPlaceholder;
}

enum class NumberOutcome { Written, NoSection, NotFinite, Overflow };

// The number under the first section of a number format, or why it gives
// the General form instead.
NumberOutcome WriteNumber(std::u16string& out, const ParsedNumberFormat& parsed, double value) {
    if (parsed.sections.empty()) return NumberOutcome::NoSection;
    if (!std::isfinite(value)) return NumberOutcome::NotFinite;
    const FormatSection& section = parsed.sections.front();

    const bool negative = value < 0;
    value = std::fabs(value);

    std::size_t first = section.size();
    std::size_t last = section.size();
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (!IsDigitPlaceholder(section[i])) continue;
        if (first == section.size()) first = i;
        last = i;
    }
    const bool hasDigits = first != section.size();

    // Scaling moves the decimal point of the digits, which is exact; the
    // double product only tells whether the scaled value still exists.
    std::int64_t shift = 0;
    double scaled = value;
    // Separators right after the last digit placeholder scale by 1000 each.
    for (std::size_t i = hasDigits ? last + 1 : 0;
         i < section.size() && section[i]->type == FragmentType::ThousandsSeparator; ++i) {
        static_cast<ThousandsSeparatorFragment&>(*section[i]).scales = true;
        scaled /= 1000;
        shift -= 3;
    }
    for (const FragmentPtr& fragment : section) {
        if (fragment->type != FragmentType::Percent) continue;
        if (scaled != 0 && std::isfinite(scaled)) scaled *= 100;
        shift += 2;
    }
    if (!std::isfinite(scaled)) return NumberOutcome::Overflow;

    std::int64_t integerDigits = 0, integerZeros = 0, fractionZeros = 0, fractionOptionals = 0;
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

    DecimalForm form = DecimalFormOf(value);
    form.point += shift;
    form.RoundTo(form.point + fractionZeros + fractionOptionals);
    const bool zero = form.count == 0;
    // A value that rounds to zero shows no sign.
    const bool minus = negative && !zero;
    // Under a single section the sign leads the whole text ("-$12.30").
    const bool signFirst = minus && hasDigits && parsed.sections.size() == 1;

    const std::int64_t integerLength = !zero && form.point > 0 ? form.point : 0;
    const std::int64_t fractionLength =
        std::max(fractionZeros, zero ? std::int64_t{0} : std::max<std::int64_t>(form.count - form.point, 0));

    out.clear();
    if (signFirst) out.push_back(u'-');
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (hasDigits && i == first) {
            if (minus && !signFirst) out.push_back(u'-');
            // The integer text, padded with zeros to the integer "0" count;
            // a lone "0" is left out when the section has no integer digit.
            if (!(integerDigits == 0 && integerLength == 0)) {
                const std::int64_t width =
                    std::max<std::int64_t>(std::max<std::int64_t>(integerLength, 1), integerZeros);
                const std::int64_t padding = width - integerLength;
                for (std::int64_t k = 0; k < width; ++k) {
                    if (grouping && k > 0 && (width - k) % 3 == 0) out.push_back(kThousandsSeparator);
                    out.push_back(k < padding ? u'0' : form.DigitAt(k - padding));
                }
            }
            if (fractionLength > 0) {
                out.push_back(kDecimalPoint);
                for (std::int64_t k = 0; k < fractionLength; ++k) out.push_back(form.DigitAt(form.point + k));
            }
            i = last;
            continue;
        }
        const NumberFormatFragment& fragment = *section[i];
        switch (fragment.type) {
            case FragmentType::Text: out += static_cast<const TextFragment&>(fragment).text; break;
            case FragmentType::CurrencyFormat:
                out += static_cast<const CurrencyFormatFragment&>(fragment).symbol;
                break;
            case FragmentType::Percent: out.push_back(u'%'); break;
            default: break;
        }
    }
    return NumberOutcome::Written;
}

}  // namespace

void TrimTrailingZeros(std::u16string& out, std::u16string_view text) {
    if (text.empty() || text.find(u'.') == std::u16string_view::npos ||
        text.find(u'e') != std::u16string_view::npos) {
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
    auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 10);
    std::u16string text;
    AppendAscii(text, buffer.data(), result.ptr);
    std::u16string out;
    TrimTrailingZeros(out, text);
    return out;
}

void RenderNumber(std::u16string& out, double value) {
    const ParsedNumberFormat& parsed = CurrentNumberFormat();
    if (parsed.kind != FormatKind::Number) throw static_cast<std::uint16_t>(9);
    switch (WriteNumber(out, parsed, value)) {
        case NumberOutcome::Written: return;
        case NumberOutcome::NoSection: throw std::out_of_range("no section");
        case NumberOutcome::NotFinite: throw std::domain_error("not finite");
        case NumberOutcome::Overflow: throw std::overflow_error("percent overflow");
    }
}

void FormatNumber(std::u16string& out, double value, std::u16string_view code, bool rejectNonFinite) {
    if (rejectNonFinite && !std::isfinite(value)) throw static_cast<std::uint16_t>(19);
    if (!code.empty()) {
        // Only a code that does not parse falls back here; running out of
        // memory is no format error and goes to the caller.
        try {
            const ParsedNumberFormat& parsed = ParseNumberFormat(code, true);
            switch (parsed.kind) {
                case FormatKind::Number:
                    if (WriteNumber(out, parsed, value) == NumberOutcome::Written) return;
                    break;
                case FormatKind::DateTime: out = RenderDateTime(value); return;
                case FormatKind::Undetermined: break;
            }
        } catch (const NumberFormatError&) {}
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
