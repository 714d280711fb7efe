// End-to-end import speed and memory over sheets of four shapes, each
// imported through QV_Import as the host does and compared with the floor
// measured in the same run: inflating every XML part of the package
// straight into expat's buffer (CRC checked, as the import does) and
// parsing it with handlers that only count.
//
//   numbers   mixed cells: shared strings, money, percent and date formats,
//             a bold bordered style, booleans, some formulas, row heights
//   styles    up to 200,000 cells each with a cell format of its own (of
//             500 fonts, 100 fills, 4 borders and 10 number formats)
//   texts     one long unique shared string a row, beside two numbers
//   formulas  shared formulas down five columns, beside their inputs
//
// Two ways to time, each against its floor run just before it, so that the
// machine's drifting speed cancels out; the ratio is the median of the
// run-by-run ratios:
//   (default)  in this process, from memory, without the document written:
//              the CPU time of QV_Import, and the peak above what was held
//              before it;
//   --process  whole processes, as a host pays: `xlsxfilter import FILE
//              --no-measure -o OUT` against a process that reads the file
//              and runs the floor; CPU time and peak resident size of each.
//              "doc s" is the floor with a document of the import's size
//              kept in fresh pages and written as the host program writes
//              it, the least any import of the sheet can cost; its ratio
//              is the import's against it.
// The peak is set against its bound: output + input file + inflated parts
// + 64 bytes a cell.
//
//   bench_ImportBench [--runs N] [--cells N,N,...] [--shapes a,b,...]
//                     [--process] [--tool PATH] [--write DIR]
//
// --write DIR writes each workbook to DIR/bench-SHAPE-CELLS.xlsx (and
// imports nothing), so that scripts/output-digests DIR covers them.
#include <expat.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "package/ZipPackage.h"
#include "support/DocumentCheck.h"
#include "support/WorkbookFixture.h"
#include "tools/ToolSupport.h"

