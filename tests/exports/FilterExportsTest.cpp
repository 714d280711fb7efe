// The package entry points called the way the host engine calls them,
// through the shared library.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/DocumentCheck.h"
#include "support/SampleWorkbook.h"
#include "support/ZipWriter.h"
#include "xlsxfilter.h"

namespace {

// Calls the exports with packages built in memory and reads back the property block, the name
// lists, the parameter block and the finished document. Zip and Handle prepare the input; ListOf
// and DocumentBytes copy a result out while its block is still allocated. A handle given to an
// import is freed there, so the tests do not free it, while they do free the blocks they get back.
// The last test looks at the symbol table of the loaded library instead of calling it for a
// result.
std::string Zip(const xftest::WorkbookParts& parts) {
    xftest::ZipWriter zip;
    for (const auto& [name, bytes] : parts) zip.Add(name, bytes);
    return zip.Finish();
}

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

// The length comes from the block size, so NULs inside the list are kept. The block still has to
// be freed by the caller.
std::u16string ListOf(HGLOBAL block) {
    return std::u16string(static_cast<const char16_t*>(block), GlobalSize(block) / 2);
}

HGLOBAL Handle(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

TEST(FilterExports, GetFilterInfoFillsTheFixedProperties) {
    FilterInfo info;
    // The filler makes sure that the zeros expected in bytes 26 to 55 were really written.
    std::memset(&info, 0xCC, sizeof info);
    // More than the structure holds, so the size field comes back as 56.
    const std::uint32_t size = 100;
    std::memcpy(info.bytes, &size, 4);
    GetFilterInfo(&info);
    const BYTE expected[26] = {56, 0, 0, 0, 0x08, 0x07, 0, 0,   0x08, 0x07, 0,    0,  1,
                               0,  0, 0, 4, 0,    0,    0, 255, 0,    0xA0, 0x03, 96, 0};
    EXPECT_EQ(std::memcmp(info.bytes, expected, sizeof expected), 0);
    for (int i = 26; i < 56; ++i) EXPECT_EQ(info.bytes[i], 0) << i;
    // A null block must be ignored; the check is that the call returns.
    GetFilterInfo(nullptr);
}

TEST(FilterExports, ExportAnswersNotSupported) {
    HGLOBAL document = Handle("any document");
    HGLOBAL out = nullptr;
    DWORD outSize = 5;
    FilterParams params{};
    EXPECT_EQ(QV_Export(document, nullptr, &out, &params, &outSize), 10);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outSize, 5u);
    EXPECT_EQ(QV_Export(document, nullptr, &out, &params, nullptr), 9);
    // The text has 12 characters, and a freed block would report size 0.
    EXPECT_EQ(GlobalSize(document), 12u);  // the document stays the caller's
    GlobalFree(document);
}

TEST(FilterExports, ImportArgumentAndInputAnswers) {
    const std::string junk(300, 'j');
    HGLOBAL out = nullptr;
    EXPECT_EQ(QV_Import(nullptr, nullptr, Bytes(junk), &out, nullptr), 9);  // no length without params
    FilterParams params{};
    const std::uint32_t length = 300;
    // The length field matters to a buffer, which has no size of its own.
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    EXPECT_EQ(QV_Import(nullptr, nullptr, Bytes(junk), &out, &params), 1);  // no zip package
    EXPECT_EQ(out, nullptr);
    HGLOBAL input = Handle(junk);
    EXPECT_EQ(QV_Import(input, nullptr, nullptr, &out, &params), 1);
    EXPECT_EQ(GlobalSize(input), 0u);  // freed by the filter

    // A package cut short by the length field has no end record.
    const std::string package = Zip(xftest::SampleWorkbook(true)) + std::string(4000, '\0');
    // The lowest byte comes first: 0xE8 + 3 * 256 = 232 + 768 = 1000.
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, "\xE8\x03\0\0", 4);  // 1000
    // The handle is not kept, because the import frees it on failure too. The 4000 zero bytes make
    // the block longer than the 1000 that are read.
    EXPECT_EQ(QV_Import(Handle(package), nullptr, nullptr, &out, &params), 1);
}

TEST(FilterExports, PartNamesOfAPackageAndOfJunk) {
    const std::string junk = "no zip here";
    HGLOBAL empty = GetDocumentPartNames(nullptr, nullptr, Bytes(junk), DWORD(junk.size()));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ListOf(empty), std::u16string(1, u'\0'));
    GlobalFree(empty);
    // With no source at all the result is null, while junk gives an empty list.
    EXPECT_EQ(GetDocumentPartNames(nullptr, nullptr, nullptr, 0), nullptr);

    const std::string package = Zip(xftest::SampleWorkbook(true));
    HGLOBAL names = GetDocumentPartNames(nullptr, nullptr, Bytes(package), DWORD(package.size()));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(ListOf(names), std::u16string(u"Sales\0\0", 7));
    GlobalFree(names);
}

std::uint32_t ParamU32(const FilterParams& params, int offset) {
    std::uint32_t v;
    std::memcpy(&v, params.bytes + offset, 4);
    return v;
}

// The bytes are copied under the lock, so they stay valid after the document is freed, and the two
// runs below can be compared.
std::string DocumentBytes(HGLOBAL document) {
    std::string bytes(static_cast<const char*>(GlobalLock(document)), GlobalSize(document));
    GlobalUnlock(document);
    return bytes;
}

