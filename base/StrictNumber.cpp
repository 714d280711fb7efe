#include "base/StrictNumber.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace Vexlor {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

locale_t ClassicLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

bool ParseStrictDouble(std::u16string_view text, double* value) {
    if (value) *value = 0.0;
    // Check the classic notation first, then read the checked text.
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    std::size_t digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < n && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != n) return false;

    char small[128];
    std::string large;
    char* narrow = small;
    if (n >= sizeof small) {
        large.resize(n + 1);
        narrow = large.data();
    }
    for (std::size_t k = 0; k < n; ++k) narrow[k] = static_cast<char>(text[k]);
    narrow[n] = '\0';
    // from_chars rounds as strtod does (to nearest, ties to even) and takes
    // no sign '+'; a result out of its range (an overflow, or an underflow it
    // does not round) is left to strtod, which rounds a tiny value to zero
    // or a subnormal and makes a huge one infinite.
    const char* first = narrow[0] == '+' ? narrow + 1 : narrow;
    double v = 0;
    const std::from_chars_result read = std::from_chars(first, narrow + n, v);
    if (read.ec == std::errc::result_out_of_range) {
        char* end = nullptr;
        v = strtod_l(narrow, &end, ClassicLocale());
        if (end != narrow + n) return false;
    } else if (read.ec != std::errc() || read.ptr != narrow + n) {
        return false;
    }
    if (std::isinf(v)) return false;
    if (value) *value = v;
    return true;
}

}  // namespace Vexlor
