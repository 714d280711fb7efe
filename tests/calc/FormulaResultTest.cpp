// The formula result service: statuses, binding of the host's cell texts,
// number formats on the result.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "FormulaCase.h"
#include "calc/KernelFactory.h"

namespace {

using calctest::Calculate;
using calctest::Narrow;
using calctest::Table;

// Exercises the service from the outside, through Calculate or GetFormulaResult itself, and looks
// only at the status and the text handed back. A table of these rows gives one formula per
// outcome; further tests cover number formats, a null formula, a null output pointer and oversized
// ranges. At the end a generator feeds in 3000 random formulas with random texts and tables, where
// only the kind of outcome can be checked.
struct StatusCase {
    const char16_t* formula;
    std::vector<std::u16string> texts;
    std::uint16_t status;
    const char* text;  // when the status is 0
    Table table = {};
};

TEST(FormulaResultTest, StatusOfEachOutcome) {
    // The texts fill the referenced cells one by one: SUM(R1C1:R2C2) needs four, so three give 9,
    // while a spare text is ignored. BELOW takes its size from the table: from cell 1 of a table
    // with one column and four rows it covers three cells, hence three empty texts and the sum 0.
    const std::vector<StatusCase> cases = {
        {u"R1C1+1", {u"4"}, 0, "5"},
        {u"R1C1", {u""}, 0, ""},
        {u"R1C1", {u"x", u"extra"}, 0, "x"},
        {u"R1C1+R1C2", {u"1"}, 9, nullptr},
        {u"SUM(R1C1:R2C2)", {u"1", u"2", u"3"}, 9, nullptr},
        {u"SUM(R1C1:R2C2)", {u"1", u"2", u"3", u"4"}, 0, "10"},
        {u"NA()", {}, 19, nullptr},
        {u"#REF!", {}, 18, nullptr},
        {u"ROW(5)", {}, 18, nullptr},
        {u"R1C1:R1C2", {u"1", u"2"}, 19, nullptr},
        {u"1/0", {}, 19, nullptr},
        {u"1E308*10", {}, 19, nullptr},
        {u"1+", {}, 11, nullptr},
        {u"myName+1", {}, 8, nullptr},
        {u"SUMIF(R1C1,1)", {u"1"}, 8, nullptr},
        {u"Sheet2!R1C1", {u"1"}, 8, nullptr},
        {u"SUM()", {}, 9, nullptr},
        {u"SUM(BELOW)", {}, 21, nullptr, Table{1, 8, 0}},
        {u"SUM(BELOW)", std::vector<std::u16string>(3), 0, "0", Table{1, 1, 4}},
        {u"SUM(R1C1:R1C9)", std::vector<std::u16string>(9), 19, nullptr},
        {u"R1C1", {u"1"}, 9, nullptr, Table{1, 0, 8}},
        {u"", {}, 19, nullptr},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(Narrow(c.formula));
        calctest::Outcome o = Calculate(c.formula, c.texts, nullptr, c.table);
        EXPECT_EQ(o.status, c.status);
        // An empty result still counts as a text: R1C1 over an empty cell has to return an empty
        // string, not a null pointer.
        EXPECT_EQ(o.hasText, c.status == 0);
        if (c.status == 0) {
            // Compared only on status 0, because the other rows hold a null pointer here.
            EXPECT_EQ(Narrow(o.text), c.text);
        }
    }
}

// The format applies to numbers only, so the text "a" comes through unchanged. 1/8 is 12.5% and
// rounds up to 13%. Without a format a number shows ten significant digits.
TEST(FormulaResultTest, NumberFormatOnTheResult) {
    EXPECT_EQ(Narrow(Calculate(u"R1C1+1", {u"4"}, u"0.00").text), "5.00");
    EXPECT_EQ(Narrow(Calculate(u"1/3", {}, u"0.00").text), "0.33");
    EXPECT_EQ(Narrow(Calculate(u"1/8", {}, u"0%").text), "13%");
    EXPECT_EQ(Narrow(Calculate(u"1/3").text), "0.3333333333");
    EXPECT_EQ(Narrow(Calculate(u"\"a\"", {}, u"0.00").text), "a");
}

TEST(FormulaResultTest, WithoutFormulaTheFirstTextIsFormatted) {
    // Each text is closed by a NUL that the size includes, so this buffer is 6 characters long.
    // Only the first text, 7.5, reaches the result.
    std::u16string texts = calctest::JoinTexts({u"7.5", u"x"});
    BSTR out = nullptr;
    EXPECT_EQ(Vexlor::ExcelFormulas::Calculation::GetFormulaResult(
                  1, nullptr, u"0.00", 8, 8, texts.c_str(), static_cast<std::uint32_t>(texts.size()), &out),
              0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Narrow(std::u16string(out, SysStringLen(out))), "7.50");
    // The returned string belongs to the caller, who has to free it.
    SysFreeString(out);
}

TEST(FormulaResultTest, MissingOutputIsAnInvalidArgument) {
    EXPECT_EQ(
        Vexlor::ExcelFormulas::Calculation::GetFormulaResult(1, u"1", nullptr, 8, 8, nullptr, 0, nullptr), 9);
}

// A huge rectangle with few texts is refused before anything is reserved
// for it.
TEST(FormulaResultTest, RangeSizeIsCheckedAgainstTheTexts) {
    // The table is larger than the range on both sides, so the refusal comes from the number of
    // texts and not from the table's edge.
    const Table wide{1, 0x7FFFFFFF, 0x7FFFFFFF};
    EXPECT_EQ(Calculate(u"SUM(R1C1:R2000000000C2000000000)", {u"1", u"2"}, nullptr, wide).status, 9);
    // 1048576 * 16384 is 2^34 cells, which a 32-bit product would wrap to 0, fewer than the one
    // text given.
    EXPECT_EQ(Calculate(u"SUM(R1C1:R1048576C16384)", {u"1"}, nullptr, Table{1, 16384, 1048576}).status, 9);
}

}  // namespace

