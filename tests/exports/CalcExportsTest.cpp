// The calculation entry points called the way the host calls them.
#include <xlsxfilter.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The flag keeps a null BSTR apart from an empty one, since both leave the text empty.
struct Result {
    uint16_t status;
    std::u16string text;
    bool hasText;
};

// Packs the cell texts into one buffer, each ended by a NUL, and passes its length with the NULs
// counted, so empty cells keep their place. The defaults describe the first cell of a 4 x 4 table.
Result Calculate(const char16_t* formula, const std::vector<std::u16string>& texts,
                 const char16_t* format = nullptr, uint32_t cell = 1, uint32_t columns = 4,
                 uint32_t rows = 4) {
    std::u16string buffer;
    for (const auto& t : texts) {
        buffer += t;
        buffer.push_back(u'\0');
    }
    BSTR out = reinterpret_cast<BSTR>(uintptr_t{1});  // must be cleared
    uint16_t status = GetFormulaResult(cell, formula, format, columns, rows, buffer.c_str(),
                                       static_cast<uint32_t>(buffer.size()), &out);
    Result r{status, {}, out != nullptr};
    // The caller owns the returned BSTR: it is copied by its stored length and then freed.
    if (out) {
        r.text.assign(out, SysStringLen(out));
        SysFreeString(out);
    }
    return r;
}

TEST(CalcExportsTest, FormulaResultThroughTheLibrary) {
    Result r = Calculate(u"ROUND(SUM(R1C1:R2C2)/3,2)", {u"1", u"2", u"3", u"4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, u"3.33");
    // The format applies to the finished number: 1.5*2 is 3 and is shown as 3.00.
    r = Calculate(u"R1C1*2", {u"1.5"}, u"0.00");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, u"3.00");
    // An empty cell is a success, so the result is an empty BSTR and not a null one.
    r = Calculate(u"R1C1", {u""});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.hasText);
    EXPECT_EQ(r.text, u"");
    // Failures leave the caller's BSTR null.
    for (auto [formula, status] : std::vector<std::pair<const char16_t*, uint16_t>>{
             {u"R1C1+R1C2", 9}, {u"#REF!", 18}, {u"NA()", 19}, {u"SUM(", 11}, {u"SUMIF(1,1)", 8}}) {
        // Only one cell text is supplied, so R1C1+R1C2 lacks its second value and gives 9. Error
        // values, which are results inside the evaluator, become statuses here.
        Result f = Calculate(formula, {u"1"});
        EXPECT_EQ(f.status, status);
        EXPECT_FALSE(f.hasText);
    }
    // A null result pointer is answered with a status, as is a table of zero columns.
    EXPECT_EQ(GetFormulaResult(1, u"1", nullptr, 4, 4, nullptr, 0, nullptr), 9);
    EXPECT_EQ(Calculate(u"1", {}, nullptr, 1, 0).status, 9);
    // Without a formula the format is applied to the supplied cell text, here the first of two.
    EXPECT_EQ(Calculate(nullptr, {u"7.5", u"x"}, u"0.00").text, u"7.50");
}

