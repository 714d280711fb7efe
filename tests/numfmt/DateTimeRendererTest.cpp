/*
 * Renders serial day numbers as date and time text under many format codes and compares the
 * results with fixed texts, mainly through rows of code, value and expected text. One test skips
 * the text and holds SplitSerialDate against std::chrono and integer division. The parser's last
 * result, the user locale and the date system are state that outlives a call. FormatNumber is
 * given its code, while RenderDateTime works on whatever was parsed last, so a ParseNumberFormat
 * call has to come before it. Tests that need other locale data set it before they render.
 */
#include "numfmt/DateTimeRenderer.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "NumberFormatTestSupport.h"
#include "numfmt/NumberFormatParser.h"
#include "numfmt/NumberRenderer.h"
#include "numfmt/UserLocale.h"

namespace Vexlor::Import::Parsers {
namespace {

// The expected texts hold English day and month names, "/" between date parts and "." before
// fractions, so they are only right under a locale that supplies these.
class DateTimeRendererTest : public NumberFormatStateTest {
protected:
    // SectionTraitsFollowTheirParse also calls this itself, to put the same locale back after it
    // resets the state.
    UserLocaleInfo Locale() const override { return ReadLocaleInfo("C.UTF-8"); }
};

constexpr double kNewYear2024 = 45292;  // 2024-01-01, a Monday

// newlocale only builds a handle and leaves the process's current locale alone. It returns zero
// for a name it cannot load; a handle it does return belongs to the caller and has to be freed.
bool LocaleInstalled(const char* name) {
    locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return false;
    freelocale(loc);
    return true;
}
// One second as a fraction of a day: 125 * kSecond after a full hour shows as 02:05 under mm:ss.
constexpr double kSecond = 1.0 / 86400;

// Serial 2 is 1900-01-01, so serial 60 is 58 days later, 1900-02-28, and 61 is March 1. Serial 1
// still lies in 1899, which is why its two-digit year is 99.
TEST_F(DateTimeRendererTest, Dates) {
    ExpectRenders({
        {u"d-mmm-yy", kNewYear2024 + 0.75, u"1-Jan-24"},
        {u"mm-dd-yy", kNewYear2024 + 0.75, u"01-01-24"},
        {u"dddd\", \"mmmm d\", \"yyyy", kNewYear2024, u"Monday, January 1, 2024"},
        {u"dddd, mmmm", kNewYear2024, u"Monday, January"},  // "," is text in a date
        {u"ddd dd mmm", kNewYear2024 + 45, u"Thu 15 Feb"},
        {u"mmmmm", kNewYear2024, u"J"},
        {u"m/d/yyyy", 25569, u"1/1/1970"},
        {u"d-mmm-yy", 25569, u"1-Jan-70"},
        {u"yyyy-mm-dd", 60, u"1900-02-28"},  // no 1900 leap day
        {u"yyyy-mm-dd", 61, u"1900-03-01"},
        {u"yyyy-mm-dd", 2958465.5, u"9999-12-31"},
        {u"d-mmm-yy", 1, u"31-Dec-99"},
        {u"dd.mm.yyyy", 36526, u"01.01.2000"},
        {u"yyyy b1 e g r", 36526, u"2000    "},  // calendar ids and r, g, e write nothing
    });
}

// An m is the minutes when it follows an hour or precedes seconds, and the month otherwise: at
// 18:05 on January 1, "h:m" gives 18:5, while "m" alone gives 1. Twelve-hour clocks write both
// midnight and noon as 12.
TEST_F(DateTimeRendererTest, TimesAndAmPm) {
    ExpectRenders({
        {u"h:mm AM/PM", kNewYear2024 + 0.75, u"6:00 PM"},
        {u"h:mm:ss", kNewYear2024 + 0.75, u"18:00:00"},
        {u"h AM/PM", kNewYear2024, u"12 AM"},
        {u"hh:mm A/P", kNewYear2024 + 0.5, u"12:00 P"},
        {u"h:mm:ss AM/PM", kNewYear2024 + 0.25 + 5 * kSecond, u"6:00:05 AM"},
        {u"m/d/yy h:mm", kNewYear2024 + 0.75, u"1/1/24 18:00"},
        {u"[$-409]h:mm AM/PM;@", kNewYear2024 + 0.75, u"6:00 PM"},
        {u"[Red]hh\\h mm\\m", kNewYear2024 + 0.75, u"18h 00m"},
        {u"mm:ss", kNewYear2024 + 0.75 + 125 * kSecond, u"02:05"},
        {u"m", kNewYear2024 + 0.75, u"1"},  // month, not minutes
        {u"h:m", kNewYear2024 + 0.75 + 300 * kSecond, u"18:5"},
        {u"mmss.0", kNewYear2024 + 0.5 * kSecond, u"0000.5"},
        {u"ss.00", kNewYear2024 + 12.5 * kSecond, u"12.50"},
        {u"ss.0000", kNewYear2024 + 12.5 * kSecond, u"12.5000"},
        {u"AM/PM", kNewYear2024 + 0.75, u"PM"},  // the hour decides, though none is shown
        {u"dddd", kNewYear2024 + 0.75, u"Monday"},
    });
}

// A bracketed field shows the whole count since serial 0 and does not wrap: 1.5 days are 36 hours
// or 2160 minutes. Fields outside brackets still read the calendar and the clock, so "d [s]" of
// 0.5 is day 30, from 1899-12-30, and 43200 seconds.
TEST_F(DateTimeRendererTest, ElapsedTime) {
    ExpectRenders({
        {u"[h]:mm:ss", 1.5, u"36:00:00"},
        {u"[hh]:mm", 1.5, u"36:00"},
        {u"[mm]:ss", 1.5, u"2160:00"},
        {u"[m]:ss", 0.5, u"720:00"},
        {u"d [s]", 0.5, u"30 43200"},
        {u"[ss] ss.000", 0.5 + 0.25 * kSecond, u"43200 00.250"},
        {u"[m]", 0.5, u"720"},  // an elapsed bracket alone is a time code
        {u"[h]:mm", 2958465.5, u"71003172:00"},
    });
}

// Mended behaviour: one rounded count of milliseconds gives every part.
TEST_F(DateTimeRendererTest, MillisecondCountCarries) {
    // The first value is a fraction of a microsecond short of 14:30, so cutting instead of
    // rounding would show 14:29. 0.9999999999 is 8.64 microseconds short of midnight; the rounding
    // carries into the date too, giving 0:00 on 1899-12-31 and not 0:00 on the day before.
    ExpectRenders({
        {u"h:mm", 45292.604166666664, u"14:30"},
        {u"h:mm:ss", 45292.604166666664, u"14:30:00"},
        {u"ss.000", 12.05 * kSecond, u"12.050"},
        {u"ss.000", 12.0005 * kSecond, u"12.001"},
        {u"h:mm:ss.000", 0.9999999999, u"0:00:00.000"},  // rounds into the next day
        {u"yyyy-mm-dd", 0.9999999999, u"1899-12-31"},
        {u"[h]:mm:ss", 1 - 0.0001 * kSecond, u"24:00:00"},
    });
}

// Mended behaviour: the calendar starts at serial 0, before 1970.
TEST_F(DateTimeRendererTest, CalendarCoversSerialsFromZero) {
    // Serial 25569 is 1970-01-01, so these values all lie before the Unix epoch. A bare time such
    // as 0.5 belongs here as well, since its date part is serial 0.
    ExpectRenders({
        {u"h:mm", 0.5, u"12:00"},
        {u"mm:ss", 0.5, u"00:00"},
        {u"d-mmm-yy", 25568, u"31-Dec-69"},
        {u"yyyy-mm-dd hh:mm", 0, u"1899-12-30 00:00"},
        {u"dddd", 0, u"Saturday"},
    });
}

// Every day of the calendar in both date systems, and times of day at
// every fraction width, split as the standard calendar and plain division
// of the rounded count split them.
TEST_F(DateTimeRendererTest, SplitMatchesTheStandardCalendar) {
    using namespace std::chrono;
    // Serial 0 of the 1900 system. The 1904 system starts 1462 days later, at 1904-01-01, so
    // adding firstDay lets one epoch serve both.
    const sys_days epoch = sys_days(year{1899} / December / 30);
    for (const DateSystem system : {DateSystem::Date1900, DateSystem::Date1904}) {
        const std::int64_t firstDay = system == DateSystem::Date1904 ? 1462 : 0;
        int failures = 0;
        // The last day is serial 2958465, or 2957003 in the 1904 system, both 9999-12-31. Stopping
        // after five mismatches keeps a systematic error from printing millions of lines.
        for (std::int64_t serial = 0; serial + firstDay < 2958466 && failures < 5; ++serial) {
            DateTimeParts parts;
            // A refused serial ends the whole test here, whereas a wrong date below is counted and
            // the loop goes on.
            ASSERT_TRUE(SplitSerialDate(static_cast<double>(serial), &parts, 3, system)) << serial;
            const sys_days date = epoch + days(serial + firstDay);
            const year_month_day ymd(date);
            // c_encoding counts from Sunday as 0, so parts.weekday has to as well; the locale's
            // day names are indexed the same way, with Monday at 1.
            if (parts.year != static_cast<int>(ymd.year()) ||
                parts.month != static_cast<unsigned>(ymd.month()) ||
                parts.day != static_cast<unsigned>(ymd.day()) ||
                parts.weekday != weekday(date).c_encoding()) {
                ++failures;
                ADD_FAILURE() << "serial " << serial << ": " << parts.year << "-" << parts.month << "-"
                              << parts.day << " day " << parts.weekday;
            }
        }
    }
    // The fixed seed makes a failing value come up again on the next run.
    std::mt19937_64 random(20261227);
    // The upper bound stays 864 seconds short of serial 2958466, so no rounding can carry a value
    // out of the calendar, where the split would be refused.
    std::uniform_real_distribution<double> serials(0, 2958465.99);
    for (int i = 0; i < 300000; ++i) {
        // Every third value is a whole day plus a whole number of seconds, the kind that sits
        // right on a field boundary. As 3 and 4 share no factor, both kinds of value meet all four
        // digit widths.
        const double value =
            i % 3 == 0 ? std::floor(serials(random)) + (i % 86400) / 86400.0 : serials(random);
        const std::uint32_t digits = static_cast<std::uint32_t>(i % 4);  // 0: whole seconds
        const std::int64_t perSecond = digits == 0 ? 1 : digits == 1 ? 10 : digits == 2 ? 100 : 1000;
        // The expected count in the finest unit shown, with halves rounded away from zero. Each
        // part below is divided out of this one number, so no two parts can disagree about a
        // carry.
        const std::int64_t total = std::llround(value * static_cast<double>(86400 * perSecond));
        DateTimeParts parts;
        ASSERT_TRUE(SplitSerialDate(value, &parts, digits));
        // For 0.0854629 of a day with one digit, total is 73840 tenths: hour 2, minute 123 % 60 =
        // 3, second 7384 % 60 = 4, fraction 0.
        const std::int64_t ofDay = total % (86400 * perSecond);
        SCOPED_TRACE(value);
        ASSERT_EQ(parts.hour, ofDay / (3600 * perSecond));
        ASSERT_EQ(parts.minute, ofDay / (60 * perSecond) % 60);
        ASSERT_EQ(parts.second, ofDay / perSecond % 60);
        ASSERT_EQ(parts.fraction, ofDay % perSecond);
        ASSERT_EQ(parts.totalHours, total / (3600 * perSecond));
        ASSERT_EQ(parts.totalMinutes, total / (60 * perSecond));
        ASSERT_EQ(parts.totalSeconds, total / perSecond);
        // The date comes from the rounded count and not from the floor of value, so a time rounded
        // up to midnight also moves to the next day.
        const year_month_day ymd(epoch + days(total / (86400 * perSecond)));
        ASSERT_EQ(parts.year, static_cast<int>(ymd.year()));
        ASSERT_EQ(parts.month, static_cast<unsigned>(ymd.month()));
        ASSERT_EQ(parts.day, static_cast<unsigned>(ymd.day()));
    }
}

// Doubles near three million are about 4.7e-10 apart, so 2958465.9999999999 is already 2958466
// when it is read. 1e300 days fit no 64-bit count of seconds, and NaN fails every ordered
// comparison, so the range has to be settled before a value is turned into a count.
TEST_F(DateTimeRendererTest, OutsideTheCalendarIsGeneral) {
    ExpectRenders({
        {u"d-mmm-yy", -1, u"-1"},
        {u"h:mm", -0.5, u"-0.5"},
        {u"yyyy", 2958466, u"2958466"},
        {u"yyyy", 2958465.9999999999, u"2958466"},
        {u"yyyy", 1e300, u"1e+300"},
        {u"h:mm", std::numeric_limits<double>::infinity(), u"inf"},
        {u"h:mm", std::nan(""), u"nan"},
        {u"e", 5, u"5"},  // a section that writes nothing
        {u"b", 5, u"5"},  // a code without sections
    });
}

// The 1904 date system counts serials from 1904-01-01 while a scope holds it.
TEST_F(DateTimeRendererTest, DateSystem1904) {
    {
        // The system holds until the end of the enclosing block, which is why the last two checks
        // stand outside it.
        const DateSystemScope scope(DateSystem::Date1904);
        EXPECT_EQ(CurrentDateSystem(), DateSystem::Date1904);
        // The calendar is shifted by 1462 days: 43830 + 1462 = 45292, which is 2024-01-01, and
        // 2957003 is the last day allowed. Elapsed fields are not shifted, so 1.5 remains 36:00.
        ExpectRenders({
            {u"yyyy-mm-dd dddd", 0, u"1904-01-01 Friday"},
            {u"yyyy-mm-dd", 43830, u"2024-01-01"},
            {u"yyyy-mm-dd hh:mm", 0.999999999, u"1904-01-02 00:00"},
            {u"yyyy-mm-dd", 2957003.5, u"9999-12-31"},
            {u"yyyy-mm-dd", 2957004, u"2957004"},
            {u"yyyy-mm-dd", -1, u"-1"},
            {u"[h]:mm", 1.5, u"36:00"},
            {u"[h]:mm", -1.5, u"-36:00"},
        });
        {
            const DateSystemScope inner(DateSystem::Date1900);
            EXPECT_EQ(FormatNumber(0, u"yyyy-mm-dd"), u"1899-12-30");
        }
        // Leaving the inner scope has to bring back the system that was set around it, 1904, and
        // not the default.
        EXPECT_EQ(FormatNumber(0, u"yyyy-mm-dd"), u"1904-01-01");
    }
    EXPECT_EQ(CurrentDateSystem(), DateSystem::Date1900);
    EXPECT_EQ(FormatNumber(0, u"yyyy-mm-dd"), u"1899-12-30");
}

// A code with an elapsed field shows a negative value as "-" and the fields
// of its absolute value; other codes keep the General form.
TEST_F(DateTimeRendererTest, NegativeDurations) {
    // The sign depends on the rounded count. A quarter second is 2.5 tenths and rounds to 3,
    // giving -00:00.3, while 0.004 seconds is 0.4 hundredths and rounds to 0, so no "-" is
    // written.
    ExpectRenders({
        {u"[h]:mm", -0.5, u"-12:00"},
        {u"[h]:mm:ss", -1.5 - 5 * kSecond, u"-36:00:05"},
        {u"[mm]:ss.0", -0.25 * kSecond, u"-00:00.3"},
        {u"[h]:mm:ss.00", -0.004 * kSecond, u"0:00:00.00"},  // rounds to zero: no sign
        {u"[h] d", -1.5, u"-36 31"},                         // the calendar fields of the absolute value
        {u"[h]:mm", -std::numeric_limits<double>::infinity(), u"-inf"},
        {u"h:mm", -0.5, u"-0.5"},
        {u"d-mmm", -1, u"-1"},
    });
}

TEST_F(DateTimeRendererTest, LocaleNamesSeparatorAndDecimalPoint) {
    UserLocaleInfo info = ReadLocaleInfo("C");
    // An unquoted "/" in a code stands for the locale's separator, so d/m/yy gives 1.1.24 here.
    info.dateSeparator = u'.';
    // The decimal point replaces a "." only where it follows seconds. After an hour the "." is
    // plain text, though the 0 behind it still shows tenths of a second.
    info.decimalPoint = u',';
    info.shortMonthNames[0] = u"Jän";
    info.fullDayNames[1] = u"Montag";
    SetUserLocale(info);
    ExpectRenders({
        {u"d/m/yy", kNewYear2024, u"1.1.24"},
        {u"d\"/\"m/yy", kNewYear2024, u"1/1.24"},  // a quoted "/" stays
        {u"dd-mmm", kNewYear2024, u"01-J?n"},
        {u"dddd", kNewYear2024, u"Montag"},
        {u"ss.0", 12.5 * kSecond, u"12,5"},  // the locale's point after seconds
        {u"h.0", 12.5 * kSecond, u"0.5"},    // "." elsewhere
    });
}

TEST_F(DateTimeRendererTest, TimeZoneHasNoEffect) {
    const char* saved = std::getenv("TZ");
    // Copied because the setenv calls below may invalidate the pointer that getenv returned.
    std::string previous = saved ? saved : "";
    // These zones lie behind, on and ahead of UTC, one of them by a half hour. A conversion
    // through local time would move the hour or the date in at least one.
    for (const char* zone : {"UTC", "America/Los_Angeles", "Asia/Kolkata", "Pacific/Kiritimati"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; without it the new zone might not reach its local
        // time functions.
        tzset();
        EXPECT_EQ(FormatNumber(kNewYear2024 + 0.75, u"yyyy-mm-dd hh:mm"), u"2024-01-01 18:00");
        EXPECT_EQ(FormatNumber(25569, u"yyyy-mm-dd hh:mm"), u"1970-01-01 00:00");
    }
    // An unset TZ and an empty one do not mean the same, so a variable that was absent is removed.
    // The checks above are EXPECTs, which carry on after a mismatch, so this part is still
    // reached.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A locale that cannot be loaded yields the classic English names instead of empty ones, so dates
// stay readable under a wrong locale name.
TEST_F(DateTimeRendererTest, ClassicLocaleNamesAndMissingLocaleFallback) {
    UserLocaleInfo classic = ReadLocaleInfo("C");
    EXPECT_EQ(classic.shortDayNames[0], u"Sun");
    EXPECT_EQ(classic.fullMonthNames[11], u"December");
    EXPECT_EQ(classic.dateSeparator, u'/');
    EXPECT_EQ(classic.decimalPoint, u'.');
    UserLocaleInfo missing = ReadLocaleInfo("xx_NOT_INSTALLED.UTF-8");
    EXPECT_EQ(missing.shortMonthNames[0], u"Jan");
    SetUserLocale(missing);
    EXPECT_EQ(FormatNumber(kNewYear2024, u"d-mmm-yy"), u"1-Jan-24");
}

// Blanks here include the no-break space U+00A0 and the ideographic space U+3000, besides tabs and
// line ends. Those inside a name stay, and a name made only of blanks becomes empty.
TEST(UserLocaleTest, NamesLoseTheBlanksAroundThem) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u" 4\u6708", u"4\u6708"},          {u"Jan", u"Jan"}, {u"  ", u""},         {u"", u""},
        {u"\u3000\u706B\u00A0", u"\u706B"}, {u"a b", u"a b"}, {u"\tMay\n", u"May"},
    };
    for (auto [name, expected] : cases) {
        SCOPED_TRACE(Narrow(name));
        EXPECT_EQ(TrimmedLocaleName(name), expected);
    }
    // A locale that pads its month names, where it is installed.
    if (LocaleInstalled("ja_JP.UTF-8")) {
        // The guard is needed because a missing locale falls back to English names, and the checks
        // below would then fail on "Apr".
        UserLocaleInfo japanese = ReadLocaleInfo("ja_JP.UTF-8");
        EXPECT_EQ(japanese.shortMonthNames[3], u"4\u6708");
        SetUserLocale(japanese);
        EXPECT_EQ(FormatNumber(45383, u"mmm"), u"4\u6708");
        // Serial 45383 is 2024-04-01. The code mmmmm takes only the first unit of the month name,
        // so padding left in front of it would show as a blank instead of 4.
        EXPECT_EQ(FormatNumber(45383, u"mmmmm"), u"4");
    }
}

// The separator is the text after the first conversion, with its flags and modifiers counted as
// part of it: the "-" in %-d is no separator. A pattern without one, such as %F, an empty one or a
// lone %, gives "/".
TEST(UserLocaleTest, ShortDateSeparatorOfPatterns) {
    EXPECT_EQ(ShortDateSeparator("%m/%d/%y"), u'/');
    EXPECT_EQ(ShortDateSeparator("%d.%m.%Y"), u'.');
    EXPECT_EQ(ShortDateSeparator("%Y-%m-%d"), u'-');
    EXPECT_EQ(ShortDateSeparator("%-d/%-m/%Ey"), u'/');
    EXPECT_EQ(ShortDateSeparator("%F"), u'/');
    EXPECT_EQ(ShortDateSeparator(""), u'/');
    EXPECT_EQ(ShortDateSeparator("%"), u'/');
}

// RenderDateTime takes no code, so the parse before it decides the outcome. With a number format
// it throws a std::uint16_t, which a handler for std::exception does not catch.
TEST_F(DateTimeRendererTest, RenderDateTimeNeedsADateFormat) {
    ParseNumberFormat(u"0.00", true);
    EXPECT_THROW((void)RenderDateTime(1), std::uint16_t);
    ParseNumberFormat(u"yyyy", true);
    EXPECT_EQ(RenderDateTime(1), u"1899");
}

// A date or time is written over the caller's string: whatever it held
// before is gone, and once it has room its storage is kept from one value
// to the next, also for the General form a value outside the calendar gets.
TEST_F(DateTimeRendererTest, WritesIntoTheCallersString) {
    std::u16string out;
    // 64 units are more than any text in this test needs, so nothing here has cause to reallocate.
    // A changed data pointer then means that the string was replaced and not written over.
    out.reserve(64);
    const char16_t* const storage = out.data();
    const RenderCase cases[] = {
        {u"dddd\", \"mmmm d\", \"yyyy", kNewYear2024, u"Monday, January 1, 2024"},
        {u"d mmm yyyy hh:mm", kNewYear2024 + 0.75, u"1 Jan 2024 18:00"},
        {u"[h]:mm:ss", -1.5 - 5 * kSecond, u"-36:00:05"},
        {u"[h]:mm:ss.00", -0.004 * kSecond, u"0:00:00.00"},
        {u"yyyy-mm-dd hh:mm:ss.000", 1 - 0.0001 * kSecond, u"1899-12-31 00:00:00.000"},
        {u"h:mm AM/PM", kNewYear2024 + 0.75, u"6:00 PM"},
        {u"e", 5, u"5"},
        {u"d-mmm-yy", -1, u"-1"},
    };
    // The second round meets every code again after all the others have been used in between.
    for (int round = 0; round < 2; ++round) {
        for (const RenderCase& c : cases) {
            SCOPED_TRACE(Narrow(c.code));
            out.assign(u"left over from the cell before");
            FormatNumber(out, c.value, c.code, false);
            EXPECT_EQ(Narrow(out), Narrow(c.expected));
            EXPECT_EQ(out.data(), storage);
            // Parsed here because RenderDateTime below renders the parser's current result, not a
            // code passed to it.
            ParseNumberFormat(c.code, true);
            out.assign(u"left over");
            RenderDateTime(out, c.value);
            EXPECT_EQ(Narrow(out), Narrow(c.expected));
            EXPECT_EQ(RenderDateTime(c.value), c.expected);
        }
    }
}

// Sections longer than the renderer writes at a time: literal texts and
// fields of every length on both sides of where it hands text on, in order.
TEST_F(DateTimeRendererTest, LongSectionsKeepTheirOrder) {
    for (std::size_t length : {1u, 9u, 60u, 63u, 64u, 65u, 127u, 200u}) {
        const std::u16string literal(length, u'a');
        std::u16string code, expected;
        // Six repeats make even the shortest literal cross 64 units: with length 1 each repeat
        // writes 13 units, 78 in all. Fields and literals thus meet that mark at shifting offsets.
        for (int k = 0; k < 6; ++k) {
            code += u"yyyy\"" + literal + u"\"mmmm-";
            expected += u"2024" + literal + u"January-";
        }
        // A fraction wider than three digits is filled with zeros, as the count goes no finer than
        // milliseconds.
        code += u"ss.000" + std::u16string(length, u'0');
        expected += u"00.000" + std::u16string(length, u'0');
        SCOPED_TRACE(std::to_string(length));
        EXPECT_EQ(Narrow(FormatNumber(kNewYear2024, code)), Narrow(expected));
    }
}

// Every kind of field, and the one-unit texts between fields, under values
// across the calendar and the clock (the same values for every code), as
// fixed texts.
TEST_F(DateTimeRendererTest, EveryKindOfFieldAgainstFixedTexts) {
    // The last value is 7383.99456 seconds, so its rounding depends on the code: the seconds read
    // 03.995 with three or more digits, 03.99 with two, and 04 with one or none. 60.999994 ends at
    // 59.4816 seconds, which stays 59 when no fraction is shown.
    constexpr double values[] = {kNewYear2024 + 0.75, 1.5 + 37 * kSecond,   60.999994, 36526.25,
                                 2958465.9999,        0.5 + 0.05 * kSecond, 0.0854629};
    // Column k belongs to values[k]. A row with too many texts does not compile, but one with too
    // few compiles and leaves empty texts at its end, so a new value needs a new column in every
    // row.
    struct Row {
        std::u16string_view code;
        std::u16string_view expected[std::size(values)];
    };
    // The widths differ by field: [hh] pads to two digits, so 2 hours show as 02, while [h] writes
    // 2. y gives two digits of the year and yyy all four. The e, g and b1 fields write nothing,
    // but the blanks around them stay.
    const Row rows[] = {
        {u"d-mmm-yy",
         {u"1-Jan-24", u"31-Dec-99", u"28-Feb-00", u"1-Jan-00", u"31-Dec-99", u"30-Dec-99", u"30-Dec-99"}},
        {u"dddd, mmmm d, yyyy",
         {u"Monday, January 1, 2024", u"Sunday, December 31, 1899", u"Wednesday, February 28, 1900",
          u"Saturday, January 1, 2000", u"Friday, December 31, 9999", u"Saturday, December 30, 1899",
          u"Saturday, December 30, 1899"}},
        {u"m/d/yy h:mm AM/PM",
         {u"1/1/24 6:00 PM", u"12/31/99 12:00 PM", u"2/28/00 11:59 PM", u"1/1/00 6:00 AM",
          u"12/31/99 11:59 PM", u"12/30/99 12:00 PM", u"12/30/99 2:03 AM"}},
        {u"mmmmm dd y", {u"J 01 24", u"D 31 99", u"F 28 00", u"J 01 00", u"D 31 99", u"D 30 99", u"D 30 99"}},
        {u"mmmmm yy dd",
         {u"J 24 01", u"D 99 31", u"F 00 28", u"J 00 01", u"D 99 31", u"D 99 30", u"D 99 30"}},
        {u"dddd ddd hh:mm:ss.00",
         {u"Monday Mon 18:00:00.00", u"Sunday Sun 12:00:37.00", u"Wednesday Wed 23:59:59.48",
          u"Saturday Sat 06:00:00.00", u"Friday Fri 23:59:51.36", u"Saturday Sat 12:00:00.05",
          u"Saturday Sat 02:03:03.99"}},
        {u"[h]:mm:ss.000000",
         {u"1087026:00:00.000000", u"36:00:37.000000", u"1463:59:59.482000", u"876630:00:00.000000",
          u"71003183:59:51.360000", u"12:00:00.050000", u"2:03:03.995000"}},
        {u"[mm]:ss",
         {u"65221560:00", u"2160:37", u"87839:59", u"52597800:00", u"4260191039:51", u"720:00", u"123:04"}},
        {u"[ss].0 a/p",
         {u"3913293600.0 p", u"129637.0 p", u"5270399.5 p", u"3155868000.0 a", u"255611462391.4 p",
          u"43200.1 p", u"7384.0 a"}},
        {u"h:mm:ss.0 \"x\"",
         {u"18:00:00.0 x", u"12:00:37.0 x", u"23:59:59.5 x", u"6:00:00.0 x", u"23:59:51.4 x", u"12:00:00.1 x",
          u"2:03:04.0 x"}},
        {u"yyyy-mm-dd e g b1",
         {u"2024-01-01   ", u"1899-12-31   ", u"1900-02-28   ", u"2000-01-01   ", u"9999-12-31   ",
          u"1899-12-30   ", u"1899-12-30   "}},
        {u"d.m.yy s.0",
         {u"1.1.24 0.0", u"31.12.99 37.0", u"28.2.00 59.5", u"1.1.00 0.0", u"31.12.99 51.4", u"30.12.99 0.1",
          u"30.12.99 4.0"}},
        {u"[hh] yyy s:m",
         {u"1087026 2024 0:0", u"36 1899 37:0", u"1463 1900 59:59", u"876630 2000 0:0",
          u"71003183 9999 51:59", u"12 1899 0:0", u"02 1899 4:3"}},
    };
    for (const Row& row : rows) {
        for (std::size_t k = 0; k < std::size(values); ++k) {
            SCOPED_TRACE(Narrow(row.code) + " of " + std::to_string(values[k]));
            EXPECT_EQ(Narrow(FormatNumber(values[k], row.code)), Narrow(row.expected[k]));
        }
    }
}

// What a code's first section needs for every value is worked out once per
// parse: codes taking turns, and parses made anew in place of each other,
// each render as their own.
TEST_F(DateTimeRendererTest, SectionTraitsFollowTheirParse) {
    // Neighbouring rows differ in what the section needs: an elapsed field that permits a sign, a
    // twelve-hour clock, or the number of fraction digits. Traits carried over from the row before
    // would change the text.
    const RenderCase cases[] = {
        {u"[h]:mm", -1.5, u"-36:00"},
        {u"h:mm AM/PM", 0.75, u"6:00 PM"},
        {u"ss.00", 12.5 * kSecond, u"12.50"},
        {u"h:mm", 0.75, u"18:00"},
        {u"[mm]:ss.0", -0.25 * kSecond, u"-00:00.3"},
    };
    for (int round = 0; round < 3; ++round) {
        for (const RenderCase& c : cases) {
            SCOPED_TRACE(Narrow(c.code) + " in round " + std::to_string(round));
            EXPECT_EQ(Narrow(FormatNumber(c.value, c.code)), Narrow(c.expected));
            // Renders straight from a new parse, so the result of FormatNumber and that of the
            // parser are both checked in every turn.
            ParseNumberFormat(c.code, false);
            EXPECT_EQ(Narrow(RenderDateTime(c.value)), Narrow(c.expected));
        }
        // The last round starts from reset state. The fixture's locale is set again so that the
        // round does not depend on which locale the reset leaves behind.
        if (round == 1) {
            ResetNumberFormatState();
            SetUserLocale(Locale());
        }
    }
}

// No time is measured; work that grew with the square of 262144 would show as a very long run. The
// sizes prove that nothing was cut: "00." plus n digits, then 65536 times "24:" plus "00".
TEST_F(DateTimeRendererTest, LongRunsStayLinear) {
    const std::size_t n = 1 << 18;
    std::u16string digits = u"ss." + std::u16string(n, u'0');
    EXPECT_EQ(FormatNumber(0.5, digits).size(), 3 + n);
    std::u16string parts;
    for (std::size_t i = 0; i < n / 4; ++i) parts += u"[h]:";
    EXPECT_EQ(FormatNumber(1, parts + u"mm").size(), 3 * (n / 4) + 2);
}

}  // namespace
}  // namespace Vexlor::Import::Parsers
