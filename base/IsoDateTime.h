// Dates and times written in the extended form of ISO 8601, as cells of
// type d hold them, read as serial dates: days since 1899-12-30 plus the
// time of day as a fraction, in the proleptic Gregorian calendar and without
// time zones. Tested by tests/exports/ImportResultsTest.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Vexlor {

// Days from 1899-12-30 to the date; month 1 to 12, day 1 to 31.
[[nodiscard]] std::int64_t DaysSince18991230(std::int32_t year, std::uint32_t month, std::uint32_t day);

struct IsoDateTime {
    double serial = 0;     // a time alone is a fraction of a day, below 1
    bool hasDate = false;  // false: a time of day alone
};

// "YYYY-MM-DD", optionally followed by "THH:MM", then ":SS", then "." and the
// digits of a fraction of a second; or the time of day alone ("HH:MM...").
// A "Z" may follow a time. Nothing else is read: no blanks, no other time zone, no
// week or ordinal dates. A day past the end of its month, an hour of 24 or a
// 60th second is none.
[[nodiscard]] std::optional<IsoDateTime> ParseIsoDateTime(std::string_view text);

}  // namespace Vexlor
