// Operators, precedence, unary operators, comparisons and the order in
// which errors win, over whole formulas.
#include <gtest/gtest.h>

#include <string>

#include "FormulaCase.h"
#include "calc/CalculationTree.h"
#include "formula/ParseTree.h"

namespace {

using calctest::Case;
using calctest::ExpectValues;

// Each row tells left grouping from right grouping by its value: 10-2-3 is (10-2)-3 = 5, where
// 10-(2-3) would be 11; 8/4/2 is 1 and not 4; 2^3^2 is 8^2 = 64 and not 2^9 = 512. A row whose
// groupings agree would prove nothing here.
TEST(CalculationTreeTest, PrecedenceAndGrouping) {
    ExpectValues({
        {u"10-2-3", {}, "5", "spreadsheet agrees"},
        {u"8/4/2", {}, "1", "spreadsheet agrees"},
        {u"2^3^2", {}, "64", "left to right, spreadsheet agrees"},
        {u"1+2*3", {}, "7"},
        {u"2*3^2", {}, "18"},
        {u"10-2+3", {}, "11"},
        // "+" and "-" are one level grouping from the left: (0.1+0.2)-0.3,
        // not 0.1+(0.2-0.3), which is 2.775557562e-17.
        {u"0.1+0.2-0.3", {}, "5.551115123e-17", "spreadsheet shows 0 after rounding to 15 digits"},
        // "*" and "/" likewise: (0.1*3)/3 is 0.10000000000000002.
        {u"0.1*3/3=0.1", {}, "FALSE", "exact comparison; a spreadsheet rounds first"},
        {u"0.1*(3/3)=0.1", {}, "TRUE"},
        {u"\"a\"&1+1", {}, "a2"},
        {u"\"a\"&\"b\"=\"ab\"", {}, "TRUE"},
        // The comparisons keep a level each: 1<(2=TRUE), and 2=TRUE is FALSE.
        {u"1<2=TRUE", {}, "FALSE", "own rule; a spreadsheet groups (1<2)=TRUE"},
        {u"2^-1", {}, "0.5"},
        {u"-2^2", {}, "4", "the sign binds to its operand, spreadsheet agrees"},
    });
}

// The run of signs is judged as a whole: one minus turns TRUE into -1, while two leave the logical
// untouched instead of making it 1. Each percent sign divides again, so 5%% is 5/100/100 = 0.0005.
// Values are compared by their text, so the rows giving 5 do not show whether the result is a
// number or a text.
TEST(CalculationTreeTest, PrefixAndPostfixRuns) {
    ExpectValues({
        {u"-\"5\"", {}, "-5"},
        {u"+\"5\"", {}, "5"},
        {u"--\"5\"", {}, "5"},
        {u"-\"5a\"", {}, "#VALUE!"},
        {u"-TRUE", {}, "-1"},
        {u"--TRUE", {}, "TRUE", "own rule: an even run leaves the logical"},
        {u"+TRUE", {}, "TRUE"},
        {u"50%", {}, "0.5"},
        {u"5%%", {}, "0.0005"},
        {u"TRUE%", {}, "0.01"},
        {u"-(1+2)", {}, "-3"},
        {u"(1+2)%", {}, "0.03"},
        {u"-SUM(1,2)", {}, "-3"},
        {u"SUM(1,2)%", {}, "0.03"},
        {u"-R1C1", {u"4"}, "-4"},
        {u"R1C1%", {u"50"}, "0.5"},
    });
}

// For two different kinds "=", "<" and ">" all give FALSE, and "<>", ">=" and "<=" are their
// opposites and give TRUE; so 1<="a" and 1>="a" hold together although 1="a" does not. The "_" row
// fixes the direction of the case folding: "_" is 0x5F, between "A" (0x41) and "a" (0x61), so
// folding to upper case would turn its result around.
TEST(CalculationTreeTest, ComparisonsOfEveryKindPair) {
    ExpectValues({
        {u"\"abc\"=\"ABC\"", {}, "TRUE", "case folds A to Z only"},
        {u"\"a\"<\"B\"", {}, "TRUE"},
        {u"\"\u00C4\"=\"\u00E4\"", {}, "FALSE", "own rule: no folding beyond A to Z"},
        {u"\"Z\">\"a\"", {}, "TRUE"},
        {u"\"_\"<\"A\"", {}, "TRUE", "own rule: A counts as a, after _"},
        {u"\"2\">\"10\"", {}, "TRUE", "texts compare as texts"},
        {u"2>10", {}, "FALSE"},
        {u"TRUE>FALSE", {}, "TRUE"},
        {u"1=1", {}, "TRUE"},
        {u"1<>1", {}, "FALSE"},
        {u"1<=1", {}, "TRUE"},
        {u"1>=2", {}, "FALSE"},
        // Values of different kinds are never equal and never less.
        {u"1<\"a\"", {}, "FALSE", "own rule; a spreadsheet orders numbers before texts"},
        {u"1>\"a\"", {}, "FALSE"},
        {u"1=\"a\"", {}, "FALSE"},
        {u"1<=\"a\"", {}, "TRUE"},
        {u"1>=\"a\"", {}, "TRUE"},
        {u"1<>\"a\"", {}, "TRUE"},
        {u"1=TRUE", {}, "FALSE", "spreadsheet agrees"},
        {u"\"1\"=1", {}, "FALSE"},
        {u"R1C1=\"\"", {u""}, "TRUE", "an empty cell is an empty text"},
        {u"R1C1=0", {u""}, "FALSE", "own rule; a spreadsheet's empty cell equals 0"},
        {u"R1C1=TRUE", {u"TRUE"}, "TRUE"},
        {u"R1C1=TRUE", {u"true"}, "FALSE", "only upper-case TRUE is a logical"},
        {u"#N/A=#N/A", {}, "#N/A"},
    });
}

// The same characters count differently by where they come from: a quoted "1" in a sum is an
// error, while a cell's text is read as far as it is a number and otherwise counts as 0. Infinity
// minus infinity and a negative base with a fractional exponent are NaN in floating point, and
// both must come out as #NUM!.
TEST(CalculationTreeTest, ArithmeticCoercion) {
    ExpectValues({
        {u"\"1\"+1", {}, "#VALUE!", "own rule: string literals are not numbers"},
        {u"TRUE+1", {}, "2"},
        {u"R1C1+1", {u"abc"}, "1", "a text cell counts as 0"},
        {u"R1C1+1", {u"4"}, "5"},
        {u"R1C1+1", {u"12abc"}, "13", "own rule: cell texts are read leniently"},
        {u"R1C1+1", {u"50%"}, "1.5"},
        {u"{1}+1", {}, "#VALUE!"},
        {u"5/0", {}, "#DIV/0!"},
        {u"5/FALSE", {}, "#DIV/0!"},
        {u"TRUE^2", {}, "#VALUE!", "own rule: the power operator takes numbers only"},
        {u"0^0", {}, "1"},
        {u"(-8)^(1/3)", {}, "#NUM!", "never a NaN number; spreadsheet agrees"},
        {u"1E308*10", {}, "!19", "an infinite number has no text"},
        {u"1E308*10-1E308*10", {}, "#NUM!", "never a NaN number"},
        {u"1&2", {}, "12"},
        {u"1/3&\"\"", {}, "0.3333333333"},
        // A chain of "&" hands its text on from frame to frame.
        {u"\"a\"&\"b\"&1&TRUE", {}, "ab1TRUE"},
        {u"1&2&3*2", {}, "126", "the last operand is an operator of its own"},
        {u"(\"a\"&\"b\")&\"c\"&(\"d\"&\"e\")", {}, "abcde"},
        {u"\"x\"&\"a\"&\"b\"=\"xab\"", {}, "TRUE", "a chain's text as a comparison's operand"},
    });
}

// The right operand is evaluated first and its error wins.
TEST(CalculationTreeTest, ErrorsFromTheRightWin) {
    // Two different errors in one formula are needed to see which wins; with equal ones the order
    // would not show. In 1/0+R1C1 the right side is the text x, which counts as 0 and is no error,
    // so the left error remains. Function arguments run the other way, and the first error from
    // the left wins.
    ExpectValues({
        {u"#DIV/0!+#N/A", {}, "#N/A"},
        {u"#N/A+#DIV/0!", {}, "#DIV/0!"},
        {u"#N/A&#VALUE!", {}, "#VALUE!"},
        {u"1/0+R1C1", {u"x"}, "#DIV/0!"},
        {u"SUM(#REF!,#N/A)", {}, "#REF!", "arguments go left to right"},
        {u"IF(TRUE,1,1/0)", {}, "#DIV/0!", "every argument is evaluated"},
        {u"(R1C1,R1C2)", {u"1", u"2"}, "#N/A", "own rule: union is not computed"},
        {u"R1C1 R1C2", {u"1", u"2"}, "#N/A", "own rule: intersection is not computed"},
        {u"R1C1:R1C2", {u"1", u"x"}, "{1,x}"},
        {u"-{1,2}", {}, "-1"},
        {u"{1,2}%", {}, "{1,2}"},
        {u"\"a\"&R1C1", {u""}, "a"},
        {u"\"a\"&1/0&\"b\"", {}, "#DIV/0!", "an error inside a chain"},
        {u"1/0&\"a\"&SQRT(-1)", {}, "#NUM!"},
        {u"#N/A&\"a\"&\"b\"", {}, "#N/A"},
        {u"\"a\"&\"b\"&SUM()", {}, "!9", "a status inside a chain ends it"},
    });
}

// Flat chains of many operands are built and evaluated without deep
// recursion (a recursive walk of 100000 levels would exhaust the stack)
// and in linear time.
TEST(CalculationTreeTest, LongFlatChains) {
    using namespace Vexlor::ExcelFormulas;
    // The count is even on purpose of the "-" row: grouped from the right, 2-(2-(2-...)) would end
    // at 0, so -199996 = 2-2*99999 also proves the grouping.
    const int n = 100000;
    struct Chain {
        const char16_t* operand;
        const char16_t* op;
        const char* expected;
    };
    for (const Chain& chain : {Chain{u"1", u"+", "100000"}, Chain{u"1", u"^", "1"},
                               Chain{u"2", u"-", "-199996"}, Chain{u"1", u"<", "FALSE"}}) {
        SCOPED_TRACE(calctest::Narrow(chain.op));
        std::vector<ParseTreeNode::Pointer> children;
        for (int i = 0; i < n; ++i) {
            // An operator goes before every operand but the first, so n operands get n-1 operators
            // and the list starts and ends with an operand.
            if (i) children.push_back(std::make_shared<Vexlor::ExcelFormulas::Operator>(chain.op, 0));
            children.push_back(std::make_shared<Vexlor::ExcelFormulas::NumericalConstant>(chain.operand, 0));
        }
        auto tree = Calculation::BuildCalculationTree(children);
        ASSERT_NE(tree, nullptr);
        Calculation::CalculationResult value;
        // A failed evaluation stops the test here, before the value is read.
        ASSERT_EQ(tree->Evaluate({}, value), 0);
        EXPECT_EQ(calctest::Narrow(value.ToText()), chain.expected);
    }
    std::vector<ParseTreeNode::Pointer> texts;
    for (int i = 0; i < n; ++i) {
        if (i) texts.push_back(std::make_shared<Vexlor::ExcelFormulas::Operator>(u"&", 0));
        texts.push_back(std::make_shared<Vexlor::ExcelFormulas::StringConstant>(u"ab", 0));
    }
    Calculation::CalculationResult joined;
    // The tree is a temporary and gone after this statement, while joined is read on the next
    // line; the result must therefore not point into the tree.
    ASSERT_EQ(Calculation::BuildCalculationTree(texts)->Evaluate({}, joined), 0);
    // Each operand adds two characters, so 100000 operands make 200000.
    EXPECT_EQ(joined.GetString().size(), 2u * n);
    // The longest chain the parser takes, through the service.
    std::u16string sum = u"1";
    while (sum.size() + 2 <= 8192) sum += u"+1";
    // The text starts with one character and grows by two, so it stops at 8191, the last odd
    // length within 8192. That is 4095 times "+1" after the first 1, a sum of 4096.
    EXPECT_EQ(calctest::Narrow(calctest::Calculate(sum).text), "4096");
}

// Nesting recurses once per level; the parser bounds the levels, and the
// deepest nesting it takes evaluates.
TEST(CalculationTreeTest, DeepestNesting) {
    std::u16string calls, groups;
    // This loop and the closing one below must run equally often, or the parentheses do not
    // balance.
    for (int i = 0; i < 250; ++i) {
        calls += u"SUM(";
        groups += u"-(";
    }
    calls += u"1";
    groups += u"1";
    for (int i = 0; i < 250; ++i) {
        calls += u")";
        groups += u")";
    }
    EXPECT_EQ(calctest::Evaluate(calls), "1");
    // The 250 signs are an even number and cancel out; an odd depth would give -1.
    EXPECT_EQ(calctest::Evaluate(groups), "1");
}

// The node lists are put together by hand, which allows sequences in any order without asking the
// parser. A null tree is the answer to a list that cannot be split or stands for no single
// operand.
TEST(CalculationTreeTest, FormulasThatFormNoTree) {
    using namespace Vexlor::ExcelFormulas;
    using Calculation::BuildCalculationTree;
    // Each call makes a new node, so no node stands twice in a list.
    auto number = [] { return std::make_shared<Vexlor::ExcelFormulas::NumericalConstant>(u"1", 0); };
    auto op = [](std::u16string_view s) { return std::make_shared<Vexlor::ExcelFormulas::Operator>(s, 0); };
    EXPECT_EQ(BuildCalculationTree({}), nullptr);
    EXPECT_EQ(BuildCalculationTree({number(), number()}), nullptr);
    EXPECT_EQ(BuildCalculationTree({op(u"+")}), nullptr);
    // ":" is not an operator the tree splits at; had it been, there would be a root here, as for
    // "+" below.
    EXPECT_EQ(BuildCalculationTree({number(), op(u":"), number()}), nullptr);
    EXPECT_NE(BuildCalculationTree({number()}), nullptr);
    // 1+1 1 1 splits at "+"; the right side, three operands in a row, forms
    // no subtree. The calculation tree points into the parse nodes, which
    // must outlive it.
    const std::vector<ParseTreeNode::Pointer> rightless = {number(), op(u"+"), number(), number(), number()};
    // The list has a name because the tree is walked afterwards. In the checks above the list may
    // go at once, since only the pointer is compared with null.
    auto right = BuildCalculationTree(rightless);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(right->Left(), nullptr);
    // A root alone does not mean that the whole list was understood: a side that forms no tree is
    // left null, and callers have to look at both sides.
    EXPECT_EQ(right->Right(), nullptr);
    // The loosest operator, rightmost among equals, is the root.
    const std::vector<ParseTreeNode::Pointer> mixed = {number(), op(u"-"), number(), op(u"+"),
                                                       number(), op(u"*"), number()};
    // In 1-1+1*1 the "-" and "+" share the loosest level and "+" stands further right, so it
    // splits the list into 1-1 and 1*1. Taking "-" first would compute 1-(1+1*1) = -1 instead of
    // 1.
    auto tree = BuildCalculationTree(mixed);
    ASSERT_NE(tree, nullptr);
    // The cast is unchecked and relies on the node being an operator, which holds for a node that
    // has split its list.
    EXPECT_EQ(static_cast<const Operator*>(tree->Node())->Symbol(), u"+");
    ASSERT_NE(tree->Left(), nullptr);
    EXPECT_EQ(static_cast<const Operator*>(tree->Left()->Node())->Symbol(), u"-");
    ASSERT_NE(tree->Right(), nullptr);
    EXPECT_EQ(static_cast<const Operator*>(tree->Right()->Node())->Symbol(), u"*");
}

}  // namespace
