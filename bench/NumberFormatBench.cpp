// Number-format speed: parsing a typical code, rendering a number and a
// date under a cached code, and a cell's value text as the worksheet reader
// hands it over, in UTF-16 and as UTF-8 (the per-cell cost of an import).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "numfmt/NumberFormatParser.h"
#include "numfmt/NumberRenderer.h"
#include "numfmt/UserLocale.h"

namespace {

using namespace Vexlor::Import::Parsers;

void BM_ParseTypicalCode(benchmark::State& state) {
    for (auto _ : state) {
        const ParsedNumberFormat& parsed = ParseNumberFormat(u"#,##0.00;[Red]-#,##0.00", false);
        benchmark::DoNotOptimize(&parsed);
    }
}
BENCHMARK(BM_ParseTypicalCode);

// Renders through the cache under the C locale; the value moves on by step
// so that no two renders are alike.
void BM_Render(benchmark::State& state, std::u16string_view code, double value, double step) {
    SetUserLocale(ReadLocaleInfo("C"));
    std::u16string out;
    for (auto _ : state) {
        FormatNumber(out, value, code, false);
        benchmark::DoNotOptimize(out.data());
        value += step;
    }
}
BENCHMARK_CAPTURE(BM_Render, NumberCached, u"#,##0.00", 1234567.891, 1.25);
BENCHMARK_CAPTURE(BM_Render, DateCached, u"d-mmm-yy h:mm", 45292.75, 0.37);
BENCHMARK_CAPTURE(BM_Render, General, u"", 1.0 / 3, 1.5);

// Value texts and codes as a sheet mixes them: amounts and big signed
// decimals under a currency code, serial dates, counts and ratios under
// General, percentages and date-times, the texts written as spreadsheets
// write them (cents, integers, 17-digit quotients).
struct CellMix {
    std::vector<std::string> texts;
    std::vector<std::u16string> wideTexts;
    std::vector<std::u16string_view> codes;
};

const CellMix& Mix() {
    static const CellMix mix = [] {
        static constexpr std::u16string_view kCodes[] = {u"", u"\"$\"#,##0.00", u"mm-dd-yy", u"0.0%",
                                                         u"d mmm yyyy hh:mm"};
        CellMix m;
        char number[64];
        auto add = [&m](const char* text, int code) {
            m.texts.emplace_back(text);
            m.wideTexts.emplace_back(m.texts.back().begin(), m.texts.back().end());
            m.codes.push_back(kCodes[code]);
        };
        for (int r = 1; r <= 1000; ++r) {
            std::snprintf(number, sizeof number, "%.2f", r * 3.25 + 0.01 * (r % 7));
            add(number, 1);
            std::snprintf(number, sizeof number, "%d", 40000 + r % 5000);
            add(number, 2);
            std::snprintf(number, sizeof number, "%d", r * 7 % 100003);
            add(number, 0);
            std::snprintf(number, sizeof number, "%.17g", r / 7.0);
            add(number, 0);
            std::snprintf(number, sizeof number, "%.17g", (r % 100) / 97.0);
            add(number, 3);
            std::snprintf(number, sizeof number, "%.10g", 40000 + (r % 3000) + (r % 24) / 24.0);
            add(number, 4);
            std::snprintf(number, sizeof number, "%.3f", -1234567.891 + r);
            add(number, 1);
        }
        return m;
    }();
    return mix;
}

// One iteration is one cell; `out` is reused as the worksheet reader does.
void BM_FormatCellText(benchmark::State& state, bool utf8) {
    SetUserLocale(ReadLocaleInfo("C"));
    const CellMix& mix = Mix();
    std::u16string out;
    std::size_t i = 0;
    for (auto _ : state) {
        if (utf8)
            FormatCellText(out, std::string_view(mix.texts[i]), mix.codes[i]);
        else
            FormatCellText(out, mix.wideTexts[i], mix.codes[i]);
        benchmark::DoNotOptimize(out.data());
        if (++i == mix.codes.size()) i = 0;
    }
}
BENCHMARK_CAPTURE(BM_FormatCellText, Utf16, false);
BENCHMARK_CAPTURE(BM_FormatCellText, Utf8, true);

}  // namespace

BENCHMARK_MAIN();
