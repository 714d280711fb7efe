// Parse trees through the parser: text output in both notations and round
// trips, redundant parentheses, constants' values, the node walks, and
// trees far deeper and longer than real formulas.
#include "formula/ParseTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/EvaluationStatus.h"
#include "calc/CalculationResult.h"
#include "formula/CellReferenceNodes.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTables.h"
#include "support/TextHelpers.h"

namespace {

using namespace Vexlor::ExcelFormulas;
// The tokenizer's classes of the same names live in the global namespace.
using Calculation::CalculationResult;
using Calculation::ResultKind;
using Vexlor::ExcelFormulas::ArrayConstant;
using Vexlor::ExcelFormulas::CellReference;
using Vexlor::ExcelFormulas::Constant;
using Vexlor::ExcelFormulas::ErrorConstant;
using Vexlor::ExcelFormulas::LogicalConstant;
using Vexlor::ExcelFormulas::NumericalConstant;
using Vexlor::ExcelFormulas::StringConstant;

using xftest::Narrow;

// Parses in the chosen notation. A syntax error is recorded as a test failure with its position,
// but the root is still returned, so the caller goes on with whatever was built. The text buffer
// ends with this function while the tree is used afterwards, so nodes must hold their own text and
// not point into the buffer.
std::unique_ptr<Formula> Parse(std::u16string_view text, bool r1c1 = false) {
    auto root = std::make_unique<Formula>(kNoPosition);
    std::u16string copy(text);
    std::uint32_t position = 0;
    try {
        ParseFormula(copy.c_str(), *root, r1c1, position);
    } catch (const std::exception& e) {
        ADD_FAILURE() << Narrow(text) << " does not parse: " << e.what() << " at " << position;
    }
    return root;
}

// The text in the other notation, or the thrown status as "status N".
std::u16string Write(const Formula& root, CellPosition current, ReferenceStyle style) {
    // ToString throws its status as a bare 16-bit number, which a handler for std::exception would
    // not catch. Turning it into text lets a table compare results and failures in one column.
    try {
        return root.ToString(current, style, false);
    } catch (std::uint16_t status) {
        return xftest::Widen("status " + std::to_string(status));
    }
}

// A cell position is column first, then row, both from 0: {2, 0} is C1, so A1 is written as
// R[0]C[-2]. The same tree is written twice, once in each notation, and the current cell affects
// only the relative R1C1 offsets.
TEST(FormulaText, WritesA1FormulasBackInBothNotations) {
    struct Case {
        std::u16string_view a1;
        CellPosition current;
        std::u16string_view written;  // A1 again
        std::u16string_view r1c1;
    };
    // Parentheses go when they hold a single operand, as in ((A1)), or when they wrap a whole
    // argument, as in IF((A1>1),...). They stay under a sign, and in SUM((A1,B1)), where the comma
    // would otherwise separate two arguments instead of joining two areas. Corners are put in
    // order, so B3:A1 comes back as A1:B3.
    const Case cases[] = {
        {u"A1+B1*2", {2, 0}, u"A1+B1*2", u"R[0]C[-2]+R[0]C[-1]*2"},
        {u"(A1+B1)*2", {0, 5}, u"(A1+B1)*2", u"(R[-5]C[0]+R[-5]C[1])*2"},
        {u"((A1))", {0, 0}, u"A1", u"R[0]C[0]"},
        {u"(A1+B1)", {0, 0}, u"(A1+B1)", u"(R[0]C[0]+R[0]C[1])"},
        {u"-(A1)", {0, 0}, u"-(A1)", u"-(R[0]C[0])"},
        {u"SUM(A1,B1)", {2, 0}, u"SUM(A1,B1)", u"SUM(R[0]C[-2],R[0]C[-1])"},
        {u"TRUE()", {0, 0}, u"TRUE()", u"TRUE()"},
        {u"\"a\"\"b\"", {0, 0}, u"\"a\"\"b\"", u"\"a\"\"b\""},
        {u"{1,2;3,4}", {0, 0}, u"{1,2;3,4}", u"{1,2;3,4}"},
        {u"{-1,\"x\";TRUE,#N/A}", {0, 0}, u"{-1,\"x\";TRUE,#N/A}", u"{-1,\"x\";TRUE,#N/A}"},
        {u"$A$1+A$1+$A1", {1, 1}, u"$A$1+A$1+$A1", u"R1C1+R1C[-1]+R[-1]C1"},
        {u"Sheet1!A1", {0, 0}, u"Sheet1!A1", u"Sheet1!R[0]C[0]"},
        {u"Sheet1:Sheet3!A1", {0, 0}, u"Sheet1:Sheet3!A1", u"Sheet1:Sheet3!R[0]C[0]"},
        {u"[Book]Sheet1!A1", {0, 0}, u"'[Book]Sheet1'!A1", u"'[Book]Sheet1'!R[0]C[0]"},
        {u"'Sheet 1'!A1", {0, 0}, u"'Sheet 1'!A1", u"'Sheet 1'!R[0]C[0]"},
        {u"A1:B2 B1:C3", {0, 0}, u"A1:B2 B1:C3", u"R[0]C[0]:R[1]C[1] R[0]C[1]:R[2]C[2]"},
        {u"B3:A1", {0, 0}, u"A1:B3", u"R[0]C[0]:R[2]C[1]"},
        {u"SUM((A1,B1))", {0, 0}, u"SUM((A1,B1))", u"SUM((R[0]C[0],R[0]C[1]))"},
        // An argument group with its own signs keeps its parentheses.
        {u"SUM(-(A1+B1))", {0, 0}, u"SUM(-(A1+B1))", u"SUM(-(R[0]C[0]+R[0]C[1]))"},
        {u"ROUND((A1+B1)%,-(2))", {0, 0}, u"ROUND((A1+B1)%,-(2))", u"ROUND((R[0]C[0]+R[0]C[1])%,-(2))"},
        {u"IF((A1>1),(1+2),3)", {0, 0}, u"IF(A1>1,1+2,3)", u"IF(R[0]C[0]>1,1+2,3)"},
        {u"ROUND(,2)", {0, 0}, u"ROUND(,2)", u"ROUND(,2)"},
        {u"1+-2%", {0, 0}, u"1+-2%", u"1+-2%"},
        {u"Sheet1!Rate*2", {0, 0}, u"Sheet1!Rate*2", u"Sheet1!Rate*2"},
        {u"", {0, 0}, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.a1));
        const auto root = Parse(c.a1);
        EXPECT_EQ(Write(*root, c.current, ReferenceStyleA1), c.written);
        EXPECT_EQ(Write(*root, c.current, ReferenceStyleR1C1), c.r1c1);
    }
}

