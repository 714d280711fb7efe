// What number and date rendering take from the user's default locale (the
// locale of the empty name): the short-date separator, the decimal point,
// and day and month names, all as UTF-16. Read once, on first use, through
// the C library; a default locale that is not installed falls back to the
// classic locale. Tests pin the values with SetUserLocale.
// Tested by tests/numfmt/DateTimeRendererTest.cpp.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Vexlor::Import::Parsers {

struct UserLocaleInfo {
    char16_t dateSeparator = u'/';
    char16_t decimalPoint = u'.';
    std::array<std::u16string, 7> shortDayNames;  // Sunday first
    std::array<std::u16string, 7> fullDayNames;
    std::array<std::u16string, 12> shortMonthNames;  // January first
    std::array<std::u16string, 12> fullMonthNames;
};

// The values of the user's default locale, read on first use.
[[nodiscard]] const UserLocaleInfo& UserLocale();

// The values of a named locale ("C", "C.UTF-8" ...); the classic locale's
// when the name is not installed.
[[nodiscard]] UserLocaleInfo ReadLocaleInfo(const char* name);

// The separator of a C library short-date pattern: its first character that
// is neither part of a conversion nor one of d, M, y, g ("." of "%d.%m.%Y");
// "/" when there is none.
[[nodiscard]] char16_t ShortDateSeparator(const char* pattern);

// A day or month name of the C library without the blanks around it (some
// locales pad names: ja_JP writes a blank before "4" and the month sign).
[[nodiscard]] std::u16string TrimmedLocaleName(std::u16string_view name);

// Replaces the process-wide values (tests pin a locale this way).
void SetUserLocale(const UserLocaleInfo& info);

// Forgets the values, so the next use reads the default locale again.
void ResetUserLocale();

}  // namespace Vexlor::Import::Parsers
