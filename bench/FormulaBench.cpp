// Speed of reading formula text: the token search and the structure scan on
// formulas of several shapes and sizes (time per character should stay flat
// as the length grows), ParseFormula on a typical cell formula, and parsing
// plus R1C1 writing of the short formulas a worksheet import meets most.
#include <benchmark/benchmark.h>

#include <string>

#include "formula/FormulaParser.h"
#include "formula/ParseTree.h"
#include "formula/TokenSearch.h"

namespace {

std::u16string Repeat(std::u16string_view piece, std::size_t length) {
    std::u16string s;
    while (s.size() < length) s += piece;
    return s;
}

// Shapes: 0 references, 1 names, 2 unary runs, 3 qualified references,
// 4 blanks between references, 5 function calls, 6 arrays.
std::u16string Shape(int shape, std::size_t length) {
    switch (shape) {
        case 0: return Repeat(u"A1+", length) + u"B2";
        case 1: return Repeat(u"Rate*", length) + u"x";
        case 2: return Repeat(u"-", length) + u"1";
        case 3: return Repeat(u"'My sheet'!A1:B2&Sheet1!$C$3&", length) + u"1";
        case 4: return Repeat(u"A1 ", length) + u"B1";
        case 5: return Repeat(u"SUM(A1,B1)+", length) + u"1";
        default: return Repeat(u"{1,2;3,4}-", length) + u"1";
    }
}

void BM_TokenSearch(benchmark::State& state) {
    const std::u16string text =
        Shape(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        ExpressionConcatenation root(0, static_cast<std::int32_t>(text.size()) - 1, text);
        std::uint32_t position = kNoErrorPosition;
        benchmark::DoNotOptimize(root.Tokenize(text, false, position));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TokenSearch)->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 10000, 100000}});

void BM_StructureScan(benchmark::State& state) {
    const std::u16string text =
        Shape(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        std::uint32_t position = kNoErrorPosition;
        auto tokens = Vexlor::ExcelFormulas::ScanFormula(text, false, position);
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StructureScan)->ArgsProduct({{0, 5, 6}, {1000, 10000, 100000}});

void BM_ParseTypicalFormula(benchmark::State& state) {
    const std::u16string text = u"IF(SUM(Sheet1!A1:B10)>0,ROUND(AVERAGE(C1:C10)*1.5%,2),\"none\")";
    for (auto _ : state) {
        Vexlor::ExcelFormulas::Formula root(0xFFFFFFFFu);
        std::uint32_t position = 0;
        Vexlor::ExcelFormulas::ParseFormula(text.c_str(), root, false, position);
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_ParseTypicalFormula);

// What the worksheet import does with a cell formula: parse in the A1
// style, then write the R1C1 text.
void BM_ParseAndWriteCellFormula(benchmark::State& state) {
    const std::u16string text = state.range(0) == 0 ? u"B5/D5" : u"SUM(B5:D5)";
    for (auto _ : state) {
        Vexlor::ExcelFormulas::Formula root(0);
        std::uint32_t position = 0;
        Vexlor::ExcelFormulas::ParseFormula(text.c_str(), root, false, position);
        auto converted = root.ToString({3, 4}, Vexlor::ExcelFormulas::ReferenceStyleR1C1, false);
        benchmark::DoNotOptimize(converted);
    }
}
BENCHMARK(BM_ParseAndWriteCellFormula)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
