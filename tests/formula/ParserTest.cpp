// ParseFormula: tree shapes, messages with their positions, limits.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "formula/CellReferenceNodes.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTokenizer.h"
#include "support/TextHelpers.h"

// Inside the namespace, the parse-tree classes hide the token classes of
// the same names.
namespace Vexlor::ExcelFormulas {

namespace {

using xftest::Narrow;
using xftest::Repeat;
using xftest::Widen;

// Symbols are joined in list order with no separator, so "-+-1%%" shows "-+-" from the prefix list
// and "%%" from the postfix list.
std::string Unary(const std::vector<Operator>& ops) {
    std::string s;
    for (const auto& op : ops) s += Narrow(op.Symbol());
    return s;
}

// The slash is written even when one part is empty: "A:C" gives "A/" and "C/", "1:3" gives "/1"
// and "/3". For R1C1 text a relative part is an offset, so "RC[1]" reads "C1/R0", while "$" marks
// an absolute one.
std::string SingleText(const SingleCellRef& r) {
    return (r.IsColumnAbsolute() ? "$" : "") + Narrow(r.ColumnPart()) + "/" + (r.IsRowAbsolute() ? "$" : "") +
           Narrow(r.RowPart());
}

// Declared ahead because Dump and DumpChildren call each other down the tree.
std::string Dump(const ParseTreeNode& node);

// The separator goes only between children, so a node without any gives an empty string. That is
// why "SUM()" dumps as "SUM[]" and an empty formula as "".
std::string DumpChildren(const ParseTreeNode& node, const char* separator) {
    std::string s;
    for (std::size_t i = 0; i < node.Children().size(); ++i) {
        if (i) s += separator;
        s += Dump(*node.Children()[i]);
    }
    return s;
}

// A compact picture of a node: groups in (), calls as NAME[arg; arg],
// operators as 'symbol', literals with their kind, references as col/row.
std::string Dump(const ParseTreeNode& node) {
    // Operators must leave here: the cast to Formula below is meant for the other kinds, which
    // carry unary operators of their own.
    if (node.Kind() == NodeKind::Operator)
        return "'" + Narrow(static_cast<const Operator&>(node).Symbol()) + "'";
    const Formula& f = static_cast<const Formula&>(node);
    std::string body;
    switch (node.Kind()) {
        // A group with no children prints "()", which is how an omitted argument shows:
        // "SUM(A1,,B1)" gives "SUM[ref:A/1; (); ref:B/1]".
        case NodeKind::Formula: body = "(" + DumpChildren(node, " ") + ")"; break;
        case NodeKind::Function: {
            const auto& fn = static_cast<const Function&>(node);
            body = Narrow(fn.Name()) + "[" + DumpChildren(node, "; ") + "]";
            break;
        }
        case NodeKind::Name: {
            const auto& n = static_cast<const Name&>(node);
            // The sheet prefix and its "!" appear only when there is one, so "Sheet1!Tax" gives
            // "name:Sheet1!Tax" and "Rate" gives "name:Rate".
            body = "name:" + (n.Prefix().empty() ? "" : Narrow(n.Prefix()) + "!") + Narrow(n.NameText());
            break;
        }
        case NodeKind::Constant: {
            const auto& c = static_cast<const Constant&>(node);
            switch (c.Type()) {
                case ConstantType::Numerical: body = "num:" + Narrow(c.Literal()); break;
                case ConstantType::String: body = "str:" + Narrow(c.Literal()); break;
                case ConstantType::Logical: body = "bool:" + Narrow(c.Literal()); break;
                case ConstantType::Error: body = "err:" + Narrow(c.Literal()); break;
                case ConstantType::Array: {
                    // Elements go back through Dump, so a sign on one of them shows with it:
                    // "{1,-2}" gives "{num:1,-num:2}". Rows are parted by ";" and elements by ",",
                    // as in the formula text.
                    const auto& a = static_cast<const ArrayConstant&>(c);
                    body = "{";
                    for (std::size_t r = 0; r < a.Rows().size(); ++r) {
                        if (r) body += ";";
                        for (std::size_t i = 0; i < a.Rows()[r].size(); ++i) {
                            if (i) body += ",";
                            body += Dump(*a.Rows()[r][i]);
                        }
                    }
                    body += "}";
                    break;
                }
            }
            break;
        }
        case NodeKind::CellReference: {
            const auto& r = static_cast<const CellReference&>(node);
            std::string prefix;
            // Sheet names are written without their quotes, so 'My sheet'!A1 shows "My sheet!".
            // The second sheet appears only for a span of sheets, as in "Sheet1:Sheet3!".
            if (r.HasPrefix()) {
                if (!r.Workbook().empty()) prefix += "[" + Narrow(r.Workbook()) + "]";
                prefix += Narrow(r.Sheet());
                if (!r.SecondSheet().empty()) prefix += ":" + Narrow(r.SecondSheet());
                prefix += "!";
            }
            if (r.Type() == ReferenceType::Single) {
                body = "ref:" + prefix + SingleText(static_cast<const SingleCellRef&>(r));
            } else {
                const auto& range = static_cast<const RangeCellRef&>(r);
                // Direction words have no cells to print, so the enum's number stands in. The
                // table thereby pins these values: ABOVE 1, BELOW 2, LEFT 3, RIGHT 4. A prefix
                // would not show on this path.
                if (range.Direction() != RangeDirection::Explicit)
                    body = "dir:" + std::to_string(static_cast<int>(range.Direction()));
                else
                    body = "range:" + prefix + SingleText(range.Start()) + ".." + SingleText(range.End());
            }
            break;
        }
        // Never reached, as operators returned at the top; the label makes the switch name that
        // kind too.
        case NodeKind::Operator: break;
    }
    // Unary operators wrap whatever the body is, so "-SUM(1)%" gives "-SUM[num:1]%" and "-(A1)"
    // gives "-(ref:A/1)".
    return Unary(f.PrefixOperators()) + body + Unary(f.PostfixOperators());
}

// The outcome of one parse. The root owns the tree, so nodes taken from it are valid only while
// this object lives.
struct Parsed {
    Formula root{kNoPosition};
    std::uint32_t errorPosition = 0;
    std::string message;  // empty on success
};

// The result is created on the heap before parsing because child nodes link back to their parent
// by address; the root keeps its address when the pointer is returned.
std::unique_ptr<Parsed> Parse(const std::u16string& text, bool r1c1) {
    auto p = std::make_unique<Parsed>();
    try {
        // The position is passed by reference, so it can still be read after the parser throws.
        // Only invalid_argument becomes a message; another exception escapes and fails the test.
        ParseFormula(text.c_str(), p->root, r1c1, p->errorPosition);
    } catch (const std::invalid_argument& e) {
        p->message = e.what();
    }
    return p;
}

// One formula and the picture expected of it. A blank inside quotes in the picture is the
// intersection operator, as in "ref:A/1 ' ' ref:B/1"; the other blanks part the children.
struct TreeCase {
    const char* text;
    bool r1c1;
    const char* tree;  // the root's children, as Dump writes them, blank-separated
};

// An argument made of one node stands bare, while one made of several is wrapped in a group:
// "F((1),2)" gives "F[num:1; num:2]", but "SUM(A1:B2 C1:D2)" gives "SUM[(range:A/1..B/2 ' '
// range:C/1..D/2)]". A comma inside a call parts arguments; inside plain parentheses it stays in
// the tree as an operator.
const TreeCase kTreeCases[] = {
    // Operators: the first between two operands is infix, the rest unary.
    {"1+-2", false, "num:1 '+' -num:2"},
    {"A1>=B1", false, "ref:A/1 '>=' ref:B/1"},
    {"-+-1%%", false, "-+-num:1%%"},
    {"A1 B1", false, "ref:A/1 ' ' ref:B/1"},
    {"A1:B2 B1:C3", false, "range:A/1..B/2 ' ' range:B/1..C/3"},
    {"A1:B2:C3", false, "range:A/1..B/2 ':' ref:C/3"},
    {"\"a\"\"b\"&\"\"", false, "str:a\"b '&' str:"},
    {"TRUE<>#N/A", false, "bool:TRUE '<>' err:#N/A"},
    {".5^2", false, "num:0.5 '^' num:2"},
    // Groups: redundant parentheses go, those with operators stay.
    {"((A1))", false, "ref:A/1"},
    {"-(A1)", false, "-(ref:A/1)"},
    {"(A1+B1)*2", false, "(ref:A/1 '+' ref:B/1) '*' num:2"},
    {"(A1,B1)", false, "(ref:A/1 ',' ref:B/1)"},
    {"(A1,(B1))", false, "(ref:A/1 ',' ref:B/1)"},  // the union comma is kept
    {"(A1,SUM(B1))", false, "(ref:A/1 ',' SUM[ref:B/1])"},
    {"(A1,-B1)", false, "(ref:A/1 ',' -ref:B/1)"},
    {"(\"a\",1)", false, "(str:a ',' num:1)"},
    {"(,1)", false, "(() ',' num:1)"},
    // Functions and their arguments.
    {"SUM(A1,B1)", false, "SUM[ref:A/1; ref:B/1]"},
    {"SUM(A1,,B1)", false, "SUM[ref:A/1; (); ref:B/1]"},
    {"SUM()", false, "SUM[]"},
    {"F(\"a\",1)", false, "F[str:a; num:1]"},
    {"F((1),2)", false, "F[num:1; num:2]"},
    {"F(\"a\"&\"b\",{1},-(2))", false, "F[(str:a '&' str:b); {num:1}; -(num:2)]"},
    {"SUM((A1,B1))", false, "SUM[(ref:A/1 ',' ref:B/1)]"},
    {"SUM(A1:B2 C1:D2)", false, "SUM[(range:A/1..B/2 ' ' range:C/1..D/2)]"},
    {"IF(A1>0,\"yes\",\"no\")", false, "IF[(ref:A/1 '>' num:0); str:yes; str:no]"},
    {"-SUM(1)%", false, "-SUM[num:1]%"},
    {"ECMA.CEILING(1,2)", false, "ECMA.CEILING[num:1; num:2]"},
    {"{1}+ROUND(,2)", false, "{num:1} '+' ROUND[(); num:2]"},  // the omitted argument stays
    {"SUM({1,2},3)", false, "SUM[{num:1,num:2}; num:3]"},
    // Arrays.
    {"{1,-2;\"a\",TRUE}", false, "{num:1,-num:2;str:a,bool:TRUE}"},
    {"-{1,2}%", false, "-{num:1,num:2}%"},
    // References.
    {"$A$1:B$2", false, "range:$A/$1..B/$2"},
    {"B3:A1", false, "range:A/1..B/3"},  // ends ordered
    {"A:C", false, "range:A/..C/"},
    {"1:3", false, "range:/1../3"},
    {"Sheet1!A1", false, "ref:Sheet1!A/1"},
    {"Sheet1!$A$1", false, "ref:Sheet1!$A/$1"},
    {"'My sheet'!A1:B2", false, "range:My sheet!A/1..B/2"},
    {"Sheet1:Sheet3!A1", false, "ref:Sheet1:Sheet3!A/1"},
    {"[Book]Sheet1!A1", false, "ref:[Book]Sheet1!A/1"},
    {"SUM(Sheet1:Sheet3!A1:A5)", false, "SUM[range:Sheet1:Sheet3!A/1..A/5]"},
    {"'Sheet 1'!A1+Sheet2!B1", false, "ref:Sheet 1!A/1 '+' ref:Sheet2!B/1"},
    {"Rate/Sheet2!B1", false, "name:Rate '/' ref:Sheet2!B/1"},
    {"LEFT+ABOVE", false, "dir:3 '+' dir:1"},
    {"right*below", false, "dir:4 '*' dir:2"},
    {"Rate*Sheet1!Tax", false, "name:Rate '*' name:Sheet1!Tax"},
    // R1C1: a bare letter is offset 0.
    {"RC[1]", true, "ref:C1/R0"},
    {"R", true, "ref:/R0"},
    {"R1C1+R[-1]C", true, "ref:$C1/$R1 '+' ref:C0/R-1"},
    {"R1C1:R2C2", true, "range:$C1/$R1..$C2/$R2"},
    {"Sheet1!R[1]C", true, "ref:Sheet1!C0/R1"},
    {"Sheet1!RC", true, "ref:Sheet1!C0/R0"},
    {"T1+TRUE", true, "name:T1 '+' bool:TRUE"},
    // Nothing at all.
    {"", false, ""},
};

}  // namespace

TEST(Parser, BuildsTreesOfEveryShape) {
    for (const auto& c : kTreeCases) {
        // The notation is part of the label because the same text can read differently in each:
        // "T1" is a name in R1C1.
        SCOPED_TRACE(std::string(c.text) + (c.r1c1 ? " (R1C1)" : " (A1)"));
        const auto p = Parse(Widen(c.text), c.r1c1);
        // A case that fails to parse ends the whole test here, since its tree would mean nothing;
        // a wrong tree only marks the case and the loop goes on.
        ASSERT_EQ(p->message, "") << "at " << p->errorPosition;
        // The children are compared rather than the root, which would add its own pair of
        // parentheses around each picture.
        EXPECT_EQ(DumpChildren(p->root, " "), c.tree);
    }
}

namespace {

// The text is UTF-16 already, unlike in TreeCase, because the limit cases are put together with
// Repeat.
struct ErrorCase {
    std::u16string text;
    bool r1c1;
    const char* message;
    std::uint32_t position;
};
}  // namespace

TEST(Parser, ReportsEachMessageWithItsPosition) {
    namespace M = ParserMessage;
    // Positions are zero-based indexes into the text. In "SUM(1,())" the inner "(" is unit 6,
    // which is what kEmptyParentheses reports. One text can break several rules, so the table also
    // fixes which is reported: "1,2" lacks an operator at 1, while "1,2,3" fails at its second
    // comma, 3. Likewise 100000 open parentheses count as too long, not as nested too deeply.
    const ErrorCase cases[] = {
        {u"1,2,3", false, M::kCommaAtTopLevel, 3},
        {u"1)", false, M::kNoLeftParenthesis, 1},
        {u"{{1}}", false, M::kArrayInArray, 1},
        {u"}", false, M::kMissingOpenBrace, 0},
        {u"{1,2;3}", false, M::kInvalidArray, 5},   // the end of the shorter row
        {u"1+{1,x}", false, M::kInvalidArray, 1},   // the index in front of "{"
        {u"1+{1+2}", false, M::kInvalidArray, 1},   // one literal per element
        {u"1+{1,\"}", false, M::kInvalidArray, 1},  // a lone quote is no string
        {u"SUM(1,?)", false, M::kInvalidArgument, 6},
        {u"(1?)", false, M::kUncoveredParenthesisScope, 1},
        {u"(1", false, M::kUnclosedParenthesis, 0},
        {u"((1)", false, M::kUnclosedParenthesis, 0},
        {u"A1+", false, M::kUncoveredExpression, 2},
        {u"A1 ", false, M::kUncoveredExpression, 2},
        {u"   ", false, M::kUncoveredExpression, 0},
        {u"?A1", false, M::kUncoveredExpression, 0},
        {u"1*/2", false, M::kInvalidPrefixOperator, 2},
        {u"=A1", false, M::kInvalidPrefixOperator, 0},
        {u"( A1)", false, M::kInvalidPrefixOperator, 0},  // an intersection with no left operand
        {u"{1,2}*-<1", false, M::kInvalidPrefixOperator, 7},
        {u"A1=<B1", false, M::kInvalidPrefixOperator, 3},  // only + and - are unary
        // Two operands with no operator between them.
        {u"1 2", false, M::kMissingOperator, 1},
        {u"1,2", false, M::kMissingOperator, 1},
        {u"1,-2", false, M::kMissingOperator, 1},
        {u"\"a\"b", false, M::kMissingOperator, 3},
        {u"SUM(1)2", false, M::kMissingOperator, 6},
        {u"A1%B1", false, M::kMissingOperator, 3},
        {u"(1,)", false, M::kMissingOperator, 2},
        {u"SUM(\"a\"\"b\"c)", false, M::kMissingOperator, 10},
        {u"()", false, M::kEmptyParentheses, 0},
        {u"SUM(1,())", false, M::kEmptyParentheses, 6},
        {u",1", false, M::kMissingOperand, 0},
        // Limits.
        {Repeat(u"(", 256) + u"1" + Repeat(u")", 256), false, M::kNestedTooDeeply, 255},
        {Repeat(u"(", 100000), false, M::kFormulaTooLong, 8192},
        {Repeat(u"1+", 4096) + u"1", false, M::kFormulaTooLong, 8192},
        {u"SUM(1" + Repeat(u",1", 50000) + u")", true, M::kFormulaTooLong, 8192},
    };
    for (const auto& c : cases) {
        // The label is cut to 40 units, as some texts run to 100000.
        SCOPED_TRACE(Narrow(c.text.substr(0, 40)));
        const auto p = Parse(c.text, c.r1c1);
        // Both checks go on after a failure, so one run shows every wrong message and position in
        // the table.
        EXPECT_EQ(p->message, c.message);
        EXPECT_EQ(p->errorPosition, c.position);
    }
}

// The accepted side of both limits: 255 levels pass here, where the error table has 256 fail at
// index 255, the first parenthesis too many.
TEST(Parser, AcceptsTheLimitsThemselves) {
    const std::u16string deep = Repeat(u"(", 255) + u"1" + Repeat(u")", 255);
    const auto nested = Parse(deep, false);
    EXPECT_EQ(nested->message, "");

    // 4095 pairs of "1+" make 8190 units and the closing "12" brings them to 8192, the longest
    // text taken. The assertion below stops the test if the limit and this sum ever part.
    const std::u16string longest = Repeat(u"1+", 4095) + u"12";
    ASSERT_EQ(longest.size(), kMaxFormulaLength);
    const auto flat = Parse(longest, false);
    EXPECT_EQ(flat->message, "");
    // Each pair gives an operand and an operator, and "12" is a single number: 8191 children in
    // one flat list.
    EXPECT_EQ(flat->root.Children().size(), 2 * 4095u + 1);
}

TEST(Parser, NodesCarryTextPositions) {
    // Counting from 0: "+" is 2, "S" 4, "(" 7, the comma 10, ")" 15 and "%" 16. The positions
    // expected below follow from these.
    const auto p = Parse(u"1 + SUM(A1, -B2)%", false);
    ASSERT_EQ(p->message, "");
    const auto& children = p->root.Children();
    // The count must hold before the list is indexed and its third entry is cast to a Function.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->Position(), 0u);
    EXPECT_EQ(children[1]->Position(), 1u);  // the operator: where the next operand's stretch begins
    const auto& sum = static_cast<const Function&>(*children[2]);
    // The same position as the operator: both belong to the stretch that begins right after the
    // first operand, not to the "S" at 4.
    EXPECT_EQ(sum.Position(), 1u);
    EXPECT_EQ(sum.OpenPosition(), 7u);
    // One past the closing parenthesis, which is unit 15.
    EXPECT_EQ(sum.EndPosition(), 16u);
    ASSERT_EQ(sum.Children().size(), 2u);
    EXPECT_EQ(Dump(sum), "SUM[ref:A/1; -ref:B/2]%");
    EXPECT_EQ(sum.Children()[0]->Position(), 8u);
    EXPECT_EQ(sum.Children()[1]->Position(), 10u);  // the comma in front of it
}

TEST(Parser, ErrorPositionStartsUnrecorded) {
    Formula root(kNoPosition);
    // Starts at 7, neither a position in this text nor the unrecorded value, so the check shows
    // that the parser itself resets it.
    std::uint32_t position = 7;
    ParseFormula(u"A1+1", root, false, position);
    EXPECT_EQ(position, kNoErrorPosition);

    Formula empty(kNoPosition);
    // A null text counts as an empty formula: nothing is thrown and the root gets no children.
    ParseFormula(nullptr, empty, false, position);
    EXPECT_TRUE(empty.Children().empty());
}

// A round trip: A1 text is parsed, written as R1C1, parsed again and written as A1, which must
// give the starting text. From C3, A1 lies two rows up and two columns left, hence R[-2]C[-2],
// while $B$2 is absolute and becomes R2C2.
TEST(Parser, WritesBackInBothStyles) {
    const struct {
        const char* a1;
        const char* r1c1;  // written from the cell C3 (column 2, row 2)
    } cases[] = {
        {"A1+$B$2*C3", "R[-2]C[-2]+R2C2*R[0]C[0]"},
        {"SUM(A1:B2,3)", "SUM(R[-2]C[-2]:R[-1]C[-1],3)"},
        {"-(D4%)&\"x\"\"y\"", "-(R[1]C[1]%)&\"x\"\"y\""},
        {"IF(C3>=1,{1,2;3,4},FALSE)", "IF(R[0]C[0]>=1,{1,2;3,4},FALSE)"},
        {"Sheet1!A1+'My sheet'!B2", "Sheet1!R[-2]C[-2]+'My sheet'!R[-1]C[-1]"},
    };
    // Column first, then row, both from 0. The same cell must serve both ways, since the offsets
    // mean something only relative to it.
    const CellPosition current{2, 2};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a1);
        const auto a1 = Parse(Widen(c.a1), false);
        ASSERT_EQ(a1->message, "");
        const std::u16string r1c1 = a1->root.ToString(current, ReferenceStyleR1C1, false);
        EXPECT_EQ(Narrow(r1c1), c.r1c1);
        const auto back = Parse(r1c1, true);
        ASSERT_EQ(back->message, "");
        EXPECT_EQ(Narrow(back->root.ToString(current, ReferenceStyleA1, false)), c.a1);
    }
}

