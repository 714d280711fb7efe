#include "numfmt/NumberRenderer.h"

#include <locale.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "base/EvaluationStatus.h"
#include "base/StrictNumber.h"
#include "base/TextSplit.h"
#include "base/Utf.h"
#include "numfmt/DateTimeRenderer.h"
#include "numfmt/NumberFormatParser.h"

namespace Vexlor::Import::Parsers {
namespace {

using ExcelFormulas::StatusCalculationFailed;
using ExcelFormulas::StatusInvalidArgument;
using ExcelFormulas::StatusSuccess;
using ExcelFormulas::ThrowStatus;

constexpr char16_t kDecimalPoint = u'.';
constexpr char16_t kThousandsSeparator = u',';

// Writes ASCII text over out's contents, in out's own storage when it is
// large enough.
void AssignAscii(std::u16string& out, const char* first, const char* last) {
    const auto length = static_cast<std::size_t>(last - first);
    out.resize(length);
    for (std::size_t k = 0; k < length; ++k) out[k] = static_cast<char16_t>(first[k]);
}

// Below 10^10 an integer's own digits are its General form.
constexpr double kGeneralIntegerLimit = 1e10;

// "00" to "99", so that digits are written two at a time, for
// BM_FormatCellText (bench/NumberFormatBench.cpp).
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int k = 0; k < 100; ++k) {
        pairs[static_cast<std::size_t>(2 * k)] = static_cast<char>('0' + k / 10);
        pairs[static_cast<std::size_t>(2 * k + 1)] = static_cast<char>('0' + k % 10);
    }
    return pairs;
}();

// The digits of n, most significant first, ending at `end`; returns the
// first one.
char* WriteDigitsBackwards(std::uint64_t n, char* end) {
    while (n >= 100) {
        const auto pair = static_cast<std::size_t>(n % 100) * 2;
        n /= 100;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    }
    if (n >= 10) {
        *--end = kDigitPairs[static_cast<std::size_t>(n) * 2 + 1];
        *--end = kDigitPairs[static_cast<std::size_t>(n) * 2];
    } else {
        *--end = static_cast<char>('0' + n);
    }
    return end;
}

// "00" to "99" in UTF-16, so that digits are written two at a time, for
// BM_FormatCellText (bench/NumberFormatBench.cpp).
constexpr std::array<char16_t, 200> kDigitPairs16 = [] {
    std::array<char16_t, 200> pairs{};
    for (std::size_t k = 0; k < 200; ++k) pairs[k] = static_cast<char16_t>(kDigitPairs[k]);
    return pairs;
}();

// The last `count` digits of n (zeros in front where n has fewer) written
// to the `count` units before end.
[[gnu::always_inline]] inline void WriteDigitsBackwards(std::uint64_t n, std::int64_t count, char16_t* end) {
    for (; count >= 2; count -= 2) {
        const auto pair = static_cast<std::size_t>(n % 100) * 2;
        n /= 100;
        end -= 2;
        end[0] = kDigitPairs16[pair];
        end[1] = kDigitPairs16[pair + 1];
    }
    if (count > 0) end[-1] = static_cast<char16_t>(u'0' + n % 10);
}

// 10^0 to 10^19.
constexpr std::uint64_t kPowersOfTen[] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1000ULL,
                                          10000ULL,
                                          100000ULL,
                                          1000000ULL,
                                          10000000ULL,
                                          100000000ULL,
                                          1000000000ULL,
                                          10000000000ULL,
                                          100000000000ULL,
                                          1000000000000ULL,
                                          10000000000000ULL,
                                          100000000000000ULL,
                                          1000000000000000ULL,
                                          10000000000000000ULL,
                                          100000000000000000ULL,
                                          1000000000000000000ULL,
                                          10000000000000000000ULL};

// The number of decimal digits of n > 0, without a loop, for
// BM_FormatCellText (bench/NumberFormatBench.cpp).
int DigitCount(std::uint64_t n) {
    // log10(2) is about 1233 / 4096: a guess that is right or one too high.
    const int guess = ((64 - __builtin_clzll(n)) * 1233) >> 12;
    return guess + (n >= kPowersOfTen[guess] ? 1 : 0);
}

// The General form printed into out: %.10g in the classic notation, then
// the trailing zeros of a fraction trimmed.
void PrintGeneral(std::u16string& out, double value) {
    if (value == 0) {  // also negative zero
        out.assign(u"0");
        return;
    }
    if (std::isnan(value)) {
        out.assign(u"nan");
        return;
    }
    std::array<char, 64> buffer;
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 10);
    const char* end = result.ptr;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    if (text.find('.') != std::string_view::npos && text.find('e') == std::string_view::npos) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    AssignAscii(out, buffer.data(), end);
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
        DropTrailingZeros();
    }

    void DropTrailingZeros() {
        while (count > 0 && digits[static_cast<std::size_t>(count - 1)] == '0') --count;
    }

    // The digit at a position counted from the first significant one.
    [[nodiscard]] char16_t DigitAt(std::int64_t index) const {
        return index >= 0 && index < count ? static_cast<char16_t>(digits[static_cast<std::size_t>(index)])
                                           : u'0';
    }
};

