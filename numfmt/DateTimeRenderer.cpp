#include "numfmt/DateTimeRenderer.h"

#include <algorithm>
#include <cmath>

#include "base/EvaluationStatus.h"
#include "numfmt/NumberFormatParser.h"
#include "numfmt/NumberRenderer.h"

namespace Vexlor::Import::Parsers {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// 1904-01-01 is serial 1462 in the 1900 system and serial 0 in the 1904 system.
constexpr std::int64_t kDays1900To1904 = 1462;

// Gives a reference, so that DateSystemScope can write through the same function that
// CurrentDateSystem reads. The static is shared by all threads, so a scope on one thread changes
// what another renders.
DateSystem& DateSystemSetting() noexcept {
    static DateSystem system = DateSystem::Date1900;
    return system;
}

// Text gathered in a small buffer and appended to a string in pieces, so
// that writing a unit or a field costs no string bookkeeping. Flush puts
// the rest in the string. For BM_Render/DateCached and the dates of
// BM_FormatCellText (bench/NumberFormatBench.cpp).
class TextBuffer {
public:
    // Units reach the string only through Flush, and no destructor does it: a function that fills
    // a buffer must call Flush before it returns, or up to 64 units are lost. The string must
    // outlive the buffer.
    explicit TextBuffer(std::u16string& out) noexcept : out_(out) {}
    // A copy would hold the same pending units and write them to the string a second time.
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Room for `count` units (at most kUnits) at the end, to be taken by
    // Advance.
    char16_t* Room(std::size_t count) {
        // size_ stays at or below kUnits, so the subtraction cannot wrap. With 60 units held, a
        // request for 10 exceeds the 4 left and flushes first. A count above 64 would overrun the
        // array even after the flush, so callers must keep to the limit.
        if (count > kUnits - size_) Flush();
        return units_ + size_;
    }
    void Advance(std::size_t count) noexcept { size_ += count; }

