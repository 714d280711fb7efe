// Reading one large sheet part: inflate alone, expat alone (no handlers),
// and the whole road through ParsePart into a part reader that keeps
// nothing, so the cost of the DOM layer over inflate + expat shows.
#include <benchmark/benchmark.h>

#include <expat.h>

#include <string>

#include "package/XMLParser.h"
#include "package/ZipPackage.h"
#include "support/ZipWriter.h"

namespace {

// Columns are named by a single letter, so columns may be at most 26.
std::string SheetXml(int rows, int columns) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>";
    for (int r = 1; r <= rows; ++r) {
        xml += "<row r=\"" + std::to_string(r) + "\" spans=\"1:" + std::to_string(columns) + "\">";
        for (int c = 0; c < columns; ++c) {
            const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r);
            // With ten columns, A, D, G and J hold shared string indexes and the other six hold
            // numbers. The package has no string part for the indexes; the receiver used here
            // never looks them up.
            if (c % 3 == 0)
                xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string((r * 7 + c) % 500) + "</v></c>";
            else
                xml += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(r * 1.25 + c) + "</v></c>";
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    return xml;
}

// The zip text is a member beside the package opened on it, and is declared before it, so its
// bytes stay in place until the package has been destroyed.
struct Fixture {
    std::string xml;
    std::string zip;
    ZipPackage package;
    // 50000 rows of 10 columns make 500000 cells.
    Fixture() : xml(SheetXml(50000, 10)) {
        xftest::ZipWriter writer;
        writer.Add("xl/worksheets/sheet1.xml", xml);
        zip = writer.Finish();
        (void)package.Open(reinterpret_cast<const std::uint8_t*>(zip.data()),
                           static_cast<std::uint32_t>(zip.size()));
    }
};

// Built on the first call and then shared. Each benchmark calls this before its loop, which keeps
// the building out of the timings.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

class Discard : public Vexlor::Import::Parsers::XmlNodeReceiver {
public:
    std::size_t elements = 0;
    // The receiver's hold on the element ends with this call, so it builds up no tree; the sum
    // gives the benchmark a result to keep alive.
    void OnElementStart(std::shared_ptr<Vexlor::Import::DOM::Element> e) override {
        elements += e->attributes.size() + 1;
    }
};

void BM_Inflate(benchmark::State& state) {
    Fixture& f = Shared();
    // The part is looked up once, outside the loop, so that only getting its data is timed.
    Part part;
    (void)f.package.GetPart(std::string_view("xl/worksheets/sheet1.xml"), part);
    for (auto _ : state) {
        // A new object in each round, so no round starts with the buffer of the one before.
        PartData data;
        benchmark::DoNotOptimize(part.GetData(data));
        benchmark::DoNotOptimize(data.data());
    }
    // All three benchmarks count the uncompressed XML size, so their byte rates can be compared
    // directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.xml.size()));
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);

void BM_ExpatOnly(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
        // Empty handlers are set, so the cost of expat calling out with names and attributes is
        // included. Lambdas without captures convert to the plain function pointers it takes.
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        benchmark::DoNotOptimize(XML_Parse(parser, f.xml.data(), static_cast<int>(f.xml.size()), XML_TRUE));
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.xml.size()));
}
BENCHMARK(BM_ExpatOnly)->Unit(benchmark::kMillisecond);

void BM_ParsePart(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        // Created anew in each round so that its count starts at 0.
        Discard receiver;
        // This part name begins with a slash, unlike the one given to GetPart in BM_Inflate.
        // Finding the part is inside the timing here.
        benchmark::DoNotOptimize(Vexlor::Import::Parsers::ParsePart(f.package, u"/xl/worksheets/sheet1.xml",
                                                                    receiver, true, false));
        benchmark::DoNotOptimize(receiver.elements);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.xml.size()));
}
BENCHMARK(BM_ParsePart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
