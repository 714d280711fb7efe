// The formula result service: statuses, binding of the host's cell texts,
// number formats on the result.
#include <gtest/gtest.h>

#include <string>

#include "FormulaCase.h"

namespace {

using calctest::Calculate;
using calctest::Narrow;
using calctest::Table;

struct StatusCase {
    const char16_t* formula;
    std::vector<std::u16string> texts;
    std::uint16_t status;
    const char* text;  // when the status is 0
    Table table = {};
};

TEST(FormulaResultTest, StatusOfEachOutcome) {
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
        EXPECT_EQ(o.hasText, c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(Narrow(o.text), c.text);
        }
    }
}

TEST(FormulaResultTest, NumberFormatOnTheResult) {
    EXPECT_EQ(Narrow(Calculate(u"R1C1+1", {u"4"}, u"0.00").text), "5.00");
    EXPECT_EQ(Narrow(Calculate(u"1/3", {}, u"0.00").text), "0.33");
    EXPECT_EQ(Narrow(Calculate(u"1/8", {}, u"0%").text), "13%");
    EXPECT_EQ(Narrow(Calculate(u"1/3").text), "0.3333333333");
    EXPECT_EQ(Narrow(Calculate(u"\"a\"", {}, u"0.00").text), "a");
}

TEST(FormulaResultTest, WithoutFormulaTheFirstTextIsFormatted) {
    std::u16string texts = calctest::JoinTexts({u"7.5", u"x"});
    BSTR out = nullptr;
    EXPECT_EQ(Vexlor::ExcelFormulas::Calculation::GetFormulaResult(
                  1, nullptr, u"0.00", 8, 8, texts.c_str(),
                  static_cast<std::uint32_t>(texts.size()), &out),
              0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Narrow(std::u16string(out, SysStringLen(out))), "7.50");
    SysFreeString(out);
}

TEST(FormulaResultTest, MissingOutputIsAnInvalidArgument) {
    EXPECT_EQ(Vexlor::ExcelFormulas::Calculation::GetFormulaResult(1, u"1", nullptr, 8, 8,
                                                                    nullptr, 0, nullptr),
              9);
}

// A huge rectangle with few texts is refused before anything is reserved
// for it.
TEST(FormulaResultTest, RangeSizeIsCheckedAgainstTheTexts) {
    const Table wide{1, 0x7FFFFFFF, 0x7FFFFFFF};
    EXPECT_EQ(Calculate(u"SUM(R1C1:R2000000000C2000000000)", {u"1", u"2"}, nullptr, wide).status,
              9);
    EXPECT_EQ(Calculate(u"SUM(R1C1:R1048576C16384)", {u"1"}, nullptr, Table{1, 16384, 1048576})
                  .status,
              9);
}

}  // namespace
