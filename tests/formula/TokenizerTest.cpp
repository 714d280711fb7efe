// Tokens, the literal machines and the token search, driven directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/FormulaTokenizer.h"
#include "formula/TokenSearch.h"

namespace {

std::string Narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::string KindName(TokenType t) {
    switch (t) {
        case TokenType::CellReference: return "ref";
        case TokenType::NumericalConstant: return "num";
        case TokenType::LogicalConstant: return "bool";
        case TokenType::ErrorConstant: return "err";
        case TokenType::StringConstant: return "str";
        case TokenType::NameToken: return "name";
        case TokenType::ArrayConstant: return "array";
        case TokenType::ExpressionConcatenation: return "concat";
        case TokenType::ParenthesisPair: return "paren";
        case TokenType::FunctionExpression: return "func";
        default: return "?";
    }
}

bool gR1C1 = false;  // how RefText orders a reference's parts

std::string RefText(const CellReference& r) {
    if (r.direction != TokenDirection::None) return "dir" + std::to_string(static_cast<int>(r.direction));
    std::string s;
    if (!r.workbook.empty()) s += "[" + Narrow(r.workbook) + "]";
    s += Narrow(r.sheet);
    if (!r.secondSheet.empty()) s += ":" + Narrow(r.secondSheet);
    if (!r.sheet.empty() || !r.workbook.empty()) s += "!";
    auto part = [](bool colAbs, const std::u16string& col, bool rowAbs, const std::u16string& row) {
        const std::string c = (colAbs ? "$" : "") + Narrow(col);
        const std::string w = (rowAbs ? "$" : "") + Narrow(row);
        return gR1C1 ? w + c : c + w;
    };
    s += part(r.columnAbsolute, r.column, r.rowAbsolute, r.row);
    if (!r.endColumn.empty() || !r.endRow.empty())
        s += ":" + part(r.endColumnAbsolute, r.endColumn, r.endRowAbsolute, r.endRow);
    return s;
}

// "<kind> <begin>-<end> <text>" plus " {ops}" for prefix operators, " %n" for
// percent signs and " ," when the operator scan stopped at a comma.
std::string Describe(const Expression& e) {
    std::string text;
    switch (e.GetType()) {
        case TokenType::CellReference: text = RefText(static_cast<const CellReference&>(e)); break;
        case TokenType::NumericalConstant: text = Narrow(static_cast<const NumericalConstant&>(e).literal); break;
        case TokenType::LogicalConstant: text = Narrow(static_cast<const LogicalConstant&>(e).literal); break;
        case TokenType::ErrorConstant: text = Narrow(static_cast<const ErrorConstant&>(e).literal); break;
        case TokenType::StringConstant: text = Narrow(static_cast<const StringConstant&>(e).literal); break;
        case TokenType::NameToken: {
            const auto& n = static_cast<const NameToken&>(e);
            text = n.prefix.empty() ? Narrow(n.literal) : Narrow(n.prefix) + "!" + Narrow(n.literal);
            break;
        }
        default: break;
    }
    std::string s = KindName(e.GetType()) + " " + std::to_string(e.begin) + "-" + std::to_string(e.end) + " " + text;
    if (!e.prefixOperators.empty()) {
        s += " {";
        for (std::size_t i = 0; i < e.prefixOperators.size(); ++i) {
            if (i) s += ",";
            s += "'" + Narrow(e.prefixOperators[i].text) + "'@" + std::to_string(e.prefixOperators[i].position);
        }
        s += "}";
    }
    if (!e.postfixOperators.empty()) s += " %" + std::to_string(e.postfixOperators.size());
    if (e.precededByComma) s += " ,";
    return s;
}

struct TokenizeOutcome {
    bool ok;
    std::uint32_t errorPosition;
    std::string tokens;
};

// Tokenizes a whole text that holds no structural tokens.
TokenizeOutcome TokenizeAll(const std::u16string& text, bool r1c1) {
    gR1C1 = r1c1;
    ExpressionConcatenation root(0, static_cast<std::int32_t>(text.size()) - 1, text);
    std::uint32_t position = kNoErrorPosition;
    const bool ok = root.Tokenize(text, r1c1, position);
    std::string tokens;
    for (const auto& child : root.children) {
        if (!tokens.empty()) tokens += " | ";
        tokens += Describe(*child);
    }
    return {ok, position, tokens};
}

struct SearchCase {
    const char* text;
    bool r1c1;
    const char* tokens;
};

// Successful token searches: kinds, stretches, texts and operators.
const SearchCase kSearchCases[] = {
    // Operators in front of a token, in text order.
    {"A1+B1", false, "ref 0-1 A1 | ref 2-4 B1 {'+'@2}"},
    {"A1>=B1", false, "ref 0-1 A1 | ref 2-5 B1 {'>='@2}"},
    {"A1<>B1", false, "ref 0-1 A1 | ref 2-5 B1 {'<>'@2}"},
    {"A1=<B1", false, "ref 0-1 A1 | ref 2-5 B1 {'='@2,'<'@3}"},
    {"1+-2", false, "num 0-0 1 | num 1-3 2 {'+'@1,'-'@2}"},
    {"1*/2", false, "num 0-0 1 | num 1-3 2 {'*'@1,'/'@2}"},
    // Blanks: one intersection operator in front of a reference, none else.
    {"A1 B1", false, "ref 0-1 A1 | ref 2-4 B1 {' '@1}"},
    {"A1   B1", false, "ref 0-1 A1 | ref 2-6 B1 {' '@1}"},
    {"A1 + B1", false, "ref 0-1 A1 | ref 2-6 B1 {'+'@3}"},
    {" A1", false, "ref 0-2 A1"},
    {"1 2", false, "num 0-0 1 | num 1-2 2"},
    // Percent signs follow their operand.
    {"A1%%", false, "ref 0-3 A1 %2"},
    {"12%+1", false, "num 0-2 12 %1 | num 3-4 1 {'+'@3}"},
    // A comma in front of a token at the gap's start.
    {"1,2", false, "num 0-0 1 | num 1-2 2 ,"},
    // Literals.
    {".5", false, "num 0-1 0.5"},
    {"1.5E+3", false, "num 0-5 1.5E+3"},
    {"2e-7*1E5", false, "num 0-3 2e-7 | num 4-7 1E5 {'*'@4}"},
    {"1.+.+1", false, "num 0-1 1. | num 2-3 0. {'+'@2} | num 4-5 1 {'+'@4}"},
    {"TRUE", false, "bool 0-3 TRUE"},
    {"FALSE&TRUE", false, "bool 0-4 FALSE | bool 5-9 TRUE {'&'@5}"},
    {"TRUE", true, "bool 0-3 TRUE"},
    {"#N/A+#NAME?", false, "err 0-3 #N/A | err 4-10 #NAME? {'+'@4}"},
    {"#NULL!-#NUM!", false, "err 0-5 #NULL! | err 6-11 #NUM! {'-'@6}"},
    {"#DIV/0!&#GETTING_DATA", false, "err 0-6 #DIV/0! | err 7-20 #GETTING_DATA {'&'@7}"},
    {"#REF!^#VALUE!", false, "err 0-4 #REF! | err 5-12 #VALUE! {'^'@5}"},
    // Direction words in any case.
    {"below", false, "ref 0-4 dir4"},
    {"Above+RIGHT", false, "ref 0-4 dir2 | ref 5-10 dir3 {'+'@5}"},
    {"left", true, "ref 0-3 dir1"},
    // Names; in the R1C1 style T1 is a name and Tax too.
    {"Rate", false, "name 0-3 Rate"},
    {"_x\\y1", false, "name 0-4 _x\\y1"},
    {"T1", true, "name 0-1 T1"},
    {"Tax", true, "name 0-2 Tax"},
    {"Sheet1!Rate", false, "name 0-10 Sheet1!Rate"},
    {"My Book]x", false, "name 0-1 My | name 2-8 Book!x"},
    // A1 references.
    {"$A$1", false, "ref 0-3 $A$1"},
    {"A$1:$B2", false, "ref 0-6 A$1:$B2"},
    {"AB12:CD34", false, "ref 0-8 AB12:CD34"},
    {"A:C", false, "ref 0-2 A:C"},
    {"$A:$C", false, "ref 0-4 $A:$C"},
    {"1:3", false, "ref 0-2 1:3"},
    {"$1:$3", false, "ref 0-4 $1:$3"},
    {"A1:B2:C3", false, "ref 0-4 A1:B2 | ref 5-7 C3 {':'@5}"},
    // Qualified references.
    {"Sheet1!A1", false, "ref 0-8 Sheet1!A1"},
    {"Sheet1!$A$1", false, "ref 0-10 Sheet1!$A$1"},
    {"'My sheet'!A1:B2", false, "ref 0-15 My sheet!A1:B2"},
    {"Sheet1:Sheet3!A1", false, "ref 0-15 Sheet1:Sheet3!A1"},
    {"sheet1:sheet3!B2", false, "ref 0-15 sheet1:sheet3!B2"},
    {"[Book]Sheet1!A1", false, "ref 0-14 [Book]Sheet1!A1"},
    {"'[My book]Sheet 1'!A1", false, "ref 0-20 [My book]Sheet 1!A1"},
    {"'My ''x'''!A1", false, "ref 0-12 My 'x'!A1"},
    // An unquoted sheet name holds no operator character: this is Rate
    // divided by a reference to Sheet2.
    {"Rate/Sheet2!B1", false, "name 0-3 Rate | ref 4-13 Sheet2!B1 {'/'@4}"},
    // R1C1 references.
    {"R1C1", true, "ref 0-3 $R1$C1"},
    {"RC", true, "ref 0-1 RC"},
    {"R[-1]C[2]", true, "ref 0-8 R-1C2"},
    {"R[+-1]C", true, "ref 0-6 R+-1C"},
    {"R2", true, "ref 0-1 $R2"},
    {"C3", true, "ref 0-1 $C3"},
    {"R1C1:R2C2", true, "ref 0-8 $R1$C1:$R2$C2"},
    {"Sheet1!R[1]C", true, "ref 0-11 Sheet1!R1C"},
};

}  // namespace

TEST(TokenSearch, CoversGapsWithOperandTokens) {
    for (const auto& c : kSearchCases) {
        SCOPED_TRACE(std::string(c.text) + (c.r1c1 ? " (R1C1)" : " (A1)"));
        const auto outcome = TokenizeAll(Widen(c.text), c.r1c1);
        EXPECT_TRUE(outcome.ok) << "error at " << outcome.errorPosition;
        EXPECT_EQ(outcome.tokens, c.tokens);
    }
}
