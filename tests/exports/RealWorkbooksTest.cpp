// Workbooks saved by Gnumeric and LibreOffice (tests/data, made by
// make-program-workbooks.sh): the host lists their sheets, non-ASCII and
// quoted names included, and imports each sheet by name into a document the
// independent decoder accepts, with the texts those programs show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "support/TestPaths.h"
#include "tools/HostDocumentDecoder.h"

namespace {

std::string Workbook(const char* file) {
    return xftest::ReadFileBytes(xftest::SourceDir() + "/tests/data/" + file);
}

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

// The sheet names of a part-names list: NUL-separated, ended by an empty name.
std::vector<std::u16string> SheetNames(const std::string& package) {
    // The walk below stops at the first empty name. A list "A", "B" is five units, A NUL B NUL
    // NUL: the index goes to 2, then 4, finds the closing NUL there and stays below 5.
    std::vector<std::u16string> names;
    HGLOBAL list = GetDocumentPartNames(nullptr, nullptr, Bytes(package), DWORD(package.size()));
    if (list == nullptr) {
        ADD_FAILURE() << "no list";
        return names;
    }
    const auto* text = static_cast<const char16_t*>(GlobalLock(list));
    // The length comes from the block itself, so a list with no closing empty name ends the loops
    // at the block's edge instead of reading on.
    const std::size_t units = GlobalSize(list) / sizeof(char16_t);
    std::size_t at = 0;
    while (at < units && text[at] != 0) {
        std::u16string name;
        while (at < units && text[at] != 0) name += text[at++];
        names.push_back(name);
        // Steps over the NUL that ended this name. If the name ran to the edge of the block
        // instead, the index passes the end and the check below fails.
        ++at;
    }
    EXPECT_LT(at, units) << "list not ended by an empty name";
    GlobalUnlock(list);
    GlobalFree(list);
    return names;
}

struct Imported {
    // Holds a value other than success until the import's answer replaces it.
    std::uint16_t result = 0xFFFF;
    xfdecode::Result decoded;
};

// Imports one sheet from memory and decodes a copy of the document. Both handle arguments are
// null, so the package bytes are the only input, and their length travels in the parameter block.
Imported ImportSheet(const std::string& package, const std::u16string& sheet) {
    Imported out;
    FilterParams params{};
    const auto length = static_cast<std::uint32_t>(package.size());
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    const char16_t* name = sheet.c_str();
    // The block receives the pointer, not the characters, so the string behind it has to outlive
    // the import call. The caller's reference keeps it alive here.
    std::memcpy(params.bytes + XF_PARAM_SHEET_NAME, &name, sizeof name);
    HGLOBAL document = nullptr;
    out.result = QV_Import(nullptr, nullptr, Bytes(package), &document, &params);
    // On this path the decoded part keeps its default state, so callers look at the result and at
    // decoded.ok before they use the document.
    if (out.result != 0 || document == nullptr) return out;
    std::vector<std::uint8_t> bytes(GlobalSize(document));
    // The bytes are copied out before the handle is freed, and decoding works on the copy alone.
    if (const void* data = GlobalLock(document)) std::memcpy(bytes.data(), data, bytes.size());
    GlobalUnlock(document);
    GlobalFree(document);
    out.decoded = xfdecode::Decode(bytes.data(), bytes.size());
    EXPECT_TRUE(out.decoded.ok) << "byte " << out.decoded.offset << ": " << out.decoded.error;
    return out;
}

struct Expected {
    // Both count from zero, so {1, 3} is the cell a spreadsheet shows as B4.
    std::size_t column, row;
    std::u16string text;
    std::u16string formula;  // the host's R1C1 text, or empty for none
};

// A failed ASSERT leaves only this function: the remaining cells of the block are skipped, while
// the calling test carries on.
void CheckCells(const xfdecode::Block& block, const std::vector<Expected>& cells) {
    for (const Expected& e : cells) {
        SCOPED_TRACE(std::to_string(e.column) + "," + std::to_string(e.row));
        ASSERT_LT(e.column, block.columns);
        ASSERT_LT(e.row, block.rows);
        // Cells are stored row after row. In a block two columns wide, {1, 3} is cell 3 * 2 + 1 =
        // 7.
        const auto& cell = block.cells.at(e.row * block.columns + e.column);
        // The low two bits are set on a cell hidden under a merge. The top left cell of a merge
        // can carry 4, and 4 & 3 is 0, so it passes and its text is compared.
        ASSERT_EQ(cell.merge & 3, 0) << "covered cell";
        // Text positions count from one and the last is exclusive: first 5 and last 9 take four
        // characters from index 4.
        EXPECT_EQ(xfdecode::Utf8(block.text.substr(cell.first - 1, cell.last - cell.first)),
                  xfdecode::Utf8(e.text));
        // The formula field is a one-based index into the block's strings, with 0 for a cell that
        // has none.
        const std::u16string formula =
            cell.formula == 0 ? std::u16string() : block.strings.at(cell.formula - 1);
        EXPECT_EQ(xfdecode::Utf8(formula), xfdecode::Utf8(e.formula));
    }
}

struct SheetCase {
    std::u16string name;
    std::vector<Expected> cells;
};

struct WorkbookCase {
    const char* file;
    std::vector<SheetCase> sheets;
};

const std::vector<WorkbookCase>& Workbooks() {
    // Formula references are relative to their own cell. At {1, 3} in Prices the sum covers rows 1
    // and 2 of that column, and 1.50 + 2.25 gives 3.75. In the last sheet, {1, 0} points one row
    // down on Summary, to 1,234.50, and adding 1 gives 1235.5.
    static const std::vector<WorkbookCase> cases = {
        {"gnumeric-sheets.xlsx",
         {{u"Prices",
           {{0, 0, u"Item", u""},
            {1, 1, u"1.50", u""},
            {1, 2, u"2.25", u""},
            {1, 3, u"3.75", u"SUM(R[-2]C[0]:R[-1]C[0])"},
            {1, 4, u"TRUE", u""},
            {0, 5, u"merged note", u""}}},
          {u"Größen €", {{0, 0, u"Straße", u""}, {1, 0, u"42", u""}, {0, 1, u"日本語", u""}}},
          {u"Bob's list", {{0, 0, u"first", u""}, {0, 1, u"apple!", u"Prices!R[0]C[0]&\"!\""}}}}},
        {"libreoffice-sheets.xlsx",
         {{u"Summary",
           {{0, 0, u"Label", u""},
            {1, 1, u"1,234.50", u""},
            {1, 2, u"2,469.00", u"R[-1]C[0]*2"},
            {1, 3, u"2026-01-05", u""},
            {0, 4, u"merged", u""},
            {0, 5, u"plain red italic", u""},
            {1, 5, u"link", u""}}},
          {u"Übersicht äöü", {{0, 0, u"Grüße", u""}, {1, 0, u"7", u""}}},
          {u"Jo's Q1 plan", {{0, 0, u"quoted", u""}, {1, 0, u"1235.5", u"Summary!R[1]C[0]+1"}}}}},
    };
    return cases;
}

TEST(RealWorkbooks, SheetsAreListedInWorkbookOrder) {
    for (const WorkbookCase& book : Workbooks()) {
        SCOPED_TRACE(book.file);
        std::vector<std::u16string> expected;
        for (const SheetCase& sheet : book.sheets) expected.push_back(sheet.name);
        // Comparing whole vectors catches a missing, extra or reordered sheet as well as a
        // misspelt name.
        EXPECT_EQ(SheetNames(Workbook(book.file)), expected);
    }
}

TEST(RealWorkbooks, EverySheetImportsByNameWithItsTexts) {
    for (const WorkbookCase& book : Workbooks()) {
        const std::string package = Workbook(book.file);
        for (const SheetCase& sheet : book.sheets) {
            SCOPED_TRACE(std::string(book.file) + " / " + xfdecode::Utf8(sheet.name));
            const Imported imported = ImportSheet(package, sheet.name);
            ASSERT_EQ(imported.result, 0);
            ASSERT_TRUE(imported.decoded.ok);
            const auto& blocks = imported.decoded.document.blocks;
            ASSERT_EQ(blocks.size(), 1u);
            CheckCells(blocks[0], sheet.cells);
        }
    }
}

// Merges, rich runs and hyperlinks as the programs wrote them.
TEST(RealWorkbooks, MergesRunsAndLinksSurvive) {
    const Imported gnumeric = ImportSheet(Workbook("gnumeric-sheets.xlsx"), u"Prices");
    ASSERT_EQ(gnumeric.result, 0);
    ASSERT_EQ(gnumeric.decoded.document.blocks.size(), 1u);
    const auto& prices = gnumeric.decoded.document.blocks[0];
    // Row 5 starts at index 5 * columns. Its first cell heads the merge with 4, and the next one
    // is marked as covered, with 1 in the low bits.
    EXPECT_EQ(prices.cells.at(5 * prices.columns).merge, 4);
    EXPECT_EQ(prices.cells.at(5 * prices.columns + 1).merge & 3, 1);

    const Imported office = ImportSheet(Workbook("libreoffice-sheets.xlsx"), u"Summary");
    ASSERT_EQ(office.result, 0);
    ASSERT_EQ(office.decoded.document.blocks.size(), 1u);
    const auto& summary = office.decoded.document.blocks[0];
    EXPECT_EQ(summary.cells.at(4 * summary.columns).merge, 4);
    bool redItalic = false;
    // One run that is both red and italic is enough. The font number counts from one, so a 0 would
    // wrap to a huge index and at() would throw.
    for (const auto& run : summary.runs)
        redItalic = redItalic || (run.color == 0x0000FF && summary.fonts.at(run.font - 1).italic);
    EXPECT_TRUE(redItalic);
    ASSERT_EQ(summary.fields.size(), 1u);
    EXPECT_EQ(summary.fields[0].text, u"https://example.com/");
}

}  // namespace