    void Put(char16_t unit) {
        *Room(1) = unit;
        ++size_;
    }
    void Put(const char16_t* text, std::size_t length) {
        // Text longer than the whole buffer goes straight to the string; what is pending must be
        // flushed before it to keep the order.
        if (length > kUnits) {
            Flush();
            out_.append(text, length);
            return;
        }
        char16_t* p = Room(length);
        for (std::size_t k = 0; k < length; ++k) p[k] = text[k];
        size_ += length;
    }
    void Put(std::u16string_view text) { Put(text.data(), text.size()); }
    void PutZeros(std::size_t count) {
        while (count > 0) {
            // Steps of at most 64 keep within Room's limit: 150 zeros go out as 64, 64 and 22.
            const std::size_t step = std::min(count, kUnits);
            char16_t* p = Room(step);
            for (std::size_t k = 0; k < step; ++k) p[k] = u'0';
            size_ += step;
            count -= step;
        }
    }
    void Flush() {
        out_.append(units_, size_);
        size_ = 0;
    }

private:
    static constexpr std::size_t kUnits = 64;
    std::u16string& out_;
    char16_t units_[kUnits];
    std::size_t size_ = 0;
};

// The digits of value, padded with zeros to minimumDigits (at most 20).
[[gnu::always_inline]] inline void AppendNumber(TextBuffer& out, std::uint64_t value,
                                                std::size_t minimumDigits = 1) {
    char16_t buffer[24];
    char16_t* const end = buffer + sizeof buffer / sizeof buffer[0];
    char16_t* first = end;
    // Digits come last one first, so they are stored backwards from the end. The loop body runs at
    // least once, which makes 0 give "0". Value 7 with three minimum digits stores 7, then two
    // zeros: "007". The largest 64-bit value has 20 digits, so 24 units are enough.
    do {
        *--first = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (static_cast<std::size_t>(end - first) < minimumDigits) *--first = u'0';
    out.Put(first, static_cast<std::size_t>(end - first));
}

// Count 1 plain, count 2 padded to two digits. Fields below 100 are
// written without the general loop, for BM_Render/DateCached
// (bench/NumberFormatBench.cpp), as are the calendar's years below.
[[gnu::always_inline]] inline void AppendField(TextBuffer& out, std::uint32_t value, std::uint32_t count) {
    if (value >= 100) {
        AppendNumber(out, value, count >= 2 ? 2 : 1);
        return;
    }
    // Room for two is asked for even when one digit follows; Advance then counts only what was
    // written. Value 5 gives "5" for count 1 and "05" for count 2, while 12 gives "12" for either.
    char16_t* p = out.Room(2);
    const bool both = count >= 2 || value >= 10;
    if (both) *p++ = static_cast<char16_t>(u'0' + value / 10);
    *p = static_cast<char16_t>(u'0' + value % 10);
    out.Advance(both ? 2 : 1);
}

// A year as AppendNumber writes it; the calendar's have four digits.
[[gnu::always_inline]] inline void AppendYear(TextBuffer& out, std::int32_t year) {
    if (year < 1000 || year > 9999) {
        AppendNumber(out, static_cast<std::uint64_t>(year));
        return;
    }
    // Split into two pairs, so that each digit needs only one small division: 2024 gives high 20
    // and low 24.
    const auto high = static_cast<std::uint32_t>(year) / 100;
    const auto low = static_cast<std::uint32_t>(year) - high * 100;
    char16_t* p = out.Room(4);
    p[0] = static_cast<char16_t>(u'0' + high / 10);
    p[1] = static_cast<char16_t>(u'0' + high % 10);
    p[2] = static_cast<char16_t>(u'0' + low / 10);
    p[3] = static_cast<char16_t>(u'0' + low % 10);
    out.Advance(4);
}

// The parts of a serial that a section's steps show, so that only those
// are worked out: BM_Render/DateCached (bench/NumberFormatBench.cpp) shows
// no weekday and no totals.
enum PartBits : std::uint8_t {
    kCalendarDay = 1,  // year, month and day
    kWeekday = 2,
    kTimeOfDay = 4,  // hour, minute, second (the fraction always)
    kTotals = 8,     // the elapsed totals
    kNames = 16,     // the locale's names or decimal point, so that values
                     // under "mm-dd-yy" do not look the locale up
};

// The part bits of the steps; elapsed sections also show their sign from
// the totals.
std::uint8_t PartsShownBy(const std::vector<DateTimeStep>& steps, bool elapsed) {
    using Kind = DateTimeStep::Kind;
    std::uint8_t parts = elapsed ? kTotals | kTimeOfDay : 0;
    for (const DateTimeStep& step : steps) {
        switch (step.kind) {
            case Kind::Year2:
            case Kind::Year4:
            case Kind::Month:
            case Kind::Day: parts |= kCalendarDay; break;
            case Kind::MonthShort:
            case Kind::MonthFull:
            case Kind::MonthLetter: parts |= kCalendarDay | kNames; break;
            case Kind::DayShort:
            case Kind::DayFull: parts |= kWeekday | kNames; break;
            case Kind::Hour:
            case Kind::Minute:
            case Kind::Second:
            case Kind::AmPm: parts |= kTimeOfDay; break;
            case Kind::TotalHours:
            case Kind::TotalMinutes:
            case Kind::TotalSeconds: parts |= kTotals; break;
            case Kind::LocaleDecimalPoint: parts |= kNames; break;
            case Kind::Text:
            case Kind::Fraction: break;
        }
    }
    return parts;
}

// The step of a date or time field: none for the calendar ids, r, g and e,
// nor for a run longer than its field has (a year of five "y", a month of
// six "m", a day of five "d").
void AddFieldStep(std::vector<DateTimeStep>& steps, const TimeFormatFragment& field) {
    using Kind = DateTimeStep::Kind;
    const std::uint32_t count = field.count;
    const auto add = [&steps](Kind kind, std::uint32_t length = 0) {
        steps.push_back(DateTimeStep{kind, length, {}, {}});
    };
    switch (field.kind) {
        case TimeFormatKind::Year:
            if (count <= 2)
                add(Kind::Year2);
            else if (count <= 4)  // "yyy" too
                add(Kind::Year4);
            break;
        case TimeFormatKind::Month:
            if (count <= 2)
                add(Kind::Month, count);
            else if (count == 3)
                add(Kind::MonthShort);
            else if (count == 4)
                add(Kind::MonthFull);
            else if (count == 5)
                add(Kind::MonthLetter);
            break;
        case TimeFormatKind::Day:
            if (count <= 2)
                add(Kind::Day, count);
            else if (count == 3)
                add(Kind::DayShort);
            else if (count == 4)
                add(Kind::DayFull);
            break;
        case TimeFormatKind::Hour: add(field.elapsed ? Kind::TotalHours : Kind::Hour, count); break;
        case TimeFormatKind::Minute: add(field.elapsed ? Kind::TotalMinutes : Kind::Minute, count); break;
        case TimeFormatKind::Second: add(field.elapsed ? Kind::TotalSeconds : Kind::Second, count); break;
        case TimeFormatKind::R:
        case TimeFormatKind::G:
        case TimeFormatKind::E:
        case TimeFormatKind::B1:
        case TimeFormatKind::B2: break;
    }
}

// A one-unit literal after a field (the "/", ":" or " " between fields)
// goes with the field, one step fewer to take per value (BM_Render/DateCached
// in bench/NumberFormatBench.cpp).
void AttachOneUnitTexts(std::vector<DateTimeStep>& steps) {
    using Kind = DateTimeStep::Kind;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const DateTimeStep& step = steps[k];
        if (kept > 0 && step.kind == Kind::Text && step.text.size() == 1 && step.text[0] != 0 &&
            steps[kept - 1].kind != Kind::Text && steps[kept - 1].then == 0) {
            steps[kept - 1].then = step.text[0];
            continue;
        }
        steps[kept++] = step;
    }
    steps.resize(kept);
}

// The steps that write a section: its fields, texts, the second's fraction
// ("0" placeholders), the decimal point (the locale's after a second, else
// "."), and AM/PM markers; other fragments write nothing.
std::vector<DateTimeStep> StepsOf(const FormatSection& section) {
    using Kind = DateTimeStep::Kind;
    std::vector<DateTimeStep> steps;
    const TimeFormatFragment* previous = nullptr;  // the fragment before, when it is a time part
    for (const FragmentPtr& pointer : section) {
        const NumberFormatFragment& fragment = *pointer;
        const TimeFormatFragment* current = nullptr;
        switch (fragment.type) {
            case FragmentType::Text:
                steps.push_back({Kind::Text, 0, static_cast<const TextFragment&>(fragment).text, {}});
                break;
            case FragmentType::TimeFormat:
                current = static_cast<const TimeFormatFragment*>(&fragment);
                AddFieldStep(steps, *current);
                break;
            case FragmentType::DigitPlaceholder: {
                auto& digits = static_cast<const DigitPlaceholderFragment&>(fragment);
                if (digits.kind == DigitKind::Zero) steps.push_back({Kind::Fraction, digits.count, {}, {}});
                break;
            }
            case FragmentType::DecimalPoint:
                if (previous && previous->kind == TimeFormatKind::Second)
                    steps.push_back({Kind::LocaleDecimalPoint, 0, {}, {}});
                else
                    steps.push_back({Kind::Text, 0, u".", {}});
                break;
            case FragmentType::AmPm: {
                auto& marker = static_cast<const AMPMFragment&>(fragment);
                steps.push_back({Kind::AmPm, 0, marker.am, marker.pm});
                break;
            }
            default: break;
        }
        previous = current;
    }
    AttachOneUnitTexts(steps);
    return steps;
}

// What a section says about every value: whether it shows elapsed totals
// or AM/PM, how many digits of the second's fraction it writes, and the
// steps that write it. Worked out once per parse, for BM_Render/DateCached
// and the dates of BM_FormatCellText (bench/NumberFormatBench.cpp).
DateTimeSectionTraits TraitsOf(const FormatSection& section) {
    DateTimeSectionTraits traits;
    traits.known = true;
    for (const FragmentPtr& fragment : section) {
        switch (fragment->type) {
            case FragmentType::TimeFormat:
                traits.elapsed = traits.elapsed || static_cast<const TimeFormatFragment&>(*fragment).elapsed;
                break;
            case FragmentType::DigitPlaceholder: {
                auto& digits = static_cast<const DigitPlaceholderFragment&>(*fragment);
                if (digits.kind == DigitKind::Zero)
                    traits.fractionDigits = std::max(traits.fractionDigits, digits.count);
                break;
            }
            case FragmentType::AmPm: traits.amPm = true; break;
            default: break;
        }
    }
    traits.steps = StepsOf(section);
    traits.partsShown = PartsShownBy(traits.steps, traits.elapsed);
    return traits;
}

// Writes a section's steps with the given parts and names (read only by
// the steps that PartsShownBy marks with kNames, null when there are none).
void WriteSteps(std::u16string& text, const std::vector<DateTimeStep>& steps, const DateTimeParts& parts,
                const UserLocaleInfo* names, bool hasAmPm) {
    using Kind = DateTimeStep::Kind;
    TextBuffer out(text);
    for (const DateTimeStep& step : steps) {
        switch (step.kind) {
            case Kind::Text:
                if (step.text.size() == 1)
                    out.Put(step.text[0]);
                else
                    out.Put(step.text);
                break;
            case Kind::Year2: AppendField(out, static_cast<std::uint32_t>(parts.year % 100), 2); break;
            case Kind::Year4: AppendYear(out, parts.year); break;
            case Kind::Month: AppendField(out, parts.month, step.count); break;
            case Kind::MonthShort: out.Put(names->shortMonthNames[parts.month - 1]); break;
            case Kind::MonthFull: out.Put(names->fullMonthNames[parts.month - 1]); break;
            case Kind::MonthLetter:
                if (!names->shortMonthNames[parts.month - 1].empty())
                    out.Put(names->shortMonthNames[parts.month - 1][0]);
                break;
            case Kind::Day: AppendField(out, parts.day, step.count); break;
            case Kind::DayShort: out.Put(names->shortDayNames[parts.weekday]); break;
            case Kind::DayFull: out.Put(names->fullDayNames[parts.weekday]); break;
            case Kind::Hour: {
                std::uint32_t hour = parts.hour;
                if (hasAmPm) {
                    hour %= 12;
                    if (hour == 0) hour = 12;
                }
                AppendField(out, hour, step.count);
                break;
            }
            case Kind::TotalHours:
                AppendNumber(out, static_cast<std::uint64_t>(parts.totalHours), step.count);
                break;
            case Kind::Minute: AppendField(out, parts.minute, step.count); break;
            case Kind::TotalMinutes:
                AppendNumber(out, static_cast<std::uint64_t>(parts.totalMinutes), step.count);
                break;
            case Kind::Second: AppendField(out, parts.second, step.count); break;
            case Kind::TotalSeconds:
                AppendNumber(out, static_cast<std::uint64_t>(parts.totalSeconds), step.count);
                break;
            case Kind::Fraction:
                // The rounded fraction of the second, then zeros past three digits.
                AppendNumber(out, parts.fraction, parts.fractionDigits);
                if (step.count > parts.fractionDigits) out.PutZeros(step.count - parts.fractionDigits);
                break;
            case Kind::LocaleDecimalPoint: out.Put(names->decimalPoint); break;
            case Kind::AmPm: out.Put(parts.hour >= 12 ? step.other : step.text); break;
        }
        if (step.then != 0) out.Put(step.then);
    }
    out.Flush();
}

// A day of the proleptic Gregorian calendar.
struct CivilDate {
    std::int32_t year;
    std::uint32_t month;  // 1 to 12
    std::uint32_t day;    // 1 to 31
};

// The date `days` after 1899-12-30, for the days of the calendar (below
// 2^22). Counted from 0000-03-01, so that the leap day ends each year:
// centuries of 146,097 / 4 days, years of 1,461 / 4 days within them, then
// months of 153 / 5 days from March, each step a multiply and shift, for
// BM_Render/DateCached (bench/NumberFormatBench.cpp).
CivilDate CivilDateOf(std::uint32_t days) {
    const std::uint32_t fromMarch = days + 693'899;  // 0000-03-01 to 1899-12-30
    // Counting in quarter-days keeps the divisions whole. Serial 45351 gives fromMarch 739,250 and
    // quarters 2,957,003, hence century 20 and dayOfCentury 8,765. For days below 2^22 the product
    // stays far inside 32 bits.
    const std::uint32_t quarters = 4 * fromMarch + 3;
    const std::uint32_t century = quarters / 146'097;
    const std::uint32_t dayOfCentury = quarters % 146'097 / 4;
    // 2^32 * 4 / 1461 rounded up: the high half is the year of the century,
    // the low half over it the quarter-days into the year.
    const std::uint64_t yearProduct = std::uint64_t(2'939'745) * (4 * dayOfCentury + 3);
    const auto yearOfCentury = static_cast<std::uint32_t>(yearProduct >> 32);
    // The first division turns the low half back into quarter-days, the second into days. In the
    // example 4 * 8,765 + 3 is 35,063, or 23 years of 1,461 and 1,460 quarter-days over: dayOfYear
    // 365, the leap day.
    const std::uint32_t dayOfYear = static_cast<std::uint32_t>(yearProduct) / 2'939'745 / 4;
    // 5 / 153 days a month as 2141 / 65536, offset to start at March.
    const std::uint32_t monthProduct = 2'141 * dayOfYear + 197'913;
    // The offset 197,913 is 3 * 65,536 + 1,305, so day 0 falls in month 3, day 1. Day 365 gives
    // 979,378: month 14 in the high bits, and 61,874 / 2,141 + 1 = 29 for the day.
    const std::uint32_t monthFromMarch = monthProduct >> 16;
    const std::uint32_t day = (monthProduct & 0xFFFF) / 2'141 + 1;
    // January and February end the year that began in March.
    const bool nextYear = dayOfYear >= 306;
    // Day 306 counted from March 1 is January 1, where months 13 and 14 begin. The example ends as
    // month 14 - 12 = 2 of year 2000 + 23 + 1: 2024-02-29.
    const auto year = static_cast<std::int32_t>(100 * century + yearOfCentury + (nextYear ? 1 : 0));
    return CivilDate{year, nextYear ? monthFromMarch - 12 : monthFromMarch, day};
}

}  // namespace

