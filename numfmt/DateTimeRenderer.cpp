#include "numfmt/DateTimeRenderer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "numfmt/NumberFormatParser.h"
#include "numfmt/NumberRenderer.h"

namespace Vexlor::Import::Parsers {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kDays1900To1904 = 1462;

DateSystem& DateSystemSetting() noexcept {
    static DateSystem system = DateSystem::Date1900;
    return system;
}

void AppendNumber(std::u16string& out, std::int64_t value, std::size_t minimumDigits = 1) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
    if (length < minimumDigits) out.append(minimumDigits - length, u'0');
    for (const char* p = buffer; p != result.ptr; ++p) out.push_back(static_cast<char16_t>(*p));
}

// Count 1 plain, count 2 padded to two digits.
void AppendField(std::u16string& out, std::int64_t value, std::uint32_t count) {
    AppendNumber(out, value, count >= 2 ? 2 : 1);
}

}  // namespace

DateSystem CurrentDateSystem() noexcept { return DateSystemSetting(); }

DateSystemScope::DateSystemScope(DateSystem system) noexcept : previous_(DateSystemSetting()) {
    DateSystemSetting() = system;
}

DateSystemScope::~DateSystemScope() { DateSystemSetting() = previous_; }

bool SplitSerialDate(double value, DateTimeParts* parts, std::uint32_t fractionDigits, DateSystem system) {
    if (fractionDigits < 1 || fractionDigits > 3) fractionDigits = 3;
    const std::int64_t perSecond = fractionDigits == 1 ? 10 : fractionDigits == 2 ? 100 : 1000;
    const std::int64_t perMinute = 60 * perSecond;
    const std::int64_t perHour = 60 * perMinute;
    const std::int64_t perDay = kSecondsPerDay * perSecond;
    const std::int64_t firstDay = system == DateSystem::Date1904 ? kDays1900To1904 : 0;
    const double end = kSerialDateEnd - static_cast<double>(firstDay);
    if (!std::isfinite(value) || value < 0 || value >= end) return false;
    // Every part comes from one rounded count of the smallest unit shown.
    auto total = static_cast<std::int64_t>(std::llround(value * static_cast<double>(perDay)));
    if (total < 0 || total >= static_cast<std::int64_t>(end) * perDay) return false;

    std::int64_t days = total / perDay + firstDay;
    std::int64_t ofDay = total % perDay;
    using namespace std::chrono;
    sys_days date = sys_days(year{1899} / December / 30) + std::chrono::days(days);
    year_month_day ymd(date);
    parts->year = static_cast<int>(ymd.year());
    parts->month = static_cast<unsigned>(ymd.month());
    parts->day = static_cast<unsigned>(ymd.day());
    parts->weekday = weekday(date).c_encoding();
    parts->hour = static_cast<std::uint32_t>(ofDay / perHour);
    parts->minute = static_cast<std::uint32_t>(ofDay / perMinute % 60);
    parts->second = static_cast<std::uint32_t>(ofDay / perSecond % 60);
    parts->fraction = static_cast<std::uint32_t>(ofDay % perSecond);
    parts->fractionDigits = fractionDigits;
    parts->totalHours = total / perHour;
    parts->totalMinutes = total / perMinute;
    parts->totalSeconds = total / perSecond;
    return true;
}