// The digits of the shortest text that reads back as the value.
DecimalForm ShortestFormOf(double magnitude) {
    DecimalForm form;
    if (magnitude == 0) return form;
    std::array<char, 40> buffer;
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific);
    // "d.ddde+XX", "d.ddde-XXX" or "de+XX": the first digit, the fraction,
    // the exponent's sign and its two or three digits.
    const char* const marker = result.ptr[-4] == 'e' ? result.ptr - 4 : result.ptr - 5;
    form.digits[0] = buffer[0];
    form.count = 1;
    if (marker != buffer.data() + 1) {
        const auto fraction = static_cast<std::size_t>(marker - (buffer.data() + 2));
        std::memcpy(form.digits.data() + 1, buffer.data() + 2, fraction);
        form.count += static_cast<int>(fraction);
    }
    std::int64_t exponent = 0;
    for (const char* q = marker + 2; q < result.ptr; ++q) exponent = exponent * 10 + (*q - '0');
    if (marker[1] == '-') exponent = -exponent;
    form.point = exponent + 1;
    form.DropTrailingZeros();
    return form;
}

// The shortest text that reads back as the value: when it has 15 digits or
// fewer it is the value's 15-digit form; longer ones are rounded.
DecimalForm DecimalFormOf(double magnitude) {
    DecimalForm form = ShortestFormOf(magnitude);
    form.RoundTo(DecimalForm::kSignificantDigits);
    return form;
}

// The value's shortest text rounded to `keep` (at most 15) significant
// digits, half away from zero, found from the digits of the text it was
// read from. A text of at most 15 digits is that shortest text. A longer
// one lies within an ulp of it, so both round alike unless a halfway point
// of the kept digits is that close: then, and for a value that is not a
// normal double, false is returned and nothing is known. The digits come
// as digits x 10^exponent, digits without trailing zeros (0 for zero).
// No shortest text is made for a cell's value text: BM_FormatCellText (bench/NumberFormatBench.cpp)
// and bench/ImportBench.cpp (numbers).
[[gnu::always_inline]] inline bool RoundedDigitsOfWritten(const ExactDecimal& decimal, double magnitude,
                                                          int keep, std::uint64_t& digits,
                                                          std::int64_t& exponent) {
    if (!decimal.hasWritten) return false;
    std::uint64_t mantissa = decimal.written;
    if (mantissa == 0) {
        digits = 0;
        exponent = 0;
        return true;
    }
    if (!(magnitude >= std::numeric_limits<double>::min()) || !std::isfinite(magnitude)) return false;
    std::int64_t scale = decimal.writtenExponent;
    while (mantissa % 10 == 0) {
        mantissa /= 10;
        ++scale;
    }
    const int count = DigitCount(mantissa);
    if (count > keep) {
        const int dropped = count - keep;
        const std::uint64_t unit = kPowersOfTen[dropped];
        const std::uint64_t half = unit / 2;
        const std::uint64_t rest = mantissa % unit;
        // An ulp of the value in units of the text's last digit: the value
        // over its 53-bit significand, plus room for the rounding of both.
        std::uint64_t bits;
        std::memcpy(&bits, &magnitude, sizeof bits);
        const std::uint64_t significand = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
        const std::uint64_t ulp = mantissa / significand + 2;
        const std::uint64_t fromHalf = rest > half ? rest - half : half - rest;
        if (half <= ulp) return false;
        // Near the halfway point of the kept digits the shortest text may
        // lie on its other side, but only if that point reads as the value
        // too: both texts lie where the value's reading does.
        if (fromHalf <= ulp) {
            double atHalf = 0;
            if (!NearestDouble(mantissa / unit * 10 + 5, static_cast<std::int32_t>(scale + dropped - 1),
                               &atHalf) ||
                atHalf == magnitude)
                return false;
        }
        mantissa = mantissa / unit + (rest > half ? 1 : 0);
        scale += dropped;
        while (mantissa % 10 == 0) {
            mantissa /= 10;
            ++scale;
        }
    }
    digits = mantissa;
    exponent = scale;
    return true;
}

// The same as a decimal form.
bool RoundedFormOfWritten(const ExactDecimal& decimal, double magnitude, int keep, DecimalForm& form) {
    std::uint64_t mantissa = 0;
    std::int64_t exponent = 0;
    if (!RoundedDigitsOfWritten(decimal, magnitude, keep, mantissa, exponent)) return false;
    form = DecimalForm{};
    if (mantissa == 0) return true;
    form.count = DigitCount(mantissa);
    WriteDigitsBackwards(mantissa, form.digits.data() + form.count);
    form.point = form.count + exponent;
    return true;
}

// The General form shows at most this many significant digits.
constexpr int kGeneralDigits = 10;

// How the General form lays out count digits whose point follows the
// first `point` of them, as %.10g lays them out: in place when the exponent
// is from -4 to 9, else as d.ddde+XX; and the length of its text.
struct GeneralLayout {
    bool inPlace = true;
    std::int64_t exponent = 0;
    std::uint64_t exponentMagnitude = 0;
    std::int64_t exponentDigits = 2;
    std::int64_t length = 0;
};

GeneralLayout LayOutGeneral(bool negative, std::int64_t count, std::int64_t point) {
    GeneralLayout layout;
    layout.exponent = point - 1;
    layout.inPlace = layout.exponent >= -4 && layout.exponent < kGeneralDigits;
    layout.exponentMagnitude =
        static_cast<std::uint64_t>(layout.exponent < 0 ? -layout.exponent : layout.exponent);
    layout.exponentDigits = layout.exponentMagnitude < 100 ? 2 : 3;  // doubles end at 10^308
    layout.length = negative ? 1 : 0;
    if (!layout.inPlace)
        layout.length += count + (count > 1 ? 1 : 0) + 2 + layout.exponentDigits;
    else if (point <= 0)
        layout.length += 2 - point + count;
    else
        layout.length += point >= count ? point : count + 1;
    return layout;
}