namespace {

// SheetData's switch has one case for each of these ten columns, and its "1:10" spans and "A1:J"
// dimension are fixed text, so all of them change together.
constexpr int kColumns = 10;
constexpr double kBytesPerCell = 64;

// One letter only, so c must lie within 0 to 25.
std::string ColumnName(int c) { return std::string(1, char('A' + c)); }

// Rows as a spreadsheet program writes them: references on rows and cells.
std::string SheetData(int cells) {
    std::string rows;
    rows.reserve(std::size_t(cells) * 48);
    // Rounded up, so that a rest gets a row of its own: 25 cells give (25 + 9) / 10 = 3 rows, and
    // the check on written ends the third after five cells.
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
            // The s values are zero-based places in the cellXfs list that Workbook writes: 1
            // currency, 2 date, 3 bold with fill and border, 4 percent, 5 date with time. Cells
            // with t="s" hold places in its shared strings instead. Reordering either list there
            // changes what these cells mean.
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
                    // Seventeen significant digits are enough to bring any double back exactly,
                    // and they make long value texts: row 1 gives 0.14285714285714285.
                    std::snprintf(number, sizeof number, "%.17g", r / 7.0);
                    rows += "<c r=\"" + ref + "\"><v>" + number + "</v></c>";
                    break;
                case 5:
                    std::snprintf(number, sizeof number, "%.17g", (r % 100) / 97.0);
                    // Every fifth row has a formula here and every tenth has one in the last
                    // column, so 100 full rows hold 20 + 10 = 30 formulas among 1000 cells.
                    if (r % 5 == 0)
                        rows += "<c r=\"" + ref + "\" s=\"4\"><f>B" + n + "/D" + n + "</f><v>" + number +
                                "</v></c>";
                    else
                        rows += "<c r=\"" + ref + "\" s=\"4\"><v>" + number + "</v></c>";
                    break;
                case 6:
                    // The strings from 1000 on are the 37 region names, which Workbook appends
                    // after the 1000 item names.
                    rows += "<c r=\"" + ref + "\" s=\"3\" t=\"s\"><v>" + std::to_string(1000 + r % 37) +
                            "</v></c>";
                    break;
                case 7:
                    rows += "<c r=\"" + ref + "\" t=\"b\"><v>" + std::to_string(r % 2) + "</v></c>";
                    break;
                case 8:
                    // The day is the whole part and the hour the fraction: row 6 gives 40000 + 6 +
                    // 6/24 = 40006.25.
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
    // This is only the inside of a worksheet, with no XML declaration or root element. main also
    // passes it to the fixture's Worksheet to get the text for the floor.
    return "<dimension ref=\"A1:J" + std::to_string(rowCount) +
           "\"/><sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"1\" width=\"18.5\" "
           "customWidth=\"1\"/></cols><sheetData>" +
           rows +
           "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
           "footer=\"0.3\"/>";
}

// Builds the package around one sheet. The strings and styles here are what the indexes written by
// SheetData point to, so their order is part of the data.
std::string Workbook(const std::string& sheetData) {
    xftest::WorkbookFixture book;
    // These take the indexes 0 to 999, which column A reaches with r % 1000; the next loop takes
    // 1000 to 1036.
    for (int i = 0; i < 1000; ++i)
        book.sharedStrings += "<si><t>item number " + std::to_string(i) + "</t></si>";
    for (int i = 0; i < 37; ++i)
        book.sharedStrings += "<si><t>Region " + std::to_string(i) + " total</t></si>";
    // Custom number formats are declared with ids from 164 on. The date style uses id 14, which is
    // built into the file format and so needs no numFmt entry.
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

// Every cell its own format: fonts, fills, borders and number formats
// combined, as a heavily styled report is.
std::string StyledWorkbook(int cells, std::string& sheetData) {
    constexpr int kFonts = 500, kFills = 100, kBorders = 4, kCodes = 10;
    // Formats past this many are taken again by later cells: one list of a
    // styles part holds at most 1,048,576 elements.
    constexpr int kMaxFormats = 200000;
    const int formats = std::min(cells, kMaxFormats);
    xftest::WorkbookFixture book;
    std::string& st = book.styles;
    st = "<numFmts count=\"" + std::to_string(kCodes) + "\">";
    for (int i = 0; i < kCodes; ++i)
        st += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"#,##0." +
              std::string(std::size_t(i % 4 + 1), '0') + (i % 2 ? "%" : "") + "\"/>";
    st += "</numFmts><fonts count=\"" + std::to_string(kFonts) + "\">";
    for (int i = 0; i < kFonts; ++i)
        st += std::string("<font>") + (i % 2 ? "<b/>" : "") + (i % 3 ? "" : "<i/>") + "<sz val=\"" +
              std::to_string(8 + i % 12) + "\"/><color rgb=\"FF" + std::to_string(100000 + i * 7) +
              "\"/><name val=\"" + (i % 5 ? "Calibri" : "Arial") + "\"/></font>";
    st += "</fonts><fills count=\"" + std::to_string(kFills) + "\">";
    for (int i = 0; i < kFills; ++i)
        st += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF" + std::to_string(200000 + i * 13) +
              "\"/></patternFill></fill>";
    st +=
        "</fills><borders count=\"4\"><border/>"
        "<border><bottom style=\"thin\"><color auto=\"1\"/></bottom></border>"
        "<border><left style=\"thin\"/><right style=\"thin\"/></border>"
        "<border><top style=\"medium\"/><bottom style=\"double\"/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"" +
        std::to_string(formats) + "\">";
    for (int i = 0; i < formats; ++i)
        st += "<xf numFmtId=\"" + std::to_string(164 + i % kCodes) + "\" fontId=\"" +
              std::to_string(i % kFonts) + "\" fillId=\"" + std::to_string(i / kFonts % kFills) +
              "\" borderId=\"" + std::to_string(i / (kFonts * kFills) % kBorders) +
              "\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\"/>";
    st += "</cellXfs>";
    sheetData = "<sheetData>";
    const int rows = (cells + kColumns - 1) / kColumns;
    for (int r = 1, i = 0; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        sheetData += "<row r=\"" + n + "\">";
        for (int c = 0; c < kColumns && i < cells; ++c, ++i)
            sheetData += "<c r=\"" + ColumnName(c) + n + "\" s=\"" + std::to_string(i % formats) + "\"><v>" +
                         std::to_string(i % 9973) + "." + std::to_string(i % 100) + "</v></c>";
        sheetData += "</row>";
    }
    sheetData += "</sheetData>";
    book.sheets.push_back({"Styles", sheetData, ""});
    return book.Build();
}

// A long unique text a row (about 100 letters, so that 2M cells stay
// within the host document's 65,535 text blocks) and two numbers beside it.
std::string TextWorkbook(int cells, std::string& sheetData) {
    constexpr int kTextColumns = 3;
    xftest::WorkbookFixture book;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> letter(0, 26);
    sheetData = "<sheetData>";
    const int rows = (cells + kTextColumns - 1) / kTextColumns;
    for (int r = 1, i = 0; r <= rows; ++r) {
        std::string text = "Entry " + std::to_string(r) + ":";
        const int length = 80 + r % 50;
        for (int k = 0; k < length; ++k) {
            const int l = letter(rng);
            text += l == 26 ? ' ' : char('a' + l);
        }
        book.sharedStrings += "<si><t>" + text + "</t></si>";
        const std::string n = std::to_string(r);
        sheetData +=
            "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r - 1) + "</v></c>";
        ++i;
        for (int c = 1; c < kTextColumns && i < cells; ++c, ++i)
            sheetData +=
                "<c r=\"" + ColumnName(c) + n + "\"><v>" + std::to_string(r * 31 % 10007 + c) + "</v></c>";
        sheetData += "</row>";
    }
    sheetData += "</sheetData>";
    book.sheets.push_back({"Texts", sheetData, ""});
    return book.Build();
}

// Inputs in A:E and shared formulas over them in F:J, a group of 1,000
// rows per column.
std::string FormulaWorkbook(int cells, std::string& sheetData) {
    constexpr int kGroupRows = 1000;
    const char* const kFormulas[] = {"A{}*B{}", "SUM(A{}:E{})", "IF(C{}>D{},C{}-D{},D{}-C{})",
                                     "ROUND(E{}/7,2)", "A{}+B{}+C{}"};
    auto formula = [&](int column, int row) {
        std::string out, pattern = kFormulas[column];
        for (std::size_t at = 0;;) {
            const std::size_t hole = pattern.find("{}", at);
            out += pattern.substr(at, hole - at);
            if (hole == std::string::npos) break;
            out += std::to_string(row);
            at = hole + 2;
        }
        return out;
    };
    xftest::WorkbookFixture book;
    sheetData = "<sheetData>";
    const int rows = (cells + kColumns - 1) / kColumns;
    for (int r = 1, i = 0; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        sheetData += "<row r=\"" + n + "\">";
        for (int c = 0; c < kColumns && i < cells; ++c, ++i) {
            const std::string ref = ColumnName(c) + n;
            if (c < 5) {
                sheetData +=
                    "<c r=\"" + ref + "\"><v>" + std::to_string((r * 13 + c * 7) % 1000) + "</v></c>";
                continue;
            }
            const int group = (r - 1) / kGroupRows, si = group * 5 + (c - 5);
            const std::string value = std::to_string((r * 17 + c) % 5000);
            if ((r - 1) % kGroupRows == 0) {
                const int last = std::min(rows, r + kGroupRows - 1);
                sheetData += "<c r=\"" + ref + "\"><f t=\"shared\" ref=\"" + ref + ":" + ColumnName(c) +
                             std::to_string(last) + "\" si=\"" + std::to_string(si) + "\">" +
                             formula(c - 5, r) + "</f><v>" + value + "</v></c>";
            } else {
                sheetData += "<c r=\"" + ref + "\"><f t=\"shared\" si=\"" + std::to_string(si) + "\"/><v>" +
                             value + "</v></c>";
            }
        }
        sheetData += "</row>";
    }
    sheetData += "</sheetData>";
    book.sheets.push_back({"Formulas", sheetData, ""});
    return book.Build();
}

struct Shape {
    const char* name;
    std::string (*make)(int cells, std::string& sheetData);
};

std::string NumberWorkbook(int cells, std::string& sheetData) {
    sheetData = SheetData(cells);
    return Workbook(sheetData);
}

const Shape kShapes[] = {
    {"numbers", NumberWorkbook},
    {"styles", StyledWorkbook},
    {"texts", TextWorkbook},
    {"formulas", FormulaWorkbook},
};

// CPU time of the whole process, all threads together; time spent waiting is not in it, so other
// load on the machine disturbs it less than a wall clock.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Reads one figure in KiB from the kernel's status text. The key must include the colon: stol then
// skips the blanks before the number and stops at the unit, while a colon left in front would make
// it throw. A key that is not found gives 0.
long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0) return std::stol(line.substr(n));
    return 0;
}
// On Linux, writing 5 here sets the peak resident size, VmHWM, back to the present resident size.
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

