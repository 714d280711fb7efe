// Memory and work stay proportional to the input: a part that inflates past
// the import's budget answers 3 before it is inflated, floods whose size the
// input states answer 3 before they are spent, lists are read item by
// item, and many references to one external-link part cost what one does.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <zlib.h>

#include "FailingAllocator.h"
#include "package/ZipPackage.h"
#include "support/DocumentCheck.h"
#include "support/SampleWorkbook.h"
#include "support/WorkbookFixture.h"
#include "support/ZipWriter.h"
#include "xlsxfilter.h"

namespace {

// What an import answers whose document does not decode (no result code).
constexpr std::uint16_t kUndecodable = 200;

std::uint16_t Import(const std::string& bytes) {
    const xftest::BufferImport import = xftest::ImportBuffer(bytes);
    EXPECT_EQ(import.fault, "");
    return import.fault.empty() ? import.result : kUndecodable;
}

// The import's result and peak resident size, measured in a child process
// so that the test's own allocations stay out of the figure.
std::pair<int, long> ImportInChild(const std::string& bytes) {
    const pid_t child = fork();
    if (child == 0) _exit(Import(bytes));
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return {-1, 0};
    return {WEXITSTATUS(status), usage.ru_maxrss * 1024L};
}

// A raw deflate stream of the pieces next gives (false: no more), made
// piece by piece so that the whole never exists in memory; crc gets its
// CRC-32 and size its length. Z_RLE suits runs of one byte.
template <class Next>
std::string DeflatePieces(Next next, std::uint32_t& crc, std::uint64_t& size,
                          int strategy = Z_DEFAULT_STRATEGY) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, strategy), Z_OK);
    std::string out;
    std::string buffer(1 << 20, '\0');
    uLong sum = crc32(0L, Z_NULL, 0);
    size = 0;
    auto feed = [&](const std::string& piece, int flush) {
        sum = crc32(sum, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
        size += piece.size();
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream.avail_in = static_cast<uInt>(piece.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    std::string piece;
    while (next(piece)) feed(piece, Z_NO_FLUSH);
    feed(std::string(), Z_FINISH);
    deflateEnd(&stream);
    crc = static_cast<std::uint32_t>(sum);
    return out;
}

// A raw deflate stream of head, `blanks` copies of fill and tail.
std::string DeflateBlanks(const std::string& head, std::uint64_t blanks, const std::string& tail,
                          std::uint32_t& crc, char fill = ' ') {
    const std::string spaces(std::size_t(1) << 24, fill);
    int step = 0;
    std::uint64_t left = blanks;
    std::uint64_t size = 0;
    return DeflatePieces(
        [&](std::string& piece) {
            if (step == 0) {
                piece = head;
                step = left > 0 ? 1 : 2;
            } else if (step == 1) {
                const std::uint64_t n = left < spaces.size() ? left : spaces.size();
                piece = n == spaces.size() ? spaces : spaces.substr(0, n);
                left -= n;
                if (left == 0) step = 2;
            } else if (step == 2) {
                piece = tail;
                step = 3;
            } else {
                return false;
            }
            return true;
        },
        crc, size, Z_RLE);
}

// 0 -> "A", 26 -> "AA".
std::string ColumnName(int column) {
    std::string name;
    for (++column; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), char('A' + (column - 1) % 26));
    return name;
}

// A part given as a raw deflate stream.
struct DeflatedPart {
    std::string name;
    std::string payload;
    std::uint32_t crc = 0;
    std::uint64_t inflated = 0;
};

// The sample workbook with parts replaced by deflated payloads.
std::string SampleWith(const std::vector<DeflatedPart>& parts) {
    xftest::ZipWriter zip;
    for (const auto& [name, body] : xftest::SampleWorkbook(true)) {
        const DeflatedPart* part = nullptr;
        for (const DeflatedPart& p : parts)
            if (p.name == name) part = &p;
        xftest::ZipEntry& entry = zip.Add(name, part ? "" : body);
        if (!part) continue;
        entry.payload = part->payload;
        entry.crc = part->crc;
        entry.uncompressedSize = static_cast<std::uint32_t>(part->inflated);
    }
    return zip.Finish();
}

// The sample workbook with one part replaced by a deflated payload.
std::string SampleWith(const std::string& part, const std::string& payload, std::uint32_t crc,
                       std::uint64_t inflated) {
    return SampleWith({{part, payload, crc, inflated}});
}

// A shared-strings part that inflates, within what deflate can do, past the
// import's inflate budget with blanks between two items: refused at once.
TEST(BoundedMemory, WhitespaceBombAnswersThreeWithoutInflating) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><si><t>a</t></si>";
    const std::string tail = "<si><t>b</t></si></sst>";
    const std::uint64_t blanks = kMaxInflatedBytes + (std::uint64_t(64) << 20);
    std::uint32_t crc = 0;
    const std::string payload = DeflateBlanks(head, blanks, tail, crc);
    const std::uint64_t inflated = head.size() + blanks + tail.size();
    ASSERT_LT(inflated, std::uint64_t(1) << 32);
    // Within the ratio deflate can reach, so the zip reader cannot call it damaged.
    ASSERT_LE(inflated, payload.size() * 1032u);

    const std::string bytes = SampleWith("xl/sharedStrings.xml", payload, crc, inflated);
    EXPECT_LT(bytes.size(), 3u << 20);

    const auto [result, peak] = ImportInChild(bytes);
    EXPECT_EQ(result, 3);
#if !defined(XF_SANITIZE)
    // The sanitizers' quarantine keeps freed memory resident: no figure there.
    EXPECT_LT(peak, 100L << 20);
#else
    (void)peak;
#endif
}