DateSystem CurrentDateSystem() noexcept { return DateSystemSetting(); }

// The old setting is saved before the new one is stored, and the destructor puts it back, also
// when an exception leaves the scope. Scopes may nest but must end in reverse order.
DateSystemScope::DateSystemScope(DateSystem system) noexcept : previous_(DateSystemSetting()) {
    DateSystemSetting() = system;
}

DateSystemScope::~DateSystemScope() { DateSystemSetting() = previous_; }

namespace {

// SplitSerialDate, inlined where a value is rendered (BM_Render/DateCached
// in bench/NumberFormatBench.cpp).
[[gnu::always_inline]] inline bool SplitSerial(double value, DateTimeParts* parts,
                                               std::uint32_t fractionDigits, DateSystem system,
                                               std::uint8_t shown = 0xFF) {
    if (fractionDigits > 3) fractionDigits = 3;
    const std::int64_t perSecond = fractionDigits == 0   ? 1
                                   : fractionDigits == 1 ? 10
                                   : fractionDigits == 2 ? 100
                                                         : 1000;
    const std::int64_t perDay = kSecondsPerDay * perSecond;
    const std::int64_t firstDay = system == DateSystem::Date1904 ? kDays1900To1904 : 0;
    const double end = kSerialDateEnd - static_cast<double>(firstDay);
    if (!std::isfinite(value) || value < 0 || value >= end) return false;
    // Every part comes from one rounded count of the smallest unit shown.
    // Rounded half away from zero as llround does: the count is below 2^53,
    // so its fraction is exact.
    const double units = value * static_cast<double>(perDay);
    auto total = static_cast<std::int64_t>(units);
    if (units - static_cast<double>(total) >= 0.5) ++total;
    if (total < 0 || total >= static_cast<std::int64_t>(end) * perDay) return false;

    // Whole seconds first (one division by a known unit), then the rest
    // from them by constants; a day's seconds fit 32 bits.
    const auto count = static_cast<std::uint64_t>(total);
    const std::uint64_t seconds = fractionDigits == 0   ? count
                                  : fractionDigits == 1 ? count / 10
                                  : fractionDigits == 2 ? count / 100
                                                        : count / 1000;
    const auto days =
        static_cast<std::uint32_t>(seconds / kSecondsPerDay) + static_cast<std::uint32_t>(firstDay);
    const auto ofDay = static_cast<std::uint32_t>(seconds - std::uint64_t(days - firstDay) * kSecondsPerDay);
    if (shown & kCalendarDay) {
        const CivilDate date = CivilDateOf(days);
        parts->year = date.year;
        parts->month = date.month;
        parts->day = date.day;
    }
    // Serial 0, 1899-12-30, was a Saturday.
    if (shown & kWeekday) parts->weekday = (days + 6) % 7;
    if (shown & kTimeOfDay) {
        parts->hour = ofDay / 3600;
        const std::uint32_t minutesOfDay = ofDay / 60;
        parts->minute = minutesOfDay - parts->hour * 60;
        parts->second = ofDay - minutesOfDay * 60;
    }
    parts->fraction = static_cast<std::uint32_t>(count - seconds * static_cast<std::uint64_t>(perSecond));
    parts->fractionDigits = fractionDigits;
    if (shown & kTotals) {
        parts->totalHours = static_cast<std::int64_t>(seconds / 3600);
        parts->totalMinutes = static_cast<std::int64_t>(seconds / 60);
        parts->totalSeconds = static_cast<std::int64_t>(seconds);
    }
    return true;
}

}  // namespace

