// Reused pages change no byte: workbooks large enough for their parts and
// their output to pass pages from one to the next are imported through
// QV_Import with page reuse on and off, from each input source, and the
// documents must be the same bytes, decode, and show the texts written.
// So do the writer's heap trims, which hand the pages of freed rows back
// to the system as the output grows, and parts read whole rather than by
// stretches: each switch off in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "FilterTestSupport.h"
#include "hostdoc/HostDocumentWriter.h"
#include "import/WorksheetParser.h"
#include "package/SaxReader.h"
#include "platform/TestHooks.h"
#include "support/TextHelpers.h"
#include "support/WorkbookFixture.h"
#include "tools/HostDocumentDecoder.h"

namespace {

namespace hooks = Vexlor::Platform::TestHooks;
namespace writerHooks = Vexlor::Import::TestHooks;

constexpr std::size_t kKiB = 1024;

enum class Source { Memory, File, Buffer };

struct Imported {
    std::uint16_t result = 0xFFFF;
    std::string bytes;
};

Imported Import(const std::string& package, Source source, const std::u16string& sheet = {}) {
    FilterParams params{};
    xftest::PutParamU32(params, XF_PARAM_INPUT_LENGTH, static_cast<std::uint32_t>(package.size()));
    const char16_t* name = sheet.empty() ? nullptr : sheet.c_str();
    std::memcpy(params.bytes + XF_PARAM_SHEET_NAME, &name, sizeof name);
    HGLOBAL document = nullptr;
    Imported out;
    switch (source) {
        case Source::Memory:
            out.result = QV_Import(xftest::MakeHandle(package), nullptr, nullptr, &document, &params);
            break;
        case Source::File: {
            const xftest::TempFile file(package);
            out.result = QV_Import(nullptr, file.handle(), nullptr, &document, &params);
            break;
        }
        case Source::Buffer:
            out.result = QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()), &document,
                                   &params);
            break;
    }
    if (document == nullptr) return out;
    const auto* data = static_cast<const char*>(GlobalLock(document));
    if (data != nullptr) out.bytes.assign(data, GlobalSize(document));
    GlobalUnlock(document);
    GlobalFree(document);
    return out;
}

// The switches of memory handed from one owner to the next; each turned
// off must change no byte.
struct Switch {
    const char* name;
    bool (*set)(bool on);  // returns whether it was on
};
const Switch kSwitches[] = {
    {"page reuse", hooks::SetPageReuse},
    {"heap trim", writerHooks::SetHeapTrim},
    {"whole documents", SetWholeDocumentReads},
    {"next cell texts", Vexlor::Import::Parsers::SetNextCellReferences},
};

// Imports with every switch on and then with each off in turn; all must
// succeed with the same bytes, which must decode. Returns the decoded
// document.
xfdecode::Document ImportBothWays(const std::string& package, Source source,
                                  const std::u16string& sheet = {}) {
    const Imported reused = Import(package, source, sheet);
    EXPECT_EQ(reused.result, 0);
    for (const Switch& off : kSwitches) {
        SCOPED_TRACE(off.name);
        const bool was = off.set(false);
        const Imported fresh = Import(package, source, sheet);
        off.set(was);
        EXPECT_EQ(fresh.result, 0);
        EXPECT_EQ(reused.bytes.size(), fresh.bytes.size());
        EXPECT_TRUE(reused.bytes == fresh.bytes) << off.name << " changed the document";
    }
    xfdecode::Result decoded =
        xfdecode::Decode(reinterpret_cast<const std::uint8_t*>(reused.bytes.data()), reused.bytes.size());
    EXPECT_TRUE(decoded.ok) << "byte " << decoded.offset << ": " << decoded.error;
    return std::move(decoded.document);
}

// The texts of one column, row by row across the blocks.
std::vector<std::u16string> ColumnTexts(const xfdecode::Document& document, std::size_t column) {
    std::vector<std::u16string> texts;
    for (const xfdecode::Block& block : document.blocks) {
        for (std::size_t r = 0; r < block.rows && column < block.columns; ++r) {
            const xfdecode::TableCell& cell = block.cells.at(r * block.columns + column);
            texts.push_back(block.text.substr(cell.first - 1, cell.last - cell.first));
        }
    }
    return texts;
}

