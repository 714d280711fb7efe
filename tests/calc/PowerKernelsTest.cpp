// POWER, ATAN2, LOG, SERIESSUM, PI, RAND and RANDBETWEEN.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "FormulaCase.h"

namespace {

using calctest::ExpectValues;

// ATAN2 takes x before y, the reverse of the C++ function, so ATAN2(0,1) is a quarter turn. LOG
// with base 1 divides by zero: LOG(10,1) is infinite and fails only as text, while LOG(1,1) would
// be 0/0 and must become #NUM!.
TEST(PowerKernelsTest, PowerAngleAndLogarithm) {
    ExpectValues({
        {u"POWER(2,10)", {}, "1024"},
        {u"POWER(TRUE,2)", {}, "1", "own rule: POWER reads TRUE, the operator does not"},
        {u"POWER(0,0)", {}, "#DIV/0!", "own rule: the operator gives 1"},
        {u"POWER(0,-1)", {}, "#DIV/0!"},
        {u"POWER(0,2)", {}, "0"},
        {u"POWER(-8,1/3)", {}, "#NUM!"},
        {u"POWER(-2,3)", {}, "-8"},
        {u"POWER(-2,3E9)", {}, "#NUM!", "own rule: whole exponents beyond 32 bits"},
        {u"POWER(2)", {}, "!9"},
        {u"ATAN2(1,1)", {}, "0.7853981634"},
        {u"ATAN2(-1,0)=PI()", {}, "FALSE", "the full-precision pi of atan2"},
        {u"ATAN2(0,1)", {}, "1.570796327"},
        {u"ATAN2(0,0)", {}, "#DIV/0!"},
        {u"LOG(100)", {}, "2"},
        {u"LOG(8,2)", {}, "3"},
        {u"LOG(0)", {}, "#NUM!"},
        {u"LOG(10,-2)", {}, "#NUM!"},
        {u"LOG(10,1)", {}, "!19", "plus infinity"},
        {u"LOG(1,1)", {}, "#NUM!", "never a NaN number"},
        // Base 10 uses the base-10 logarithm: ln(1000)/ln(10) is 2.9999999999999996.
        {u"INT(LOG(1000))", {}, "3", "spreadsheet agrees"},
        {u"INT(LOG(1000,10))", {}, "3"},
        {u"LOG(1000)=3", {}, "TRUE"},
    });
}

// The first row is 1*2^0 + 2*2^1 + 3*2^2 = 17. A blank cell adds nothing but still uses up its
// power: the second row is 1 + 3*4 = 13, not 1 + 3*2 = 7.
TEST(PowerKernelsTest, SeriesSum) {
    ExpectValues({
        {u"SERIESSUM(2,0,1,R1C1:R3C1)", {u"1", u"2", u"3"}, "17"},
        {u"SERIESSUM(2,0,1,R1C1:R3C1)", {u"1", u"", u"3"}, "13"},
        {u"SERIESSUM(2,0,1,R1C1:R3C1)", {u"1", u"x", u"3"}, "#VALUE!"},
        {u"SERIESSUM(2,0,1,5)", {}, "#VALUE!", "own rule: coefficients come from cells"},
        {u"SERIESSUM(2,0,1,R1C1)", {u"4"}, "4"},
        {u"SERIESSUM(\"2\",0,1,R1C1)", {u"4"}, "#VALUE!"},
        {u"SERIESSUM(2,0,1)", {}, "!9"},
    });
}

TEST(PowerKernelsTest, PiAndRandom) {
    ExpectValues({
        {u"PI()", {}, "3.141592654"},
        {u"PI()=3.141592654", {}, "TRUE", "own rule: the ten-digit pi"},
        {u"PI(1)", {}, "!9"},
        {u"RANDBETWEEN(5,5)", {}, "5"},
        {u"RANDBETWEEN(3,1)", {}, "#NUM!"},
        {u"RANDBETWEEN(TRUE,2)", {}, "#VALUE!"},
        {u"RANDBETWEEN(1.2,1.4)", {}, "1"},
        {u"RANDBETWEEN(1,1E308*10)", {}, "#NUM!", "bounds that are not finite"},
        {u"RAND(1)", {}, "!9"},
    });
    // Random results can only be checked by their range, hence the repetition. The second formula
    // spans 2E308, more than a double can hold, so a plain difference of the bounds would be
    // infinite.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(calctest::Evaluate(u"AND(RAND()>=0,RAND()<1)"), "TRUE");
        std::string wide = calctest::Evaluate(u"ISNUMBER(RANDBETWEEN(-1E308,1E308))");
        ASSERT_EQ(wide, "TRUE");
    }
}

// The ends are as likely as the numbers between them.
TEST(PowerKernelsTest, RandBetweenIsUniformOverTheWholeNumbers) {
    std::map<std::string, int> counts;
    const int draws = 3000;
    for (int i = 0; i < draws; ++i) ++counts[calctest::Evaluate(u"RANDBETWEEN(1,3)")];
    // Exactly three different texts may occur; a fourth would be a number outside the bounds or
    // one that is not whole.
    ASSERT_EQ(counts.size(), 3u);
    // Each count has a standard deviation of about 26, so a margin of 150 rarely fails by chance.
    // Rounding a uniform draw from 1 to 3 would give the ends about 750 each and the middle 1500,
    // outside both limits.
    for (const char* value : {"1", "2", "3"}) {
        SCOPED_TRACE(value);
        EXPECT_GT(counts[value], 850);  // 1000 expected; half of it for an end before
        EXPECT_LT(counts[value], 1150);
    }
}

}  // namespace
