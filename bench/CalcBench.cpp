// Speed of GetFormulaResult as the host calls it: a typical formula over 30
// cell texts, a long flat operator chain, and the parse alone for
// comparison (the calculation should cost little beside it).
#include <benchmark/benchmark.h>

#include <string>

#include <xlsxfilter.h>

#include "calc/FormulaResult.h"
#include "formula/FormulaParser.h"

namespace {

std::u16string Texts(int count) {
    std::u16string buffer;
    for (int i = 0; i < count; ++i) {
        for (char c : std::to_string(i * 1.25)) buffer.push_back(static_cast<char16_t>(c));
        buffer.push_back(u'\0');
    }
    return buffer;
}

void Run(benchmark::State& state, const std::u16string& formula, const std::u16string& texts,
         std::uint32_t columns, std::uint32_t rows) {
    for (auto _ : state) {
        BSTR out = nullptr;
        std::uint16_t status = GetFormulaResult(1, formula.c_str(), u"0.00", columns, rows, texts.c_str(),
                                                static_cast<std::uint32_t>(texts.size()), &out);
        if (status != 0) state.SkipWithError("formula failed");
        SysFreeString(out);
    }
}

void BM_TypicalFormula(benchmark::State& state) {
    Run(state, u"ROUND(SUM(R1C1:R10C3)/3,2)", Texts(30), 3, 10);
}
BENCHMARK(BM_TypicalFormula);

void BM_ParseOnly(benchmark::State& state) {
    const std::u16string formula = u"ROUND(SUM(R1C1:R10C3)/3,2)";
    for (auto _ : state) {
        Vexlor::ExcelFormulas::Formula root(Vexlor::ExcelFormulas::kNoPosition);
        std::uint32_t errorPosition = 0;
        Vexlor::ExcelFormulas::ParseFormula(formula.c_str(), root, true, errorPosition);
        benchmark::DoNotOptimize(root.Children().size());
    }
}
BENCHMARK(BM_ParseOnly);

// The longest chain the parser takes: 4096 operands.
void BM_LongSum(benchmark::State& state) {
    std::u16string formula = u"R1C1";
    while (formula.size() + 5 <= 8192) formula += u"+R1C1";
    Run(state, formula, Texts(2000), 3, 10);
}
BENCHMARK(BM_LongSum);

}  // namespace

BENCHMARK_MAIN();
