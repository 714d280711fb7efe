// Number-format speed: parsing a typical code, and rendering a number and a
// date under a cached code (the per-cell cost of an import).
#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace

BENCHMARK_MAIN();
