// ParseFormula's quick way for plain formulas against the full parse: the
// same nodes with every field and link, the same failures, the same text
// written back, for a table of shapes and for many generated texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include "base/EvaluationStatus.h"
#include "formula/CellReferenceNodes.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTables.h"
#include "formula/TreeWalks.h"
#include "support/TextHelpers.h"

namespace Vexlor::ExcelFormulas {

namespace {

using xftest::Narrow;
using xftest::Widen;

std::string Position(std::uint32_t position) {
    return position == kNoPosition ? std::string("-") : std::to_string(position);
}

std::string Unary(const std::vector<Operator>& ops) {
    std::string s;
    for (const Operator& op : ops)
        s += Narrow(op.Symbol()) + "@" + Position(op.Position()) + "#" + std::to_string(op.Id()) + " ";
    return s;
}

std::string Single(const SingleCellRef& r) {
    return Narrow(r.ColumnPart()) + (r.IsColumnAbsolute() ? "$" : "") + "/" + Narrow(r.RowPart()) +
           (r.IsRowAbsolute() ? "$" : "") + " s" + std::to_string(r.Style()) + " @" + Position(r.Position());
}

// Every field the parser sets, and whether the links agree with the lists.
std::string Dump(const ParseTreeNode& node) {
    std::string s = "<" + std::to_string(static_cast<int>(node.Kind())) + "@" + Position(node.Position());
    if (node.Kind() == NodeKind::Operator) {
        const auto& op = static_cast<const Operator&>(node);
        s += " op " + Narrow(op.Symbol()) + " " + std::to_string(op.Id()) + "/" +
             std::to_string(op.Category());
    } else {
        const auto& formula = static_cast<const Formula&>(node);
        s += " pre[" + Unary(formula.PrefixOperators()) + "] post[" + Unary(formula.PostfixOperators()) + "]";
    }
    switch (node.Kind()) {
        case NodeKind::Function: {
            const auto& call = static_cast<const Function&>(node);
            s += " call " + Narrow(call.Name()) + " (" + std::to_string(call.OpenPosition()) + " )" +
                 std::to_string(call.EndPosition()) + (call.Info() ? " known" : " unknown");
            break;
        }
        case NodeKind::Constant: {
            const auto& constant = static_cast<const Constant&>(node);
            s += " const " + std::to_string(static_cast<int>(constant.Type())) + " " +
                 Narrow(constant.Literal());
            break;
        }
        case NodeKind::CellReference: {
            const auto& reference = static_cast<const CellReference&>(node);
            s += " ref [" + Narrow(reference.Workbook()) + "]" + Narrow(reference.Sheet()) + ":" +
                 Narrow(reference.SecondSheet());
            if (reference.Type() == ReferenceType::Single) {
                s += " " + Single(static_cast<const SingleCellRef&>(reference));
            } else {
                const auto& range = static_cast<const RangeCellRef&>(reference);
                s += " range " + std::to_string(static_cast<int>(range.Direction())) + " " +
                     Single(range.Start()) + " : " + Single(range.End());
            }
            break;
        }
        case NodeKind::Name: {
            const auto& name = static_cast<const Name&>(node);
            s += " name " + Narrow(name.Prefix()) + "!" + Narrow(name.NameText());
            break;
        }
        default: break;
    }
    const auto& children = node.Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const ParseTreeNode& child = *children[i];
        const bool linked = child.Parent() == &node &&
                            child.Previous() == (i == 0 ? nullptr : children[i - 1].get()) &&
                            child.Next() == (i + 1 == children.size() ? nullptr : children[i + 1].get());
        s += (linked ? " " : " UNLINKED ") + Dump(child);
    }
    return s + ">";
}

// What one parse gives: the tree, the failure and its position, and the
// text written in both styles from a cell away from the corner.
std::string Outcome(const std::u16string& text, bool quick) {
    Formula root(kNoPosition);
    std::uint32_t errorPosition = 0;
    std::string out;
    try {
        if (quick)
            ParseFormula(text.c_str(), root, false, errorPosition);
        else
            ParseFormulaInFull(text.c_str(), root, false, errorPosition);
        out = Dump(root);
    } catch (const std::invalid_argument& e) {
        out = std::string("fails: ") + e.what();
    }
    out += " at " + Position(errorPosition);
    for (const ReferenceStyle style : {ReferenceStyleA1, ReferenceStyleR1C1}) {
        try {
            out += " | " + Narrow(root.ToString({3, 6}, style, false));
        } catch (...) {
            out += " | cannot write";
        }
    }
    return out;
}

// Cells the import's R1C1 text is written from: a corner, an inner cell,
// and the far ends of the coordinates.
const CellPosition kCells[] = {{0, 0}, {3, 6}, {700, 123456}, {0xFFFFFFFFu, 5}, {5, 0xFFFFFFFFu}};

// What the import keeps of a formula by the full way: its R1C1 text after
// the parse and the walks, and the cell type inferred ("open" when none).
std::string KeptByFullWay(const std::u16string& text, const CellPosition& cell) {
    Formula root(0);
    std::uint32_t errorPosition = 0;
    try {
        ParseFormulaInFull(text.c_str(), root, false, errorPosition);
        ResolveExternalWorkbookReferences(root, {});
        std::uint32_t type = 0;
        const std::string kept = InferResultType(root, type) ? std::to_string(type) : std::string("open");
        return Narrow(root.ToString(cell, ReferenceStyleR1C1, false)) + " " + kept;
    } catch (...) {
        return "no formula";
    }
}

// The quick writer's answer; counts the texts it takes.
std::string KeptByQuickWay(const std::u16string& text, const CellPosition& cell, int& written) {
    std::u16string r1c1 = u"stale";
    std::uint32_t type = 99;
    if (!WritePlainFormulaR1C1(text, cell, r1c1, type)) {
        EXPECT_TRUE(r1c1.empty());
        EXPECT_EQ(type, 0u);
        return KeptByFullWay(text, cell);
    }
    ++written;
    return Narrow(r1c1) + " " + (type == 0 ? std::string("open") : std::to_string(type));
}

void ExpectSameAsFullParse(const std::u16string& text, int& written) {
    SCOPED_TRACE(Narrow(text));
    EXPECT_EQ(Outcome(text, true), Outcome(text, false));
    for (const CellPosition& cell : kCells) {
        SCOPED_TRACE(std::to_string(cell.column) + "," + std::to_string(cell.row));
        EXPECT_EQ(KeptByQuickWay(text, cell, written), KeptByFullWay(text, cell));
    }
}

TEST(PlainFormula, ShapesBuildWhatTheFullParseBuilds) {
    // References and operators; numbers; calls and their arguments; types
    // (text from "&" or a text call among the operands, number from the
    // first deciding call, nested calls deciding nothing); then shapes that
    // take the full way, or fail.
    // clang-format off
    const char* const shapes[] = {
        "B5/D5", "A1", "$A$1", "A$1+$B2", "A1:B2", "$C$3:A1", "D5:B5", "$D5:B$5", "AB12*ZZ999", "SUM5",
        "A1<=B1", "A1>=B1", "A1<>B1", "A1<B1", "A1>B1", "A1=B1", "A1&B1", "A1^2", "A1-B1-C1",
        "XFD1048576+1", "AAAAAAAAAA1", "A99999999999", "A2147483648", "A2147483647",
        "1", "0.5", "007", "12.25*A1", "1+2*3",
        "SUM(B5:D5)", "SUM(A1,B1)", "ROUND(A1*B1,2)", "ROUND(A1*B1)", "IF(A1>0,A1,0)", "PI()", "PI()*2",
        "F(G(A1),B1)", "F(B1*C1,G(A1))", "F(B1,A1+G(A1),C1)", "F(A1+G(B1),C1)", "F(G(A1)+B1,C1)",
        "SUM(A1:A10)/COUNT(A1:A10)", "A1+SUM(B1,C1*2)-MAX(D1:D9)", "LOG10(A1)", "STDEV.S(A1:A9)", "B5(A1)",
        "NOSUCH(A1,1)", "F(G(H(A1,B1),2),3)", "F(G(),A1)", "F(A1,G())",
        "SUM(A1)&1", "LEN(A1)", "CONCATENATE(A1,B1)", "IF(A1,1,2)", "ROW()+LEN(A1)", "NOSUCH(A1)",
        "SUM(LEN(A1))", "F(A1&B1)", "ISERROR(A1)", "NA()", "IF(A1,1,2)&LEN(A1)",
        "A1 + B1", "-A1", "A1%", "\"x\"", "a1", "A1:B", "A1:B2:C3", "5:7", "A:C", "(A1)", "(A1+B1)*2",
        "A1,B1", "SUM(A1,)", "SUM(,A1)", "SUM(A1", "SUM(A1))", "A1=<B1", "A01", "1E5", ".5", "1.", "TRUE",
        "Rate", "Sheet1!A1", "{1,2}", "A1+", "+", "", "SUM((A1,B1))", "A1.5", "5A", "A1$", "$1", "F(A1)(B1)",
    };
    // clang-format on
    int written = 0;
    for (const char* shape : shapes) ExpectSameAsFullParse(Widen(shape), written);
    EXPECT_GT(written, 200);
}

TEST(PlainFormula, WritesTheImportsCommonFormulas) {
    struct Case {
        const char16_t* text;
        CellPosition cell;
        const char* r1c1;
        std::uint32_t type;
    };
    const Case cases[] = {
        {u"B5/D5", {4, 4}, "R[0]C[-3]/R[0]C[-1]", 0},
        {u"SUM(B5:D5)", {4, 4}, "SUM(R[0]C[-3]:R[0]C[-1])", 4},
        {u"D9:B2*2", {0, 0}, "R[1]C[1]:R[8]C[3]*2", 0},  // ends ordered
        {u"$D$9:B2*2", {0, 0}, "R9C4:R[1]C[1]*2", 0},    // absolute against relative: kept
        {u"A1&LEN(B1)", {1, 1}, "R[-1]C[-1]&LEN(R[-1]C[0])", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        std::u16string r1c1;
        std::uint32_t type = 99;
        ASSERT_TRUE(WritePlainFormulaR1C1(c.text, c.cell, r1c1, type));
        EXPECT_EQ(Narrow(r1c1), c.r1c1);
        EXPECT_EQ(type, c.type);
    }
}

// Plain expressions of references, numbers, operators and calls nested a
// few deep; a quarter of them get one unit changed or put in, so that texts
// just beside the plain ones are met too.
class FormulaGenerator {
public:
    explicit FormulaGenerator(std::uint32_t seed) : random_(seed) {}

    std::u16string Next() {
        std::string text = Expression(0);
        if (Below(4) == 0) {
            static const std::string units = "A$1:.0+-*/^&=<>(), %a\"E";
            const char unit = units[Below(units.size())];
            const std::size_t at = Below(text.size() + 1);
            if (Below(2) == 0 && at < text.size())
                text[at] = unit;
            else
                text.insert(at, 1, unit);
        }
        return Widen(text);
    }

private:
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    std::string Expression(int depth) {
        static const char* const operators[] = {"+", "-", "*", "/",  "^",  "&",
                                                "=", "<", ">", "<=", ">=", "<>"};
        std::string s = Operand(depth);
        for (std::size_t n = Below(4); n > 0; --n)
            s += operators[Below(std::size(operators))] + Operand(depth);
        return s;
    }

    std::string Operand(int depth) {
        static const char* const cells[] = {"A1", "B5", "$C$3", "D$5", "$E7", "ZZ10", "IV65536"};
        static const char* const numbers[] = {"1", "0.5", "25", "007", "3.25"};
        static const char* const names[] = {"SUM", "F", "IF", "PI", "LOG10", "STDEV.S"};
        switch (Below(depth < 3 ? 4 : 3)) {
            case 0: return cells[Below(std::size(cells))];
            case 1: return std::string(cells[Below(std::size(cells))]) + ":" + cells[Below(std::size(cells))];
            case 2: return numbers[Below(std::size(numbers))];
            default: {
                std::string s = std::string(names[Below(std::size(names))]) + "(";
                const std::size_t arguments = Below(4);
                for (std::size_t i = 0; i < arguments; ++i) s += (i ? "," : "") + Expression(depth + 1);
                return s + ")";
            }
        }
    }

    std::mt19937 random_;
};

TEST(PlainFormula, GeneratedTextsBuildWhatTheFullParseBuilds) {
    FormulaGenerator generator(20251227);
    int parsed = 0;
    int written = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::u16string text = generator.Next();
        const std::string quick = Outcome(text, true);
        ASSERT_EQ(quick, Outcome(text, false)) << Narrow(text);
        if (quick.rfind("fails", 0) != 0) ++parsed;
        const CellPosition& cell = kCells[static_cast<std::size_t>(i) % std::size(kCells)];
        ASSERT_EQ(KeptByQuickWay(text, cell, written), KeptByFullWay(text, cell)) << Narrow(text);
    }
    // The texts must reach the quick ways often enough to test them.
    EXPECT_GT(parsed, 10000);
    EXPECT_GT(written, 10000);
}

}  // namespace

}  // namespace Vexlor::ExcelFormulas
