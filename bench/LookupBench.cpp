// Lookups by id grow with the part, not with its square: a sheet whose every
// row carries an external hyperlink (one relationship each), imported through
// QV_Import, and a workbook of many sheets (one relationship each), listed
// through GetDocumentPartNames, and a styles part of many cell formats, each
// with its own custom number format, imported. Ten times the hyperlinks
// should cost about ten times the time, twenty times the sheets about
// twenty times, ten times the formats about ten times.
//
//   bench_LookupBench --benchmark_filter=Hyperlinks     (10,000 and 100,000 links)
//   bench_LookupBench --benchmark_filter=SheetNames     (1,000 and 20,000 sheets)
//   bench_LookupBench --benchmark_filter=NumberFormats  (5,000 and 50,000 formats)
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include <xlsxfilter.h>

#include "support/DocumentCheck.h"
#include "support/WorkbookFixture.h"

namespace {

std::string HyperlinkWorkbook(int links) {
    xftest::WorkbookFixture fixture;
    std::string sheet = "<sheetData>";
    for (int i = 1; i <= links; ++i) {
        const std::string n = std::to_string(i);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c></row>";
    }
    sheet += "</sheetData><hyperlinks>";
    std::string relationships;
    for (int i = 1; i <= links; ++i) {
        const std::string n = std::to_string(i);
        sheet += "<hyperlink ref=\"A" + n + "\" r:id=\"rIdH" + n + "\"/>";
        relationships += "<Relationship Id=\"rIdH" + n + "\" Type=\"" + fixture.RelType("hyperlink") +
                         "\" Target=\"https://example.com/" + n + "\" TargetMode=\"External\"/>";
    }
    sheet += "</hyperlinks>";
    fixture.sheets = {{"Links", sheet, relationships}};
    return fixture.Build();
}

std::string ManySheetsWorkbook(int sheets) {
    xftest::WorkbookFixture fixture;
    for (int i = 1; i <= sheets; ++i)
        fixture.sheets.push_back({"Sheet" + std::to_string(i), "<sheetData/>", ""});
    return fixture.Build();
}

std::string NumberFormatWorkbook(int formats) {
    xftest::WorkbookFixture fixture;
    fixture.sheets = {{"S", "<sheetData><row r=\"1\"><c s=\"1\"><v>1</v></c></row></sheetData>", ""}};
    std::string numFmts, xfs;
    for (int i = 0; i < formats; ++i) {
        const std::string id = std::to_string(200 + i);
        numFmts += "<numFmt numFmtId=\"" + id + "\" formatCode=\"0." +
                   std::string(std::size_t(1 + i % 5), '0') + "\"/>";
        xfs += "<xf numFmtId=\"" + id + "\"/>";
    }
    fixture.styles = "<numFmts>" + numFmts +
                     "</numFmts><fonts><font/></fonts><fills><fill/></fills><borders><border/></borders>"
                     "<cellStyleXfs><xf/></cellStyleXfs><cellXfs>" +
                     xfs + "</cellXfs>";
    return fixture.Build();
}

// Workbooks are built once per size, outside the timing.
const std::string& Cached(std::map<int, std::string>& cache, int n, std::string (*build)(int)) {
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, build(n)).first;
    return it->second;
}

// One import as the host makes it; its document, when asked for, is
// checked by the independent decoder.
std::uint16_t ImportOnce(const std::string& bytes, std::string* fault) {
    xftest::BufferImport import = xftest::ImportBuffer(bytes, fault != nullptr);
    if (fault != nullptr) *fault = std::move(import.fault);
    return import.result;
}

void ImportEach(benchmark::State& state, const std::string& bytes) {
    // A figure counts only for a document that decodes.
    std::string fault;
    if (ImportOnce(bytes, &fault) != 0 || !fault.empty()) {
        state.SkipWithError(fault.empty() ? "import failed" : fault.c_str());
        return;
    }
    for (auto _ : state)
        if (ImportOnce(bytes, nullptr) != 0) state.SkipWithError("import failed");
}

void BM_Hyperlinks(benchmark::State& state) {
    static std::map<int, std::string> cache;
    ImportEach(state, Cached(cache, int(state.range(0)), HyperlinkWorkbook));
    state.counters["links"] = double(state.range(0));
}
BENCHMARK(BM_Hyperlinks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SheetNames(benchmark::State& state) {
    static std::map<int, std::string> cache;
    const std::string& bytes = Cached(cache, int(state.range(0)), ManySheetsWorkbook);
    for (auto _ : state) {
        HGLOBAL names = GetDocumentPartNames(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes.data()),
                                             static_cast<DWORD>(bytes.size()));
        if (names == nullptr) state.SkipWithError("no names");
        if (names) GlobalFree(names);
    }
    state.counters["sheets"] = double(state.range(0));
}
BENCHMARK(BM_SheetNames)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NumberFormats(benchmark::State& state) {
    static std::map<int, std::string> cache;
    ImportEach(state, Cached(cache, int(state.range(0)), NumberFormatWorkbook));
    state.counters["formats"] = double(state.range(0));
}
BENCHMARK(BM_NumberFormats)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
