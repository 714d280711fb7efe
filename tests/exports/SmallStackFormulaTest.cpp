// The deepest formulas the parser accepts, through every formula export and
// the import, on a host worker thread with a 128 KiB stack: each answers
// with its status, none overflows the stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "support/TextHelpers.h"
#include "support/WorkbookFixture.h"
#include "tools/HostDocumentDecoder.h"

namespace {

using xftest::Repeat;

// A common default for worker threads. AddressSanitizer puts red zones
// around every local, which makes frames several times larger; the budget
// is the plain build's.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSanitizerFactor = 4;
#else
// The stack is 128 KiB with factor 1 and 512 KiB with factor 4.
constexpr std::size_t kSanitizerFactor = 1;
#endif
constexpr std::size_t kHostStack = 128 * 1024 * kSanitizerFactor;

// Runs the body on a new thread and waits for it, so the body may capture the caller's locals by
// reference and the caller can read them afterwards. A failed ASSERT leaves only this function:
// the caller goes on with its initial values. The body must not throw, since an exception leaving
// a thread's function ends the process.
void OnSmallStack(const std::function<void()>& body) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kHostStack), 0);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer pthread_create
    // takes. The body travels as the void* argument; the const_cast is undone inside, and the body
    // is not modified.
    const auto run = [](void* context) -> void* {
        (*static_cast<const std::function<void()>*>(context))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
    // The join has to come before the return, because the thread uses the caller's body through a
    // pointer.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Nest(u"ABS(", u"R1C1", u")", 2) gives ABS(ABS(R1C1)).
std::u16string Nest(std::u16string_view open, std::u16string_view inner, std::u16string_view close,
                    std::size_t depth) {
    return Repeat(open, depth) + std::u16string(inner) + Repeat(close, depth);
}

// The status starts at 0xFFFF, which no case expects, so an export that was not reached cannot
// pass for a success.
struct TextResult {
    uint16_t status = 0xFFFF;
    std::u16string text;
};

// Takes ownership of the string: copies it by its stored length, then frees it. Null gives an
// empty text.
TextResult TakeText(uint16_t status, BSTR out) {
    TextResult r{status, {}};
    if (out != nullptr) {
        r.text.assign(out, SysStringLen(out));
        SysFreeString(out);
    }
    return r;
}

// What every export answers for one R1C1 formula, all called on the small
// stack. The formula's cell is 1 of a 4 x 4 table; every reference is R1C1
// (cell 1, text "5"), so that rows inserted below leave the text as it is.
struct Answers {
    uint16_t valid = 0xFFFF;
    TextResult a1;
    TextResult backToR1C1;
    uint16_t inputStatus = 0xFFFF;
    std::size_t inputCells = 0;
    TextResult updated;
    TextResult result;
};

// The references argument must equal the number of R1C1 in the formula, since it sets how many
// input values are supplied.
Answers AskEveryExport(const std::u16string& formula, std::size_t references) {
    Answers a;
    OnSmallStack([&] {
        DWORD position = 0;
        a.valid = ValidateFormula(formula.c_str(), &position, 1);
        BSTR out = nullptr;
        uint16_t status = ConvertFormula(formula.c_str(), 1, 4, 1, &out);
        a.a1 = TakeText(status, out);
        // TakeText has freed the old string. Without this reset, a call that leaves out unset
        // would have the same string freed twice.
        out = nullptr;
        // Converts the A1 text just produced, so the round trip has to give back the formula unit
        // for unit. If the first conversion fails, this one fails with it.
        status = ConvertFormula(a.a1.text.c_str(), 1, 4, 2, &out);
        a.backToR1C1 = TakeText(status, out);
        HGLOBAL cells = nullptr;
        a.inputStatus = GetFormulaInputCells(1, formula.c_str(), 4, 4, &cells);
        if (cells != nullptr) {
            // The block holds one value more than there are cells: 65 references take 66 values,
            // or 264 bytes. Repeated references count separately, although all of them name the
            // same cell.
            a.inputCells = GlobalSize(cells) / sizeof(uint32_t) - 1;
            GlobalFree(cells);
        }
        out = nullptr;
        status = UpdateCellReferences(formula.c_str(), 1, 4, 5, 8, 1, &out);
        a.updated = TakeText(status, out);
        std::u16string inputs;
        // Each value ends in a null, so 65 references make 130 units. The length is passed
        // explicitly because the text contains nulls.
        for (std::size_t i = 0; i < references; ++i) inputs += std::u16string(u"5") + u'\0';
        out = nullptr;
        status = GetFormulaResult(1, formula.c_str(), nullptr, 4, 4, inputs.c_str(),
                                  static_cast<uint32_t>(inputs.size()), &out);
        a.result = TakeText(status, out);
    });
    return a;
}

TEST(SmallStackFormula, DeepestShapesAnswerThroughEveryExport) {
    struct Case {
        const char* name;
        std::u16string formula;
        std::size_t references;
        uint16_t resultStatus;  // calculation nested deeper than 64 levels answers 19
        std::u16string value;
    };
    // The parser's depth of 255 and the calculation's depth of 64 are separate limits, hence the
    // pairs of cases. Sixty-four groups hold 65 operands of 5, which is 325; 1,638 operands give
    // 8,190. A run of minus signs does not count as nesting: 8,000 of them still calculate, and
    // their even number leaves 5. The long chains are 8,189 units each.
    const Case cases[] = {
        {"IF nested to the parenthesis limit", Nest(u"IF(FALSE,1,", u"R1C1", u")", 255), 1,
         XF_EVAL_CALCULATION_FAILED, u""},
        {"IF nested as deep as is calculated", Nest(u"IF(FALSE,1,", u"R1C1", u")", 64), 1, 0, u"5"},
        {"calls nested to the limit", Nest(u"ABS(", u"R1C1", u")", 255), 1, XF_EVAL_CALCULATION_FAILED, u""},
        {"calls as deep as is calculated", Nest(u"ABS(", u"R1C1", u")", 64), 1, 0, u"5"},
        {"one call deeper", Nest(u"ABS(", u"R1C1", u")", 65), 1, XF_EVAL_CALCULATION_FAILED, u""},
        {"signed groups to the limit", Nest(u"-(", u"R1C1", u")", 255), 1, XF_EVAL_CALCULATION_FAILED, u""},
        {"groups of operators to the limit", Nest(u"(R1C1+", u"R1C1", u")", 255), 256,
         XF_EVAL_CALCULATION_FAILED, u""},
        // The costliest level of calculation: a group that holds an operator.
        {"groups of operators as deep as is calculated", Nest(u"(R1C1+", u"R1C1", u")", 64), 65, 0, u"325"},
        {"8,000 minus signs", Repeat(u"-", 8000) + u"R1C1", 1, 0, u"5"},
        {"a signed group under 7,000 minus signs", Repeat(u"-", 7000) + Nest(u"-(", u"R1C1", u")", 255), 1,
         XF_EVAL_CALCULATION_FAILED, u""},
        {"a chain of 1,638 operands", Repeat(u"R1C1+", 1637) + u"R1C1", 1638, 0, u"8190"},
        {"a chain of concatenations", Repeat(u"R1C1&", 1637) + u"R1C1", 1638, 0, Repeat(u"5", 1638)},
    };
    // Only the calculation may fail; validation, conversion, input cells and updating must succeed
    // for every shape, even where the result is status 19 with an empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.formula.size()) + " units");
        const Answers a = AskEveryExport(c.formula, c.references);
        EXPECT_EQ(a.valid, XF_EVAL_SUCCESS);
        EXPECT_EQ(a.a1.status, XF_EVAL_SUCCESS);
        EXPECT_EQ(a.backToR1C1.status, XF_EVAL_SUCCESS);
        EXPECT_EQ(a.backToR1C1.text, c.formula);
        EXPECT_EQ(a.inputStatus, XF_EVAL_SUCCESS);
        EXPECT_EQ(a.inputCells, c.references);
        EXPECT_EQ(a.updated.status, XF_EVAL_SUCCESS);
        EXPECT_EQ(a.updated.text, c.formula);
        EXPECT_EQ(a.result.status, c.resultStatus);
        EXPECT_EQ(a.result.text, c.value);
    }
}