// Floods in a small file are refused before the process holds 200 MB:
// where the input states their size, as the reader meets it (100,000 merged
// ranges of 10 x 26 cells, more than the cell budget covers; 10 million
// shared strings whose table says how many it holds); where it does not, at
// a budget whose items are small (10 million shared strings, 1,048,576
// rows of 11 cells, 5,000,000 cell formats, 5,000,000 relationships).
TEST(BoundedMemory, FloodsAnswerThreeBeforeTheirMemoryIsSpent) {
    const char* worksheetHead =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c><v>1</v></c></row></sheetData>";
    int merges = 0;
    auto mergeFlood = [&](std::string& piece) {
        if (merges > 100000) return false;
        if (merges == 0) {
            piece = worksheetHead;
            piece += "<mergeCells count=\"100000\">";
        } else if (merges == 100000) {
            piece = "</mergeCells></worksheet>";
        } else {
            // Ranges side by side, 600 to a band of ten rows.
            const int column = (merges % 600) * 26, row = (merges / 600) * 10 + 1;
            piece = "<mergeCell ref=\"" + ColumnName(column) + std::to_string(row) + ":" +
                    ColumnName(column + 25) + std::to_string(row + 9) + "\"/>";
        }
        ++merges;
        return true;
    };
    // head, count copies of item, tail.
    auto repeated = [](std::string head, std::string item, int count, std::string tail) {
        return [=, i = 0](std::string& piece) mutable {
            if (i > count + 1) return false;
            piece = i == 0 ? head : i == count + 1 ? tail : item;
            ++i;
            return true;
        };
    };
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // 10 million items, said or not said in the table's counts.
    auto stringFlood = [&](bool stated) {
        return repeated(
            declaration + "<sst " + main + (stated ? " count=\"10000000\" uniqueCount=\"10000000\">" : ">"),
            stated ? "<si/>" : "<si><t>x</t></si>", 10000000, "</sst>");
    };
    // 1,048,576 rows of 11 numbers: no count says how many.
    std::string row = "<row>";
    for (int c = 0; c < 11; ++c) row += "<c><v>1</v></c>";
    row += "</row>";
    auto rowFlood = repeated(declaration + "<worksheet " + main + "><sheetData>", row, 1048576,
                             "</sheetData></worksheet>");
    // 5,000,000 cell formats: the styles part's records have a budget.
    auto formatFlood = repeated(declaration + "<styleSheet " + main + "><cellXfs>", "<xf/>", 5000000,
                                "</cellXfs></styleSheet>");
    // 5,000,000 relationships of the workbook: the package's records have a budget.
    auto relationshipFlood =
        repeated(declaration +
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\">",
                 "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                 "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>",
                 5000000, "</Relationships>");
    struct Case {
        const char* name;
        const char* part;
        std::function<bool(std::string&)> next;
    };
    const Case cases[] = {
        {"5,000,000 cell formats", "xl/styles.xml", formatFlood},
        {"5,000,000 relationships", "xl/_rels/workbook.xml.rels", relationshipFlood},
        {"100,000 merges of 10 x 26 cells", "xl/worksheets/sheet1.xml", mergeFlood},
        {"10 million shared strings", "xl/sharedStrings.xml", stringFlood(true)},
        {"10 million shared strings, no count", "xl/sharedStrings.xml", stringFlood(false)},
        {"1,048,576 rows of 11 cells", "xl/worksheets/sheet1.xml", rowFlood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t crc = 0;
        std::uint64_t inflated = 0;
        const std::string payload = DeflatePieces(c.next, crc, inflated);
        const std::string bytes = SampleWith(c.part, payload, crc, inflated);
        EXPECT_LT(bytes.size(), 4u << 20);
        const auto [result, peak] = ImportInChild(bytes);
        EXPECT_EQ(result, 3);
#if !defined(XF_SANITIZE)
        EXPECT_LT(peak, 200L << 20);
#else
        (void)peak;
#endif
    }
}

// Formulas cost what is kept of them: 60,000 cells that follow a shared
// formula of 7,800 characters share its text (not 940 MB of copies), and a
// formula of 300 MiB between many tags is held only to the length the
// parser reads (not 600 MB of text that never parses).
TEST(BoundedMemory, FormulasCostWhatIsKeptOfThem) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://"
        "schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>";
    std::string formula = "A1";
    while (formula.size() < 7800) formula += "+A1";
    auto followers = [&, rows = 0](std::string& piece) mutable {
        if (rows > 60000) return false;
        if (rows == 0) {
            piece = head + "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B60000\" si=\"0\">" + formula +
                    "</f><v>1</v></c></row>";
        } else if (rows == 60000) {
            piece = "</sheetData></worksheet>";
        } else {
            const std::string r = std::to_string(rows + 1);
            piece = "<row r=\"" + r + "\"><c r=\"B" + r + "\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row>";
        }
        ++rows;
        return true;
    };
    const std::string mebibyte(std::size_t(1) << 20, '1');
    auto longText = [&, pieces = 0](std::string& piece) mutable {
        if (pieces > 301) return false;
        piece = pieces == 0     ? head + "<c r=\"B1\"><f>"
                : pieces == 301 ? "</f><v>2</v></c></row></sheetData></worksheet>"
                                : mebibyte + "<x/>";
        ++pieces;
        return true;
    };
    struct Case {
        const char* name;
        std::function<bool(std::string&)> next;
    };
    const Case cases[] = {{"followers of a long shared formula", followers},
                          {"300 MiB of formula text between tags", longText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t crc = 0;
        std::uint64_t inflated = 0;
        const std::string payload = DeflatePieces(c.next, crc, inflated);
        const auto [result, peak] =
            ImportInChild(SampleWith("xl/worksheets/sheet1.xml", payload, crc, inflated));
        EXPECT_EQ(result, 0);
#if !defined(XF_SANITIZE)
        EXPECT_LT(peak, 150L << 20);
#else
        (void)peak;
#endif
    }
}

// One shared string of 600 MiB between many tags, each piece under the
// limit of one text between two tags, answers 3 once it passes what any
// text budget holds (128 Mi units), not after all of it is kept (a peak of
// 2.2 GB; 550 MB now, with the string's last growth).
TEST(BoundedMemory, OneStringItemIsHeldToTheTextBudget) {
    const std::string mebibyte(std::size_t(1) << 20, 'a');
    auto pieces = [&, n = 0](std::string& piece) mutable {
        if (n > 601) return false;
        piece = n == 0     ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas."
                             "openxmlformats.org/spreadsheetml/2006/main\"><si><t>"
                : n == 601 ? "</t></si></sst>"
                           : mebibyte + "<x/>";
        ++n;
        return true;
    };
    std::uint32_t crc = 0;
    std::uint64_t inflated = 0;
    const std::string payload = DeflatePieces(pieces, crc, inflated);
    const auto [result, peak] = ImportInChild(SampleWith("xl/sharedStrings.xml", payload, crc, inflated));
    EXPECT_EQ(result, 3);
#if !defined(XF_SANITIZE)
    EXPECT_LT(peak, 700L << 20);
#else
    (void)peak;
#endif
}

// Lists are read one by one, not held as a tree: 300,000 external links
// over a small file cost their relationships' texts, 200,000 sheets their
// entries, 1,000,000 column formats their records, elements nested in a
// relationship or a content type nothing, and fonts of more elements than
// one fragment may hold their records.
TEST(BoundedMemory, ListsAreReadOneByOne) {
    auto pieces = [](int count, std::string head, std::string (*item)(int), std::string tail) {
        return [=, i = -1](std::string& piece) mutable {
            if (i > count) return false;
            piece = i < 0 ? head : i == count ? tail : item(i);
            ++i;
            return true;
        };
    };
    auto deflated = [](std::string name, auto next) {
        DeflatedPart part;
        part.name = std::move(name);
        part.payload = DeflatePieces(next, part.crc, part.inflated);
        return part;
    };
    // The sample's part with count items right after the text `after`.
    auto inserted = [&](const std::string& name, const std::string& after, int count,
                        std::string (*item)(int)) {
        for (const auto& [part, body] : xftest::SampleWorkbook(true)) {
            if (part != name) continue;
            const std::size_t split = body.find(after) + after.size();
            EXPECT_NE(split, std::string::npos + after.size());
            return deflated(name, pieces(count, body.substr(0, split), item, body.substr(split)));
        }
        ADD_FAILURE() << name;
        return DeflatedPart{};
    };
    // The sample's part with count empty `inner` elements inside one new
    // row of it, written right after the text `after`.
    auto nested = [&](const std::string& name, const std::string& after, const std::string& open,
                      const std::string& inner, const std::string& close, int count) {
        for (const auto& [part, body] : xftest::SampleWorkbook(true)) {
            if (part != name) continue;
            const std::size_t split = body.find(after) + after.size();
            EXPECT_NE(split, std::string::npos + after.size());
            auto item = [inner](int) { return inner; };
            return deflated(name, [=, i = -1](std::string& piece) mutable {
                if (i > count) return false;
                piece = i < 0        ? body.substr(0, split) + open
                        : i == count ? close + body.substr(split)
                                     : item(i);
                ++i;
                return true;
            });
        }
        ADD_FAILURE() << name;
        return DeflatedPart{};
    };
    const std::string worksheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships\">";
    const std::string row = "<sheetData><row r=\"1\"><c><v>1</v></c></row></sheetData>";
    struct Case {
        const char* name;
        std::vector<DeflatedPart> parts;
        long peak = 150L << 20;
    };
    const Case cases[] = {
        {"300,000 hyperlinks and their relationships",
         {deflated("xl/worksheets/sheet1.xml",
                   pieces(
                       300000, worksheet + row + "<hyperlinks>",
                       [](int i) { return "<hyperlink ref=\"A1\" r:id=\"rIdH" + std::to_string(i) + "\"/>"; },
                       "</hyperlinks></worksheet>")),
          deflated("xl/worksheets/_rels/sheet1.xml.rels",
                   pieces(
                       300000,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">",
                       [](int i) {
                           return "<Relationship Id=\"rIdH" + std::to_string(i) +
                                  "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                  "relationships/hyperlink\" Target=\"https://example.com/" +
                                  std::to_string(i) + "\" TargetMode=\"External\"/>";
                       },
                       "</Relationships>"))}},
        {"200,000 sheets and their relationships",
         {inserted("xl/workbook.xml", "r:id=\"rId1\"/>", 200000,
                   [](int i) {
                       return "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" +
                              std::to_string(i + 2) + "\" r:id=\"rIdS" + std::to_string(i) + "\"/>";
                   }),
          inserted("xl/_rels/workbook.xml.rels", "theme1.xml\"/>", 200000,
                   [](int i) {
                       return "<Relationship Id=\"rIdS" + std::to_string(i) +
                              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                              "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
                   })}},
        {"1,000,000 column formats",
         {deflated("xl/worksheets/sheet1.xml", pieces(
                                                   1000000, worksheet + "<cols>",
                                                   [](int i) {
                                                       const std::string n = std::to_string(i % 16000 + 1);
                                                       return "<col min=\"" + n + "\" max=\"" + n +
                                                              "\" width=\"12\"/>";
                                                   },
                                                   "</cols>" + row + "</worksheet>"))}},
        // Nothing below a relationship or a content type is read: it is
        // not kept either.
        {"2,000,000 elements inside one relationship",
         {nested("xl/_rels/workbook.xml.rels", "theme1.xml\"/>",
                 "<Relationship Id=\"rIdN\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                 "relationships/theme\" Target=\"theme/none.xml\">",
                 "<Relationship/>", "</Relationship>", 2000000)}},
        {"2,000,000 elements inside one content type",
         {nested("[Content_Types].xml", "xml\"/>",
                 "<Override PartName=\"/xl/none.xml\" ContentType=\"application/xml\">", "<Default/>",
                 "</Override>", 2000000)}},
        {"200,000 fonts of 1,200,000 elements and 60,000 cell formats",
         {deflated("xl/styles.xml",
                   pieces(
                       260001,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://"
                       "schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts>",
                       [](int i) -> std::string {
                           // Each font is six elements, each cell format one.
                           constexpr int kFonts = 200000;
                           if (i < kFonts)
                               return "<font><b/><i/><sz val=\"" + std::to_string(i % 400 + 1) +
                                      "\"/><color rgb=\"FF112233\"/><name val=\"Calibri\"/></font>";
                           if (i == kFonts)
                               return "</fonts><cellStyleXfs><xf fontId=\"0\"/></cellStyleXfs><cellXfs>";
                           return "<xf fontId=\"" + std::to_string(i % kFonts) + "\" xfId=\"0\"/>";
                       },
                       "</cellXfs></styleSheet>"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = SampleWith(c.parts);
        EXPECT_LT(bytes.size(), 8u << 20);
        const auto [result, peak] = ImportInChild(bytes);
        EXPECT_EQ(result, 0);
#if !defined(XF_SANITIZE)
        EXPECT_LT(peak, c.peak);
#else
        (void)peak;
#endif
    }
}

// 200 references to one external-link part of 8 MiB cost no more
// allocations than a single reference does (the part is read once).
TEST(BoundedMemory, ReferencesToOnePartReadItOnce) {
    auto build = [](int references) {
        xftest::WorkbookFixture fixture;
        fixture.sheets = {{"Sheet1",
                           "<sheetData><row r=\"1\"><c r=\"A1\"><f>[1]Sheet1!A1</f><v>1</v></c></row>"
                           "</sheetData>",
                           ""}};
        fixture.workbookExtra = "<externalReferences>";
        for (int i = 0; i < references; ++i)
            fixture.workbookExtra += "<externalReference r:id=\"rIdE" + std::to_string(i) + "\"/>";
        fixture.workbookExtra += "</externalReferences>";
        for (int i = 0; i < references; ++i) {
            fixture.workbookRelsExtra += "<Relationship Id=\"rIdE" + std::to_string(i) + "\" Type=\"" +
                                         fixture.RelType("externalLink") +
                                         "\" Target=\"externalLinks/externalLink1.xml\"/>";
        }
        std::string link =
            "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<externalBook r:id=\"rId1\"><sheetDataSet><sheetData sheetId=\"0\">";
        for (int row = 1; link.size() < (8u << 20); ++row) {
            const std::string r = std::to_string(row);
            link += "<row r=\"" + r + "\"><cell r=\"A" + r + "\"><v>" + r + "</v></cell></row>";
        }
        link += "</sheetData></sheetDataSet></externalBook></externalLink>";
        fixture.extraParts = {
            {"xl/externalLinks/externalLink1.xml", link},
            {"xl/externalLinks/_rels/externalLink1.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" +
                 fixture.RelType("externalLinkPath") +
                 "\" TargetMode=\"External\" Target=\"prices.xlsx\"/></Relationships>"},
        };
        return fixture.Build();
    };
    auto allocations = [](const std::string& bytes) {
        xftest::alloc::Arm(xftest::alloc::kNever);
        const std::uint16_t result = Import(bytes);
        const long count = xftest::alloc::Disarm();
        EXPECT_EQ(result, 0);
        return count;
    };
    const long one = allocations(build(1));
    const long many = allocations(build(200));
    EXPECT_GT(one, 100000);  // the part's elements dominate
    EXPECT_LT(many, one + one / 2);
}

// Parts are parsed as they inflate: a flood of blanks, of text or of one
// tag in a small file costs what the readers keep, not the part. Blanks
// are dropped as they come (0); a text past the pending-text limit and a
// tag past the parser's block limit answer 3 as soon as they are met.
struct Flood {
    const char* name;
    const char* part;
    const char* after;  // the flood is written right after this text of the part
    const char* head;
    char fill;
    std::uint64_t count;
    const char* tail;
    int result;
};

void PrintTo(const Flood& flood, std::ostream* out) { *out << flood.name; }

class FloodTest : public ::testing::TestWithParam<Flood> {};

TEST_P(FloodTest, CostsWhatTheReadersKeep) {
    const Flood& flood = GetParam();
    xftest::ZipWriter zip;
    bool found = false;
    for (const auto& [name, body] : xftest::SampleWorkbook(true)) {
        xftest::ZipEntry& entry = zip.Add(name, name == flood.part ? "" : body);
        if (name != flood.part) continue;
        const std::size_t at = body.find(flood.after);
        ASSERT_NE(at, std::string::npos);
        const std::size_t split = at + std::strlen(flood.after);
        const std::string head = body.substr(0, split) + flood.head;
        const std::string tail = flood.tail + body.substr(split);
        std::uint32_t crc = 0;
        entry.payload = DeflateBlanks(head, flood.count, tail, crc, flood.fill);
        entry.crc = crc;
        entry.uncompressedSize = static_cast<std::uint32_t>(head.size() + flood.count + tail.size());
        found = true;
    }
    ASSERT_TRUE(found);
    const std::string bytes = zip.Finish();
    EXPECT_LT(bytes.size(), 2u << 20);
    const auto [result, peak] = ImportInChild(bytes);
    EXPECT_EQ(result, flood.result);
#if !defined(XF_SANITIZE)
    EXPECT_LT(peak, 150L << 20);
#else
    (void)peak;
#endif
}

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
const Flood kFloods[] = {
    {"BlanksInTheSheet", "xl/worksheets/sheet1.xml", "<sheetData>", "", ' ', 1000 * kMiB, "", 0},
    {"BlanksInTheSharedStrings", "xl/sharedStrings.xml", "uniqueCount=\"3\">", "", ' ', 1000 * kMiB, "", 0},
    {"BlanksInTheStyles", "xl/styles.xml", "</numFmts>", "", ' ', 1000 * kMiB, "", 0},
    {"BlanksInAStylesList", "xl/styles.xml", "<cellXfs count=\"4\">", "", ' ', 1000 * kMiB, "", 0},
    {"OneLongText", "xl/sharedStrings.xml", "uniqueCount=\"3\">", "<si><t>", 'a', 1000 * kMiB, "</t></si>",
     3},
    {"LongNumberFormatCode", "xl/styles.xml", "<numFmts count=\"2\">",
     "<numFmt numFmtId=\"170\" formatCode=\"", '0', 100 * kMiB, "\"/>", 3},
    {"LongSheetName", "xl/workbook.xml", "<sheets>", "<sheet name=\"", 'S', 100 * kMiB,
     "\" sheetId=\"2\" r:id=\"rId9\"/>", 3},
    {"LongUnknownCellAttribute", "xl/worksheets/sheet1.xml", "<c r=\"A1\"", " foo=\"", 'z', 100 * kMiB, "\"",
     3},
};

INSTANTIATE_TEST_SUITE_P(Floods, FloodTest, ::testing::ValuesIn(kFloods),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