// The default mask selects every part, so on success the caller gets a complete set; on false,
// parts is unchanged.
bool SplitSerialDate(double value, DateTimeParts* parts, std::uint32_t fractionDigits, DateSystem system) {
    return SplitSerial(value, parts, fractionDigits, system);
}

void RenderDateTime(std::u16string& out, double value) {
    const ParsedNumberFormat& parsed = CurrentNumberFormat();
    if (parsed.kind != FormatKind::DateTime) ExcelFormulas::ThrowStatus(ExcelFormulas::StatusInvalidArgument);
    RenderDateTime(out, parsed, value);
}

void RenderDateTime(std::u16string& out, const ParsedNumberFormat& parsed, double value) {
    if (!parsed.sections.empty()) {
        const FormatSection& section = parsed.sections.front();
        if (!parsed.dateTimeTraits.known) parsed.dateTimeTraits = TraitsOf(section);
        const DateTimeSectionTraits& traits = parsed.dateTimeTraits;
        // A duration below zero: "-" and the fields of its length.
        const bool negative = traits.elapsed && value < 0;
        DateTimeParts parts;
        if (SplitSerial(negative ? -value : value, &parts, std::min<std::uint32_t>(traits.fractionDigits, 3),
                        CurrentDateSystem(), traits.partsShown)) {
            const UserLocaleInfo* names = traits.partsShown & kNames ? &UserLocale() : nullptr;
            out.clear();
            if (negative && (parts.totalSeconds != 0 || parts.fraction != 0)) out.push_back(u'-');
            const std::size_t start = out.size();
            WriteSteps(out, traits.steps, parts, names, traits.amPm);
            if (out.size() != start) return;
        }
    }
    out = GeneralNumberText(value);
}

std::u16string RenderDateTime(double value) {
    std::u16string out;
    RenderDateTime(out, value);
    return out;
}

}  // namespace Vexlor::Import::Parsers