// The import reads a cell's formula with the same parser and writes it with
// the same writer.
TEST(SmallStackFormula, ImportOfTheDeepestFormulas) {
    const std::u16string formulas[] = {
        Nest(u"IF(FALSE,1,", u"B1", u")", 255),
        Nest(u"-(", u"B1", u")", 255),
        Repeat(u"-", 8000) + u"B1",
        Repeat(u"B1+", 2729) + u"B1",
    };
    // The formulas go into the XML unescaped, which works because none contains "&" or "<".
    std::string rows;
    for (std::size_t i = 0; i < std::size(formulas); ++i) {
        const std::string row = std::to_string(i + 1);
        rows += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><f>" + xftest::Utf8(formulas[i]) +
                "</f><v>0</v></c></row>";
    }
    xftest::WorkbookFixture book;
    book.sheets.push_back({"Sheet1", "<sheetData>" + rows + "</sheetData>", ""});
    const std::string package = book.Build();

    uint16_t result = 0xFFFF;
    std::vector<std::uint8_t> bytes;
    // Only the import and the copying of its document run on the small stack; building the package
    // and decoding the result stay on the test's own.
    OnSmallStack([&] {
        FilterParams params{};
        const auto length = static_cast<std::uint32_t>(package.size());
        std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
        HGLOBAL document = nullptr;
        result =
            QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()), &document, &params);
        // Leaves only the lambda; the result is checked after the thread has ended.
        if (document == nullptr) return;
        bytes.resize(GlobalSize(document));
        std::memcpy(bytes.data(), GlobalLock(document), bytes.size());
        GlobalUnlock(document);
        GlobalFree(document);
    });
    ASSERT_EQ(result, XF_RESULT_OK);
    const xfdecode::Result decoded = xfdecode::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // Formula numbers count from 1 and 0 means no formula, hence the minus one. Texts are
    // collected in cell order, so they line up with the formulas array.
    std::vector<std::u16string> stored;
    for (const auto& block : decoded.document.blocks)
        for (const auto& cell : block.cells)
            if (cell.formula != 0) stored.push_back(block.strings.at(cell.formula - 1));
    ASSERT_EQ(stored.size(), std::size(formulas));
    // Cells A1..A4 all read B1: from A1 that is R[0]C[1], from A2 R[-1]C[1].
    for (std::size_t i = 0; i < std::size(formulas); ++i) {
        SCOPED_TRACE("cell A" + std::to_string(i + 1));
        std::u16string expected = formulas[i];
        // The cast comes before the minus because negating an unsigned index would wrap. Index 3,
        // cell A4, gives R[-3]C[1].
        const std::u16string r1c1 = u"R[" + xftest::Widen(std::to_string(-static_cast<int>(i))) + u"]C[1]";
        // The search resumes behind the inserted text. References grow from 2 units to 8 or 9, so
        // the chain in A4 becomes 27,299 units from 8,189 and must still be stored whole.
        for (std::size_t at = expected.find(u"B1"); at != std::u16string::npos;
             at = expected.find(u"B1", at + r1c1.size()))
            expected.replace(at, 2, r1c1);
        EXPECT_EQ(stored[i], expected);
    }
}

}  // namespace