// The exponent's part of a General text, "e+XX" or "e-XXX"; p moves past it.
void WriteGeneralExponent(char16_t*& p, const GeneralLayout& layout) {
    *p++ = u'e';
    *p++ = layout.exponent < 0 ? u'-' : u'+';
    if (layout.exponentDigits == 3) *p++ = static_cast<char16_t>(u'0' + layout.exponentMagnitude / 100);
    *p++ = static_cast<char16_t>(u'0' + layout.exponentMagnitude / 10 % 10);
    *p++ = static_cast<char16_t>(u'0' + layout.exponentMagnitude % 10);
}

// Digits of the General form (at most 10), laid out by LayOutGeneral and
// written straight into out, whose length is known first, in place of
// printing %%.10g: BM_Render/General (bench/NumberFormatBench.cpp).
void WriteGeneralDigits(std::u16string& out, bool negative, const DecimalForm& form) {
    const std::int64_t count = form.count;
    const std::int64_t point = form.point;
    const GeneralLayout layout = LayOutGeneral(negative, count, point);
    out.resize(static_cast<std::size_t>(layout.length));
    char16_t* p = out.data();
    const auto digit = [&form](std::int64_t k) {
        return static_cast<char16_t>(form.digits[static_cast<std::size_t>(k)]);
    };
    if (negative) *p++ = u'-';
    if (!layout.inPlace) {
        *p++ = digit(0);
        if (count > 1) {
            *p++ = u'.';
            for (std::int64_t k = 1; k < count; ++k) *p++ = digit(k);
        }
        WriteGeneralExponent(p, layout);
    } else if (point <= 0) {
        *p++ = u'0';
        *p++ = u'.';
        for (std::int64_t k = point; k < 0; ++k) *p++ = u'0';
        for (std::int64_t k = 0; k < count; ++k) *p++ = digit(k);
    } else {
        const std::int64_t whole = std::min(point, count);
        for (std::int64_t k = 0; k < whole; ++k) *p++ = digit(k);
        for (std::int64_t k = count; k < point; ++k) *p++ = u'0';
        if (point < count) {
            *p++ = u'.';
            for (std::int64_t k = point; k < count; ++k) *p++ = digit(k);
        }
    }
}

// WriteGeneralDigits for the digits (1 to 10 of them, the last not zero)
// x 10^exponent, written from the integer two digits at a time, for the
// 17-digit quotients under General in BM_FormatCellText (bench/NumberFormatBench.cpp).
void WriteGeneralOfDigits(std::u16string& out, bool negative, std::uint64_t digits, std::int64_t exponent) {
    const std::int64_t count = DigitCount(digits);
    const std::int64_t point = count + exponent;
    const GeneralLayout layout = LayOutGeneral(negative, count, point);
    out.resize(static_cast<std::size_t>(layout.length));
    char16_t* p = out.data();
    if (negative) *p++ = u'-';
    if (!layout.inPlace) {
        const std::uint64_t rest = kPowersOfTen[count - 1];
        *p++ = static_cast<char16_t>(u'0' + digits / rest);
        if (count > 1) {
            *p++ = u'.';
            WriteDigitsBackwards(digits % rest, count - 1, p + count - 1);
            p += count - 1;
        }
        WriteGeneralExponent(p, layout);
    } else if (point <= 0) {
        *p++ = u'0';
        *p++ = u'.';
        for (std::int64_t k = point; k < 0; ++k) *p++ = u'0';
        WriteDigitsBackwards(digits, count, p + count);
    } else if (point >= count) {
        WriteDigitsBackwards(digits, count, p + count);
        for (std::int64_t k = count; k < point; ++k) p[k] = u'0';
    } else {
        const std::uint64_t unit = kPowersOfTen[count - point];
        WriteDigitsBackwards(digits / unit, point, p + point);
        p[point] = u'.';
        WriteDigitsBackwards(digits % unit, count - point, p + count + 1);
    }
}

// The General form written into out. A normal double's 10-digit rounding
// is that of its shortest text, doubles lying far closer together than
// decimals of 10 digits, unless that text ends exactly halfway ("...5" as
// its 11th and last digit): then only the exact value decides, and it is
// printed, as are integers, zero, and what is not finite or not normal.
void WriteGeneral(std::u16string& out, double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= std::numeric_limits<double>::min()) || !std::isfinite(magnitude) ||
        (magnitude < kGeneralIntegerLimit && magnitude == std::trunc(magnitude))) {
        PrintGeneral(out, value);
        return;
    }
    DecimalForm form = ShortestFormOf(magnitude);
    if (form.count == kGeneralDigits + 1 && form.digits[kGeneralDigits] == '5') {
        PrintGeneral(out, value);
        return;
    }
    form.RoundTo(kGeneralDigits);
    WriteGeneralDigits(out, value < 0, form);
}

// The General form of a value read from a text, from the text's digits
// where they tell it (see RoundedFormOfWritten); false, writing nothing,
// where WriteGeneral has to find it.
bool WriteGeneralOfWritten(std::u16string& out, double value, const ExactDecimal& decimal) {
    if (!decimal.hasWritten) return false;
    const double magnitude = std::fabs(value);
    // Integers and what is not a normal double have their own way there.
    if (!(magnitude >= std::numeric_limits<double>::min()) || !std::isfinite(magnitude) ||
        (magnitude < kGeneralIntegerLimit && magnitude == std::trunc(magnitude)))
        return false;
    std::uint64_t digits = 0;
    std::int64_t exponent = 0;
    if (!RoundedDigitsOfWritten(decimal, magnitude, kGeneralDigits, digits, exponent)) return false;
    WriteGeneralOfDigits(out, value < 0, digits, exponent);
    return true;
}