bool IsXmlPart(const std::string& name) {
    const auto ends = [&](const char* tail) {
        const std::size_t n = std::strlen(tail);
        return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
    };
    return ends(".xml") || ends(".rels");
}

// The floor: every XML part inflated (CRC checked) straight into expat's
// buffer and parsed in one piece, namespaces processed as the import's
// reader does, by handlers that only count. Returns the inflated bytes, 0
// when anything fails.
std::uint64_t ParseFloor(const std::string& package) {
    ZipPackage zip;
    if (!zip.Open(reinterpret_cast<const std::uint8_t*>(package.data()), std::uint32_t(package.size())))
        return 0;
    std::uint64_t inflated = 0;
    for (const auto& [name, part] : zip.Entries()) {
        if (!IsXmlPart(name)) continue;
        PartStream stream;
        if (zip.OpenStream(part, stream) != PartDataOk) return 0;
        const std::size_t size = part.UncompressedSize();
        Counts counts;
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
        XML_SetReturnNSTriplet(parser, 1);
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(parser, CountStart, CountEnd);
        XML_SetCharacterDataHandler(parser, CountText);
        void* buffer = XML_GetBuffer(parser, int(size));
        const bool read = buffer != nullptr &&
                          stream.Read(static_cast<std::uint8_t*>(buffer), size) == size &&
                          stream.Finish() == PartDataOk;
        const bool parsed = read && XML_ParseBuffer(parser, int(size), 1) == XML_STATUS_OK;
        XML_ParserFree(parser);
        if (!parsed || counts.starts != counts.ends) return 0;
        inflated += size;
    }
    return inflated;
}

