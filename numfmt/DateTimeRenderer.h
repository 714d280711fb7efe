// Dates and times as display text. A value is a serial date: days since
// 1899-12-30 (1904-01-01 in the 1904 date system) plus the time of day as a
// fraction. The serial is first turned into a rounded count of the smallest
// unit of a second the section shows (tenths, hundredths or thousandths, as
// many digits as the code writes after the seconds; whole seconds
// otherwise, also under a code that shows no seconds: minutes and hours
// are not rounded, so 12:00:40 under "h:mm" is 12:00); every part
// (calendar day, hour, minute, second, fraction and the elapsed totals)
// comes from that count, so carries are exact. The calendar
// (proleptic Gregorian, no time zone) covers serials from 0 up to
// 9999-12-31; a value outside it, or not finite, renders in the General
// form, as does a section that writes nothing. A negative value under a code
// with an elapsed field shows "-" and the fields of its absolute value.
// Names come from the user's default locale (UserLocale).
// Tested by tests/numfmt/DateTimeRendererTest.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "numfmt/NumberFormatFragment.h"
#include "numfmt/UserLocale.h"

namespace Vexlor::Import::Parsers {

// The first serial past the calendar: 10000-01-01.
inline constexpr double kSerialDateEnd = 2958466.0;

// The day that serial 0 names: 1899-12-30, or 1904-01-01 (1462 days later)
// in the 1904 date system of some workbooks.
enum class DateSystem : std::uint8_t { Date1900, Date1904 };

// The date system that rendering uses; 1900 unless an import sets another.
[[nodiscard]] DateSystem CurrentDateSystem() noexcept;

// Sets the date system for its lifetime (the import of one sheet), then
// restores the one before.
class DateSystemScope {
public:
    explicit DateSystemScope(DateSystem system) noexcept;
    ~DateSystemScope();
    DateSystemScope(const DateSystemScope&) = delete;
    DateSystemScope& operator=(const DateSystemScope&) = delete;

private:
    DateSystem previous_;
};

// The parts of a serial that a section may show.
struct DateTimeParts {
    std::int32_t year = 1899;
    std::uint32_t month = 12;   // 1 to 12
    std::uint32_t day = 30;     // 1 to 31
    std::uint32_t weekday = 6;  // 0 Sunday to 6 Saturday
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t second = 0;
    std::uint32_t fraction = 0;        // of the second, in fractionDigits digits
    std::uint32_t fractionDigits = 3;  // 0 (whole seconds) to 3
    std::int64_t totalHours = 0;       // elapsed totals
    std::int64_t totalMinutes = 0;
    std::int64_t totalSeconds = 0;
};

// The parts of a serial, rounded to fractionDigits (0 to 3; more are 3)
// digits of the second; false when it is outside the calendar or not finite.
[[nodiscard]] bool SplitSerialDate(double value, DateTimeParts* parts, std::uint32_t fractionDigits = 3,
                                   DateSystem system = DateSystem::Date1900);

// Renders under the parser's current result, which must be a date/time
// format (else StatusInvalidArgument, 9, is thrown). The first form writes over out's
// contents in out's own storage when it is large enough.
void RenderDateTime(std::u16string& out, double value);
[[nodiscard]] std::u16string RenderDateTime(double value);
// The same under a given date/time parse, over out's contents.
void RenderDateTime(std::u16string& out, const ParsedNumberFormat& parsed, double value);

}  // namespace Vexlor::Import::Parsers