bool IsDigitPlaceholder(const FragmentPtr& fragment) {
    return fragment->type == FragmentType::DigitPlaceholder;
}

// What the first section of a number format says about any value under it.
struct SectionLayout {
    std::size_t first = 0;  // the first digit placeholder, or the section's size
    std::size_t last = 0;   // the last digit placeholder, or the section's size
    bool hasDigits = false;
    std::size_t scalingSeparators = 0;  // each divides by 1000
    std::size_t percents = 0;           // each multiplies by 100
    // Where scaling moves the decimal point of the digits.
    std::int64_t shift = 0;
    std::int64_t integerDigits = 0, integerZeros = 0, fractionZeros = 0, fractionOptionals = 0;
    bool grouping = false;
    // The lengths of the fixed texts before the first and after the last
    // digit placeholder (the whole section's when there is none).
    std::size_t prefixLength = 0, suffixLength = 0;
};

// The text a fragment adds whatever the value; empty for the others.
std::u16string_view FixedTextOf(const NumberFormatFragment& fragment) {
    switch (fragment.type) {
        case FragmentType::Text: return static_cast<const TextFragment&>(fragment).text;
        case FragmentType::CurrencyFormat: return static_cast<const CurrencyFormatFragment&>(fragment).symbol;
        case FragmentType::Percent: return u"%";
        default: return {};
    }
}

// A code made only of literal text ('" Excellent"'): its first section has
// text to show and no number, date or text placeholder, so every number
// shows that text, as under a number format without digits.
bool ShowsOnlyText(const ParsedNumberFormat& parsed) {
    if (parsed.kind != FormatKind::Undetermined || parsed.sections.empty()) return false;
    bool text = false;
    for (const FragmentPtr& fragment : parsed.sections.front()) {
        if (fragment->type == FragmentType::TextPlaceholder) return false;
        text = text || !FixedTextOf(*fragment).empty();
    }
    return text;
}

// The fixed texts of fragments [from, to) copied to p; returns their end.
char16_t* CopyFixedTexts(const FormatSection& section, std::size_t from, std::size_t to, char16_t* p) {
    for (std::size_t i = from; i < to; ++i) {
        const std::u16string_view text = FixedTextOf(*section[i]);
        if (!text.empty()) p = std::copy(text.begin(), text.end(), p);
    }
    return p;
}

// The fixed texts around a section's number: copied from its fragments, or
// from texts gathered beforehand when `gathered` is set (a prepared
// format, bench/ImportBench.cpp).
struct FixedTexts {
    const FormatSection& section;
    const SectionLayout& layout;
    bool gathered = false;
    std::u16string_view prefix, suffix;

    char16_t* Prefix(char16_t* p) const {
        if (layout.prefixLength == 0) return p;
        if (!gathered) return CopyFixedTexts(section, 0, layout.first, p);
        for (char16_t unit : prefix) *p++ = unit;
        return p;
    }
    void Suffix(char16_t* p) const {
        if (layout.suffixLength == 0) return;
        if (!gathered) {
            CopyFixedTexts(section, layout.last + 1, section.size(), p);
            return;
        }
        for (char16_t unit : suffix) *p++ = unit;
    }
};

// Lays out a section and marks its scaling thousands separators.
SectionLayout LayOut(const FormatSection& section) {
    SectionLayout layout;
    layout.first = layout.last = section.size();
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (!IsDigitPlaceholder(section[i])) continue;
        if (layout.first == section.size()) layout.first = i;
        layout.last = i;
    }
    layout.hasDigits = layout.first != section.size();

    // Separators right after the last digit placeholder scale by 1000 each.
    for (std::size_t i = layout.hasDigits ? layout.last + 1 : 0;
         i < section.size() && section[i]->type == FragmentType::ThousandsSeparator; ++i) {
        static_cast<ThousandsSeparatorFragment&>(*section[i]).scales = true;
        ++layout.scalingSeparators;
        layout.shift -= 3;
    }
    for (const FragmentPtr& fragment : section) {
        if (fragment->type != FragmentType::Percent) continue;
        ++layout.percents;
        layout.shift += 2;
    }

    bool inFraction = false;
    bool groupingDecided = false;
    for (const FragmentPtr& fragment : section) {
        if (!inFraction) {
            if (fragment->type == FragmentType::DigitPlaceholder) {
                auto& digits = static_cast<const DigitPlaceholderFragment&>(*fragment);
                layout.integerDigits += digits.count;
                if (digits.kind == DigitKind::Zero) layout.integerZeros += digits.count;
            } else if (fragment->type == FragmentType::ThousandsSeparator && !groupingDecided) {
                groupingDecided = true;
                layout.grouping = !static_cast<const ThousandsSeparatorFragment&>(*fragment).scales;
            } else if (fragment->type == FragmentType::DecimalPoint) {
                inFraction = true;
            }
        } else if (fragment->type == FragmentType::DigitPlaceholder) {
            auto& digits = static_cast<const DigitPlaceholderFragment&>(*fragment);
            (digits.kind == DigitKind::Zero ? layout.fractionZeros : layout.fractionOptionals) +=
                digits.count;
        }
    }
    const std::size_t prefixEnd = layout.hasDigits ? layout.first : section.size();
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (layout.hasDigits && i >= layout.first && i <= layout.last) continue;
        (i < prefixEnd ? layout.prefixLength : layout.suffixLength) += FixedTextOf(*section[i]).size();
    }
    return layout;
}