// The sample sheet is A4 landscape with two measured columns: the page size
// comes back in the parameter block, and a measuring context changes the
// column widths of the document.
TEST(FilterExports, ImportWritesTheDocumentAndThePageSize) {
    const std::string package = Zip(xftest::SampleWorkbook(true));
    std::string measured, fixed;
    for (bool measure : {true, false}) {
        SCOPED_TRACE(measure);
        // All zero means that the whole block is read, since the length is 0, and that the first
        // sheet is taken, since the name pointer is null.
        FilterParams params{};
        HDC dc = measure ? CreateMeasuringDC() : nullptr;
        // The field holds the context handle itself, so the pointer's bytes are copied, null
        // included.
        std::memcpy(params.bytes + XF_PARAM_DEVICE_CONTEXT, &dc, sizeof dc);
        HGLOBAL out = nullptr;
        // Each run needs a new handle, because the import takes the one it gets.
        ASSERT_EQ(QV_Import(Handle(package), nullptr, nullptr, &out, &params), 0);
        ASSERT_NE(out, nullptr);
        // In twentieths of a point, 1440 to the inch, A4 landscape is 297 / 25.4 * 1440 = 16838
        // wide and, from 210 mm, 11906 high.
        EXPECT_EQ(ParamU32(params, XF_PARAM_PAGE_WIDTH), 16838u);
        EXPECT_EQ(ParamU32(params, XF_PARAM_PAGE_HEIGHT), 11906u);
        EXPECT_EQ(xftest::DocumentFault(out), "");
        (measure ? measured : fixed) = DocumentBytes(out);
        GlobalFree(out);
        if (dc) DeleteDC(dc);
    }
    // Measuring changes values inside the document but adds and removes no bytes.
    EXPECT_EQ(measured.size(), fixed.size());
    EXPECT_NE(measured, fixed);
}

TEST(FilterExports, ASheetTheWorkbookDoesNotListFailsAndLeavesTheParams) {
    const std::string package = Zip(xftest::SampleWorkbook(true));
    FilterParams params{};
    const std::uint32_t length = std::uint32_t(package.size());
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    const WCHAR* wanted = u"Nowhere";
    // The block holds a pointer to the name, not its characters, so the text must stay alive
    // during the call; a literal does.
    std::memcpy(params.bytes + XF_PARAM_SHEET_NAME, &wanted, sizeof wanted);
    const FilterParams before = params;
    HGLOBAL out = nullptr;
    EXPECT_EQ(QV_Import(nullptr, nullptr, Bytes(package), &out, &params), 9);
    EXPECT_EQ(out, nullptr);
    // Since the block is unchanged after the failure, it can be used again below with only the
    // name replaced.
    EXPECT_EQ(std::memcmp(&params, &before, sizeof params), 0);
    const WCHAR* sales = u"Sales";
    std::memcpy(params.bytes + XF_PARAM_SHEET_NAME, &sales, sizeof sales);
    EXPECT_EQ(QV_Import(nullptr, nullptr, Bytes(package), &out, &params), 0);
    EXPECT_EQ(xftest::DocumentFault(out), "");
    GlobalFree(out);
}

// The library exports its entry points and the platform layer, nothing else.
TEST(FilterExports, OnlyTheIntendedSymbolsAreExported) {
    Dl_info where{};
    // The address of one export leads to the path of the library that is really loaded.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&QV_Import), &where), 0);
    // Only dynamic symbols that the library itself defines are listed. The quotes keep a path with
    // blanks together.
    const std::string command = std::string("nm -D --defined-only '") + where.dli_fname + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        auto space = text.rfind(' ');
        // A line is 16 hexadecimal digits, a blank, the type letter at index 17, a blank and the
        // name, as in "0000000000001120 T QV_Import". This relies on 64-bit addresses.
        std::string type = text.size() > 17 ? text.substr(17, 1) : "";
        if (type == "A") continue;  // version nodes
        symbols.insert(text.substr(space + 1));
    }
    // If nm failed, the set could be empty and the loop over it would pass without checking
    // anything.
    ASSERT_EQ(pclose(pipe), 0);
    // The upper limit: a name outside this set fails, but a name in it that is not exported is
    // reported only for the four names checked last.
    const std::set<std::string> intended = {
        "QV_Import",
        "QV_Export",
        "GetFilterInfo",
        "GetDocumentPartNames",
        "GetFormulaInputCells",
        "GetFormulaResult",
        "ConvertFormula",
        "UpdateCellReferences",
        "ValidateFormula",
        "GetSupportedFormulaFunctions",
        "GetSupportedNumberFormats",
        "ValidateNumberFormat",
        "GlobalAlloc",
        "GlobalReAlloc",
        "GlobalLock",
        "GlobalUnlock",
        "GlobalSize",
        "GlobalFree",
        "GetFileSize",
        "SetFilePointer",
        "ReadFile",
        "WriteFile",
        "SetEndOfFile",
        "CoInitializeEx",
        "CoUninitialize",
        "SysAllocString",
        "SysAllocStringLen",
        "SysFreeString",
        "SysStringLen",
        "CreateFontW",
        "SelectObject",
        "GetTextExtentPoint32W",
        "DeleteObject",
        "CreateMeasuringDC",
        "DeleteDC",
    };
    for (const std::string& s : symbols) EXPECT_TRUE(intended.count(s)) << "exported: " << s;
    for (const char* core : {"QV_Import", "QV_Export", "GetFilterInfo", "GetDocumentPartNames"})
        EXPECT_TRUE(symbols.count(core)) << "missing: " << core;
}

}  // namespace