// Takes a copy, so sorting leaves the caller's run order alone. The list must not be empty: with n
// = 0 the index n / 2 - 1 would wrap around. An even count averages the middle two, so 1, 2, 4, 8
// give 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename T>
std::vector<T> ParseList(const char* text, T (*convert)(const std::string&)) {
    std::vector<T> out;
    std::string item;
    for (const char* p = text;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!item.empty()) out.push_back(convert(item));
            item.clear();
            if (*p == '\0') break;
        } else {
            item += *p;
        }
    }
    return out;
}

struct Run {
    double cpu = 0;   // seconds
    double peak = 0;  // bytes
    int status = -1;  // the import's result or exit status
    std::size_t outputBytes = 0;
};

// A child process's CPU time and peak resident size.
Run Reap(pid_t child) {
    Run run;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peak = double(usage.ru_maxrss) * 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The floor as a process of its own: reads the file, as the host program
// does, and parses its parts. With documentBytes, it then keeps a document
// of that size and writes it to out as the host program writes one: what
// any import of the sheet pays at least. The document's pages are fresh, as
// a new document's are.
Run FloorProcess(const std::string& path, std::size_t documentBytes = 0, const std::string& out = {}) {
    const pid_t child = fork();
    if (child == 0) {
        if (ParseFloor(ReadFile(path)) == 0) _exit(1);
        if (documentBytes == 0) _exit(0);
        void* pages =
            mmap(nullptr, documentBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) _exit(1);
        std::memset(pages, 0x5A, documentBytes);
        const bool written =
            xftool::WriteWholeFile(out, std::string_view(static_cast<const char*>(pages), documentBytes));
        munmap(pages, documentBytes);
        _exit(written ? 0 : 1);
    }
    Run run = Reap(child);
    if (documentBytes != 0) std::remove(out.c_str());
    return run;
}

Run ImportProcess(const std::string& tool, const std::string& path, const std::string& out) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execl(tool.c_str(), tool.c_str(), "import", path.c_str(), "--no-measure", "-o", out.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    Run run = Reap(child);
    // Each run writes a new document, as a host does: overwriting the last
    // run's would charge the import with truncating that file's pages.
    struct stat written {};
    if (stat(out.c_str(), &written) == 0) run.outputBytes = std::size_t(written.st_size);
    std::remove(out.c_str());
    return run;
}

Run ImportHere(const std::string& package) {
    Run run;
    FilterParams params{};
    const auto length = static_cast<std::uint32_t>(package.size());
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    HGLOBAL out = nullptr;
    malloc_trim(0);
    const long before = StatusKiB("VmRSS:");
    ResetPeak();
    const double start = CpuSeconds();
    run.status = QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()), &out, &params);
    run.cpu = CpuSeconds() - start;
    run.peak = double(StatusKiB("VmHWM:") - before) * 1024.0;
    run.outputBytes = out != nullptr ? GlobalSize(out) : 0;
    if (out != nullptr) GlobalFree(out);
    return run;
}