std::u16string RenderDateTimeSection(const FormatSection& section, const DateTimeParts& parts,
                                     const UserLocaleInfo& names) {
    bool hasAmPm = false;
    for (const FragmentPtr& fragment : section)
        if (fragment->type == FragmentType::AmPm) hasAmPm = true;

    std::u16string out;
    const TimeFormatFragment* previous = nullptr;  // the fragment before, when it is a time part
    for (const FragmentPtr& fragment : section) {
        const TimeFormatFragment* current = nullptr;
        switch (fragment->type) {
            case FragmentType::Text: out += static_cast<const TextFragment&>(*fragment).text; break;
            case FragmentType::TimeFormat: {
                current = static_cast<const TimeFormatFragment*>(fragment.get());
                std::uint32_t count = current->count;
                switch (current->kind) {
                    case TimeFormatKind::Year:
                        if (count <= 2)
                            AppendNumber(out, parts.year % 100, 2);
                        else if (count == 4)
                            AppendNumber(out, parts.year);
                        break;
                    case TimeFormatKind::Month:
                        if (count <= 2) {
                            AppendField(out, parts.month, count);
                        } else if (count == 3) {
                            out += names.shortMonthNames[parts.month - 1];
                        } else if (count == 4) {
                            out += names.fullMonthNames[parts.month - 1];
                        } else if (count == 5 && !names.shortMonthNames[parts.month - 1].empty()) {
                            out += names.shortMonthNames[parts.month - 1][0];
                        }
                        break;
                    case TimeFormatKind::Day:
                        if (count <= 2)
                            AppendField(out, parts.day, count);
                        else if (count == 3)
                            out += names.shortDayNames[parts.weekday];
                        else if (count == 4)
                            out += names.fullDayNames[parts.weekday];
                        break;
                    case TimeFormatKind::Hour:
                        if (current->elapsed) {
                            AppendNumber(out, parts.totalHours);
                        } else {
                            std::uint32_t hour = parts.hour;
                            if (hasAmPm) {
                                hour %= 12;
                                if (hour == 0) hour = 12;
                            }
                            AppendField(out, hour, count);
                        }
                        break;
                    case TimeFormatKind::Minute:
                        if (current->elapsed)
                            AppendNumber(out, parts.totalMinutes);
                        else
                            AppendField(out, parts.minute, count);
                        break;
                    case TimeFormatKind::Second:
                        if (current->elapsed)
                            AppendNumber(out, parts.totalSeconds);
                        else
                            AppendField(out, parts.second, count);
                        break;
                    case TimeFormatKind::R:
                    case TimeFormatKind::G:
                    case TimeFormatKind::E:
                    case TimeFormatKind::B1:
                    case TimeFormatKind::B2: break;
                }
                break;
            }
            case FragmentType::DigitPlaceholder: {
                auto& digits = static_cast<const DigitPlaceholderFragment&>(*fragment);
                if (digits.kind != DigitKind::Zero) break;
                // The rounded fraction of the second, then zeros past three digits.
                AppendNumber(out, parts.fraction, parts.fractionDigits);
                if (digits.count > parts.fractionDigits)
                    out.append(digits.count - parts.fractionDigits, u'0');
                break;
            }
            case FragmentType::DecimalPoint:
                out.push_back(previous && previous->kind == TimeFormatKind::Second ? names.decimalPoint
                                                                                   : u'.');
                break;
            case FragmentType::AmPm: {
                auto& marker = static_cast<const AMPMFragment&>(*fragment);
                out += parts.hour >= 12 ? marker.pm : marker.am;
                break;
            }
            default: break;
        }
        previous = current;
    }
    return out;
}

std::u16string RenderDateTime(double value) {
    const ParsedNumberFormat& parsed = CurrentNumberFormat();
    if (parsed.kind != FormatKind::DateTime) throw static_cast<std::uint16_t>(9);
    if (!parsed.sections.empty()) {
        const FormatSection& section = parsed.sections.front();
        bool elapsed = false;
        std::uint32_t fractionDigits = 0;
        for (const FragmentPtr& fragment : section) {
            if (fragment->type == FragmentType::TimeFormat) {
                elapsed = elapsed || static_cast<const TimeFormatFragment&>(*fragment).elapsed;
            } else if (fragment->type == FragmentType::DigitPlaceholder) {
                auto& digits = static_cast<const DigitPlaceholderFragment&>(*fragment);
                if (digits.kind == DigitKind::Zero) fractionDigits = std::max(fractionDigits, digits.count);
            }
        }
        // A duration below zero: "-" and the fields of its length.
        const bool negative = elapsed && value < 0;
        DateTimeParts parts;
        if (SplitSerialDate(negative ? -value : value, &parts, std::min<std::uint32_t>(fractionDigits, 3),
                            CurrentDateSystem())) {
            std::u16string text = RenderDateTimeSection(section, parts, UserLocale());
            if (!text.empty()) {
                if (negative && (parts.totalSeconds != 0 || parts.fraction != 0))
                    text.insert(text.begin(), u'-');
                return text;
            }
        }
    }
    return GeneralNumberText(value);
}

}  // namespace Vexlor::Import::Parsers