// The formulas are already in the form the writer produces, so the final text can be compared with
// the input itself. The last cell is XFD1048576, the far corner of the sheet, where A1 becomes the
// longest possible offset, R[-1048575]C[-16383].
TEST(FormulaText, RoundTripsA1ToR1C1ToA1AtSeveralCells) {
    const std::u16string_view formulas[] = {
        u"A1+$B$2*C$3-$D4",         u"SUM(A1:C3,E5)/COUNT(B2:B9)",
        u"IF(A1>0,\"yes\",\"no\")", u"Sheet2!B7&'My sheet'!$C$1",
        u"(A1+B1)*-(C1%)",          u"AVERAGE((A1,B2),C3)",
        u"XFD1048576-A1",           u"{1,2;3,4}",
    };
    const CellPosition cells[] = {{0, 0}, {3, 7}, {25, 100}, {16383, 1048575}};
    for (const auto formula : formulas) {
        for (const CellPosition cell : cells) {
            SCOPED_TRACE(Narrow(formula) + " in " + std::to_string(cell.column) + "," +
                         std::to_string(cell.row));
            // The first tree is gone at the end of this statement. Only its text and the cell
            // carry over to the second parse, so the offsets must hold everything needed to
            // rebuild the addresses.
            const std::u16string r1c1 = Write(*Parse(formula), cell, ReferenceStyleR1C1);
            const auto reparsed = Parse(r1c1, true);
            EXPECT_EQ(Write(*reparsed, cell, ReferenceStyleA1), formula);
        }
    }
}

