/*
 * Turns ISO 8601 text into a serial day number with one offset that moves left to right through
 * the text. The small readers take that offset by reference and advance it past what they accept,
 * so each piece starts where the last one ended. ParseIsoDateTime chooses between a time alone and
 * a date with an optional time, and adds the day count and the day fraction. Text left over after
 * the last piece makes the whole parse fail.
 */
#include "base/IsoDateTime.h"

namespace Vexlor {
namespace {

constexpr double kSecondsPerDay = 86'400;

// Reads exactly `count` digits at text[at], moving past them.
std::optional<std::uint32_t> ReadDigits(std::string_view text, std::size_t& at, std::size_t count) {
    // The subtraction is unsigned, so at must not be beyond the end of text.
    if (text.size() - at < count) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t end = at + count; at < end; ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// A mismatch leaves at where it was, which lets callers test for optional separators.
bool Take(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

bool IsLeapYear(std::uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::uint32_t DaysInMonth(std::uint32_t year, std::uint32_t month) {
    constexpr std::uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must already be 1 to 12, as it indexes the table.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// "HH:MM[:SS[.f...]]" at text[at] as a fraction of a day.
std::optional<double> ReadTimeOfDay(std::string_view text, std::size_t& at) {
    const auto hour = ReadDigits(text, at, 2);
    if (!hour || *hour > 23 || !Take(text, at, ':')) return std::nullopt;
    const auto minute = ReadDigits(text, at, 2);
    if (!minute || *minute > 59) return std::nullopt;
    double seconds = *hour * 3600.0 + *minute * 60.0;
    if (Take(text, at, ':')) {
        const auto second = ReadDigits(text, at, 2);
        if (!second || *second > 59) return std::nullopt;
        seconds += *second;
        if (Take(text, at, '.')) {
            // Digits past a nanosecond change nothing a display shows.
            double fraction = 0;
            double scale = 1;
            std::size_t digits = 0;
            for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
                // Digits after the ninth are still consumed, or the final end-of-text check would
                // reject them.
                if (digits >= 9) continue;
                scale /= 10;
                fraction += (text[at] - '0') * scale;
            }
            if (digits == 0) return std::nullopt;
            seconds += fraction;
        }
    }
    return seconds / kSecondsPerDay;
}

}  // namespace

std::int64_t DaysSince18991230(std::int32_t year, std::uint32_t month, std::uint32_t day) {
    // Counted in eras of 400 years from 0000-03-01, so that the leap day
    // ends each year.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    // Rounds down for negative years too: y = -1 gives era -1 and yearOfEra 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // Months count from March as 0, and the formula gives the days before each: April gives 155 /
    // 5 = 31, May 308 / 5 = 61.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1900-01-01: 4 * 146097 + 109513 - 693899 = 2.
    return era * 146'097 + dayOfEra - 693'899;  // 0000-03-01 to 1899-12-30
}

std::optional<IsoDateTime> ParseIsoDateTime(std::string_view text) {
    IsoDateTime result;
    std::size_t at = 0;
    std::optional<double> time;
    // A colon at index 2 can only be a time, since a date starts with four digits.
    if (text.size() > 2 && text[2] == ':') {
        time = ReadTimeOfDay(text, at);
        if (!time) return std::nullopt;
        result.serial = *time;
    } else {
        const auto year = ReadDigits(text, at, 4);
        if (!year || !Take(text, at, '-')) return std::nullopt;
        const auto month = ReadDigits(text, at, 2);
        if (!month || *month < 1 || *month > 12 || !Take(text, at, '-')) return std::nullopt;
        const auto day = ReadDigits(text, at, 2);
        if (!day || *day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
        result.hasDate = true;
        result.serial =
            static_cast<double>(DaysSince18991230(static_cast<std::int32_t>(*year), *month, *day));
        if (Take(text, at, 'T')) {
            time = ReadTimeOfDay(text, at);
            if (!time) return std::nullopt;
            // The time counts forward even from a negative day: 1899-12-29T12:00 gives -1 + 0.5 =
            // -0.5.
            result.serial += *time;
        }
    }
    // After a date alone the Z stays unread, so the next check refuses it.
    if (time) (void)Take(text, at, 'Z');
    if (at != text.size()) return std::nullopt;
    return result;
}

}  // namespace Vexlor