Run FloorHere(const std::string& package) {
    Run run;
    const double start = CpuSeconds();
    run.status = ParseFloor(package) != 0 ? 0 : 1;
    run.cpu = CpuSeconds() - start;
    return run;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    return static_cast<bool>(file.flush());
}

// A workbook made and checked once before anything is timed: its floor's
// inflated bytes, and its document decoded.
struct Prepared {
    std::uint64_t parts = 0;
    std::uint64_t packageBytes = 0;
    char fault[256] = {};  // empty: ready
};

Prepared Prepare(const Shape& shape, int cells, std::string& package) {
    Prepared prepared;
    std::string sheetData;
    package = shape.make(cells, sheetData);
    prepared.packageBytes = package.size();
    prepared.parts = ParseFloor(package);
    const xftest::BufferImport import = xftest::ImportBuffer(package);
    std::string fault = import.result == 0 ? import.fault : "result " + std::to_string(import.result);
    if (prepared.parts == 0) fault = "the floor failed";
    if (!fault.empty()) fault = "no document: " + fault;
    std::snprintf(prepared.fault, sizeof prepared.fault, "%s", fault.c_str());
    return prepared;
}

// Prepare in a child process that writes the workbook to path.
Prepared PrepareInChild(const Shape& shape, int cells, const std::string& path) {
    Prepared prepared;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::snprintf(prepared.fault, sizeof prepared.fault, "no pipe");
        return prepared;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string package;
        Prepared made = Prepare(shape, cells, package);
        if (made.fault[0] == '\0' && !WriteFile(path, package))
            std::snprintf(made.fault, sizeof made.fault, "cannot write %s", path.c_str());
        const bool sent = write(pipeEnds[1], &made, sizeof made) == ssize_t(sizeof made);
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    const bool received = read(pipeEnds[0], &prepared, sizeof prepared) == ssize_t(sizeof prepared);
    close(pipeEnds[0]);
    if (child < 0 || waitpid(child, nullptr, 0) != child || !received)
        std::snprintf(prepared.fault, sizeof prepared.fault, "the workbook could not be made");
    return prepared;
}

// The tool beside this program, as the build lays them out.
std::string DefaultTool(const char* self) {
    const std::string path = self;
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/xlsxfilter";
}