// The layouts of the number formats used last, found by the parse's
// address, so that a code's layout is not worked out per value
// (BM_Render/NumberCached in bench/NumberFormatBench.cpp). The weak
// reference keeps that address from being reused while the entry stands
// and tells whether the parse still lives, so a later parse is never
// taken for it.
class LayoutMemo {
public:
    [[nodiscard]] const SectionLayout* Find(const ParsedNumberFormat* parsed) const noexcept {
        for (const Entry& entry : entries_)
            if (entry.parsed == parsed && !entry.alive.expired()) return &entry.layout;
        return nullptr;
    }
    const SectionLayout& Store(const std::shared_ptr<ParsedNumberFormat>& parsed,
                               const SectionLayout& layout) {
        Entry& entry = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        entry.parsed = parsed.get();
        entry.alive = parsed;
        entry.layout = layout;
        return entry.layout;
    }

private:
    struct Entry {
        const ParsedNumberFormat* parsed = nullptr;
        std::weak_ptr<ParsedNumberFormat> alive;
        SectionLayout layout;
    };
    // A sheet's columns rarely use more number formats than this.
    std::array<Entry, 8> entries_;
    std::size_t next_ = 0;
};

LayoutMemo& Layouts() {
    static LayoutMemo memo;
    return memo;
}

// The layout of a parse, remembered when the parse cache holds it under
// `code` (so that it lives on and the memo can see whether it still does).
const SectionLayout& LayoutOf(const ParsedNumberFormat& parsed, std::u16string_view code,
                              std::optional<SectionLayout>& local) {
    LayoutMemo& memo = Layouts();
    if (const SectionLayout* known = memo.Find(&parsed)) return *known;
    local.emplace(LayOut(parsed.sections.front()));
    if (!code.empty()) {
        std::shared_ptr<ParsedNumberFormat> cached = NumberFormatCache::Instance().Find(code);
        if (cached.get() == &parsed) return memo.Store(cached, *local);
    }
    return *local;
}

enum class NumberOutcome { Written, NoSection, NotFinite, Overflow };

// The integer part's width in digits: integerLength digits padded with
// zeros to the integer "0" count; none when the section has no integer
// digit and there is none to show.
std::int64_t IntegerWidth(const SectionLayout& layout, std::int64_t integerLength) {
    const bool shown = !(layout.integerDigits == 0 && integerLength == 0);
    return shown ? std::max<std::int64_t>(std::max<std::int64_t>(integerLength, 1), layout.integerZeros) : 0;
}

// The separators width digits take.
std::int64_t SeparatorCount(const SectionLayout& layout, std::int64_t width) {
    return layout.grouping && width > 0 ? (width - 1) / 3 : 0;
}

// Sizes out for the whole text of a number whose integer part is width
// digits wide with `separators` among them and whose fraction has
// fractionLength places (the length is known, so the text is written in
// place), and writes what comes before the digits: the sign, which leads
// the section's text ("-$12.30"), then the prefix. Returns where the
// digits go.
[[gnu::always_inline]] inline char16_t* BeginNumberText(std::u16string& out, const SectionLayout& layout,
                                                        const FixedTexts& fixed, bool minus,
                                                        std::int64_t width, std::int64_t separators,
                                                        std::int64_t fractionLength) {
    const std::int64_t numberLength = width + separators + (fractionLength > 0 ? 1 + fractionLength : 0);
    out.resize(layout.prefixLength + (minus ? 1 : 0) + static_cast<std::size_t>(numberLength) +
               layout.suffixLength);
    char16_t* p = out.data();
    if (minus) *p++ = u'-';
    return fixed.Prefix(p);
}

// Writes width digits from p, zeros before the digitAt(0..) that fill the
// last width - padding places, separated in threes from the right when
// the layout groups them; returns the end.
template <class DigitAt>
char16_t* WriteGroupedInteger(char16_t* p, const SectionLayout& layout, std::int64_t width,
                              std::int64_t padding, DigitAt digitAt) {
    // Digits left before the next separator: the leftmost group holds what
    // remains after the groups of three.
    std::int64_t groupLeft = layout.grouping ? (width % 3 == 0 ? 3 : width % 3) : width + 1;
    for (std::int64_t k = 0; k < width; ++k) {
        if (groupLeft == 0) {
            *p++ = kThousandsSeparator;
            groupLeft = 3;
        }
        *p++ = k < padding ? u'0' : digitAt(k - padding);
        --groupLeft;
    }
    return p;
}

// "," and the three digits of 0 to 999, each written as one piece, for
// the amounts under "$"#,##0.00 in BM_FormatCellText (bench/NumberFormatBench.cpp).
constexpr auto kSeparatedGroups = [] {
    std::array<std::array<char16_t, 4>, 1000> groups{};
    for (std::size_t k = 0; k < 1000; ++k)
        groups[k] = {kThousandsSeparator, static_cast<char16_t>(u'0' + k / 100),
                     static_cast<char16_t>(u'0' + k / 10 % 10), static_cast<char16_t>(u'0' + k % 10)};
    return groups;
}();

// The integer part of a number, `width` digits (n's, zeros in front),
// separated in threes from the right when grouping, written back from end.
[[gnu::always_inline]] inline void WriteIntegerBackwards(std::uint64_t n, std::int64_t width, bool grouping,
                                                         char16_t* end) {
    if (!grouping) {
        WriteDigitsBackwards(n, width, end);
        return;
    }
    for (; width > 3; width -= 3) {
        const auto group = static_cast<std::size_t>(n % 1000);
        n /= 1000;
        end -= 4;
        std::memcpy(end, kSeparatedGroups[group].data(), 4 * sizeof(char16_t));
    }
    WriteDigitsBackwards(n, width, end);
}

