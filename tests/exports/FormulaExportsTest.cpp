// The formula-service exports through the shared library, as the host
// calls them: statuses, positions, cell blocks and BSTR results.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "support/TextHelpers.h"
#include "support/WorkbookFixture.h"
#include "tools/HostDocumentDecoder.h"

namespace {

using xftest::Narrow;

// An empty text stands for a null result as well as for an empty BSTR, so a test that cares about
// the difference has to look at the status.
struct TextResult {
    uint16_t status;
    std::u16string text;
};

// Runs one conversion and takes ownership of the returned BSTR. Direction 2 turns A1 text into
// R1C1 text and direction 1 turns it back; the cell number fixes what relative references are
// counted from.
TextResult Convert(std::u16string_view formula, uint32_t cell, uint32_t columns, uint16_t direction) {
    // A string_view need not end in a null character, but the export takes a bare pointer, so the
    // formula is copied into a string first.
    const std::u16string copy(formula);
    BSTR out = nullptr;
    TextResult r{ConvertFormula(copy.c_str(), cell, columns, direction, &out), {}};
    if (out != nullptr) {
        // The length comes from the BSTR itself, not from a search for a terminator. The text must
        // be copied before the string is freed.
        r.text.assign(out, SysStringLen(out));
        SysFreeString(out);
    }
    return r;
}

// Same ownership of the BSTR as in Convert. The cells first to last are the inserted or deleted
// block, and all cell numbers are counted while that block exists: after an insertion, before a
// deletion.
TextResult Update(std::u16string_view formula, uint32_t cell, uint32_t columns, uint32_t first, uint32_t last,
                  bool insert) {
    const std::u16string copy(formula);
    BSTR out = nullptr;
    TextResult r{UpdateCellReferences(copy.c_str(), cell, columns, first, last, insert, &out), {}};
    if (out != nullptr) {
        r.text.assign(out, SysStringLen(out));
        SysFreeString(out);
    }
    return r;
}

TEST(FormulaExports, ValidateFormulaInBothStyles) {
    struct Case {
        std::u16string_view text;
        uint32_t style;
        uint16_t status;
        // Zero-based offset of the character at fault. In IF(A1,1)+ROUND(1) it is 16, the
        // parenthesis that closes ROUND with an argument missing; for the unclosed SUM(A1 it is 3,
        // the opening parenthesis.
        DWORD position;
    };
    const Case cases[] = {
        {u"SUM(A1:B2,$C$3)", 0, XF_EVAL_SUCCESS, 0},
        {u"SUM(R1C1:R[1]C[1],R3C3)", 1, XF_EVAL_SUCCESS, 0},
        {u"IF(A1,1)+ROUND(1)", 2, XF_EVAL_ARGUMENT_COUNT, 16},
        {u"ABS(R1C1,2)", 1, XF_EVAL_ARGUMENT_COUNT, 10},
        {u"SUM(A1", 0, XF_EVAL_SYNTAX_ERROR, 3},
        {u"}", 1, XF_EVAL_SYNTAX_ERROR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const std::u16string copy(c.text);
        // A value no case expects, so a call that leaves the position unwritten fails the
        // comparison, even where success should give 0.
        DWORD position = 777;
        EXPECT_EQ(ValidateFormula(copy.c_str(), &position, c.style), c.status);
        EXPECT_EQ(position, c.position);
    }
    DWORD position = 0;
    EXPECT_EQ(ValidateFormula(nullptr, &position, 0), XF_EVAL_INVALID_ARGUMENT);
    EXPECT_EQ(ValidateFormula(u"1", nullptr, 0), XF_EVAL_INVALID_ARGUMENT);
}

TEST(FormulaExports, InputCellsOfReferencesRangesAndDirections) {
    struct Case {
        std::u16string_view text;
        // Cells are numbered from 1, row by row. With 4 columns, cell 10 is the second cell of the
        // third row, so ABOVE gives 2 and 6 and LEFT gives 9.
        uint32_t cell;
        uint32_t columns;
        // Zero means the row count is not given. That is enough for ABOVE or LEFT, but BELOW needs
        // it to know where to stop: from cell 2 with 3 columns and 4 rows it yields 5, 8 and 11.
        uint32_t rows;
        uint16_t status;
        std::vector<uint32_t> cells;
    };
    const Case cases[] = {
        {u"1+2", 1, 4, 0, XF_EVAL_SUCCESS, {}},
        {u"R1C1+R2C2", 10, 4, 0, XF_EVAL_SUCCESS, {1, 6}},
        {u"SUM(R[-1]C:R[1]C[1])", 6, 4, 0, XF_EVAL_SUCCESS, {2, 3, 6, 7, 10, 11}},
        {u"SUM(ABOVE)+SUM(LEFT)", 10, 4, 0, XF_EVAL_SUCCESS, {2, 6, 9}},
        {u"SUM(BELOW)", 2, 3, 4, XF_EVAL_SUCCESS, {5, 8, 11}},
        {u"SUM(BELOW)", 2, 3, 0, XF_EVAL_ROW_COUNT_NEEDED, {}},
        {u"SUM(RIGHT)", 3, 3, 4, XF_EVAL_INVALID_REFERENCE, {}},
        {u"Sheet2!R1C1", 1, 3, 0, XF_EVAL_NOT_SUPPORTED, {}},
        {u"R1C1", 1, 0, 0, XF_EVAL_INVALID_ARGUMENT, {}},
        {u"(R1C1", 1, 3, 0, XF_EVAL_SYNTAX_ERROR, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const std::u16string copy(c.text);
        HGLOBAL out = nullptr;
        EXPECT_EQ(GetFormulaInputCells(c.cell, copy.c_str(), c.columns, c.rows, &out), c.status);
        // A failed call must hand back no block, so there is nothing to free on this path.
        if (c.status != XF_EVAL_SUCCESS) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        // The list carries its own end mark: the numbers, then a 0, which cannot be a cell because
        // numbering starts at 1. A formula without inputs such as 1+2 still gets a block, of 4
        // bytes holding just the 0.
        ASSERT_EQ(GlobalSize(out), (c.cells.size() + 1) * sizeof(uint32_t));
        // Reading through the handle without GlobalLock relies on fixed memory, where the handle
        // is the pointer itself.
        const auto* numbers = static_cast<const uint32_t*>(out);
        EXPECT_EQ(std::vector<uint32_t>(numbers, numbers + c.cells.size()), c.cells);
        EXPECT_EQ(numbers[c.cells.size()], 0u);
        GlobalFree(out);
    }
}

TEST(FormulaExports, ConversionsRoundTripAtSeveralCells) {
    const std::u16string_view formulas[] = {u"A1+$B$2", u"SUM(A1:C3)*B$4/$D5",
                                            u"IF(Sheet2!B2>0,\"a\"\"b\",-C3%)", u"AVERAGE(A1:A10)&TEXT(B2)"};
    const uint32_t columns = 30;
    for (const auto formula : formulas) {
        // With 30 columns these are the first cell, column 5 of row 0, column 4 of row 3 and the
        // last column of row 99, counted from 0. References therefore get offsets of both signs,
        // and the A1 text must come back unchanged from each cell.
        for (const uint32_t cell : {1u, 6u, 95u, 3000u}) {
            SCOPED_TRACE(Narrow(formula) + " in cell " + std::to_string(cell));
            const TextResult r1c1 = Convert(formula, cell, columns, 2);
            // The second conversion takes this text as its input, so the test stops here on a
            // failure.
            ASSERT_EQ(r1c1.status, XF_EVAL_SUCCESS);
            const TextResult back = Convert(r1c1.text, cell, columns, 1);
            ASSERT_EQ(back.status, XF_EVAL_SUCCESS);
            EXPECT_EQ(back.text, formula);
        }
    }
    // Cell 6 of a 4-column table is B2, so A1 lies one row up and one column left, while $B$2
    // keeps its absolute row and column.
    EXPECT_EQ(Convert(u"A1+$B$2", 6, 4, 2).text, u"R[-1]C[-1]+R2C2");
    const TextResult unknown = Convert(u"A1", 1, 4, 3);
    EXPECT_EQ(unknown.status, XF_EVAL_NOT_SUPPORTED);
    EXPECT_TRUE(unknown.text.empty());
    // Cell 1 is in the first row, so one row up has no A1 address.
    EXPECT_EQ(Convert(u"R[-1]C", 1, 4, 1).status, XF_EVAL_INVALID_REFERENCE);
    BSTR out = nullptr;
    EXPECT_EQ(ConvertFormula(u"A1", 1, 4, 2, nullptr), XF_EVAL_INVALID_ARGUMENT);
    EXPECT_EQ(ConvertFormula(nullptr, 1, 4, 2, &out), XF_EVAL_INVALID_ARGUMENT);
}

// Sheet names outside ASCII, with quotes, or that read as references or
// logicals, as the host's own formulas and imported ones carry them: every
// written text reads back.
TEST(FormulaExports, SheetNamesOfAnyScriptReadBack) {
    struct Case {
        std::u16string_view a1;
        std::u16string_view r1c1;
    };
    const Case cases[] = {
        {u"'Лист1'!A1", u"'Лист1'!R[0]C[0]"},
        {u"'Σύνοψη'!B2*2", u"'Σύνοψη'!R[1]C[1]*2"},
        {u"SUM('表1'!A1:B3)", u"SUM('表1'!R[0]C[0]:R[2]C[1])"},
        {u"'Übersicht'!$A$1", u"'Übersicht'!R1C1"},
        {u"'Лист1:Лист3'!A1", u"'Лист1:Лист3'!R[0]C[0]"},
        // A letter beyond ASCII inside a name reads unquoted.
        {u"Café!A1", u"Café!R[0]C[0]"},
        {u"'O''Brien'!B2+1", u"'O''Brien'!R[1]C[1]+1"},
        {u"'A1'!B2*2", u"'A1'!R[1]C[1]*2"},
        {u"'r1c1'!A1", u"'r1c1'!R[0]C[0]"},
        {u"'R'!A1+'C'!A1+'RC2'!A1", u"'R'!R[0]C[0]+'C'!R[0]C[0]+'RC2'!R[0]C[0]"},
        {u"'TRUE'!A1", u"'TRUE'!R[0]C[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(xftest::Utf8(c.r1c1));
        // From cell 1 the offsets equal the zero-based address, which makes the expected text easy
        // to read: B2 becomes R[1]C[1] and A1 becomes R[0]C[0].
        const TextResult r1c1 = Convert(c.a1, 1, 4, 2);
        EXPECT_EQ(r1c1.status, XF_EVAL_SUCCESS);
        EXPECT_EQ(r1c1.text, c.r1c1);
        DWORD position = 777;
        EXPECT_EQ(ValidateFormula(r1c1.text.c_str(), &position, 1), XF_EVAL_SUCCESS);
        const TextResult back = Convert(r1c1.text, 1, 4, 1);
        EXPECT_EQ(back.status, XF_EVAL_SUCCESS);
        EXPECT_EQ(back.text, c.a1);
        // Inserts cells 5 to 8, the second row of four columns. The status shows that the update
        // can also parse the quoted sheet names; the rewritten text is not compared.
        EXPECT_EQ(Update(r1c1.text, 1, 4, 5, 8, true).status, XF_EVAL_SUCCESS);
    }
}

// The formula text an import stores for a cell, read from the host document.
std::vector<std::u16string> ImportedFormulas(const std::string& package) {
    FilterParams params{};
    const auto length = static_cast<std::uint32_t>(package.size());
    // The data pointer carries no size, so the package length travels in the parameter block, at
    // its own byte offset. The rest of the block stays zero.
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    HGLOBAL document = nullptr;
    const uint16_t result =
        QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()), &document, &params);
    // The ASSERT macros need a function that returns void, so the failure is recorded here and the
    // next line leaves by hand.
    EXPECT_EQ(result, XF_RESULT_OK);
    if (result != XF_RESULT_OK || document == nullptr) return {};
    std::vector<std::uint8_t> bytes(GlobalSize(document));
    std::memcpy(bytes.data(), GlobalLock(document), bytes.size());
    GlobalUnlock(document);
    GlobalFree(document);
    const xfdecode::Result decoded = xfdecode::Decode(bytes.data(), bytes.size());
    EXPECT_TRUE(decoded.ok) << decoded.error;
    // A cell's formula is a one-based index into the strings of its own block, with 0 for no
    // formula. Hence the test against 0 before 1 is subtracted.
    std::vector<std::u16string> formulas;
    for (const auto& block : decoded.document.blocks)
        for (const auto& cell : block.cells)
            if (cell.formula != 0) formulas.push_back(block.strings.at(cell.formula - 1));
    return formulas;
}

TEST(FormulaExports, ImportedFormulasOnOtherSheetsReadBack) {
    xftest::WorkbookFixture book;
    book.sheets.push_back({"Daten",
                           "<sheetData><row r=\"1\">"
                           "<c r=\"A1\"><f>'Übersicht'!A1</f><v>1</v></c>"
                           "<c r=\"B1\"><f>SUM('Лист1'!A1:A2)</f><v>2</v></c>"
                           "<c r=\"C1\"><f>Café!B2+1</f><v>3</v></c>"
                           "<c r=\"D1\"><f>'O''Brien'!B2+1</f><v>4</v></c>"
                           "<c r=\"E1\"><f>'A1'!B2*2</f><v>5</v></c>"
                           "</row></sheetData>",
                           ""});
    // The sheets that the formulas name exist but hold no cells, so the formulas found all come
    // from the first sheet.
    book.sheets.push_back({"Übersicht", "<sheetData/>", ""});
    book.sheets.push_back({"Лист1", "<sheetData/>", ""});
    book.sheets.push_back({"Café", "<sheetData/>", ""});
    book.sheets.push_back({"O'Brien", "<sheetData/>", ""});
    book.sheets.push_back({"A1", "<sheetData/>", ""});
    const std::vector<std::u16string> formulas = ImportedFormulas(book.Build());
    // Offsets are counted from the cell that holds the formula. B2 is named from C1, D1 and E1, so
    // its column offset is -1, -2 and -3 in turn.
    const std::u16string_view expected[] = {u"'Übersicht'!R[0]C[0]", u"SUM('Лист1'!R[0]C[-1]:R[1]C[-1])",
                                            u"Café!R[1]C[-1]+1", u"'O''Brien'!R[1]C[-2]+1",
                                            u"'A1'!R[1]C[-3]*2"};
    ASSERT_EQ(formulas.size(), std::size(expected));
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        SCOPED_TRACE(xftest::Utf8(expected[i]));
        EXPECT_EQ(formulas[i], expected[i]);
        DWORD position = 777;
        EXPECT_EQ(ValidateFormula(formulas[i].c_str(), &position, 1), XF_EVAL_SUCCESS);
    }
}

TEST(FormulaExports, UpdatesForInsertedAndDeletedRowsAndColumns) {
    // A table of 5 columns; the formula's cell is row 6 (cells 31..35) or,
    // for columns, column 3 of row 0 (cell 4).
    constexpr uint32_t kColumns = 5;
    // Turns a zero-based row and column into a cell number: rowCell(2, 0) is 11 and rowCell(3, 4)
    // is 20, so that pair spans the whole of rows 2 and 3.
    const auto rowCell = [](uint32_t row, uint32_t column) { return row * kColumns + column + 1; };
    struct Case {
        const char* name;
        std::u16string_view formula;
        uint32_t cell;
        uint32_t first;
        uint32_t last;
        bool insert;
        // An invalid reference still comes with a text: #REF! replaces the lost reference and the
        // others are rewritten as usual, so both status and text are checked in each case.
        uint16_t status;
        std::u16string_view expected;
    };
    // Worked through for the deletion inside a range: from row 6 the range covers rows 1 to 5.
    // Without rows 2 and 3 the formula sits in row 4 and the range ends in row 3, which gives
    // R[-3] to R[-1].
    const Case cases[] = {
        {"insert rows before", u"R[-5]C+R[-2]C+R1C1+R4C1", rowCell(6, 0), rowCell(2, 0), rowCell(3, 4), true,
         0, u"R[-7]C[0]+R[-2]C[0]+R1C1+R6C1"},
        {"insert rows after", u"R[1]C+R[1]C:R[5]C", rowCell(6, 0), rowCell(8, 0), rowCell(8, 4), true, 0,
         u"R[1]C[0]+R[1]C[0]:R[6]C[0]"},
        {"delete rows before", u"R[-5]C+R[-4]C+R[-1]C", rowCell(6, 0), rowCell(2, 0), rowCell(3, 4), false,
         XF_EVAL_INVALID_REFERENCE, u"R[-3]C[0]+#REF!+R[-1]C[0]"},
        {"delete rows inside a range", u"SUM(R[-5]C:R[-1]C)", rowCell(6, 0), rowCell(2, 0), rowCell(3, 4),
         false, 0, u"SUM(R[-3]C[0]:R[-1]C[0])"},
        {"delete rows, mixed range", u"SUM(R2C1:R[-1]C)", rowCell(6, 0), rowCell(2, 0), rowCell(3, 4), false,
         0, u"SUM(R2C1:R[-1]C[0])"},
        {"delete rows, absolute", u"R8C1+R3C1", rowCell(6, 0), rowCell(2, 0), rowCell(3, 4), false,
         XF_EVAL_INVALID_REFERENCE, u"R6C1+#REF!"},
        {"insert columns after", u"RC[1]+RC[2]", 4, 5, 5, true, 0, u"R[0]C[2]+R[0]C[3]"},
        {"delete columns before", u"RC[-3]+RC[-1]", 4, 2, 3, false, XF_EVAL_INVALID_REFERENCE,
         u"R[0]C[-1]+#REF!"},
        // The cells are numbered while the block exists: the header's
        // examples. Inserting rows 2-3 moved the formula from row 5 to row 7,
        // and its R[-3]C (row 2) now names row 4.
        {"the formula's cell after an insertion", u"R[-3]C+R[-5]C", rowCell(7, 0), rowCell(2, 0),
         rowCell(3, 4), true, 0, u"R[-3]C[0]+R[-7]C[0]"},
        {"the formula's cell before a deletion", u"R[-4]C+R[-3]C", rowCell(5, 0), rowCell(2, 0),
         rowCell(3, 4), false, XF_EVAL_INVALID_REFERENCE, u"R[-2]C[0]+#REF!"},
        // A formula in row 2 before rows 2-3 are inserted is in row 4 after.
        {"a formula at the insertion row", u"R[-1]C", rowCell(4, 0), rowCell(2, 0), rowCell(3, 4), true, 0,
         u"R[-3]C[0]"},
        {"columns: counted after an insertion", u"RC[-2]+RC[-1]+RC[-3]", 5, 2, 2, true, 0,
         u"R[0]C[-2]+R[0]C[-1]+R[0]C[-4]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + Narrow(c.formula));
        const TextResult r = Update(c.formula, c.cell, kColumns, c.first, c.last, c.insert);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.expected);
    }
    // Row 3 lies inside the inserted rows 2 to 5. The formula's cell is counted after the
    // insertion, so it cannot be one of the new cells.
    EXPECT_EQ(Update(u"R1C1", rowCell(3, 0), kColumns, rowCell(2, 0), rowCell(5, 4), true).status,
              XF_EVAL_INVALID_ARGUMENT);
    // The update takes no row count, so the extent of BELOW cannot be worked out.
    EXPECT_EQ(Update(u"SUM(BELOW)", rowCell(6, 0), kColumns, 1, 5, true).status, XF_EVAL_ROW_COUNT_NEEDED);
}

}  // namespace
