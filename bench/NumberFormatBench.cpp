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

void BM_RenderNumberCached(benchmark::State& state) {
    std::u16string out;
    double value = 1234567.891;
    for (auto _ : state) {
        FormatNumber(out, value, u"#,##0.00", false);
        benchmark::DoNotOptimize(out.data());
        value += 1.25;
    }
}
BENCHMARK(BM_RenderNumberCached);

void BM_RenderDateCached(benchmark::State& state) {
    SetUserLocale(ReadLocaleInfo("C"));
    std::u16string out;
    double value = 45292.75;
    for (auto _ : state) {
        FormatNumber(out, value, u"d-mmm-yy h:mm", false);
        benchmark::DoNotOptimize(out.data());
        value += 0.37;
    }
}
BENCHMARK(BM_RenderDateCached);

void BM_RenderGeneral(benchmark::State& state) {
    std::u16string out;
    double value = 1.0 / 3;
    for (auto _ : state) {
        FormatNumber(out, value, u"", false);
        benchmark::DoNotOptimize(out.data());
        value += 1.5;
    }
}
BENCHMARK(BM_RenderGeneral);

}  // namespace

BENCHMARK_MAIN();