// What a rounded number shows under a section: whether it is below zero
// and whether it rounded to zero, the digits of its integer part (none for
// zero) and its fraction's places up to its last digit that is not zero.
struct FixedNumber {
    bool negative = false;
    bool zero = false;
    std::int64_t integerLength = 0;
    std::int64_t fractionShown = 0;
};

// The one writer of a fixed-format number, whichever form its digits
// take: the sign (none for a value that rounds to zero), the prefix, the
// integer part `width` digits wide (the digits padded with the section's
// "0" places), the fraction up to the section's "0" count, the suffix.
// writeInteger(p, width, separators) writes the integer part from p,
// separators included, and returns its end; writeFraction(p, length)
// writes `length` fraction places from p.
template <class WriteInteger, class WriteFraction>
[[gnu::always_inline]] inline void WriteFixed(std::u16string& out, const FixedTexts& fixed,
                                              const FixedNumber& number, WriteInteger writeInteger,
                                              WriteFraction writeFraction) {
    const SectionLayout& layout = fixed.layout;
    const bool minus = number.negative && !number.zero;
    const std::int64_t fractionLength = std::max(layout.fractionZeros, number.fractionShown);
    const std::int64_t width = IntegerWidth(layout, number.integerLength);
    const std::int64_t separators = SeparatorCount(layout, width);
    char16_t* p = BeginNumberText(out, layout, fixed, minus, width, separators, fractionLength);
    p = writeInteger(p, width, separators);
    if (fractionLength > 0) {
        *p++ = kDecimalPoint;
        writeFraction(p, fractionLength);
        p += fractionLength;
    }
    fixed.Suffix(p);
}

// The number written under a section from its rounded digits (as
// RoundedDigitsOfWritten gives them, the exponent moved by the section's
// scaling) in integer arithmetic, as WriteLaidOut writes a decimal form.
// False, writing nothing, when the digits would not fit in 64 bits. For
// BM_FormatCellText (bench/NumberFormatBench.cpp) and bench/ImportBench.cpp (numbers).
[[gnu::always_inline]] inline bool WriteRoundedDigits(std::u16string& out, const FixedTexts& fixed,
                                                      bool negative, std::uint64_t digits,
                                                      std::int64_t exponent) {
    const SectionLayout& layout = fixed.layout;
    constexpr std::int64_t kMaxUnitDigits = 18;
    const std::int64_t places = layout.fractionZeros + layout.fractionOptionals;
    if (places > kMaxUnitDigits) return false;
    // The value in units of the last place shown, rounded half away from
    // zero on its decimal digits.
    std::uint64_t units = 0;
    if (digits != 0) {
        const std::int64_t dropped = -(exponent + places);
        if (dropped > 0) {
            // Digits of at most 15 places are below half of 10^16.
            if (dropped <= DecimalForm::kSignificantDigits)
                units = (digits + kPowersOfTen[dropped] / 2) / kPowersOfTen[dropped];
        } else {
            if (DigitCount(digits) - dropped > kMaxUnitDigits) return false;
            units = digits * kPowersOfTen[-dropped];
        }
    }
    const std::uint64_t unit = kPowersOfTen[places];
    const std::uint64_t whole = units / unit;
    std::uint64_t fraction = units - whole * unit;
    FixedNumber number{negative, units == 0, whole != 0 ? DigitCount(whole) : 0, 0};
    // What is left of the fraction once its trailing zeros are gone are
    // the digits it shows.
    if (fraction != 0) {
        number.fractionShown = places;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --number.fractionShown;
        }
    }
    WriteFixed(
        out, fixed, number,
        [&](char16_t* p, std::int64_t width, std::int64_t separators) {
            // From the last digit back: the digits, then the zeros of the
            // "0" placeholders past them, in groups of three.
            char16_t* const end = p + width + separators;
            WriteIntegerBackwards(whole, width, layout.grouping, end);
            return end;
        },
        [&](char16_t* p, std::int64_t length) {
            WriteDigitsBackwards(fraction, number.fractionShown, p + number.fractionShown);
            for (std::int64_t k = number.fractionShown; k < length; ++k) p[k] = u'0';
        });
    return true;
}

// The number under a section of a number format with the given layout,
// or why it gives the General form instead. `decimal` holds the digits of
// the text the value was read from.
NumberOutcome WriteLaidOut(std::u16string& out, const FixedTexts& fixed, double value,
                           const ExactDecimal& decimal) {
    const SectionLayout& layout = fixed.layout;
    if (!std::isfinite(value)) return NumberOutcome::NotFinite;
    const bool negative = value < 0;
    value = std::fabs(value);

    // Scaling moves the decimal point of the digits, which is exact; the
    // double product only tells whether the scaled value still exists,
    // which only a percent can end. Zero and infinity stay as they are,
    // so the loops end there.
    if (layout.percents != 0) {
        double scaled = value;
        for (std::size_t k = 0; k < layout.scalingSeparators && scaled != 0; ++k) scaled /= 1000;
        for (std::size_t k = 0; k < layout.percents && scaled != 0 && std::isfinite(scaled); ++k)
            scaled *= 100;
        if (!std::isfinite(scaled)) return NumberOutcome::Overflow;
    }

    if (!layout.hasDigits) {
        out.resize(layout.prefixLength);
        fixed.Prefix(out.data());
        return NumberOutcome::Written;
    }

    std::uint64_t digits = 0;
    std::int64_t exponent = 0;
    if (decimal.hasWritten &&
        RoundedDigitsOfWritten(decimal, value, DecimalForm::kSignificantDigits, digits, exponent) &&
        WriteRoundedDigits(out, fixed, negative, digits, exponent + layout.shift))
        return NumberOutcome::Written;

    DecimalForm form;
    if (!decimal.hasWritten || !RoundedFormOfWritten(decimal, value, DecimalForm::kSignificantDigits, form))
        form = DecimalFormOf(value);
    form.point += layout.shift;
    form.RoundTo(form.point + layout.fractionZeros + layout.fractionOptionals);
    const bool zero = form.count == 0;
    const FixedNumber number{negative, zero, !zero && form.point > 0 ? form.point : 0,
                             zero ? std::int64_t{0} : std::max<std::int64_t>(form.count - form.point, 0)};
    WriteFixed(
        out, fixed, number,
        [&](char16_t* p, std::int64_t width, std::int64_t /*separators*/) {
            return WriteGroupedInteger(p, layout, width, width - number.integerLength,
                                       [&](std::int64_t k) { return form.DigitAt(k); });
        },
        [&](char16_t* p, std::int64_t length) {
            for (std::int64_t k = 0; k < length; ++k) p[k] = form.DigitAt(form.point + k);
        });
    return NumberOutcome::Written;
}

