// End-to-end import speed and memory: generates sheets of mixed content
// (shared strings, money, percent and date formats, a bold bordered style,
// booleans, some formulas, row heights), imports each through QV_Import as
// the host does, and compares with the floor measured in the same run:
// raw-inflating the sheet part and parsing it with expat and handlers that
// only count. Prints the median CPU seconds of the runs, the median of the
// run-by-run ratios to the floor (each import against the floor run just
// before it, so that the machine's drifting speed cancels out), and the peak
// memory against its bound (output + input file + inflated sheet part + 64
// bytes a cell).
//
//   bench_ImportBench [--runs N] [--cells N,N,...] [--write DIR]
//
// --write DIR writes each workbook to DIR/bench-CELLS.xlsx (and imports
// nothing), so that scripts/output-digests DIR covers them.
#include <expat.h>
#include <malloc.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "import/WorkbookFixture.h"
#include "support/DocumentCheck.h"

namespace {

constexpr int kColumns = 10;
constexpr double kBytesPerCell = 64;

std::string ColumnName(int c) { return std::string(1, char('A' + c)); }

// Rows as a spreadsheet program writes them: references on rows and cells.
std::string SheetData(int cells) {
    std::string rows;
    rows.reserve(std::size_t(cells) * 48);
    const int rowCount = (cells + kColumns - 1) / kColumns;
    int written = 0;
    char number[64];
    for (int r = 1; r <= rowCount; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\" spans=\"1:10\"";
        if (r % 50 == 0) rows += " ht=\"24.75\" customHeight=\"1\"";
        rows += ">";
        for (int c = 0; c < kColumns && written < cells; ++c, ++written) {
            const std::string ref = ColumnName(c) + n;
            switch (c) {
                case 0:
                    rows += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(r % 1000) + "</v></c>";
                    break;
                case 1:
                    std::snprintf(number, sizeof number, "%.2f", r * 3.25 + 0.01 * (r % 7));
                    rows += "<c r=\"" + ref + "\" s=\"1\"><v>" + number + "</v></c>";
                    break;
                case 2:
                    rows +=
                        "<c r=\"" + ref + "\" s=\"2\"><v>" + std::to_string(40000 + r % 5000) + "</v></c>";
                    break;
                case 3:
                    rows += "<c r=\"" + ref + "\"><v>" + std::to_string(r * 7 % 100003) + "</v></c>";
                    break;
                case 4:
                    std::snprintf(number, sizeof number, "%.17g", r / 7.0);
                    rows += "<c r=\"" + ref + "\"><v>" + number + "</v></c>";
                    break;
                case 5:
                    std::snprintf(number, sizeof number, "%.17g", (r % 100) / 97.0);
                    if (r % 5 == 0)
                        rows += "<c r=\"" + ref + "\" s=\"4\"><f>B" + n + "/D" + n + "</f><v>" + number +
                                "</v></c>";
                    else
                        rows += "<c r=\"" + ref + "\" s=\"4\"><v>" + number + "</v></c>";
                    break;
                case 6:
                    rows += "<c r=\"" + ref + "\" s=\"3\" t=\"s\"><v>" + std::to_string(1000 + r % 37) +
                            "</v></c>";
                    break;
                case 7:
                    rows += "<c r=\"" + ref + "\" t=\"b\"><v>" + std::to_string(r % 2) + "</v></c>";
                    break;
                case 8:
                    std::snprintf(number, sizeof number, "%.10g", 40000 + (r % 3000) + (r % 24) / 24.0);
                    rows += "<c r=\"" + ref + "\" s=\"5\"><v>" + number + "</v></c>";
                    break;
                default:
                    std::snprintf(number, sizeof number, "%.3f", -1234567.891 + r);
                    if (r % 10 == 0)
                        rows += "<c r=\"" + ref + "\" s=\"1\"><f>SUM(B" + n + ":D" + n + ")</f><v>" + number +
                                "</v></c>";
                    else
                        rows += "<c r=\"" + ref + "\" s=\"1\"><v>" + number + "</v></c>";
                    break;
            }
        }
        rows += "</row>";
    }
    return "<dimension ref=\"A1:J" + std::to_string(rowCount) +
           "\"/><sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"1\" width=\"18.5\" "
           "customWidth=\"1\"/></cols><sheetData>" +
           rows +
           "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
           "footer=\"0.3\"/>";
}

std::string Workbook(const std::string& sheetData) {
    xftest::WorkbookFixture book;
    for (int i = 0; i < 1000; ++i)
        book.sharedStrings += "<si><t>item number " + std::to_string(i) + "</t></si>";
    for (int i = 0; i < 37; ++i)
        book.sharedStrings += "<si><t>Region " + std::to_string(i) + " total</t></si>";
    book.styles =
        "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"&quot;$&quot;#,##0.00\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"d mmm yyyy hh:mm\"/><numFmt numFmtId=\"166\" "
        "formatCode=\"0.0%\"/></numFmts>"
        "<fonts count=\"2\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
        "</font><font><b/><sz val=\"11\"/><color rgb=\"FF1F4E78\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
        "patternType=\"solid\"><fgColor rgb=\"FFDDEBF7\"/></patternFill></fill></fills>"
        "<borders count=\"2\"><border><left/><right/><top/><bottom/></border><border><left "
        "style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color auto=\"1\"/></right><top "
        "style=\"thin\"><color auto=\"1\"/></top><bottom style=\"medium\"><color auto=\"1\"/></bottom>"
        "</border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"6\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"1\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" "
        "applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf>"
        "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "</cellXfs>";
    book.sheets.push_back({"Data", sheetData, ""});
    return book.Build();
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0) return std::stol(line.substr(n));
    return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Counts {
    long starts = 0, ends = 0, textBytes = 0;
};
void XMLCALL CountStart(void* data, const XML_Char*, const XML_Char**) {
    ++static_cast<Counts*>(data)->starts;
}
void XMLCALL CountEnd(void* data, const XML_Char*) { ++static_cast<Counts*>(data)->ends; }
void XMLCALL CountText(void* data, const XML_Char*, int length) {
    static_cast<Counts*>(data)->textBytes += length;
}

// Raw inflate of the part's deflate stream plus an expat parse (namespaces
// processed, as the import's reader does) whose handlers only count.
double Floor(const std::string& packed, std::size_t plainSize) {
    const double start = CpuSeconds();
    std::vector<unsigned char> plain(plainSize);
    z_stream stream{};
    inflateInit2(&stream, -15);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = plain.data();
    stream.avail_out = uInt(plain.size());
    inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    Counts counts;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetReturnNSTriplet(parser, 1);
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, CountStart, CountEnd);
    XML_SetCharacterDataHandler(parser, CountText);
    XML_Parse(parser, reinterpret_cast<const char*>(plain.data()), int(stream.total_out), 1);
    XML_ParserFree(parser);
    const double seconds = CpuSeconds() - start;
    if (counts.starts != counts.ends) std::fprintf(stderr, "floor parse failed\n");
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<int> ParseList(const char* text) {
    std::vector<int> out;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        out.push_back(int(std::strtol(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::vector<int> sizes{100000, 1000000, 2000000};
    const char* writeDir = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--cells" && i + 1 < argc)
            sizes = ParseList(argv[++i]);
        else if (arg == "--write" && i + 1 < argc)
            writeDir = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--cells N,N,...] [--write DIR]\n", argv[0]);
            return 2;
        }
    }
    if (writeDir == nullptr)
        std::printf("%9s %9s %9s %7s %10s | %8s %8s %8s %8s %8s %7s %8s\n", "cells", "import s", "floor s",
                    "ratio", "cells/s", "out MB", "in MB", "part MB", "peak MB", "bound MB", "peak/b",
                    "B/cell");
    for (int cells : sizes) {
        const std::string data = SheetData(cells);
        const std::string package = Workbook(data);
        if (writeDir != nullptr) {
            const std::string path = std::string(writeDir) + "/bench-" + std::to_string(cells) + ".xlsx";
            std::ofstream file(path, std::ios::binary);
            file << package;
            if (!file.flush()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
            continue;
        }
        const std::string sheetXml = xftest::WorkbookFixture{}.Worksheet(data);
        const std::string packed = xftest::Deflate(sheetXml);

        std::vector<double> importTimes, floorTimes, ratios, peaks;
        std::size_t outputBytes = 0;
        bool failed = false;
        for (int run = 0; run < runs && !failed; ++run) {
            floorTimes.push_back(Floor(packed, sheetXml.size()));

            FilterParams params{};
            const auto length = static_cast<std::uint32_t>(package.size());
            std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
            HGLOBAL out = nullptr;
            malloc_trim(0);
            const long before = StatusKiB("VmRSS:");
            ResetPeak();
            const double start = CpuSeconds();
            const std::uint16_t result =
                QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()), &out, &params);
            importTimes.push_back(CpuSeconds() - start);
            ratios.push_back(importTimes.back() / floorTimes.back());
            peaks.push_back(double(StatusKiB("VmHWM:") - before) * 1024.0);
            if (result != 0) {
                std::printf("%9d import failed with %u\n", cells, unsigned(result));
                failed = true;
                break;
            }
            if (run == 0) {
                // A figure counts only for a document that decodes.
                if (const std::string fault = xftest::DocumentFault(out); !fault.empty()) {
                    std::printf("%9d the document does not decode: %s\n", cells, fault.c_str());
                    failed = true;
                }
            }
            outputBytes = GlobalSize(out);
            GlobalFree(out);
            if (failed) break;
        }
        if (failed) continue;
        const double importSeconds = Median(importTimes), floorSeconds = Median(floorTimes),
                     peak = Median(peaks);
        const double fixed = double(outputBytes) + double(package.size()) + double(sheetXml.size());
        const double bound = fixed + kBytesPerCell * cells;
        const double mb = 1.0 / (1 << 20);
        std::printf("%9d %9.3f %9.3f %7.2f %10.0f | %8.1f %8.1f %8.1f %8.1f %8.1f %7.2f %8.1f\n", cells,
                    importSeconds, floorSeconds, Median(ratios), cells / importSeconds, outputBytes * mb,
                    package.size() * mb, sheetXml.size() * mb, peak * mb, bound * mb, peak / bound,
                    (peak - fixed) / cells);
        std::fflush(stdout);
    }
    return 0;
}
