// The one-number math kernels and the reading of their argument.
#include <gtest/gtest.h>

#include "FormulaCase.h"
#include "calc/NumberReading.h"

namespace {

using calctest::ExpectValues;

// Arguments outside a function's domain give #NUM!, but an infinite result stays a number and
// fails with status 19 only when it is turned into text. ATANH shows the border: 1 gives infinity,
// 1.0001 gives #NUM!. Logicals are read in two ways: SQRT and FACT take TRUE as 1, while SQRTPI
// and FACTDOUBLE refuse it.
TEST(MathKernelsTest, DomainsAndReading) {
    ExpectValues({
        {u"SQRT(-1)", {}, "#NUM!"},
        {u"LN(0)", {}, "#NUM!"},
        {u"LOG10(0)", {}, "#NUM!"},
        {u"ACOS(1.5)", {}, "#NUM!"},
        {u"ACOSH(0.5)", {}, "#NUM!"},
        {u"FACT(-1)", {}, "#NUM!"},
        {u"SQRT(0)", {}, "0"},
        {u"ACOSH(1)", {}, "0"},
        {u"ASIN(-1)", {}, "-1.570796327"},
        {u"ATANH(1)", {}, "!19", "plus infinity, which has no text"},
        {u"ATANH(1.0001)", {}, "#NUM!"},
        {u"SQRT(TRUE)", {}, "1"},
        {u"SQRTPI(TRUE)", {}, "#VALUE!"},
        {u"FACT(TRUE)", {}, "1"},
        {u"FACTDOUBLE(TRUE)", {}, "#VALUE!"},
        {u"SQRT(\"4\")", {}, "2"},
        {u"SQRT(\"4 \")", {}, "#VALUE!", "the strict reader takes the whole text"},
        {u"SQRT(\"\")", {}, "#VALUE!"},
        {u"SQRT(R1C1:R1C1)", {u"9"}, "#VALUE!", "a range is an array even of one cell"},
        {u"SQRT(R1C1)", {u"9"}, "3"},
        {u"SQRT(R1C1)", {u""}, "#VALUE!"},
        {u"SQRT()", {}, "!9"},
        {u"ABS(1,2)", {}, "!9"},
        {u"ABS(-2)", {}, "2"},
        {u"SIN(0)+COS(0)+TAN(0)", {}, "1"},
        {u"SINH(0)+COSH(0)+TANH(0)+ASINH(0)", {}, "1"},
        {u"ATAN(1)*4", {}, "3.141592654"},
        {u"EXP(1)", {}, "2.718281828"},
        {u"EXP(1000)", {}, "!19", "overflow stays a number until shown"},
        {u"SIGN(-0)", {}, "0"},
        {u"SIGN(-2)", {}, "-1"},
    });
}

// EVEN and ODD move away from zero, so -2.5 becomes -4 and 1.2 becomes 3, while INT always goes
// down, so -2.5 becomes -3.
TEST(MathKernelsTest, RoundingToWholeNumbers) {
    ExpectValues({
        {u"EVEN(0)", {}, "0"},
        {u"EVEN(1.5)", {}, "2"},
        {u"EVEN(3)", {}, "4"},
        {u"EVEN(-1)", {}, "-2"},
        {u"EVEN(-2.5)", {}, "-4"},
        {u"ODD(0)", {}, "1"},
        {u"ODD(2)", {}, "3"},
        {u"ODD(1.2)", {}, "3"},
        {u"ODD(-1)", {}, "-1"},
        {u"ODD(-2)", {}, "-3"},
        {u"INT(-2.5)", {}, "-3"},
        {u"INT(2.5)", {}, "2"},
        {u"INT(-3)", {}, "-3"},
        // Floor on the double: whole numbers beyond 32 bits stay whole.
        {u"INT(3E9)", {}, "3000000000", "spreadsheet agrees"},
        {u"INT(-3E9-0.5)", {}, "-3000000001"},
        {u"INT(1E300)=1E300", {}, "TRUE"},
    });
}

// Both factorials truncate first: 4.9 counts as 4 and gives 24, 7.9 as 7 and gives 7*5*3*1 = 105.
// The factorial of 170 is the last one a double can hold. DEGREES divides by the ten-digit pi, so
// it returns exactly 180 for 3.141592654 but not for the full-precision angle from ATAN2.
TEST(MathKernelsTest, FactorialsAndAngles) {
    ExpectValues({
        {u"FACT(0)", {}, "1"},
        {u"FACT(1.9)", {}, "1"},
        {u"FACT(4.9)", {}, "24"},
        {u"FACT(170)", {}, "7.257415615e+306"},
        {u"FACT(171)", {}, "!19"},
        {u"FACT(1E300)", {}, "!19", "infinite at once, no loop"},
        {u"FACTDOUBLE(0)", {}, "1"},
        {u"FACTDOUBLE(7)", {}, "105"},
        {u"FACTDOUBLE(8)", {}, "384"},
        {u"FACTDOUBLE(7.9)", {}, "105"},
        {u"FACTDOUBLE(3E9)", {}, "!19", "no 32-bit conversion; infinite after a few factors"},
        {u"FACTDOUBLE(1E300)", {}, "!19"},
        {u"RADIANS(180)=3.141592654", {}, "TRUE", "own rule: the ten-digit pi"},
        {u"DEGREES(3.141592654)=180", {}, "TRUE"},
        {u"DEGREES(ATAN2(-1,0))=180", {}, "FALSE"},
        {u"SQRTPI(1)", {}, "1.772453851"},
    });
}

TEST(MathKernelsTest, CheckedIntegerConversion) {
    using Vexlor::ExcelFormulas::Calculation::TruncateClamped;
    using Vexlor::ExcelFormulas::Calculation::TruncateToInteger;
    // Truncation comes before the range check, so 10.5 is accepted as 10 although it lies above
    // the upper bound.
    EXPECT_EQ(TruncateToInteger(2.9, -10, 10), 2);
    EXPECT_EQ(TruncateToInteger(-2.9, -10, 10), -2);
    EXPECT_EQ(TruncateToInteger(10.5, -10, 10), 10);
    EXPECT_EQ(TruncateToInteger(11.0, -10, 10), std::nullopt);
    EXPECT_EQ(TruncateToInteger(1e300, -10, 10), std::nullopt);
    // NaN needs its own care: it compares false with both bounds, so a test for "too small or too
    // large" alone would let it through.
    EXPECT_EQ(TruncateToInteger(std::nan(""), -10, 10), std::nullopt);
    // The clamped form moves infinities and huge values to the nearer bound, which leaves NaN as
    // the case without a result here.
    EXPECT_EQ(TruncateClamped(1e300, -308, 308), 308);
    EXPECT_EQ(TruncateClamped(-HUGE_VAL, -308, 308), -308);
    EXPECT_EQ(TruncateClamped(std::nan(""), -308, 308), std::nullopt);
}

}  // namespace