// The number under the first section of a number format, or why it gives
// the General form instead. `code` is the parse's code when known (empty
// otherwise), `decimal` the digits of the text the value was read from.
NumberOutcome WriteNumber(std::u16string& out, const ParsedNumberFormat& parsed, std::u16string_view code,
                          double value, const ExactDecimal& decimal) {
    if (parsed.sections.empty()) return NumberOutcome::NoSection;
    if (!std::isfinite(value)) return NumberOutcome::NotFinite;
    std::optional<SectionLayout> local;  // made only when no layout is remembered
    const SectionLayout& layout = LayoutOf(parsed, code, local);
    const FixedTexts fixed{parsed.sections.front(), layout, false, {}, {}};
    return WriteLaidOut(out, fixed, value, decimal);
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
    std::u16string out;
    WriteGeneral(out, value);
    return out;
}

void RenderNumber(std::u16string& out, double value) {
    const ParsedNumberFormat& parsed = CurrentNumberFormat();
    if (parsed.kind != FormatKind::Number) ThrowStatus(StatusInvalidArgument);
    switch (WriteNumber(out, parsed, {}, value, ExactDecimal{})) {
        case NumberOutcome::Written: return;
        case NumberOutcome::NoSection: ThrowStatus(StatusInvalidArgument);
        case NumberOutcome::NotFinite:
        case NumberOutcome::Overflow: ThrowStatus(StatusCalculationFailed);
    }
}

namespace {

// Whether values under a parse show its first section rather than the
// General form: a number or date/time format with a section, or a code of
// literal text.
bool RendersValues(const ParsedNumberFormat& parsed) {
    return !parsed.sections.empty() && (parsed.kind != FormatKind::Undetermined || ShowsOnlyText(parsed));
}

// The General form, from the digits of the text the value was read from
// where they tell it.
void WriteGeneralOf(std::u16string& out, double value, const ExactDecimal& decimal) {
    if (!WriteGeneralOfWritten(out, value, decimal)) WriteGeneral(out, value);
}

// The one rule of a value under a format: a parse that RendersValues (null:
// none) shows its date or time, or its number with the given fixed texts
// (unused for a date) where the section can show it; every other value
// takes the General form. `decimal` holds the digits of the text the value
// was read from.
[[gnu::always_inline]] inline void FormatUnder(std::u16string& out, double value, const ExactDecimal& decimal,
                                               const ParsedNumberFormat* parsed, const FixedTexts* fixed) {
    if (parsed) {
        if (parsed->kind == FormatKind::DateTime) {
            RenderDateTime(out, *parsed, value);
            return;
        }
        if (WriteLaidOut(out, *fixed, value, decimal) == NumberOutcome::Written) return;
    }
    WriteGeneralOf(out, value, decimal);
}

// The parse of a code when it RendersValues, else null: a code that does
// not parse gives the General form; running out of memory is no format
// error and goes to the caller.
const ParsedNumberFormat* RenderingParseOf(std::u16string_view code) {
    if (code.empty()) return nullptr;
    try {
        const ParsedNumberFormat& parsed = ParseNumberFormat(code, true);
        return RendersValues(parsed) ? &parsed : nullptr;
    } catch (const NumberFormatError&) {
        return nullptr;
    }
}

// FormatUnder the code's parse, its section's layout remembered per parse.
void FormatValue(std::u16string& out, double value, const ExactDecimal& decimal, std::u16string_view code) {
    const ParsedNumberFormat* parsed = RenderingParseOf(code);
    if (!parsed || parsed->kind == FormatKind::DateTime) {
        FormatUnder(out, value, decimal, parsed, nullptr);
        return;
    }
    std::optional<SectionLayout> local;  // made only when no layout is remembered
    const FixedTexts fixed{parsed->sections.front(), LayoutOf(*parsed, code, local), false, {}, {}};
    FormatUnder(out, value, decimal, parsed, &fixed);
}

}  // namespace

void FormatNumber(std::u16string& out, double value, std::u16string_view code, bool rejectNonFinite) {
    if (rejectNonFinite && !std::isfinite(value)) ThrowStatus(StatusCalculationFailed);
    FormatValue(out, value, ExactDecimal{}, code);
}

std::u16string FormatNumber(double value, std::u16string_view code, bool rejectNonFinite) {
    std::u16string out;
    FormatNumber(out, value, code, rejectNonFinite);
    return out;
}

