// The information and logical kernels.
#include <gtest/gtest.h>

#include "FormulaCase.h"

namespace {

using calctest::ExpectValues;

// Negative numbers show the direction of the truncation: -3.5 becomes -3, which is odd, where
// rounding down would give -4. A double as large as 1E300 is a multiple of a high power of two and
// so even. ISREF looks at the cell a value carries, not at how it was made: R1C1+1 takes it from
// the left operand, and in 1+R1C1 the left operand has none.
TEST(InformationKernelsTest, IsFamily) {
    ExpectValues({
        {u"ISEVEN(2.9)", {}, "TRUE", "truncation toward zero"},
        {u"ISODD(-3.5)", {}, "TRUE"},
        {u"ISEVEN(TRUE)", {}, "#VALUE!"},
        {u"ISEVEN(\"4\")", {}, "#VALUE!", "own rule: texts are not read"},
        {u"ISEVEN(R1C1)", {u"4"}, "TRUE"},
        // Parity of the truncated double, whole numbers beyond 32 bits too.
        {u"ISODD(3000000001)", {}, "TRUE", "spreadsheet agrees"},
        {u"ISEVEN(3000000001)", {}, "FALSE"},
        {u"ISEVEN(1E300)", {}, "TRUE"},
        {u"ISEVEN()", {}, "!9"},
        {u"ISTEXT(R1C1)", {u""}, "FALSE"},
        {u"ISBLANK(R1C1)", {u""}, "TRUE"},
        {u"ISTEXT(R1C1)", {u"x"}, "TRUE"},
        {u"ISBLANK(R1C1)", {u"x"}, "FALSE"},
        {u"ISTEXT(\"\")", {}, "FALSE", "own rule"},
        {u"ISNONTEXT(\"\")", {}, "TRUE"},
        {u"ISNONTEXT(1)", {}, "TRUE"},
        {u"ISNUMBER(R1C1:R1C2)", {u"1", u"x"}, "TRUE", "the top-left cell decides"},
        {u"ISNUMBER(\"1\")", {}, "FALSE"},
        {u"ISLOGICAL(R1C1)", {u"FALSE"}, "TRUE"},
        {u"ISLOGICAL(1)", {}, "FALSE"},
        {u"ISREF(R1C1)", {u"1"}, "TRUE"},
        {u"ISREF(1)", {}, "FALSE"},
        {u"ISREF(R1C1+1)", {u"1"}, "TRUE", "own rule: the sum keeps its left operand's cell"},
        {u"ISREF(1+R1C1)", {u"1"}, "FALSE"},
    });
}

// Arithmetic reads the cell text 50% as 0.5, so R1C1*2 is 1, but N of the bare reference reads the
// text strictly, finds no number and gives 0. TYPE splits in the same way: 12abc is a text by
// itself and a number after any operator, even a lone plus sign. Code that simplifies R1C1*1 or
// +R1C1 to R1C1 would therefore change results.
TEST(InformationKernelsTest, NAndType) {
    ExpectValues({
        {u"N(R1C1)", {u"7"}, "7"},
        {u"N(R1C1)", {u"50%"}, "0", "own rule: the cell text is read again strictly"},
        {u"N(TRUE)", {}, "1"},
        {u"N(\"7\")", {}, "0"},
        // A value computed from a cell is taken as it is.
        {u"N(R1C1+1)", {u"7"}, "8"},
        {u"N(R1C1*2)", {u"50%"}, "1"},
        {u"N(-R1C1)", {u"7"}, "-7", "the reference's own sign makes a computed value"},
        {u"N(R1C1%)", {u"50"}, "0.5"},
        // Only the bare reference is the cell's own value, also where the
        // computed value equals the cell's.
        {u"N(R1C1*1)", {u"50%"}, "0.5"},
        {u"N(R1C1+0)", {u"50%"}, "0.5"},
        {u"N((R1C1))", {u"50%"}, "0", "parentheses add nothing"},
        {u"N(IF(TRUE,R1C1))", {u"50%"}, "0.5", "a call's value is computed"},
        {u"TYPE(1)", {}, "1"},
        {u"TYPE(\"a\")", {}, "2"},
        {u"TYPE(TRUE)", {}, "4"},
        {u"TYPE({1,2})", {}, "64"},
        {u"TYPE(R1C1)", {u"abc"}, "2"},
        {u"TYPE(R1C1)", {u"12abc"}, "2", "own rule: a leniently read number"},
        {u"TYPE(R1C1)", {u"12"}, "1"},
        {u"TYPE(R1C1+1)", {u"12abc"}, "1", "a number computed from the cell is a number"},
        {u"TYPE(R1C1*1)", {u"12abc"}, "1"},
        {u"TYPE(+R1C1)", {u"12abc"}, "1"},
        {u"TYPE((R1C1))", {u"12abc"}, "2"},
    });
}

// An empty cell is passed over by OR: alone it leaves nothing to decide on and gives #VALUE!,
// while after FALSE that FALSE stands. An omitted argument of IF differs from a missing one:
// IF(1=1,,3) gives 0, IF(1=2,2) gives FALSE. The value IF returns still carries its cell for
// ISREF, although N treats it as computed; the two properties are separate.
TEST(InformationKernelsTest, Logical) {
    ExpectValues({
        {u"AND(TRUE,1)", {}, "TRUE"},
        {u"AND(TRUE,0)", {}, "FALSE"},
        {u"AND(FALSE,TRUE)", {}, "FALSE", "the deciding value first"},
        {u"OR(TRUE,FALSE)", {}, "TRUE"},
        {u"AND(TRUE,\"x\")", {}, "#VALUE!"},
        {u"AND(R1C1)", {u""}, "FALSE", "own rule"},
        {u"OR(R1C1)", {u""}, "#VALUE!"},
        {u"OR(FALSE,R1C1)", {u""}, "FALSE"},
        {u"OR(R1C1:R1C2)", {u"x", u"1"}, "TRUE", "texts inside ranges pass"},
        {u"AND()", {}, "!9"},
        {u"NOT(0)", {}, "TRUE"},
        {u"NOT(\"TRUE\")", {}, "#VALUE!"},
        {u"IF(1,2,3)", {}, "#VALUE!", "own rule: the condition must be a logical"},
        {u"IF(1=1,,3)", {}, "0"},
        {u"IF(1=2,2)", {}, "FALSE"},
        {u"IF(1=2,2,\"b\")", {}, "b"},
        {u"ISREF(IF(TRUE,R1C1,1))", {u"3"}, "TRUE", "IF returns the chosen value with its cell"},
        {u"IF(TRUE)", {}, "!9"},
        {u"TRUE()", {}, "TRUE"},
        {u"FALSE()", {}, "FALSE"},
        {u"TRUE(1)", {}, "!9"},
        {u"NA()", {}, "#N/A"},
        {u"NA(1)", {}, "#N/A"},
    });
}

// The index is truncated, so 2.9 picks the second value, and must then lie between 1 and the
// number of values. 1E300 fits no integer type, so the range has to be tested on the double before
// any conversion. An array index picks once per element: {2,1} over 10 and 20 gives {20,10}, which
// sums to 30, and one element out of range turns the whole result into #VALUE!.
TEST(InformationKernelsTest, Choose) {
    ExpectValues({
        {u"CHOOSE(2,\"a\",\"b\")", {}, "b"},
        {u"CHOOSE(2.9,\"a\",\"b\",\"c\")", {}, "b"},
        {u"CHOOSE(3,\"a\",\"b\")", {}, "#VALUE!"},
        {u"CHOOSE(0,\"a\")", {}, "#VALUE!"},
        {u"CHOOSE(1E300,\"a\")", {}, "#VALUE!"},
        {u"CHOOSE(2,\"a\",)", {}, "0"},
        {u"CHOOSE({2,1},\"a\",\"b\")", {}, "{b,a}"},
        {u"SUM(CHOOSE({2,1},10,20))", {}, "30"},
        {u"CHOOSE({1,3},\"a\",\"b\")", {}, "#VALUE!"},
        {u"CHOOSE(1)", {}, "!9"},
    });
}

}  // namespace