// A sheet of rows, each with one text of its own (a shared string, or an
// inline one when there is no table) and numbers beside it, whose parts are
// about the sizes asked for.
struct Shape {
    const char* name;
    std::size_t sharedStringBytes;  // 0: inline strings
    std::size_t sheetBytes;
    std::size_t styleBytes = 0;  // 0: no styles part
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

struct Workbook {
    std::string package;
    std::vector<std::u16string> texts;  // column A, row by row
};

std::string Letters(std::mt19937& rng, std::size_t n) {
    std::uniform_int_distribution<int> letter(0, 26);
    std::string s(n, ' ');
    for (char& c : s) c = static_cast<char>(letter(rng) == 26 ? ' ' : 'a' + letter(rng));
    s.front() = 'x';  // no blank at either end
    s.back() = 'y';
    return s;
}

// Styles of about bytes: number formats and cell formats that use them.
std::string Styles(std::size_t bytes, std::size_t& cellFormats) {
    const std::size_t codes = 200;
    std::string numFmts = "<numFmts count=\"" + std::to_string(codes) + "\">";
    for (std::size_t i = 0; i < codes; ++i)
        numFmts += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"0." +
                   std::string(i % 6 + 1, '0') + "\"/>";
    numFmts += "</numFmts>";
    std::string xfs;
    for (cellFormats = 0; xfs.size() < bytes; ++cellFormats)
        xfs += "<xf numFmtId=\"" + std::to_string(164 + cellFormats % codes) +
               "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    return numFmts +
           "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
           "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
           "<borders count=\"1\"><border/></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"" +
           std::to_string(cellFormats) + "\">" + xfs + "</cellXfs>";
}

// Adds a sheet of the shape to the book (its texts continue the shared
// strings already there) and returns its column A.
std::vector<std::u16string> AddSheet(xftest::WorkbookFixture& book, const Shape& shape, std::string name,
                                     std::mt19937& rng) {
    std::size_t cellFormats = 0;
    if (shape.styleBytes != 0) book.styles = Styles(shape.styleBytes, cellFormats);
    std::vector<std::u16string> texts;
    // The bytes of a row's cells beside its text: a row, a reference and
    // two numbers.
    constexpr std::size_t kRowBytes = 110;
    const std::size_t rows = shape.sheetBytes / kRowBytes + 1;
    const std::size_t textLength =
        shape.sharedStringBytes != 0 ? std::max<std::size_t>(shape.sharedStringBytes / rows, 24) - 18 : 12;
    static std::size_t nextString = 0;
    if (book.sharedStrings.empty()) nextString = 0;
    std::string sheetData = "<sheetData>";
    for (std::size_t r = 0; r < rows; ++r) {
        const std::string n = std::to_string(r + 1);
        const std::string text = name + " " + n + " " + Letters(rng, textLength);
        texts.push_back(xftest::Widen(text));
        sheetData += "<row r=\"" + n + "\">";
        if (shape.sharedStringBytes != 0) {
            book.sharedStrings += "<si><t>" + text + "</t></si>";
            sheetData += "<c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(nextString++) + "</v></c>";
        } else {
            sheetData += "<c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
        }
        const std::string style = cellFormats != 0 ? " s=\"" + std::to_string(r % cellFormats) + "\"" : "";
        sheetData += "<c r=\"B" + n + "\"" + style + "><v>" + std::to_string(r * 37 % 100003) + ".25</v></c>";
        sheetData += "<c r=\"C" + n + "\"><v>" + std::to_string(rng() % 1000000) + "</v></c></row>";
    }
    sheetData += "</sheetData>";
    book.sheets.push_back({std::move(name), std::move(sheetData), ""});
    return texts;
}

Workbook Generate(const Shape& shape, unsigned seed) {
    std::mt19937 rng(seed);
    xftest::WorkbookFixture book;
    Workbook out;
    out.texts = AddSheet(book, shape, "Data", rng);
    out.package = book.Build();
    return out;
}

// The shared strings larger and smaller than the sheet, each around the
// stretch a part is inflated by, the size that gets pages of its own, the
// runs expat's doubling buffer makes of them, and beyond.
const Shape kShapes[] = {
    {"StringsOverSheetHalfMiB", 600 * kKiB, 200 * kKiB},
    {"StringsOverSheetOneMiB", 1100 * kKiB, 400 * kKiB},
    {"StringsOverSheetTwoMiB", 2100 * kKiB, 900 * kKiB},
    {"StringsOverSheetFourMiB", 4200 * kKiB, 1700 * kKiB},
    {"SheetOverStringsHalfMiB", 200 * kKiB, 600 * kKiB},
    {"SheetOverStringsOneMiB", 400 * kKiB, 1100 * kKiB},
    {"SheetOverStringsTwoMiB", 900 * kKiB, 2100 * kKiB},
    {"SheetOverStringsFourMiB", 1700 * kKiB, 4200 * kKiB},
    {"BothAboutOneMiB", 1000 * kKiB, 1050 * kKiB},
    {"InlineStringsTwoMiB", 0, 2100 * kKiB},
    {"LargeStylesPart", 900 * kKiB, 1200 * kKiB, 1500 * kKiB},
};

class PageReuse : public ::testing::TestWithParam<Shape> {};

TEST_P(PageReuse, SameBytesFromEverySource) {
    const Workbook workbook = Generate(GetParam(), 7);
    for (const Source source : {Source::Memory, Source::File, Source::Buffer}) {
        SCOPED_TRACE(static_cast<int>(source));
        const xfdecode::Document document = ImportBothWays(workbook.package, source);
        const std::vector<std::u16string> texts = ColumnTexts(document, 0);
        ASSERT_EQ(texts.size(), workbook.texts.size());
        for (std::size_t r = 0; r < texts.size(); ++r)
            ASSERT_EQ(texts[r], workbook.texts[r]) << "row " << r + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PageReuse, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// The differential tests above compare trimmed imports only if the
// larger shapes are trimmed; a small sheet pays for no trim.
TEST(PageReuseHeapTrim, LargeGridsAreTrimmedSmallOnesNot) {
    const struct {
        const Shape& shape;
        bool trimmed;
    } cases[] = {{kShapes[0], false}, {kShapes[3], true}, {kShapes[7], true}};
    const bool was = writerHooks::SetHeapTrim(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape.name);
        const Workbook workbook = Generate(c.shape, 5);
        const std::size_t before = writerHooks::HeapTrims();
        EXPECT_EQ(Import(workbook.package, Source::Buffer).result, 0);
        EXPECT_EQ(writerHooks::HeapTrims() > before, c.trimmed);
    }
    writerHooks::SetHeapTrim(false);
    const std::size_t before = writerHooks::HeapTrims();
    EXPECT_EQ(Import(Generate(kShapes[7], 5).package, Source::Buffer).result, 0);
    EXPECT_EQ(writerHooks::HeapTrims(), before) << "trimmed with the switch off";
    writerHooks::SetHeapTrim(was);
}

// Calls of one process one after another: a failed import, a names query,
// two large sheets of one workbook; each document is the one a process
// that reuses no pages makes.
TEST(PageReuseSequence, CallsLeaveNothingForTheNext) {
    const Workbook single = Generate(kShapes[3], 11);  // strings over the sheet
    // Two large sheets in one workbook: strings over the first, the second
    // over its strings.
    std::mt19937 rng(12);
    xftest::WorkbookFixture book;
    const std::vector<std::u16string> first = AddSheet(book, kShapes[2], "First", rng);
    const std::vector<std::u16string> second = AddSheet(book, kShapes[7], "Second", rng);
    const std::string both = book.Build();
    // A failing package: a large sound table of strings, then a sheet cut short.
    xftest::WorkbookFixture cut;
    cut.sharedStrings = "<si><t>" + std::string(3 * kKiB * kKiB, 'q') + "</t></si>";
    cut.sheets.push_back({"Cut", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>", ""});
    const std::string broken = cut.Build();

    for (const Source source : {Source::Memory, Source::File, Source::Buffer}) {
        SCOPED_TRACE(static_cast<int>(source));
        EXPECT_NE(Import(broken, source).result, 0);
        EXPECT_EQ(hooks::SparePageBytes(), 0u);
        EXPECT_EQ(ColumnTexts(ImportBothWays(single.package, source), 0), single.texts);
        HGLOBAL names = GetDocumentPartNames(nullptr, nullptr, reinterpret_cast<const BYTE*>(both.data()),
                                             static_cast<DWORD>(both.size()));
        EXPECT_NE(names, nullptr);
        GlobalFree(names);
        EXPECT_EQ(ColumnTexts(ImportBothWays(both, source, u"First"), 0), first);
        EXPECT_EQ(ColumnTexts(ImportBothWays(both, source, u"Second"), 0), second);
        EXPECT_EQ(hooks::SparePageBytes(), 0u);
    }
}

}  // namespace
