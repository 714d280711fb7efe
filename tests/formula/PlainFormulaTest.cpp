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

void ExpectSameAsFullParse(const std::u16string& text) {
    SCOPED_TRACE(Narrow(text));
    EXPECT_EQ(Outcome(text, true), Outcome(text, false));
}

TEST(PlainFormula, ShapesBuildWhatTheFullParseBuilds) {
    const char* const shapes[] = {
        // References and operators.
        "B5/D5",
        "A1",
        "$A$1",
        "A$1+$B2",
        "A1:B2",
        "$C$3:A1",
        "D5:B5",
        "AB12*ZZ999",
        "SUM5",
        "A1<=B1",
        "A1>=B1",
        "A1<>B1",
        "A1<B1",
        "A1>B1",
        "A1=B1",
        "A1&B1",
        "A1^2",
        "A1-B1-C1",
        "XFD1048576+1",
        "AAAAAAAAAA1",
        "A99999999999",
        // Numbers.
        "1",
        "0.5",
        "007",
        "12.25*A1",
        "1+2*3",
        // Calls and their arguments.
        "SUM(B5:D5)",
        "SUM(A1,B1)",
        "ROUND(A1*B1,2)",
        "ROUND(A1*B1)",
        "IF(A1>0,A1,0)",
        "PI()",
        "PI()*2",
        "F(G(A1),B1)",
        "F(B1*C1,G(A1))",
        "F(B1,A1+G(A1),C1)",
        "F(A1+G(B1),C1)",
        "F(G(A1)+B1,C1)",
        "SUM(A1:A10)/COUNT(A1:A10)",
        "A1+SUM(B1,C1*2)-MAX(D1:D9)",
        "LOG10(A1)",
        "STDEV.S(A1:A9)",
        "B5(A1)",
        "NOSUCH(A1,1)",
        "F(G(H(A1,B1),2),3)",
        "F(G(),A1)",
        "F(A1,G())",
        // Shapes that take the full way, or fail.
        "A1 + B1",
        "-A1",
        "A1%",
        "\"x\"",
        "a1",
        "A1:B",
        "A1:B2:C3",
        "5:7",
        "A:C",
        "(A1)",
        "(A1+B1)*2",
        "A1,B1",
        "SUM(A1,)",
        "SUM(,A1)",
        "SUM(A1",
        "SUM(A1))",
        "A1=<B1",
        "A01",
        "1E5",
        ".5",
        "1.",
        "TRUE",
        "Rate",
        "Sheet1!A1",
        "{1,2}",
        "A1+",
        "+",
        "",
        "SUM((A1,B1))",
        "A1.5",
        "5A",
        "A1$",
        "$1",
        "F(A1)(B1)",
    };
    for (const char* shape : shapes) ExpectSameAsFullParse(Widen(shape));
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
    for (int i = 0; i < 20000; ++i) {
        const std::u16string text = generator.Next();
        const std::string quick = Outcome(text, true);
        ASSERT_EQ(quick, Outcome(text, false)) << Narrow(text);
        if (quick.rfind("fails", 0) != 0) ++parsed;
    }
    // The texts must reach the quick way often enough to test it.
    EXPECT_GT(parsed, 10000);
}

}  // namespace

}  // namespace Vexlor::ExcelFormulas