struct CellNumberFormat::Prepared {
    // A parse that RendersValues.
    std::shared_ptr<const ParsedNumberFormat> parsed;
    SectionLayout layout;           // unless a date/time format
    std::u16string prefix, suffix;  // its fixed texts
};

CellNumberFormat::CellNumberFormat() noexcept = default;
CellNumberFormat::~CellNumberFormat() = default;
CellNumberFormat::CellNumberFormat(const CellNumberFormat&) noexcept = default;
CellNumberFormat& CellNumberFormat::operator=(const CellNumberFormat&) noexcept = default;

CellNumberFormat::CellNumberFormat(std::u16string_view code) {
    const ParsedNumberFormat* parsed = RenderingParseOf(code);
    if (!parsed) return;
    auto prepared = std::make_shared<Prepared>();
    std::shared_ptr<ParsedNumberFormat> kept = NumberFormatCache::Instance().Find(code);
    if (kept.get() != parsed) kept = std::make_shared<ParsedNumberFormat>(*parsed);
    if (kept->kind != FormatKind::DateTime) {
        const FormatSection& section = kept->sections.front();
        prepared->layout = LayOut(section);
        const SectionLayout& layout = prepared->layout;
        for (std::size_t i = 0; i < section.size(); ++i) {
            if (layout.hasDigits && i >= layout.first && i <= layout.last) continue;
            (i < layout.first ? prepared->prefix : prepared->suffix) += FixedTextOf(*section[i]);
        }
    }
    prepared->parsed = std::move(kept);
    prepared_ = std::move(prepared);
}

namespace {

// FormatUnder a prepared format (null: General), its fixed texts gathered
// beforehand.
[[gnu::always_inline]] inline void FormatValue(std::u16string& out, double value, const ExactDecimal& decimal,
                                               const CellNumberFormat::Prepared* prepared) {
    if (!prepared) {
        FormatUnder(out, value, decimal, nullptr, nullptr);
        return;
    }
    const ParsedNumberFormat& parsed = *prepared->parsed;
    const FixedTexts fixed{parsed.sections.front(), prepared->layout, true, prepared->prefix,
                           prepared->suffix};
    FormatUnder(out, value, decimal, &parsed, &fixed);
}

bool IsGeneral(std::u16string_view code) { return code.empty(); }
bool IsGeneral(const CellNumberFormat::Prepared* prepared) { return prepared == nullptr; }

// A value text that is no number, as it is.
void AssignText(std::u16string& out, std::u16string_view text) { out.assign(text); }
void AssignText(std::u16string& out, std::string_view utf8) {
    out.clear();
    Platform::AppendUtf8(out, utf8);
}

// An integer text that is its own General form: an optional '-' and at
// most 10 digits without a leading zero, or "0"; copied to out, unread,
// for the counts under General in BM_FormatCellText (bench/NumberFormatBench.cpp) and
// bench/ImportBench.cpp (numbers).
template <typename Char>
bool CopyOwnGeneralText(std::u16string& out, std::basic_string_view<Char> text) {
    const std::size_t start = !text.empty() && text[0] == Char('-') ? 1 : 0;
    const std::size_t digits = text.size() - start;
    if (digits == 0 || digits > static_cast<std::size_t>(kGeneralDigits)) return false;
    if (text[start] == Char('0') && (digits != 1 || start != 0)) return false;
    for (std::size_t k = start; k < text.size(); ++k)
        if (text[k] < Char('0') || text[k] > Char('9')) return false;
    out.resize(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) out[k] = static_cast<char16_t>(text[k]);
    return true;
}

// FormatCellText for either form of the value text, under a code or a
// prepared format.
template <typename Char, typename Format>
[[gnu::always_inline]] inline void FormatCellTextOf(std::u16string& out,
                                                    std::basic_string_view<Char> valueText, Format format) {
    if (IsGeneral(format) && CopyOwnGeneralText(out, valueText)) return;
    double number = 0;
    ExactDecimal decimal;
    if (ParseStrictDouble(valueText, &number, &decimal))
        FormatValue(out, number, decimal, format);
    else
        AssignText(out, valueText);
}

}  // namespace

void FormatCellText(std::u16string& out, std::u16string_view valueText, std::u16string_view code) {
    FormatCellTextOf(out, valueText, code);
}

void FormatCellText(std::u16string& out, std::string_view valueText, std::u16string_view code) {
    FormatCellTextOf(out, valueText, code);
}

void FormatCellText(std::u16string& out, std::u16string_view valueText, const CellNumberFormat& format) {
    FormatCellTextOf(out, valueText, format.prepared_.get());
}

void FormatCellText(std::u16string& out, std::string_view valueText, const CellNumberFormat& format) {
    FormatCellTextOf(out, valueText, format.prepared_.get());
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
    if (!out || length <= 0) return StatusInvalidArgument;
    std::vector<const char16_t*> list = SplitNulSeparatedList(texts, static_cast<std::uint32_t>(length));
    if (list.empty()) return StatusInvalidArgument;
    std::u16string_view first(list.front());
    std::u16string result;
    double number = 0;
    if (TryParseDouble(first, &number))
        FormatNumber(result, number, code ? std::u16string_view(code) : std::u16string_view(), false);
    else
        result.assign(first);
    // A result string that cannot be made is memory running out, as
    // everywhere in the formula group: 19.
    if (result.size() > 0x7FFFFFFF) return StatusCalculationFailed;
    BSTR text = SysAllocStringLen(result.data(), static_cast<UINT>(result.size()));
    if (!text) return StatusCalculationFailed;
    *out = text;
    return StatusSuccess;
}

}  // namespace Vexlor::Import::Parsers
