// The aggregate kernels over literals, single cells and ranges.
#include <gtest/gtest.h>

#include "FormulaCase.h"

namespace {

using calctest::ExpectValues;

// Where a text stands decides how it counts. SUMSQ refuses a written "4" with #VALUE! but skips
// the same text inside an array, leaving 3*3 = 9. PRODUCT("x") is 0, yet with 2 and 3 beside it
// the text drops out and 6 remains.
TEST(AggregateKernelsTest, SumAndProduct) {
    ExpectValues({
        {u"SUM(\"3\",TRUE)", {}, "4", "written texts and logicals count"},
        {u"SUM(R1C1:R1C2)", {u"3", u"TRUE"}, "3", "a logical inside a range never counts"},
        {u"SUM({1,\"2\",TRUE})", {}, "1"},
        {u"SUM(1,,2)", {}, "3"},
        {u"SUM(R1C1,R1C2)", {u"2", u"x"}, "2"},
        {u"SUM()", {}, "!9"},
        {u"SUM(1E308,1E308)-SUM(1E308,1E308)", {}, "#NUM!", "never a NaN number"},
        {u"PRODUCT(\"x\")", {}, "0"},
        {u"PRODUCT(\"x\",2,3)", {}, "6"},
        {u"PRODUCT(R1C1:R1C2)", {u"2", u"TRUE"}, "2"},
        {u"SUMSQ(3,4)", {}, "25"},
        {u"SUMSQ(3,\"4\")", {}, "#VALUE!", "own rule"},
        {u"SUMSQ(\"4\",3)", {}, "#VALUE!"},
        {u"SUMSQ({3,\"4\"})", {}, "9"},
        {u"SUMSQ(,3)", {}, "#VALUE!"},
    });
}

// A written text pulls the result towards 0, while a text in a range is skipped: MAX gives 0 for
// "x" and -3, but -3 from cells. AVERAGE(2,"x") is (2+0)/2 = 1, yet an empty text is not even
// counted, hence #DIV/0!.
TEST(AggregateKernelsTest, ExtremesAndAverage) {
    ExpectValues({
        {u"MAX(\"x\",-3)", {}, "0", "own rule: a written text counts as 0"},
        {u"MAX(R1C1:R1C2)", {u"x", u"-3"}, "-3"},
        {u"MIN(5)", {}, "5"},
        {u"MIN(R1C1:R1C3)", {u"4", u"x", u"2"}, "2"},
        {u"MAXA(R1C1:R1C2)", {u"x", u"-3"}, "-3", "own rule: MAXA is MAX"},
        {u"MINA(7,TRUE)", {}, "1"},
        {u"MAX()", {}, "!9"},
        {u"AVERAGE()", {}, "#DIV/0!"},
        {u"AVERAGE(\"\")", {}, "#DIV/0!"},
        {u"AVERAGE(2,\"x\")", {}, "1", "own rule: a text that is no number counts as 0"},
        {u"AVERAGE(R1C1:R1C2)", {u"", u"4"}, "4"},
        {u"AVERAGE(1,2,3,4)", {}, "2.5"},
    });
}

// COUNT takes a written TRUE but not one held in a cell, and passes over an omitted argument.
// COUNTA counts errors too, but no empty text.
TEST(AggregateKernelsTest, Counts) {
    ExpectValues({
        {u"COUNT(1,\"2\",\"x\",TRUE)", {}, "3"},
        {u"COUNT(1,,2)", {}, "2"},
        {u"COUNT(R1C1)", {u"TRUE"}, "0", "a cell holding TRUE is a logical"},
        {u"COUNT(R1C1,TRUE)", {u"5"}, "2"},
        {u"COUNT(TRUE,R1C1)", {u"5"}, "2", "each argument starts from a fresh value"},
        {u"COUNT(R1C1:R1C3)", {u"1", u"x", u""}, "1"},
        // A non-empty text counts wherever it stands.
        {u"COUNTA(R1C1:R1C2)", {u"x", u"5"}, "2", "spreadsheet agrees"},
        {u"COUNTA(R1C1:R1C3)", {u"x", u"", u"5"}, "2"},
        {u"COUNTA(\"\",\"x\",1)", {}, "2"},
        {u"COUNTA({1,#N/A})", {}, "2"},
        {u"COUNTBLANK(R1C1:R1C3)", {u"", u"x", u""}, "2"},
        {u"COUNTBLANK(R1C1)", {u""}, "1"},
        {u"COUNTBLANK(\"\")", {}, "#VALUE!", "own rule: only references"},
        {u"COUNTBLANK(R1C1,R1C2)", {u"", u""}, "!9"},
    });
}

// Elements are paired by position: SUMX2MY2 is (1-9)+(4-16) = -20. A pair with a text on either
// side is dropped whole, so the range case keeps one pair that differs by 2 and gives 4. With no
// pair left the result is #DIV/0!; unequal sizes give #N/A.
TEST(AggregateKernelsTest, PairwiseSums) {
    ExpectValues({
        {u"SUMX2MY2({1,2},{3,4})", {}, "-20"},
        {u"SUMX2PY2({1,2},{3,4})", {}, "30"},
        {u"SUMXMY2({1,2},{3,4})", {}, "8"},
        {u"SUMXMY2({1,2},{3})", {}, "#N/A"},
        {u"SUMXMY2(1,{1})", {}, "#VALUE!"},
        {u"SUMXMY2({\"a\"},{\"b\"})", {}, "#DIV/0!"},
        {u"SUMXMY2(R1C1:R2C1,R1C2:R2C2)", {u"1", u"3", u"x", u"5"}, "4"},
        {u"SUMXMY2({1})", {}, "!9"},
    });
}

}  // namespace
