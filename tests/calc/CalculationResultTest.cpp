// Calculation values, the unary operator application and the kernel id
// table.
#include "base/TextSplit.h"
#include "calc/CalculationResult.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/EvaluationStatus.h"
#include "calc/FormulaResult.h"
#include "calc/KernelTable.h"
#include "calc/OperatorApplication.h"
#include "formula/CellReferenceNodes.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTables.h"
#include "formula/ParseTree.h"
#include "numfmt/NumberRenderer.h"
#include "package/XmlSimpleTypeParser.h"
#include "support/TextHelpers.h"

namespace {

using namespace Vexlor::ExcelFormulas;
using namespace Vexlor::ExcelFormulas::Calculation;

CalculationResult Num(double n) {
    CalculationResult v;
    v.SetNumber(n);
    return v;
}
CalculationResult Str(std::u16string_view s) {
    CalculationResult v;
    v.SetString(s);
    return v;
}
CalculationResult Logic(bool b) {
    CalculationResult v;
    v.SetLogical(b);
    return v;
}
CalculationResult Err(std::int32_t id) {
    CalculationResult v;
    v.SetError(id);
    return v;
}
// Builds an array value from nested lists. Each element is copied into an allocation of its own,
// and the rows may differ in length, which the tests on counting and on text use.
CalculationResult Arr(std::initializer_list<std::initializer_list<CalculationResult>> rows) {
    CalculationResult::Rows out;
    for (const auto& row : rows) {
        CalculationResult::Row r;
        for (const auto& e : row) r.push_back(std::make_shared<CalculationResult>(e));
        out.push_back(std::move(r));
    }
    CalculationResult v;
    v.SetArray(std::move(out));
    return v;
}

// Returns the status that f throws, or 0 when it returns normally. Only a std::uint16_t is caught,
// since a handler for an arithmetic type matches no other one; a different exception leaves the
// helper and fails the test.
std::uint16_t StatusOf(auto&& f) {
    try {
        f();
    } catch (std::uint16_t status) {
        return status;
    }
    return 0;
}

// A node to hang a value's source on.
const SingleCellRef& SomeCell() {
    // Static, so that each call gives the same address and the node outlives the values that point
    // to it. The tests compare sources by that address.
    static const SingleCellRef cell(u"A", u"1", ReferenceStyleA1, 0);
    return cell;
}

TEST(CalculationResult, DefaultIsBlankAndSettersKeepSourceAndRangeFlag) {
    CalculationResult v;
    EXPECT_EQ(v.Kind(), ResultKind::Blank);
    EXPECT_EQ(v.Number(), 0.0);
    EXPECT_EQ(v.Source(), nullptr);
    EXPECT_FALSE(v.IsRangeElement());
    v.SetSource(&SomeCell());
    v.SetRangeElement(true);
    v.SetString(u"x");
    // The number is set over a string so that a text left behind would be seen. Source and range
    // flag were set before both setters and must survive them; only Reset drops the source.
    v.SetNumber(3);
    EXPECT_EQ(v.Kind(), ResultKind::Number);
    EXPECT_EQ(v.Text(), nullptr) << "a setter clears the other fields";
    EXPECT_EQ(v.Source(), &SomeCell());
    EXPECT_TRUE(v.IsRangeElement());
    v.Reset();
    EXPECT_EQ(v.Source(), nullptr);
}

TEST(CalculationResult, CopiesShareTextAndSettersMakeANewOne) {
    CalculationResult a = Str(u"abc");
    CalculationResult b = a;
    EXPECT_EQ(a.Text().get(), b.Text().get());
    // The same characters are set again on purpose: only the pointer can tell a new text from the
    // shared one.
    b.SetString(u"abc");
    EXPECT_NE(a.Text().get(), b.Text().get());
}

TEST(CalculationResult, GettersOfAnotherKindThrowInvalidArgument) {
    const CalculationResult n = Num(1);
    EXPECT_EQ(StatusOf([&] { (void)n.GetString(); }), StatusInvalidArgument);
    EXPECT_EQ(StatusOf([&] { (void)n.GetError(); }), StatusInvalidArgument);
    EXPECT_EQ(StatusOf([&] { (void)n.GetLogical(); }), StatusInvalidArgument);
    EXPECT_EQ(StatusOf([&] { (void)n.GetArray(); }), StatusInvalidArgument);
    EXPECT_EQ(StatusOf([&] { (void)n.ElementCount(); }), StatusInvalidArgument);
    // The rows are uneven, so the count has to be the sum 2 + 1 = 3 and not rows times columns.
    EXPECT_EQ(Arr({{Num(1), Num(2)}, {Num(3)}}).ElementCount(), 3u);
}

TEST(CalculationResult, TextComparisonFoldsOnlyAsciiCapitals) {
    EXPECT_EQ(CompareTextIgnoringCase(u"abc", u"ABC"), 0);
    // Folded, Z becomes z (0x7A) and follows a (0x61); by its own code, 0x5A, it would come
    // before.
    EXPECT_GT(CompareTextIgnoringCase(u"Z", u"a"), 0);
    // The underscore, 0x5F, lies between the capitals and the small letters, so this line tells
    // folding to small letters from folding to capitals, which would turn the order round.
    EXPECT_LT(CompareTextIgnoringCase(u"_", u"A"), 0) << "A counts as a, after _";
    EXPECT_LT(CompareTextIgnoringCase(u"ab", u"abc"), 0);
    EXPECT_NE(CompareTextIgnoringCase(u"\u00C4", u"\u00E4"), 0);
}

// Values of different kinds, and two blanks, errors or arrays, are neither equal nor less in
// either direction. A caller therefore cannot take "not equal and not less" to mean greater.
TEST(CalculationResult, EqualsAndLessCompareOnlyValuesOfOneKind) {
    struct Case {
        const char* name;
        CalculationResult a;
        CalculationResult b;
        bool equals;
        bool less;
        bool greater;
    };
    const Case cases[] = {
        {"strings without case", Str(u"abc"), Str(u"ABC"), true, false, false},
        {"strings ordered", Str(u"a"), Str(u"B"), false, true, false},
        {"numbers", Num(1), Num(2), false, true, false},
        {"equal numbers", Num(2), Num(2), true, false, false},
        {"logicals", Logic(false), Logic(true), false, true, false},
        {"number and string", Num(1), Str(u"1"), false, false, false},
        {"number and text a", Num(1), Str(u"a"), false, false, false},
        {"two blanks", CalculationResult(), CalculationResult(), false, false, false},
        {"two equal errors", Err(2), Err(2), false, false, false},
        {"two arrays", Arr({{Num(1)}}), Arr({{Num(1)}}), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalculationResult::Equals(c.a, c.b), c.equals);
        EXPECT_EQ(CalculationResult::Less(c.a, c.b), c.less);
        // There is no separate greater comparison; it is Less with the operands swapped.
        EXPECT_EQ(CalculationResult::Less(c.b, c.a), c.greater);
    }
}

TEST(CalculationResult, ArithmeticCoercesOnlyLogicalsAndCellTexts) {
    // The source is what makes this a cell's text. With it, abc counts as 0 and abc+1 is 1; the
    // literal "1" has no source and gives #VALUE! although it reads as a number.
    CalculationResult cellText = Str(u"abc");
    cellText.SetSource(&SomeCell());
    struct Case {
        const char* name;
        CalculationResult left;
        CalculationResult right;
        CalculationResult::Accumulator op;
        ResultKind kind;
        double number;
        std::int32_t error;
    };
    // An error of -1 marks a row that expects a number; the column is compared only where the kind
    // is Error. When both sides are errors the right one is the result, so #NUM!+#N/A gives #N/A.
    const Case cases[] = {
        {"1+2", Num(1), Num(2), AddAccumulator, ResultKind::Number, 3, -1},
        {"7-2", Num(7), Num(2), SubtractAccumulator, ResultKind::Number, 5, -1},
        {"3*4", Num(3), Num(4), MultiplyAccumulator, ResultKind::Number, 12, -1},
        {"1/4", Num(1), Num(4), DivideAccumulator, ResultKind::Number, 0.25, -1},
        {"TRUE+1", Logic(true), Num(1), AddAccumulator, ResultKind::Number, 2, -1},
        {"1+TRUE", Num(1), Logic(true), AddAccumulator, ResultKind::Number, 2, -1},
        {"5/0", Num(5), Num(0), DivideAccumulator, ResultKind::Error, 0, ErrorDivideByZero},
        {"5/FALSE", Num(5), Logic(false), DivideAccumulator, ResultKind::Error, 0, ErrorDivideByZero},
        {"cell abc+1", cellText, Num(1), AddAccumulator, ResultKind::Number, 1, -1},
        {"1+cell abc", Num(1), cellText, AddAccumulator, ResultKind::Number, 1, -1},
        {"literal \"1\"+1", Str(u"1"), Num(1), AddAccumulator, ResultKind::Error, 0, ErrorValue},
        {"{1}+1", Arr({{Num(1)}}), Num(1), AddAccumulator, ResultKind::Error, 0, ErrorValue},
        {"blank+1", CalculationResult(), Num(1), AddAccumulator, ResultKind::Error, 0, ErrorValue},
        {"1+#N/A", Num(1), Err(ErrorNotAvailable), AddAccumulator, ResultKind::Error, 0, ErrorNotAvailable},
        {"#NUM!+#N/A: right wins", Err(ErrorNum), Err(ErrorNotAvailable), AddAccumulator, ResultKind::Error,
         0, ErrorNotAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ApplyArithmetic writes its result into the left operand, so it works on a copy of the
        // constant row.
        CalculationResult left = c.left;
        CalculationResult::ApplyArithmetic(left, c.right, c.op);
        ASSERT_EQ(left.Kind(), c.kind);
        if (c.kind == ResultKind::Number) {
            EXPECT_DOUBLE_EQ(left.Number(), c.number);
        }
        if (c.kind == ResultKind::Error) {
            EXPECT_EQ(left.GetError(), c.error);
        }
    }
    CalculationResult left = cellText;
    CalculationResult::ApplyArithmetic(left, Num(2), AddAccumulator);
    EXPECT_EQ(left.Source(), &SomeCell()) << "the left value keeps its source";
}

// Power is stricter than ApplyArithmetic: a logical is not taken as 1 but gives #VALUE!.
TEST(CalculationResult, PowerTakesTwoNumbersOnly) {
    EXPECT_EQ(CalculationResult::Power(Num(2), Num(10)).Number(), 1024.0);
    // A negative base with a fractional exponent has no real power. The result stays a number
    // holding NaN instead of an error value, and it is ToText that later refuses it.
    EXPECT_TRUE(std::isnan(CalculationResult::Power(Num(-8), Num(1.0 / 3)).Number()));
    EXPECT_EQ(CalculationResult::Power(Logic(true), Num(2)).GetError(), ErrorValue);
    EXPECT_EQ(CalculationResult::Power(Err(ErrorNum), Err(ErrorRef)).GetError(), ErrorRef);
    EXPECT_EQ(CalculationResult::Power(Err(ErrorNum), Num(1)).GetError(), ErrorValue)
        << "only the exponent's error passes through";
}

// No text is parsed here, so "7" gives 0 like a blank. An array stands for its first element, and
// one whose only row is empty gives 0.
TEST(CalculationResult, ToNumberByKind) {
    EXPECT_EQ(Num(2.5).ToNumber(), 2.5);
    EXPECT_EQ(Logic(true).ToNumber(), 1.0);
    EXPECT_EQ(Str(u"7").ToNumber(), 0.0);
    EXPECT_EQ(Arr({{Num(4), Num(5)}}).ToNumber(), 4.0);
    EXPECT_EQ(Arr({{}}).ToNumber(), 0.0);
    EXPECT_EQ(CalculationResult().ToNumber(), 0.0);
}

// The format applies to a number; commas part the elements of a row and semicolons the rows, so
// uneven rows print as they are. An error inside an array prints its name, whereas a blank value
// has no text and throws.
TEST(CalculationResult, ToTextOfEveryKind) {
    EXPECT_EQ(Num(1.5).ToText(), u"1.5");
    EXPECT_EQ(Num(3.14159).ToText(u"0.00"), u"3.14");
    EXPECT_EQ(Logic(true).ToText(), u"TRUE");
    EXPECT_EQ(Logic(false).ToText(), u"FALSE");
    EXPECT_EQ(Err(ErrorDivideByZero).ToText(), u"#DIV/0!");
    EXPECT_EQ(Str(u"a\"b").ToText(), u"a\"b");
    EXPECT_EQ(Arr({{Num(1), Num(2)}, {Num(3)}}).ToText(), u"{1,2;3}");
    EXPECT_EQ(Arr({{Num(1), Err(ErrorNotAvailable)}}).ToText(), u"{1,#N/A}");
    EXPECT_EQ(StatusOf([] { (void)CalculationResult().ToText(); }), StatusInvalidArgument);
    EXPECT_EQ(StatusOf([] { (void)Num(std::nan("")).ToText(); }), StatusCalculationFailed);
    EXPECT_EQ(StatusOf([] { (void)CalculationResult::Power(Num(-8), Num(1.0 / 3)).ToText(); }),
              StatusCalculationFailed);
}

// Logicals are matched by exact case, so "true" stays a string. A number is found even with
// letters before or after it: "12abc" and "abc12" both read as 12, and "50%" as 0.5. An empty text
// becomes an empty string, not a blank.
TEST(CalculationResult, FromCellTextReadsLogicalsNumbersThenText) {
    struct Case {
        std::u16string_view text;
        ResultKind kind;
        double number;
    };
    const Case cases[] = {
        {u"TRUE", ResultKind::Logical, 1},  {u"FALSE", ResultKind::Logical, 0},
        {u"true", ResultKind::String, 0},   {u"", ResultKind::String, 0},
        {u"12", ResultKind::Number, 12},    {u"12abc", ResultKind::Number, 12},
        {u"abc12", ResultKind::Number, 12}, {u"50%", ResultKind::Number, 0.5},
        {u"abc", ResultKind::String, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        CalculationResult v;
        // The source is set first because FromCellText has to keep it while it replaces the value.
        v.SetSource(&SomeCell());
        v.FromCellText(c.text);
        // Stops the test on a wrong kind, because the getters below throw when the value is of
        // another kind.
        ASSERT_EQ(v.Kind(), c.kind);
        EXPECT_EQ(v.Source(), &SomeCell());
        if (c.kind == ResultKind::Number) {
            EXPECT_DOUBLE_EQ(v.Number(), c.number);
        }
        if (c.kind == ResultKind::Logical) {
            EXPECT_EQ(v.GetLogical(), c.number != 0);
        }
        if (c.kind == ResultKind::String) {
            EXPECT_EQ(v.GetString(), c.text);
        }
    }
}

// Plain decimals take a shorter way than other texts; every reading must
// be the general reader's to the last bit, sign of zero included.
TEST(CalculationResult, FromCellTextReadsPlainDecimalsAsTheGeneralReader) {
    // The fixed texts cover shapes that the random ones below cannot have, such as a leading or
    // trailing point, a plus sign, an exponent or two points. Others have 15 or 16 digits, or lie
    // just past 2^53, as 9007199254740993 does, where not every integer is a double.
    std::vector<std::u16string> texts = {
        u"0",
        u"-0",
        u"-0.0",
        u"1.",
        u"0.1",
        u"0.3",
        u"-2.675",
        u"1.250000",
        u"007",
        u"1e5",
        u".5",
        u"-.5",
        u"+3",
        u"1.2.3",
        u"-",
        u"1-2",
        u"123456789012345",
        u"1234567890123456",
        u"0.000000000000001",
        u"0.0000000000000001",
        u"999999999999999",
        u"9007199254740993",
        u"99999999999999.9",
        u"4.35",
        u"1.005",
    };
    // Random decimals of up to 17 digits with the point anywhere.
    std::uint64_t state = 12345;
    // A linear congruential generator with a fixed start, so each run makes the same texts. The
    // shift drops the low 33 bits, because the lowest bits of such a generator repeat after short
    // periods.
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state >> 33);
    };
    for (int i = 0; i < 20000; ++i) {
        std::u16string text;
        if (next() % 2) text += u'-';
        const unsigned length = 1 + next() % 17;
        const unsigned point = next() % (length + 1);
        for (unsigned k = 0; k < length; ++k) {
            // A point drawn as 0 or as the full length is never written, which leaves plain
            // integers among the texts. With length 3 and point 1 the text looks like 4.07.
            if (k == point && k > 0) text += u'.';
            text += static_cast<char16_t>(u'0' + next() % 10);
        }
        texts.push_back(text);
    }
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(xftest::Narrow(text));
        double expected = 0;
        // The general reader also decides whether a text is a number at all. Where it refuses one,
        // FromCellText must keep a string, so malformed texts need no expected value of their own.
        const bool number = Vexlor::Import::Parsers::TryParseDouble(text, &expected);
        CalculationResult v;
        v.FromCellText(text);
        ASSERT_EQ(v.Kind(), number ? ResultKind::Number : ResultKind::String);
        if (!number) continue;
        // Comparing the doubles with == would accept 0 for -0, since the two are equal as numbers.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v.Number()), std::bit_cast<std::uint64_t>(expected));
    }
}