TEST(FormulaText, ReferencesThatCannotBeWritten) {
    // A column-only range parses but has no cell to write (kept as is).
    EXPECT_EQ(Write(*Parse(u"A:C"), {}, ReferenceStyleR1C1), u"status 18");
    // From row 0 the offset of -1 leaves the sheet. This shows up when writing, as the parser
    // doesn't know the current cell and accepts the text.
    EXPECT_EQ(Write(*Parse(u"R[-1]C", true), {0, 0}, ReferenceStyleA1), u"status 18");
    // A style value of 0 is refused here, although ValidateFormula takes 0 for A1: the two
    // parameters are numbered differently.
    EXPECT_EQ(Write(*Parse(u"A1"), {}, ReferenceStyle(0)), u"status 9");
}

// The one reference of a formula text, or null when the text does not parse
// as exactly one reference.
const CellReference* OnlyReference(const Formula& root) {
    // Both counts are needed. "A1*2" has one reference but three children under the root, and must
    // not pass as a plain reference. The pointer belongs to the tree, so the root has to outlive
    // it.
    const auto refs = root.CollectCellReferences();
    return refs.size() == 1 && root.Children().size() == 1 ? refs[0] : nullptr;
}

TEST(FormulaText, NamesOfAnySheetReadBack) {
    // Every sheet name, quoted where needed, parses back to the same name,
    // in both notations.
    const std::u16string_view sheets[] = {
        u"Sheet 1",
        u"a-b",
        u"Q1 (old)",
        u"2020",
        u"x+y",
        u"Data_1",
        u"_x",
        u"a.b",
        // Names that start beyond ASCII need quotes; inside a name such a
        // letter reads unquoted.
        u"Лист1",
        u"Σύνοψη",
        u"表1",
        u"Übersicht",
        u"Café",
        u"Δ 2",
    };
    for (const auto sheet : sheets) {
        for (const ReferenceStyle style : {ReferenceStyleA1, ReferenceStyleR1C1}) {
            SCOPED_TRACE(std::string(style == ReferenceStyleA1 ? "A1 " : "R1C1 ") + Narrow(sheet));
            // The reference is built by hand with the raw sheet name. The writer alone decides
            // about quotes, and the parser then shows whether it chose well.
            SingleCellRef ref(u"A", u"1", ReferenceStyleA1, 0);
            ref.SetPrefix(u"", sheet, u"");
            const std::u16string text = ref.ToString({}, style, false);
            // The text must be read in the notation it was written in. In the other one R[0]C[0]
            // would not be a reference.
            const auto root = Parse(text, style == ReferenceStyleR1C1);
            const CellReference* back = OnlyReference(*root);
            // Stops before the pointer is used when the text came back as something other than one
            // reference.
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->Sheet(), sheet);
        }
    }
}

TEST(FormulaText, WrittenPrefixesNeverReadAsAnotherFormula) {
    // Every name of one to three units from characters that matter to the
    // reader: the written text either gives the same sheet back or does not
    // parse at all (a name holding "/", "!" or a lone quote has no text that
    // reads back), never another formula such as a division.
    const std::u16string_view units = u"aZ_9.$#@ '/!-+,()\"{};&Лé\u00a0R";
    // The 26 units give 26 + 676 + 17576 = 18278 names, each tried in both notations.
    std::vector<std::u16string> names;
    for (const char16_t a : units) {
        names.emplace_back(1, a);
        for (const char16_t b : units) {
            names.push_back(std::u16string{a, b});
            for (const char16_t c : units) names.push_back(std::u16string{a, b, c});
        }
    }
    for (const std::u16string& sheet : names) {
        for (const ReferenceStyle style : {ReferenceStyleA1, ReferenceStyleR1C1}) {
            SingleCellRef ref(u"A", u"1", ReferenceStyleA1, 0);
            ref.SetPrefix(u"", sheet, u"");
            const std::u16string text = ref.ToString({}, style, false);
            Formula root(kNoPosition);
            std::uint32_t position = 0;
            try {
                ParseFormula(text.c_str(), root, style == ReferenceStyleR1C1, position);
            } catch (const std::invalid_argument&) {
                // Text that the parser refuses is an accepted outcome. Only this exception type is
                // skipped, so any other one still fails the test.
                continue;
            }
            const CellReference* back = OnlyReference(root);
            // A null pointer means that the text parsed as something else, for example a division
            // of two operands. The name is compared as well, because a reference to a different
            // sheet would be just as wrong.
            EXPECT_TRUE(back != nullptr && back->Sheet() == sheet) << Narrow(text);
        }
    }
}