int ToInt(const std::string& text) { return std::atoi(text.c_str()); }
std::string ToText(const std::string& text) { return text; }

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::vector<int> sizes{100000, 1000000, 2000000};
    std::vector<std::string> shapes{"numbers"};
    bool process = false;
    std::string tool = DefaultTool(argv[0]);
    const char* writeDir = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--cells" && i + 1 < argc)
            sizes = ParseList(argv[++i], ToInt);
        else if (arg == "--shapes" && i + 1 < argc)
            shapes = ParseList(argv[++i], ToText);
        else if (arg == "--process")
            process = true;
        else if (arg == "--tool" && i + 1 < argc)
            tool = argv[++i];
        else if (arg == "--write" && i + 1 < argc)
            writeDir = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--cells N,N,...] [--shapes numbers,styles,texts,formulas] "
                         "[--process] [--tool PATH] [--write DIR]\n",
                         argv[0]);
            return 2;
        }
    }
    if (writeDir == nullptr)
        std::printf("%-9s %9s %9s %9s %7s%s | %8s %8s %8s %8s %8s %7s %8s   (%s)\n", "shape", "cells",
                    "import s", "floor s", "ratio", process ? "     doc s  ratio" : "", "out MB", "in MB",
                    "parts MB", "peak MB", "bound MB", "peak/b", "B/cell",
                    process ? "whole processes, document written" : "in process, from memory");
    char scratch[] = "/tmp/xf-bench-XXXXXX";
    if (writeDir == nullptr && process && mkdtemp(scratch) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    for (const std::string& shapeName : shapes) {
        const Shape* shape = nullptr;
        for (const Shape& s : kShapes)
            if (shapeName == s.name) shape = &s;
        if (shape == nullptr) {
            std::fprintf(stderr, "no shape %s\n", shapeName.c_str());
            return 2;
        }
        for (int cells : sizes) {
            const std::string stem = std::string("bench-") + shape->name + "-" + std::to_string(cells);
            if (writeDir != nullptr) {
                const std::string path = std::string(writeDir) + "/" + stem + ".xlsx";
                std::string sheetData;
                if (!WriteFile(path, shape->make(cells, sheetData))) {
                    std::fprintf(stderr, "cannot write %s\n", path.c_str());
                    return 1;
                }
                std::printf("%s\n", path.c_str());
                continue;
            }
            const std::string path = std::string(scratch) + "/" + stem + ".xlsx";
            const std::string outPath = std::string(scratch) + "/" + stem + ".doc";
            // Whole processes start from a parent that holds no workbook, so
            // that none is counted in their peaks: a child makes the file.
            std::string package;
            const Prepared prepared =
                process ? PrepareInChild(*shape, cells, path) : Prepare(*shape, cells, package);
            if (prepared.fault[0] != '\0') {
                std::printf("%-9s %9d %s\n", shape->name, cells, prepared.fault);
                continue;
            }
            const std::uint64_t parts = prepared.parts;
            std::vector<double> importTimes, floorTimes, ratios, peaks, documentTimes, documentRatios;
            std::size_t outputBytes = 0;
            bool failed = false;
            for (int run = 0; run < runs && !failed; ++run) {
                const Run floor = process ? FloorProcess(path) : FloorHere(package);
                const Run import = process ? ImportProcess(tool, path, outPath) : ImportHere(package);
                if (floor.status != 0 || import.status != 0) {
                    std::printf("%-9s %9d failed: import %d, floor %d\n", shape->name, cells, import.status,
                                floor.status);
                    failed = true;
                    break;
                }
                floorTimes.push_back(floor.cpu);
                importTimes.push_back(import.cpu);
                ratios.push_back(import.cpu / floor.cpu);
                peaks.push_back(import.peak);
                outputBytes = import.outputBytes;
                if (process) {
                    const Run document = FloorProcess(path, outputBytes, outPath);
                    if (document.status != 0) {
                        std::printf("%-9s %9d failed: document floor %d\n", shape->name, cells,
                                    document.status);
                        failed = true;
                        break;
                    }
                    documentTimes.push_back(document.cpu);
                    documentRatios.push_back(import.cpu / document.cpu);
                }
            }
            if (process) {
                std::remove(path.c_str());
                std::remove(outPath.c_str());
            }
            if (failed) continue;
            const double peak = Median(peaks);
            const double fixed = double(outputBytes) + double(prepared.packageBytes) + double(parts);
            const double bound = fixed + kBytesPerCell * cells;
            const double mb = 1.0 / (1 << 20);
            char document[32] = "";
            if (process)
                std::snprintf(document, sizeof document, " %9.3f %6.2f", Median(documentTimes),
                              Median(documentRatios));
            std::printf("%-9s %9d %9.3f %9.3f %7.2f%s | %8.1f %8.1f %8.1f %8.1f %8.1f %7.2f %8.1f\n",
                        shape->name, cells, Median(importTimes), Median(floorTimes), Median(ratios), document,
                        outputBytes * mb, prepared.packageBytes * mb, parts * mb, peak * mb, bound * mb,
                        peak / bound, (peak - fixed) / cells);
            std::fflush(stdout);
        }
    }
    if (writeDir == nullptr && process) rmdir(scratch);
    return 0;
}
