#include "numfmt/DateTimeRenderer.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include "numfmt/NumberFormatParser.h"
#include "numfmt/NumberRenderer.h"

namespace Vexlor::Import::Parsers {
namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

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

bool SplitSerialDate(double value, DateTimeParts* parts) {
    if (!std::isfinite(value) || value < 0 || value >= kSerialDateEnd) return false;
    // Every part comes from one rounded count of milliseconds.
    auto total = static_cast<std::int64_t>(std::llround(value * static_cast<double>(kMillisecondsPerDay)));
    if (total < 0 || total >= static_cast<std::int64_t>(kSerialDateEnd) * kMillisecondsPerDay) return false;

    std::int64_t days = total / kMillisecondsPerDay;
    std::int64_t ofDay = total % kMillisecondsPerDay;
    using namespace std::chrono;
    sys_days date = sys_days(year{1899} / December / 30) + std::chrono::days(days);
    year_month_day ymd(date);
    parts->year = static_cast<int>(ymd.year());
    parts->month = static_cast<unsigned>(ymd.month());
    parts->day = static_cast<unsigned>(ymd.day());
    parts->weekday = weekday(date).c_encoding();
    parts->hour = static_cast<std::uint32_t>(ofDay / 3'600'000);
    parts->minute = static_cast<std::uint32_t>(ofDay / 60'000 % 60);
    parts->second = static_cast<std::uint32_t>(ofDay / 1000 % 60);
    parts->millisecond = static_cast<std::uint32_t>(ofDay % 1000);
    parts->totalHours = total / 3'600'000;
    parts->totalMinutes = total / 60'000;
    parts->totalSeconds = total / 1000;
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
        case FragmentType::Text:
            out += static_cast<const TextFragment&>(*fragment).text;
            break;
        case FragmentType::TimeFormat: {
            current = static_cast<const TimeFormatFragment*>(fragment.get());
            std::uint32_t count = current->count;
            switch (current->kind) {
            case TimeFormatKind::Year:
                if (count == 2) AppendNumber(out, parts.year % 100, 2);
                else if (count == 4) AppendNumber(out, parts.year);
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
                if (count <= 2) AppendField(out, parts.day, count);
                else if (count == 3) out += names.shortDayNames[parts.weekday];
                else if (count == 4) out += names.fullDayNames[parts.weekday];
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
                if (current->elapsed) AppendNumber(out, parts.totalMinutes);
                else AppendField(out, parts.minute, count);
                break;
            case TimeFormatKind::Second:
                if (current->elapsed) AppendNumber(out, parts.totalSeconds);
                else AppendField(out, parts.second, count);
                break;
            case TimeFormatKind::R:
            case TimeFormatKind::G:
            case TimeFormatKind::E:
            case TimeFormatKind::B1:
            case TimeFormatKind::B2:
                break;
            }
            break;
        }
        case FragmentType::DigitPlaceholder: {
            auto& digits = static_cast<const DigitPlaceholderFragment&>(*fragment);
            if (digits.kind != DigitKind::Zero) break;
            // Milliseconds always show three digits, then zeros to the run's length.
            AppendNumber(out, parts.millisecond, 3);
            if (digits.count > 3) out.append(digits.count - 3, u'0');
            break;
        }
        case FragmentType::DecimalPoint:
            out.push_back(previous && previous->kind == TimeFormatKind::Second ? names.decimalPoint : u'.');
            break;
        case FragmentType::AmPm: {
            bool pm = parts.hour >= 12;
            out += static_cast<const AMPMFragment&>(*fragment).shortForm ? (pm ? u"P" : u"A") : (pm ? u"PM" : u"AM");
            break;
        }
        default:
            break;
        }
        previous = current;
    }
    return out;
}

std::u16string RenderDateTime(double value) {
    const ParsedNumberFormat& parsed = CurrentNumberFormat();
    if (parsed.kind != FormatKind::DateTime) throw static_cast<std::uint16_t>(9);
    DateTimeParts parts;
    if (!parsed.sections.empty() && SplitSerialDate(value, &parts)) {
        std::u16string text = RenderDateTimeSection(parsed.sections.front(), parts, UserLocale());
        if (!text.empty()) return text;
    }
    return GeneralNumberText(value);
}

}  // namespace Vexlor::Import::Parsers