// AddChild sets the parent and ties the new node to the last child in both directions. A node
// added first therefore gets its next link later, when the second one arrives.
TEST(ParseTreeNode, AddChildLinksSiblingsInOrder) {
    Formula root(kNoPosition);
    auto a = std::make_shared<NumericalConstant>(u"1", 0);
    auto b = std::make_shared<Operator>(u"+", 1);
    auto c = std::make_shared<NumericalConstant>(u"2", 2);
    root.AddChild(a);
    EXPECT_EQ(a->Previous(), nullptr);
    EXPECT_EQ(a->Next(), nullptr);
    EXPECT_EQ(a->Parent(), &root);
    root.AddChild(b);
    root.AddChild(c);
    EXPECT_EQ(a->Next(), b.get());
    EXPECT_EQ(b->Previous(), a.get());
    EXPECT_EQ(b->Next(), c.get());
    EXPECT_EQ(c->Previous(), b.get());
    EXPECT_EQ(c->Next(), nullptr);
    EXPECT_EQ(b->Id(), 4u);
    // An unknown symbol does not throw. It yields a marker id and category 0, which callers have
    // to check for.
    EXPECT_EQ(Operator(u"!", 0).Id(), kNoOperatorId);
    EXPECT_EQ(Operator(u"!", 0).Category(), 0u);
}

