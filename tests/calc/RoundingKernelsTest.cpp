// The rounding and integer kernels.
#include <gtest/gtest.h>

#include "FormulaCase.h"

namespace {

using calctest::ExpectValues;

// ROUND takes halves away from zero, ROUNDUP always moves away from zero, and ROUNDDOWN and TRUNC
// move toward it. The number is scaled as a raw double: 1.005 is stored slightly low, so it scales
// to just under 100.5 and rounds to 1. For the same reason 1.23456789 at 8 digits loses its last
// unit when cut.
TEST(RoundingKernelsTest, RoundingToDigits) {
    ExpectValues({
        {u"ROUND(2.5,0)", {}, "3"},
        {u"ROUND(-2.5,0)", {}, "-3"},
        {u"ROUND(1234.5678,-2)", {}, "1200"},
        {u"ROUND(3.14159,2.9)", {}, "3.14", "digits truncated"},
        {u"ROUND(1.005,2)", {}, "1", "own rule: the raw double; a spreadsheet gives 1.01"},
        {u"ROUNDDOWN(-2.57,1)", {}, "-2.5"},
        {u"ROUNDUP(-2.51,1)", {}, "-2.6"},
        {u"ROUNDUP(3.2,0)", {}, "4"},
        {u"TRUNC(-8.9)", {}, "-8"},
        {u"TRUNC(8.97,1)", {}, "8.9"},
        {u"ROUNDDOWN(123456.789,2)", {}, "123456.78"},
        {u"ROUNDDOWN(1.23456789,8)", {}, "1.23456788"},
        // Digits are clamped; a scaling that overflows leaves the number.
        {u"ROUND(1.5,1E10)", {}, "1.5"},
        {u"ROUND(1E300,400)=1E300", {}, "TRUE"},
        {u"ROUND(123,-400)", {}, "0"},
        {u"ROUND(5,-1E20)", {}, "0"},
        // A power of ten no double holds has no multiple but 0, whatever the
        // direction; 10^308 still is one.
        {u"ROUNDUP(7,-400)", {}, "0", "spreadsheet agrees"},
        {u"ROUNDUP(-7,-309)", {}, "0"},
        {u"ROUNDDOWN(7,-309)", {}, "0"},
        {u"ROUND(7,-309)", {}, "0"},
        {u"ROUNDUP(7,-308)", {}, "1e+308"},
        {u"TRUNC(7,-400)", {}, "0"},
        {u"ROUND(\"x\",1)", {}, "#VALUE!"},
        {u"ROUND(1)", {}, "!9"},
        {u"TRUNC(1,2,3)", {}, "!9"},
    });
}

TEST(RoundingKernelsTest, RoundingToMultiples) {
    ExpectValues({
        {u"CEILING(2.5,1)", {}, "3"},
        {u"CEILING(-2.5,-1)", {}, "-3"},
        {u"CEILING(-2.5,1)", {}, "#NUM!", "own rule"},
        {u"CEILING(0,-1)", {}, "#NUM!"},
        {u"CEILING(5,0)", {}, "#NUM!", "own rule: no NaN number; a spreadsheet gives 0"},
        {u"FLOOR(2.5,1)", {}, "2"},
        {u"FLOOR(-2.5,-1)", {}, "-2"},
        {u"FLOOR(5,0)", {}, "#DIV/0!", "spreadsheet agrees"},
        {u"FLOOR(-5,0)", {}, "#NUM!"},
        {u"ECMA.CEILING(-2.5,1)", {}, "-2"},
        {u"ECMA.CEILING(2.5,-1)", {}, "#NUM!"},
        {u"ECMA.CEILING(5,0)", {}, "0"},
        {u"ISO.CEILING(-2.5)", {}, "-2"},
        {u"ISO.CEILING(2.5,-2)", {}, "4"},
        {u"MROUND(10,3)", {}, "9"},
        {u"MROUND(-10,-3)", {}, "-9"},
        {u"MROUND(7.5,5)", {}, "10"},
        {u"MROUND(7,5)", {}, "5"},
        {u"MROUND(5,-2)", {}, "#NUM!"},
        {u"MROUND(5,0)", {}, "0"},
        {u"MROUND(TRUE,1)", {}, "#VALUE!"},
        {u"MROUND(1.3,0.2)", {}, "1.4"},
    });
}

// MOD takes the sign of the divisor because the quotient is rounded down: -1 - 3*(-1) = 2.
// QUOTIENT cuts toward zero, so -3.5 gives -3. LCM works through its arguments in pairs and
// divides by their common divisor, so one zero gives 0 but two zeros divide by zero, as 3,0,0 does
// at its second step. Values must stay below 2^53, where a double still holds every whole number.
TEST(RoundingKernelsTest, IntegerFunctions) {
    ExpectValues({
        {u"MOD(5,3)", {}, "2"},
        {u"MOD(-1,3)", {}, "2"},
        {u"MOD(1,-3)", {}, "-2"},
        {u"MOD(-5,-3)", {}, "-2"},
        {u"MOD(5.5,2)", {}, "1.5"},
        {u"MOD(5,0)", {}, "#DIV/0!", "spreadsheet agrees"},
        {u"MOD(TRUE,2)", {}, "1"},
        {u"QUOTIENT(7,2)", {}, "3"},
        {u"QUOTIENT(-7,2)", {}, "-3"},
        {u"QUOTIENT(1,0)", {}, "#DIV/0!"},
        {u"QUOTIENT(1E10,3)", {}, "3333333333", "truncated in double, spreadsheet agrees"},
        {u"QUOTIENT(TRUE,1)", {}, "#VALUE!"},
        {u"GCD(12,18)", {}, "6"},
        {u"GCD(0,5)", {}, "5"},
        {u"GCD(0,0)", {}, "0"},
        {u"GCD(2.9,4)", {}, "2"},
        {u"GCD(-1,2)", {}, "#NUM!"},
        {u"GCD(TRUE,2)", {}, "#VALUE!"},
        {u"GCD({4},2)", {}, "#VALUE!"},
        {u"GCD(3E9,6E9)", {}, "3000000000", "64-bit arithmetic"},
        {u"GCD(9007199254740992,2)", {}, "#NUM!", "2^53 and beyond"},
        {u"LCM(4,6)", {}, "12"},
        {u"LCM(0,5)", {}, "0"},
        {u"LCM(0,0)", {}, "#DIV/0!"},
        {u"LCM(3,0,0)", {}, "#DIV/0!"},
        {u"LCM(7)", {}, "7"},
        {u"LCM(3E9,7)", {}, "2.1e+10"},
        {u"LCM(4503599627370497,3)", {}, "#NUM!", "a multiple of 2^53 or more"},
        {u"GCD()", {}, "!9"},
    });
}

TEST(RoundingKernelsTest, CombinationsStayFiniteWhereTheyAre) {
    ExpectValues({
        {u"COMBIN(5,2)", {}, "10"},
        {u"COMBIN(2,5)", {}, "#NUM!"},
        {u"COMBIN(5.5,2.7)", {}, "30", "own rule: factorials of the values as they are"},
        {u"COMBIN(171,1)", {}, "171", "spreadsheet agrees"},
        {u"COMBIN(200,3)", {}, "1313400"},
        {u"COMBIN(400,200)", {}, "1.029525001e+119"},
        {u"COMBIN(2000,1000)", {}, "!19", "infinite"},
        {u"COMBIN(1E300,5E299)", {}, "!19", "infinite, at once"},
        {u"COMBIN(TRUE,1)", {}, "1"},
        // Counts beyond 2^53, where n - k rounds to n.
        {u"COMBIN(1E16,1)", {}, "1e+16"},
        {u"COMBIN(1E300,1)", {}, "1e+300"},
        {u"COMBIN(1E300,0)", {}, "1"},
        {u"COMBIN(1E16,2)", {}, "5e+31"},
        {u"COMBIN(1E300,2)", {}, "!19", "infinite"},
        {u"MULTINOMIAL(2,3,4)", {}, "1260"},
        {u"MULTINOMIAL(2.9,1)", {}, "3"},
        {u"MULTINOMIAL(\"2\",1)", {}, "#VALUE!"},
        {u"MULTINOMIAL(R1C1:R1C2)", {u"1", u"2"}, "3"},
        {u"MULTINOMIAL(170,1)", {}, "171"},
        {u"MULTINOMIAL(100,100)", {}, "9.054851466e+58"},
        {u"MULTINOMIAL(-1)", {}, "#NUM!"},
        {u"MULTINOMIAL(1E300,1E300)", {}, "!19"},
        {u"MULTINOMIAL(1E16,1)", {}, "1e+16"},
        {u"MULTINOMIAL(1,1E16)", {}, "1e+16"},
        {u"MULTINOMIAL(1E16,1,1)", {}, "1e+32"},
    });
}

}  // namespace