// Calls the scanner directly, past the length check that ParseFormula makes first, so the same
// 100000 parentheses now reach the nesting limit.
TEST(Parser, NestingIsLimitedWithoutALengthLimit) {
    std::uint32_t position = kNoErrorPosition;
    try {
        auto tokens = ScanFormula(Repeat(u"(", 100000), false, position);
        // FAIL leaves the test, so the position is checked only after a throw.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), ParserMessage::kNestedTooDeeply);
    }
    // Index of the 256th parenthesis, where the scan gives up.
    EXPECT_EQ(position, 255u);
}

TEST(Parser, LongFormulasScanInOnePass) {
    // The scan itself has no length limit; these shapes must come back
    // without a crash or a stall.
    constexpr std::size_t kCount = 10000;
    // Only whether the scan finishes or throws is compared, not the message. The odd count of
    // quotes leaves the last one without a partner, so that text must fail.
    const struct {
        std::u16string text;
        bool ok;
    } cases[] = {
        {Repeat(u"SUM(A1,B1)+", kCount) + u"1", true},
        {Repeat(u"(1)*", kCount) + u"1", true},
        {Repeat(u"\"a\"\"\"&", kCount) + u"1", true},
        {Repeat(u"{1,2;3,4}-", kCount) + u"1", true},
        {Repeat(u"((((1))))/", kCount) + u"1", true},
        {u"SUM(" + Repeat(u"A1,", kCount) + u"1)", true},
        {u"(" + Repeat(u"A1,", kCount) + u"1)", true},
        {Repeat(u"'a'!A1 ", kCount) + u"B1", true},
        {Repeat(u"\"", 100001), false},
        {Repeat(u"{", 2) + Repeat(u"1", 100000), false},
        {Repeat(u"1,", 50000), false},
        {Repeat(u"'", 100001) + u"(", false},  // "(" inside an open quote is not structural
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text.substr(0, 24)));
        std::uint32_t position = kNoErrorPosition;
        bool ok = true;
        try {
            // The tokens are dropped, since reaching the next line is the whole result. Only
            // invalid_argument counts as a refusal; another exception fails the test.
            auto tokens = ScanFormula(c.text, false, position);
        } catch (const std::invalid_argument&) {
            ok = false;
        }
        EXPECT_EQ(ok, c.ok);
    }
}

}  // namespace Vexlor::ExcelFormulas