// Signs and percent are part of the constant itself, so each text gives a root with one child.
// They turn their operand into a number: "5" as text becomes -5 and TRUE becomes -1. A minus
// before an array takes its first element, so -{1,2} is -1.
TEST(Constant, EvaluatesLiteralsWithTheirUnaryOperators) {
    struct Case {
        std::u16string_view text;
        ResultKind kind;
        double number;
    };
    const Case cases[] = {
        {u"-1", ResultKind::Number, -1},
        {u"--1", ResultKind::Number, 1},
        {u"50%", ResultKind::Number, 0.5},
        {u"-\"5\"", ResultKind::Number, -5},
        {u"TRUE", ResultKind::Logical, 1},
        // Signs apply to a logical as to a number.
        {u"-TRUE", ResultKind::Number, -1},
        {u"-{1,2}", ResultKind::Number, -1},
        {u"#N/A", ResultKind::Error, ErrorNotAvailable},
        {u"\"ab\"", ResultKind::String, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const auto root = Parse(c.text);
        ASSERT_EQ(root->Children().size(), 1u);
        const auto& constant = static_cast<const Constant&>(*root->Children().front());
        ASSERT_EQ(constant.Kind(), NodeKind::Constant);
        CalculationResult value;
        ASSERT_EQ(constant.Evaluate(value), StatusSuccess);
        ASSERT_EQ(value.Kind(), c.kind);
        // ToNumber is compared for numbers and logicals only. The string row's 0 is just a filler.
        if (c.kind == ResultKind::Number || c.kind == ResultKind::Logical) {
            EXPECT_DOUBLE_EQ(value.ToNumber(), c.number);
        }
        if (c.kind == ResultKind::Error) {
            // The error rows keep their error id in the number column, so it is cast back before
            // comparing.
            EXPECT_EQ(value.GetError(), static_cast<std::int32_t>(c.number));
        }
    }
}

TEST(Constant, ArraysAndLiteralsOutsideTheTables) {
    const auto array = Parse(u"{1,2;3,4}");
    CalculationResult value;
    ASSERT_EQ(static_cast<const Constant&>(*array->Children().front()).Evaluate(value), 0);
    ASSERT_EQ(value.ElementCount(), 4u);
    // Array elements must carry the range mark, which tells them apart from directly given values.
    for (const auto& row : value.GetArray())
        for (const auto& e : row) EXPECT_TRUE(e->IsRangeElement());
    // Rows come first, then columns, so [1][0] is the 3 that starts the second row of {1,2;3,4}.
    EXPECT_EQ(value.GetArray()[1][0]->Number(), 3.0);

    // The opposite of -{1,2} in the test above, where a leading sign reduces the array to one
    // number.
    const auto percent = Parse(u"{1,2}%");
    ASSERT_EQ(static_cast<const Constant&>(*percent->Children().front()).Evaluate(value), 0);
    EXPECT_EQ(value.ElementCount(), 2u) << "a postfix alone leaves the array";

    // These nodes are built directly with texts that stand for no value. Evaluate reports that by
    // its status and does not throw. The word must match exactly, so "True" is not the logical
    // TRUE.
    EXPECT_EQ(ErrorConstant(u"#BOGUS!", 0).Evaluate(value), StatusCalculationFailed);
    EXPECT_EQ(LogicalConstant(u"True", 0).Evaluate(value), StatusCalculationFailed);
    EXPECT_EQ(NumericalConstant(u"abc", 0).Evaluate(value), StatusCalculationFailed);
}

// IsValid asks for more than ValidateFormula, which lets SUMIF(A1:A3,1), FOO(1) and names on other
// sheets pass. Here such a part makes the whole formula invalid, because it can't be calculated.
// The last row hides its function without a kernel inside groups and an argument, so a walk that
// stopped at the top level would miss it.
TEST(FormulaWalks, ValidityNeedsKernelsPlainReferencesAndNoNames) {
    struct Case {
        std::u16string_view text;
        bool valid;
    };
    const Case cases[] = {
        {u"", true},
        {u"SUM(A1,2)*ABS(-B2)", true},
        {u"SUMIF(A1:A3,1)", false},
        {u"FOO(1)", false},
        {u"Sum(1)", false},
        {u"Sheet2!A1+1", false},
        {u"Rate*2", false},
        {u"(1+(2*IF(TRUE,HEX2BIN(),1)))", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(Parse(c.text)->IsValid(), c.valid);
    }
}

TEST(FormulaWalks, OperandOperatorSequence) {
    // The start value of 99 shows that the position is set to 0 even when there is nothing to
    // check.
    std::uint32_t position = 99;
    EXPECT_TRUE(Parse(u"")->CheckOperandOperatorSequence(position));
    EXPECT_EQ(position, 0u);
    EXPECT_TRUE(Parse(u"SUM(1,(2+3))*-4")->CheckOperandOperatorSequence(position));

    // Hand-built trees, since the parser rejects these itself.
    Formula trailing(kNoPosition);
    // An operator at the end has no operand after it, and the position reported is the operator's
    // own, 1.
    trailing.AddChild(std::make_shared<NumericalConstant>(u"1", 0));
    trailing.AddChild(std::make_shared<Operator>(u"+", 1));
    EXPECT_FALSE(trailing.CheckOperandOperatorSequence(position));
    EXPECT_EQ(position, 1u);

    Formula twoOperands(kNoPosition);
    // Two operands in a row are reported at the second one, where an operator should have stood.
    twoOperands.AddChild(std::make_shared<NumericalConstant>(u"1", 0));
    twoOperands.AddChild(std::make_shared<NumericalConstant>(u"2", 2));
    EXPECT_FALSE(twoOperands.CheckOperandOperatorSequence(position));
    EXPECT_EQ(position, 2u);

    Formula nested(kNoPosition);
    auto inner = std::make_shared<Formula>(kNoPosition);
    // The fault sits one level down, so it is found only if the check also enters groups.
    inner->AddChild(std::make_shared<Operator>(u"*", kNoPosition));
    nested.AddChild(inner);
    EXPECT_FALSE(nested.CheckOperandOperatorSequence(position));
    EXPECT_EQ(position, 0u) << "a node without position reports 0";
}

// A function is listed before those in its arguments, and a finished argument before the next one,
// so ABS comes after MAX although it is less deeply nested. References follow their order in the
// text across calls and groups.
TEST(FormulaWalks, FunctionsOuterFirstAndReferencesInTextOrder) {
    const auto root = Parse(u"IF(SUM(A1,MAX(B1:B2)),(C1+ABS(D1)),E1)");
    std::vector<std::u16string> names;
    for (const Function* f : root->CollectFunctions()) names.push_back(f->Name());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"IF", u"SUM", u"MAX", u"ABS"}));
    std::vector<std::u16string> refs;
    for (const CellReference* r : root->CollectCellReferences())
        refs.push_back(r->ToString({}, ReferenceStyleA1, false));
    EXPECT_EQ(refs, (std::vector<std::u16string>{u"A1", u"B1:B2", u"C1", u"D1", u"E1"}));
    // A defined name stands for cells that the tree doesn't know, so the walk throws its status
    // instead of returning a list with a gap. The status is a bare number and needs its own
    // handler.
    try {
        (void)Parse(u"1+SUM(Rate)")->CollectCellReferences();
        ADD_FAILURE() << "a defined name must throw";
    } catch (std::uint16_t status) {
        EXPECT_EQ(status, StatusNotSupported);
    }
}