namespace {

// Random formulas over every computable function, operator and operand
// kind: each call ends with one of the service's statuses, a text exactly
// on 0, and nothing crashes, hangs or trips the sanitizers.
TEST(FormulaResultTest, RandomFormulasEndWithAStatus) {
    const std::vector<std::u16string> names = Vexlor::ExcelFormulas::Calculation::GetSupportedFunctionNames();
    const std::vector<std::u16string> atoms = {
        u"1",      u"0",         u"-1",          u"2.5",          u"1E308", u"3E9",
        u"\"a\"",  u"\"\"",      u"\"7\"",       u"TRUE",         u"FALSE", u"#N/A",
        u"#REF!",  u"#DIV/0!",   u"{1,2;3,4}",   u"{\"x\",TRUE}", u"R1C1",  u"R[1]C",
        u"RC[-1]", u"R1C1:R2C2", u"R2C2:R1C1",   u"ABOVE",        u"BELOW", u"LEFT",
        u"RIGHT",  u"R1C1:R9C9", u"Sheet2!R1C1", u"name"};
    const std::vector<std::u16string> ops = {u"+",  u"-", u"*",  u"/",  u"^", u"&", u"=", u"<",
                                             u"<=", u">", u">=", u"<>", u",", u" ", u":"};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        // The unsigned product wraps modulo 2^32, which is well defined. The low bits of such a
        // sequence repeat quickly, so they are shifted out before the remainder; n must not be 0.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::function<std::u16string(int)> expression = [&](int depth) -> std::u16string {
        std::u16string e;
        if (next(4) == 0) e += next(2) ? u"-" : u"+";
        // Below depth 3 only atoms are picked, which stops calls and groups from nesting further.
        // The operator tail at the end has no such limit and stops by chance, one time in two.
        std::uint32_t pick = depth > 3 ? 0 : next(3);
        if (pick == 0) {
            e += atoms[next(static_cast<std::uint32_t>(atoms.size()))];
        } else if (pick == 1) {
            e += names[next(static_cast<std::uint32_t>(names.size()))] + u"(";
            std::uint32_t count = next(4);
            for (std::uint32_t i = 0; i < count; ++i) {
                if (i) e += u",";
                // One argument in six is left empty, which yields calls such as SUM(1,,2).
                if (next(6)) e += expression(depth + 1);
            }
            e += u")";
        } else {
            e += u"(" + expression(depth + 1) + u")";
        }
        if (next(5) == 0) e += u"%";
        if (next(2)) e += ops[next(static_cast<std::uint32_t>(ops.size()))] + expression(depth + 1);
        return e;
    };
    const std::vector<std::u16string> cellTexts = {u"1", u"x", u"", u"TRUE", u"50%", u"-3", u"1e300"};
    std::map<std::uint16_t, int> seen;
    for (int i = 0; i < 3000; ++i) {
        std::u16string formula = expression(0);
        std::vector<std::u16string> texts(next(40));
        for (auto& t : texts) t = cellTexts[next(static_cast<std::uint32_t>(cellTexts.size()))];
        // The cell starts at 1 because positions are computed from cell - 1. Columns and rows may
        // be 0, and the cell may lie outside the table.
        Table table{next(64) + 1, next(9), next(9)};
        SCOPED_TRACE(Narrow(formula));
        calctest::Outcome o = Calculate(formula, texts, next(2) ? u"0.00" : nullptr, table);
        EXPECT_TRUE(o.status == 0 || o.status == 2 || o.status == 8 || o.status == 9 || o.status == 11 ||
                    o.status == 18 || o.status == 19 || o.status == 21)
            << o.status;
        EXPECT_EQ(o.hasText, o.status == 0);
        // A status not met before starts at 0 in the map, so the counts below also work for one
        // that never came up.
        ++seen[o.status];
    }
    // The mix reaches past the parser into values and errors.
    EXPECT_GT(seen[0], 200);
    EXPECT_GT(seen[19], 200);
}

}  // namespace