// A range's elements share one allocation; one kept alone outlives the
// array and the others.
TEST(CalculationResult, RangeElementsOutliveTheirArray) {
    Formula root(kNoPosition);
    std::uint32_t errorPosition = 0;
    ParseFormula(u"R1C1:R2C2", root, true, errorPosition);
    // The length is given because the constructor would otherwise stop at the first NUL. The ten
    // units hold four texts, 1, x, TRUE and an empty one, for the four cells of the range.
    const std::u16string texts(u"1\0x\0TRUE\0\0", 10);
    // The list holds pointers into texts, which therefore stays alive beside it.
    const auto list =
        Vexlor::Import::SplitNulSeparatedList(texts.c_str(), static_cast<std::uint32_t>(texts.size()));
    ASSERT_EQ(BindInputValues(root, list, {0, 0}, 4, 4), 0);
    // The cast is unchecked and relies on the formula being a single range, whose node is the
    // root's first child.
    const auto& reference =
        static_cast<const Vexlor::ExcelFormulas::CellReference&>(*root.Children().front());
    CalculationResult::Element kept;
    {
        CalculationResult value;
        ASSERT_EQ(reference.Evaluate(value), 0);
        ASSERT_EQ(value.ElementCount(), 4u);
        // The texts fill the range row by row: the second is at row 0, column 1, and the third,
        // TRUE, at row 1, column 0.
        EXPECT_EQ(value.GetArray()[0][1]->GetString(), u"x");
        // Copies the shared pointer, not the value, so the element is still owned once value goes
        // at the end of this block.
        kept = value.GetArray()[1][0];
    }
    ASSERT_EQ(kept->Kind(), ResultKind::Logical);
    EXPECT_TRUE(kept->GetLogical());
    EXPECT_TRUE(kept->IsRangeElement());
    // The source is a plain pointer to the node in the tree, so root has to outlive the element.
    EXPECT_EQ(kept->Source(), &reference);
}