// Each successful call replaces what the vector held, as the second result shows no trace of the
// first. The arguments after the vector are the current cell, the columns and the rows. A cell
// used twice is listed twice. Another sheet gives status 8, and column 9 in a table of 4 gives 18.
TEST(FormulaWalks, InputCellsOfAFormula) {
    std::vector<std::uint32_t> cells;
    EXPECT_EQ(Parse(u"R1C1+R2C2", true)->CollectInputCells(cells, 10, 4, 0), 0);
    EXPECT_EQ(cells, (std::vector<std::uint32_t>{1, 6}));
    EXPECT_EQ(Parse(u"SUM(R1C1:R2C2)", true)->CollectInputCells(cells, 10, 4, 0), 0);
    EXPECT_EQ(cells, (std::vector<std::uint32_t>{1, 2, 5, 6}));
    EXPECT_EQ(Parse(u"R1C1+R1C1", true)->CollectInputCells(cells, 10, 4, 0), 0);
    EXPECT_EQ(cells, (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(Parse(u"R1C1+Sheet2!R1C1", true)->CollectInputCells(cells, 10, 4, 0), 8);
    EXPECT_EQ(Parse(u"R1C1+R1C9", true)->CollectInputCells(cells, 10, 4, 0), 18);
    // Each range is under the cap, the whole list is not.
    EXPECT_EQ(Parse(u"R1C1:R2000000C4", true)->CollectInputCells(cells, 1, 4, 0), 0);
    // 2000000 rows of 4 columns make 8000000 cells, which one range may have. Three such ranges
    // make 24000000, so the limit must also be checked against the running total and not just for
    // each range.
    EXPECT_EQ(cells.size(), 8000000u);
    EXPECT_EQ(Parse(u"SUM(R1C1:R2000000C4,R1C1:R2000000C4,R1C1:R2000000C4)", true)
                  ->CollectInputCells(cells, 1, 4, 0),
              StatusInvalidReference);
}

// ---- Trees beyond real formulas ----------------------------------------

TEST(ParseTree, LongFlatChainsAndDeepNestingCostNoStack) {
    // Flat: one formula with 200001 children.
    Formula flat(kNoPosition);
    // References and operators alternate, 100000 of each, and the number added after the loop
    // keeps the chain from ending in an operator.
    for (int i = 0; i < 100000; ++i) {
        flat.AddChild(std::make_shared<SingleCellRef>(u"A", u"1", ReferenceStyleA1, 0));
        flat.AddChild(std::make_shared<Operator>(u"+", 0));
    }
    flat.AddChild(std::make_shared<NumericalConstant>(u"1", 0));
    std::uint32_t position = 0;
    EXPECT_TRUE(flat.CheckOperandOperatorSequence(position));
    EXPECT_TRUE(flat.IsValid());
    EXPECT_EQ(flat.CollectCellReferences().size(), 100000u);
    std::vector<std::uint32_t> cells;
    EXPECT_EQ(flat.CollectInputCells(cells, 1, 4, 0), 0);
    // The same cell is named each time and still counted 100000 times, because repeats are kept.
    EXPECT_EQ(cells.size(), 100000u);

    // Deep: a million nested groups, walked and released without recursion.
    auto deep = std::make_unique<Formula>(kNoPosition);
    // The raw pointer follows the innermost group. The groups stay alive through their parents,
    // which share ownership from the top down, so the pointer stays valid after the local handle
    // in the loop is gone.
    Formula* tip = deep.get();
    for (int i = 0; i < 1000000; ++i) {
        auto next = std::make_shared<Formula>(kNoPosition);
        Formula* raw = next.get();
        tip->AddChild(next);
        tip = raw;
    }
    tip->AddChild(std::make_shared<SingleCellRef>(u"B", u"2", ReferenceStyleA1, 0));
    // With one call per level, these walks would need a million stack frames and overflow the
    // stack, so they have to keep their own list of open nodes.
    EXPECT_TRUE(deep->CheckOperandOperatorSequence(position));
    EXPECT_TRUE(deep->IsValid());
    EXPECT_EQ(deep->CollectCellReferences().size(), 1u);
    EXPECT_TRUE(deep->CollectFunctions().empty());
    // A group with one operand and no sign is redundant, so the whole nest collapses and the
    // reference moves up to become the root's direct child. Dropping the groups must not recurse
    // either, even though each one owns the next.
    RemoveRedundantParentheses(*deep);
    ASSERT_EQ(deep->Children().size(), 1u);
    EXPECT_EQ(deep->Children().front()->Kind(), NodeKind::CellReference);
    deep.reset();
}

TEST(ParseTree, DroppedParenthesesLinkTheLiftedOperandAsAnAddedChild) {
    // 1+((2))*-(3): the plain groups go, the signed one stays.
    Formula root(kNoPosition);
    auto one = std::make_shared<NumericalConstant>(u"1", 0);
    auto plus = std::make_shared<Operator>(u"+", 1);
    auto outer = std::make_shared<Formula>(2);
    auto inner = std::make_shared<Formula>(3);
    auto two = std::make_shared<NumericalConstant>(u"2", 4);
    auto times = std::make_shared<Operator>(u"*", 7);
    auto signedGroup = std::make_shared<Formula>(8);
    // The sign is kept in the group's own list of prefix operators and not as a child. That list
    // is what makes this group needed, although it holds just one operand.
    signedGroup->PrefixOperators().emplace_back(u"-", kNoPosition);
    signedGroup->AddChild(std::make_shared<NumericalConstant>(u"3", 10));
    // The test keeps its own handle to these nodes, so the groups still exist after they leave the
    // tree and the pointer comparisons below stay meaningful.
    inner->AddChild(two);
    outer->AddChild(inner);
    root.AddChild(one);
    root.AddChild(plus);
    root.AddChild(outer);
    root.AddChild(times);
    root.AddChild(signedGroup);
    RemoveRedundantParentheses(root);

    // The lifted operand takes the slot of the outer group, so there are still five children and
    // the later ones keep their index.
    ASSERT_EQ(root.Children().size(), 5u);
    EXPECT_EQ(root.Children()[2].get(), two.get());
    // The operand last belonged to the inner group, so its parent and both neighbour links must be
    // set anew. The neighbours pointed at the outer group and need the same, or a walk along the
    // siblings would end up in a dropped node.
    EXPECT_EQ(two->Parent(), &root);
    EXPECT_EQ(two->Previous(), plus.get());
    EXPECT_EQ(two->Next(), times.get());
    EXPECT_EQ(plus->Next(), two.get());
    EXPECT_EQ(times->Previous(), two.get());
    EXPECT_EQ(root.Children()[4].get(), signedGroup.get());
    EXPECT_EQ(signedGroup->Next(), nullptr);
    EXPECT_EQ(Narrow(root.ToString({}, ReferenceStyleA1, false)), "1+2*-(3)");
}

// The sign belongs to A1, so the innermost group still holds a single operand and the 255 pairs
// around it are redundant. The parentheses of the 120 calls are part of the calls and must all be
// written back, giving 120 * 4 + 1 + 120 = 601 units.
TEST(ParseTree, DeepestParsedNestingWritesBack) {
    std::u16string text(255, u'(');
    text += u"-A1";
    text += std::u16string(255, u')');
    const auto root = Parse(text);
    EXPECT_EQ(Write(*root, {0, 0}, ReferenceStyleR1C1), u"-R[0]C[0]");
    std::u16string sums;
    for (int i = 0; i < 120; ++i) sums += u"SUM(";
    sums += u"1";
    sums += std::u16string(120, u')');
    EXPECT_EQ(Write(*Parse(sums), {0, 0}, ReferenceStyleA1), sums);
}

}  // namespace