TEST(CalcExportsTest, ResultsAtTheEdgesOfNumbersAndTables) {
    struct Case {
        const char16_t* formula;
        std::vector<std::u16string> texts;
        uint32_t rows;
        uint16_t status;
        std::u16string_view text;
    };
    // The formula's cell is the first of a 4 x 4 table.
    const Case cases[] = {
        // Counts beyond 2^53; a result too large for a double fails.
        {u"COMBIN(1E16,1)", {}, 4, 0, u"1e+16"},
        {u"COMBIN(1E300,1)", {}, 4, 0, u"1e+300"},
        {u"MULTINOMIAL(1E16,1)", {}, 4, 0, u"1e+16"},
        {u"COMBIN(1E300,2)", {}, 4, XF_EVAL_CALCULATION_FAILED, u""},
        // Rounding at a power of ten no double holds.
        {u"ROUNDUP(7,-400)", {}, 4, 0, u"0"},
        {u"ROUNDDOWN(-7,-309)", {}, 4, 0, u"0"},
        {u"ROUND(7,-400)", {}, 4, 0, u"0"},
        // More digits than a double has keep a subnormal as it is.
        {u"ROUNDUP(1E-309,400)", {}, 4, 0, u"1e-309"},
        {u"ROUNDDOWN(-1E-309,1000)", {}, 4, 0, u"-1e-309"},
        // An infinite element does not hide a later wrong one.
        {u"ISNUMBER(MULTINOMIAL(1E308*10,FALSE))", {}, 4, XF_EVAL_CALCULATION_FAILED, u""},
        {u"ISNUMBER(MULTINOMIAL(1E308*10,2))", {}, 4, 0, u"TRUE"},
        // A reference that names no cell, as the other exports answer.
        {u"C+1", {u"5"}, 4, XF_EVAL_INVALID_REFERENCE, u""},
        {u"R+1", {u"5"}, 4, XF_EVAL_INVALID_REFERENCE, u""},
        {u"R[-1]C", {u"5"}, 4, XF_EVAL_INVALID_REFERENCE, u""},
        // Signs of a cell's logical, as of the constant.
        {u"-R1C1", {u"TRUE"}, 4, 0, u"-1"},
        {u"-R1C1", {u"FALSE"}, 4, 0, u"0"},
        {u"-(R1C1)&-TRUE", {u"TRUE"}, 4, 0, u"-1-1"},
        // Only the bare reference is the cell's own value.
        {u"TYPE(R1C1*1)", {u"12abc"}, 4, 0, u"1"},
        {u"TYPE(R1C1)", {u"12abc"}, 4, 0, u"2"},
        {u"N(R1C1*1)", {u"50%"}, 4, 0, u"0.5"},
        {u"N(R1C1)", {u"50%"}, 4, 0, u"0"},
        // BELOW and RIGHT are as large as the table's counts make them.
        {u"ROWS(BELOW)", {u"", u"", u""}, 4, 0, u"3"},
        {u"COLUMNS(BELOW)", {u"", u"", u""}, 4, 0, u"1"},
        {u"COLUMNS(RIGHT)", {u"", u"", u""}, 4, 0, u"3"},
        {u"ROWS(RIGHT)", {u"", u"", u""}, 4, 0, u"1"},
        {u"ROWS(BELOW)", {u"", u"", u""}, 0, XF_EVAL_ROW_COUNT_NEEDED, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula, c.formula + std::char_traits<char16_t>::length(c.formula)));
        const Result r = Calculate(c.formula, c.texts, nullptr, 1, 4, c.rows);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.hasText, c.status == 0);
    }
}

TEST(CalcExportsTest, SupportedFunctionsAreAListBlock) {
    // The block is global memory that passes to the caller, which is why it is measured with
    // GlobalSize and released at the end.
    WCHAR* block = GetSupportedFormulaFunctions();
    ASSERT_NE(block, nullptr);
    SIZE_T bytes = GlobalSize(block);
    std::vector<std::u16string> names;
    std::size_t units = bytes / sizeof(WCHAR);
    std::size_t i = 0;
    // An empty name marks the end of the list; the bound on units keeps the loop inside the block
    // if that mark is absent.
    while (i < units && block[i] != 0) {
        std::u16string name;
        while (i < units && block[i] != 0) name.push_back(block[i++]);
        names.push_back(name);
        ++i;
    }
    // The loop stops on the extra NUL, so its index plus one must be the size of the block in
    // units.
    EXPECT_EQ(i + 1, units) << "the list ends with one extra NUL";
    ASSERT_EQ(names.size(), 85u);
    EXPECT_EQ(names[0], u"ABS");
    EXPECT_EQ(names[22], u"ECMA.CEILING");
    EXPECT_EQ(names[23], u"EVEN");
    EXPECT_EQ(names[84], u"TYPE");
    // Starts at 1 for the closing NUL, then adds each name with its own.
    std::size_t expected = 1;
    for (const auto& n : names) expected += n.size() + 1;
    EXPECT_EQ(bytes, expected * sizeof(WCHAR));
    // GlobalFree returns null on success.
    EXPECT_EQ(GlobalFree(block), nullptr);
}

}  // namespace
