/*
 * Turns the C library's answers about a locale into one UserLocaleInfo record: the date separator
 * and decimal point come from nl_langinfo_l, the day and month names from strftime_l. Names are
 * decoded to UTF-16 in the locale that produced them and then trimmed. One process-wide optional
 * holds the record in use; it is filled from the default locale on first use, can be overwritten,
 * and once emptied is filled again by the next use.
 */
#include "numfmt/UserLocale.h"

#include <langinfo.h>
#include <locale.h>
#include <clocale>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <memory>
#include <optional>

#include "base/Utf.h"

namespace Vexlor::Import::Parsers {
namespace {

// Multibyte text of the locale's code set to UTF-16; an undecodable byte
// becomes U+FFFD.
std::u16string Decode(const char* text, locale_t loc) {
    std::u16string out;
    // mbrtowc takes its code set from the calling thread's locale, so loc is installed for the
    // loop and the previous one put back afterwards.
    locale_t previous = uselocale(loc);
    std::mbstate_t state{};
    std::size_t length = std::strlen(text);
    std::size_t i = 0;
    while (i < length) {
        wchar_t wc = 0;
        std::size_t n = std::mbrtowc(&wc, text + i, length - i, &state);
        if (n == 0) break;
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            out.push_back(u'\uFFFD');
            // The conversion state is unspecified after an error, so it starts afresh, one byte
            // further on.
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        Platform::AppendUtf16(out, static_cast<char32_t>(wc));
        i += n;
    }
    uselocale(previous);
    return out;
}

bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0' || (c >= u'\u2000' && c <= u'\u200B') ||
           c == u'\u202F' || c == u'\u205F' || c == u'\u3000';
}

std::u16string Strftime(const char* pattern, const std::tm& tm, locale_t loc) {
    char buffer[256];
    std::size_t n = strftime_l(buffer, sizeof buffer, pattern, &tm, loc);
    // strftime_l returns 0 and leaves the buffer unspecified when the text does not fit; the
    // terminator then makes the name empty.
    buffer[n] = '\0';
    return TrimmedLocaleName(Decode(buffer, loc));
}

}  // namespace

std::u16string TrimmedLocaleName(std::u16string_view name) {
    std::size_t first = 0;
    std::size_t last = name.size();
    while (first < last && IsBlank(name[first])) ++first;
    while (last > first && IsBlank(name[last - 1])) --last;
    return std::u16string(name.substr(first, last - first));
}

char16_t ShortDateSeparator(const char* pattern) {
    for (const char* p = pattern; *p; ++p) {
        // Steps over flags, width and modifier to the conversion letter, which the loop's own
        // increment passes: "%-d.%m.%Y" skips "%-d" and returns ".".
        if (*p == '%') {
            ++p;
            while (*p && std::strchr("_-0^#EO123456789", *p)) ++p;
            if (!*p) break;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80 && !std::strchr("dMyg", *p)) return static_cast<char16_t>(c);
    }
    return u'/';
}

namespace {

UserLocaleInfo Read(locale_t loc) {
    UserLocaleInfo info;
    info.dateSeparator = ShortDateSeparator(nl_langinfo_l(D_FMT, loc));
    std::u16string radix = Decode(nl_langinfo_l(RADIXCHAR, loc), loc);
    info.decimalPoint = radix.empty() ? u'.' : radix[0];
    std::tm tm{};
    // Years count from 1900, so 124 is 2024. The names depend only on tm_wday and tm_mon, so the
    // two need not form a real date.
    tm.tm_year = 124;
    tm.tm_mday = 1;
    for (int d = 0; d < 7; ++d) {
        tm.tm_wday = d;
        info.shortDayNames[d] = Strftime("%a", tm, loc);
        info.fullDayNames[d] = Strftime("%A", tm, loc);
    }
    for (int m = 0; m < 12; ++m) {
        tm.tm_mon = m;
        info.shortMonthNames[m] = Strftime("%b", tm, loc);
        info.fullMonthNames[m] = Strftime("%B", tm, loc);
    }
    return info;
}

std::optional<UserLocaleInfo>& Current() {
    static std::optional<UserLocaleInfo> current;
    return current;
}

}  // namespace

UserLocaleInfo ReadLocaleInfo(const char* name) {
    locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return UserLocaleInfo{};
    UserLocaleInfo info = Read(loc);
    freelocale(loc);
    return info;
}

const UserLocaleInfo& UserLocale() {
    std::optional<UserLocaleInfo>& current = Current();
    if (!current) current = ReadLocaleInfo("");
    // The reference points into the shared optional, so it must not be kept across
    // ResetUserLocale.
    return *current;
}

void SetUserLocale(const UserLocaleInfo& info) { Current() = info; }

void ResetUserLocale() { Current().reset(); }

}  // namespace Vexlor::Import::Parsers