// ---- Unary operators ----------------------------------------------------

Formula WithOperators(std::u16string_view prefix, std::u16string_view postfix) {
    Formula node(kNoPosition);
    for (char16_t c : prefix) node.PrefixOperators().emplace_back(std::u16string(1, c), kNoPosition);
    for (char16_t c : postfix) node.PostfixOperators().emplace_back(std::u16string(1, c), kNoPosition);
    return node;
}

// A single minus turns a text, a logical or an array's first element into a number, but two minus
// signs or a plus leave a logical as it is, while a text still becomes a number. Each percent sign
// divides by 100 in turn: 5%% is 5/100/100 = 0.0005.
TEST(OperatorApplication, SignsAndPercentsAsTheOperandsDemand) {
    struct Case {
        const char* name;
        std::u16string_view prefix;
        std::u16string_view postfix;
        CalculationResult value;
        ResultKind kind;
        double number;
    };
    const Case cases[] = {
        {"-\"5\"", u"-", u"", Str(u"5"), ResultKind::Number, -5},
        {"+\"5\"", u"+", u"", Str(u"5"), ResultKind::Number, 5},
        {"--\"5\"", u"--", u"", Str(u"5"), ResultKind::Number, 5},
        {"-TRUE", u"-", u"", Logic(true), ResultKind::Number, -1},
        {"--TRUE stays logical", u"--", u"", Logic(true), ResultKind::Logical, 1},
        {"+TRUE stays logical", u"+", u"", Logic(true), ResultKind::Logical, 1},
        {"-{4,5}", u"-", u"", Arr({{Num(4), Num(5)}}), ResultKind::Number, -4},
        {"50%", u"", u"%", Num(50), ResultKind::Number, 0.5},
        {"5%%", u"", u"%%", Num(5), ResultKind::Number, 0.0005},
        {"TRUE%", u"", u"%", Logic(true), ResultKind::Number, 0.01},
        {"\"50\"%", u"", u"%", Str(u"50"), ResultKind::Number, 0.5},
        {"no operators", u"", u"", Str(u"5"), ResultKind::String, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Formula node = WithOperators(c.prefix, c.postfix);
        CalculationResult v = c.value;
        // The prefix operators run before the postfix ones on the same value, so the second call
        // sees what the first has made of it.
        ASSERT_EQ(ApplyPrefixOperators(node, v), StatusSuccess);
        ASSERT_EQ(ApplyPostfixOperators(node, v), StatusSuccess);
        ASSERT_EQ(v.Kind(), c.kind);
        if (c.kind == ResultKind::Number) {
            EXPECT_DOUBLE_EQ(v.Number(), c.number);
        }
    }
}

// A failing operand is no failure of the call: the status is success and the value carries the
// error. Unlike a cell's text, "5a" is not searched for a number and gives #VALUE!, and an error
// already there passes through unchanged.
TEST(OperatorApplication, UnreadableTextsAndErrors) {
    const Formula minus = WithOperators(u"-", u"");
    CalculationResult v = Str(u"5a");
    EXPECT_EQ(ApplyPrefixOperators(minus, v), StatusSuccess);
    EXPECT_EQ(v.GetError(), ErrorValue);
    v = Err(ErrorNum);
    EXPECT_EQ(ApplyPrefixOperators(minus, v), StatusSuccess);
    EXPECT_EQ(v.GetError(), ErrorNum);
    // A plus is accepted before an operand but not after it. This does fail the call, through the
    // returned status and not by a throw.
    const Formula other = WithOperators(u"", u"+");
    v = Num(1);
    EXPECT_EQ(ApplyPostfixOperators(other, v), StatusSyntaxError);
}

TEST(KernelTable, RowsNameTheirFunctionTableRowsWithLimits) {
    for (const KernelRow& row : kKernelTable) {
        SCOPED_TRACE(std::string(row.name.begin(), row.name.end()));
        // A row's functionId indexes FunctionTable directly, so the bound has to hold before the
        // lines below use it; the assertion ends the test otherwise.
        ASSERT_LT(row.functionId, FunctionTable.size());
        EXPECT_EQ(FunctionTable[row.functionId].name, row.name);
        EXPECT_NE(FunctionTable[row.functionId].minArguments, -1);
    }
    // These functions are in the function table but have no kernel, so finding a name does not
    // mean that it can be calculated by one.
    for (const char16_t* name : {u"AREAS", u"HEX2BIN", u"MDETERM", u"SUMIF", u"VLOOKUP"}) {
        const FunctionInfo* info = FindFunction(name);
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(HasKernel(info->id));
    }
    EXPECT_TRUE(HasKernel(FindFunction(u"ECMA.CEILING")->id));
}

}  // namespace
