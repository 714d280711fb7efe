// End-to-end import speed: generates sheets of 10k, 100k and 1M cells
// (shared strings, numbers with a format, dates), imports each through
// QV_Import as the host does, and compares with the floor: inflating the
// sheet part and parsing it with expat and empty handlers. Prints cells per
// second, the ratio to the floor and the peak memory per cell.
#include <expat.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "import/WorkbookFixture.h"

namespace {

constexpr int kColumns = 10;

std::string SheetData(int cells) {
    std::string rows;
    rows.reserve(std::size_t(cells) * 40);
    const int rowCount = (cells + kColumns - 1) / kColumns;
    int written = 0;
    for (int r = 1; r <= rowCount; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < kColumns && written < cells; ++c, ++written) {
            switch (c) {
                case 0: rows += "<c t=\"s\"><v>" + std::to_string(r % 1000) + "</v></c>"; break;
                case 1: case 2: rows += "<c s=\"1\"><v>" + std::to_string(r * 3 + c) + ".25</v></c>"; break;
                case 3: rows += "<c s=\"2\"><v>" + std::to_string(40000 + r % 5000) + "</v></c>"; break;
                default: rows += "<c><v>" + std::to_string(r * 7 + c) + "</v></c>"; break;
            }
        }
        rows += "</row>";
    }
    return "<sheetData>" + rows + "</sheetData>";
}

std::string Workbook(const std::string& sheetData) {
    xftest::WorkbookFixture book;
    for (int i = 0; i < 1000; ++i) book.sharedStrings += "<si><t>item number " + std::to_string(i) + "</t></si>";
    book.styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/></numFmts>"
        "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills><fill><patternFill patternType=\"none\"/></fill></fills><borders><border/></borders>"
        "<cellStyleXfs><xf/></cellStyleXfs>"
        "<cellXfs><xf/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/></cellXfs>";
    book.sheets.push_back({"Data", sheetData, ""});
    return book.Build();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Peak resident memory since the last reset, in KiB.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}
long CurrentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Inflate plus an expat parse with no handlers: what any import must pay.
double Floor(const std::string& xml) {
    uLongf bound = compressBound(uLong(xml.size()));
    std::vector<Bytef> packed(bound);
    compress2(packed.data(), &bound, reinterpret_cast<const Bytef*>(xml.data()), uLong(xml.size()), 6);
    packed.resize(bound);
    auto start = std::chrono::steady_clock::now();
    std::vector<Bytef> plain(xml.size());
    uLongf plainSize = uLongf(plain.size());
    uncompress(plain.data(), &plainSize, packed.data(), uLong(packed.size()));
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    XML_Parse(parser, reinterpret_cast<const char*>(plain.data()), int(plainSize), 1);
    XML_ParserFree(parser);
    return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main() {
    std::printf("%10s %12s %12s %14s %8s %14s\n", "cells", "import s", "floor s", "cells/s", "ratio", "peak B/cell");
    for (int cells : {10000, 100000, 1000000}) {
        const std::string data = SheetData(cells);
        const std::string package = Workbook(data);
        xftest::WorkbookFixture shape;
        const std::string sheetXml = shape.Worksheet(data);
        const double floor = Floor(sheetXml);

        FilterParams params{};
        const auto length = static_cast<std::uint32_t>(package.size());
        std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
        HGLOBAL out = nullptr;
        const long before = CurrentKiB();
        ResetPeak();
        auto start = std::chrono::steady_clock::now();
        const std::uint16_t result =
            QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()), &out, &params);
        const double seconds = Seconds(std::chrono::steady_clock::now() - start);
        const long peak = PeakKiB();
        if (result != 0) {
            std::printf("%10d import failed with %u\n", cells, unsigned(result));
            continue;
        }
        GlobalFree(out);
        std::printf("%10d %12.3f %12.3f %14.0f %8.2f %14.1f\n", cells, seconds, floor, cells / seconds,
                    seconds / floor, double(peak - before) * 1024.0 / cells);
    }
    return 0;
}
