// Tokens, the literal machines and the token search, driven directly.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "formula/FormulaTokenizer.h"
#include "formula/TokenSearch.h"
#include "support/TextHelpers.h"

namespace {

using xftest::Narrow;
using xftest::RepeatToLength;
using xftest::Widen;

// Gives the short kind word that the expected texts in the tables start each token with. A kind
// without a case comes out as "?", which no expected text uses as a kind, so such a token fails
// the comparison instead of passing unnoticed.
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

// TokenizeAll sets this on every call, before it describes any token. A test that calls Describe
// or RefText without going through TokenizeAll gets the order left by the last call.
bool gR1C1 = false;  // how RefText orders a reference's parts

// Writes a reference in one fixed layout whatever style it was read in. In the R1C1 style the
// parts keep their letter but not their brackets, and "$" marks the absolute ones, so "R1C1" is
// written "$R1$C1" while "R[-1]C[2]" is written "R-1C2". Without the "$", R1 and R[1] would look
// alike.
std::string RefText(const CellReference& r) {
    // A direction word such as "below" has no cell parts to show, so the number of its direction
    // stands for the whole reference.
    if (r.direction != TokenDirection::None) return "dir" + std::to_string(static_cast<int>(r.direction));
    std::string s;
    if (!r.workbook.empty()) s += "[" + Narrow(r.workbook) + "]";
    s += Narrow(r.sheet);
    if (!r.secondSheet.empty()) s += ":" + Narrow(r.secondSheet);
    // The "!" depends on the sheet or the workbook being filled. A second sheet alone would be
    // written without it.
    if (!r.sheet.empty() || !r.workbook.empty()) s += "!";
    // Joins one corner of a reference, column first for A1 and row first for R1C1. An empty part
    // adds nothing, so the first corner of "A:C" is just "A" and that of "1:3" just "1".
    auto part = [](bool colAbs, const std::u16string& col, bool rowAbs, const std::u16string& row) {
        const std::string c = (colAbs ? "$" : "") + Narrow(col);
        const std::string w = (rowAbs ? "$" : "") + Narrow(row);
        return gR1C1 ? w + c : c + w;
    };
    s += part(r.columnAbsolute, r.column, r.rowAbsolute, r.row);
    // Either end part is enough to make a range. Whole columns such as "A:C" have no end row and
    // whole rows such as "1:3" have no end column, so testing only one of the two would lose the
    // end of the other form.
    if (!r.endColumn.empty() || !r.endRow.empty())
        s += ":" + part(r.endColumnAbsolute, r.endColumn, r.endRowAbsolute, r.endRow);
    return s;
}

// "<kind> <begin>-<end> <text>" plus " {ops}" for prefix operators, " %n" for
// percent signs and " ," when the operator scan stopped at a comma.
std::string Describe(const Expression& e) {
    // Stays empty for the kinds that fall to the default case below. Those are described by kind,
    // stretch and operators alone.
    std::string text;
    // Each cast relies on GetType naming the object's real class. A new kind needs both a case
    // here and a word in KindName before a table can expect its text.
    switch (e.GetType()) {
        case TokenType::CellReference: text = RefText(static_cast<const CellReference&>(e)); break;
        case TokenType::NumericalConstant:
            text = Narrow(static_cast<const NumericalConstant&>(e).literal);
            break;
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
    // Both ends are inclusive, and the stretch takes in the operators and blanks in front of the
    // operand as well as the percent signs behind it. In "A1+B1" the second token is 2-4 because
    // its "+" at 2 belongs to it, and in "A1%%" the single token is 0-3.
    std::string s =
        KindName(e.GetType()) + " " + std::to_string(e.begin) + "-" + std::to_string(e.end) + " " + text;
    // Each operator is quoted and carries its own index. The quotes make the intersection blank
    // visible, as in {' '@1}, and the separate entries tell the two operators of "=<" from the
    // single operator ">=".
    if (!e.prefixOperators.empty()) {
        s += " {";
        for (std::size_t i = 0; i < e.prefixOperators.size(); ++i) {
            if (i) s += ",";
            s += "'" + Narrow(e.prefixOperators[i].text) + "'@" +
                 std::to_string(e.prefixOperators[i].position);
        }
        s += "}";
    }
    if (!e.postfixOperators.empty()) s += " %" + std::to_string(e.postfixOperators.size());
    if (e.precededByComma) s += " ,";
    return s;
}

// The result of one TokenizeAll call. The position stays at kNoErrorPosition unless Tokenize
// writes to it, and the tokens are whatever children the root holds afterwards, also when ok is
// false.
struct TokenizeOutcome {
    bool ok;
    std::uint32_t errorPosition;
    std::string tokens;
};

// Tokenizes a whole text that holds no structural tokens.
TokenizeOutcome TokenizeAll(const std::u16string& text, bool r1c1) {
    // Must come before the loop below, since Describe reaches RefText, which reads the flag.
    gR1C1 = r1c1;
    // The last index is inclusive, hence the minus one. The size is cast to a signed type first,
    // so an empty text gives -1 rather than a huge unsigned number.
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

// One row of the search table. The r1c1 flag does two jobs: it picks the style the text is
// tokenized in and the order in which the expected reference parts are written.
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
    {"'It''s'!A1", false, "ref 0-9 It's!A1"},
    // An unquoted sheet name holds no operator character: this is Rate
    // divided by a reference to Sheet2.
    {"Rate/Sheet2!B1", false, "name 0-3 Rate | ref 4-13 Sheet2!B1 {'/'@4}"},
    // What the reference machine refuses may still read as names.
    {"A1:B", false, "name 0-1 A1 | name 2-3 B {':'@2}"},
    {"R1:C1", true, "name 0-1 R1 | ref 2-4 $C1 {':'@2}"},
    // Two operands in a row tokenize; the parser refuses them.
    {"A1%B1", false, "ref 0-2 A1 %1 | ref 3-4 B1"},
    // R1C1 references.
    {"R1C1", true, "ref 0-3 $R1$C1"},
    {"RC", true, "ref 0-1 RC"},
    {"R[-1]C[2]", true, "ref 0-8 R-1C2"},
    {"R[+-1]C", true, "ref 0-6 R+-1C"},
    {"R2", true, "ref 0-1 $R2"},
    {"C3", true, "ref 0-1 $C3"},
    {"R1C1:R2C2", true, "ref 0-8 $R1$C1:$R2$C2"},
    {"Sheet1!R[1]C", true, "ref 0-11 Sheet1!R1C"},
    // Sheet names with operator characters, doubled quotes and two sheets.
    {"'a-b'!A1", false, "ref 0-7 a-b!A1"},
    {"'-a'!A1", false, "ref 0-6 -a!A1"},
    {"'a-b:c-d'!A1", false, "ref 0-11 a-b:c-d!A1"},
    {"'ab:c-d'!A1", false, "ref 0-10 ab:c-d!A1"},
    {"'S1:S2'!A1", false, "ref 0-9 S1:S2!A1"},
    {"'a''b:c''d'!A1", false, "ref 0-13 a'b:c'd!A1"},
    {"'a:b''c'!A1", false, "ref 0-10 a:b'c!A1"},
    {"'[B]a-b'!A1", false, "ref 0-10 [B]a-b!A1"},
    {"[B]S1:S2!A1", false, "ref 0-10 [B]S1:S2!A1"},
    {"S1:S2:S3!A1", false, "ref 0-4 S1:S2 | ref 5-10 S3!A1 {':'@5}"},
    {"a:b-c!A1", false, "name 0-0 a | name 1-2 b {':'@1} | ref 3-7 c!A1 {'-'@3}"},
};

}  // namespace

// Compares the whole token list as one string, with " | " between tokens, so a missing, extra or
// shifted token shows up in the same comparison as a wrong text. The checks are not fatal, so one
// bad row does not hide the rows after it.
TEST(TokenSearch, CoversGapsWithOperandTokens) {
    for (const auto& c : kSearchCases) {
        SCOPED_TRACE(std::string(c.text) + (c.r1c1 ? " (R1C1)" : " (A1)"));
        const auto outcome = TokenizeAll(Widen(c.text), c.r1c1);
        EXPECT_TRUE(outcome.ok) << "error at " << outcome.errorPosition;
        EXPECT_EQ(outcome.tokens, c.tokens);
    }
}

namespace {

// A text that must not tokenize. The expected position is where the uncovered gap starts, not the
// character that spoils it: in "A1+" the token A1 covers 0-1, so the gap starts at 2, and in
// "Sheet 1!A1" the name Sheet covers 0-4, so it starts at 5.
struct FailureCase {
    const char* text;
    bool r1c1;
    std::uint32_t errorPosition;  // start of the gap that no token covers
};

// Most rows report 0 because nothing in front of the trouble could be kept as a token. In "1.2.3",
// for example, the number is refused as a whole, although "1.2" at its start would read as one.
const FailureCase kFailureCases[] = {
    {"A1 ", false, 2},  // a trailing blank has no operand after it
    {"A1+", false, 2},  // nor has a trailing operator
    {"?A1", false, 0},  // A1 is found at 1, but its operator scan stops at "?"
    {"A1.", false, 0},  // neither a reference nor a name may be followed by "."
    {"1.2.3", false, 0},
    {"1E", false, 0},
    {"1E+", false, 0},
    {"#NUX!", false, 0},
    {"#n/a", false, 0},
    {"1+!", false, 1},
    {"1+%2", false, 1},  // "%" ends the operator scan of 2
    {"1+,2", false, 1},  // a comma behind the gap's start
    {"Sheet 1!A1", false, 5},
    {"'A*B'!A1", false, 0},
    {"'a-b:cd'!A1", false, 0},
    {"'a'':b'!A1", false, 0},
    {"'a'':b-c'!A1", false, 0},
    {"'a*'!A1", false, 0},
    {"'*a'!A1", false, 0},
    {"'a?b'!A1", false, 0},
    {"'a:*b'!A1", false, 0},
    {"'a:'!A1", false, 0},
    {"'a''!A1", false, 0},
    {"", false, kNoErrorPosition},
    // A "]" with no "[" before it ends no qualifier.
    {"My Book]x", false, 2},
    {"Sheet1]A1", false, 0},
};

}  // namespace

TEST(TokenSearch, ReportsTheUncoveredGap) {
    for (const auto& c : kFailureCases) {
        // The row with the empty text is passed over, since an empty stretch tokenizes with
        // success and no children, as BlankAndEmptyStretches checks. Expecting a failure for it
        // here would be wrong.
        if (!*c.text) continue;
        SCOPED_TRACE(std::string(c.text) + (c.r1c1 ? " (R1C1)" : " (A1)"));
        const auto outcome = TokenizeAll(Widen(c.text), c.r1c1);
        // The tokens go into the message because a text that wrongly succeeds is best explained by
        // how it was split.
        EXPECT_FALSE(outcome.ok) << outcome.tokens;
        EXPECT_EQ(outcome.errorPosition, c.errorPosition);
    }
}

// The constructor alone settles a blank stretch: no Tokenize call comes before the checks. Three
// blanks given as 0-2 shrink to begin 2 and end 2 with isBlank set, so begin does not pass end
// even when nothing but blanks is there.
TEST(TokenSearch, BlankAndEmptyStretches) {
    const std::u16string blanks = u"   ";
    ExpressionConcatenation blank(0, 2, blanks);
    EXPECT_TRUE(blank.isBlank);
    EXPECT_EQ(blank.begin, 2);
    EXPECT_EQ(blank.end, 2);

    const std::u16string empty;
    // A last index of -1 with a first index of 0 is how an empty stretch is given. It must succeed
    // without children, not report a gap.
    ExpressionConcatenation none(0, -1, empty);
    std::uint32_t position = kNoErrorPosition;
    EXPECT_TRUE(none.Tokenize(empty, false, position));
    EXPECT_TRUE(none.children.empty());
}

// The text handed over includes the outer quotes. They are dropped, and then each inner pair
// counts as one quote: six quotes in a row leave four inside, which are two pairs, so the literal
// is two quotes. The empty literal comes from just the outer two.
TEST(Tokens, StringLiteralDropsOneQuoteOfEachPair) {
    const struct {
        std::u16string text;
        std::u16string literal;
    } cases[] = {
        {u"\"a\"\"b\"", u"a\"b"},
        {u"\"\"", u""},
        {u"\"\"\"\"\"\"", u"\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        StringConstant s(0, static_cast<std::int32_t>(c.text.size()) - 1, c.text);
        EXPECT_EQ(s.literal, c.literal);
        EXPECT_EQ(s.begin, 0);
        // The stretch still counts the quotes that the literal has lost, so it must be checked
        // against the text and not against the literal's length.
        EXPECT_EQ(s.end, static_cast<std::int32_t>(c.text.size()) - 1);
    }
}

// Literal machines ---------------------------------------------------------

namespace {

// One row for RunMachineCases. Accepted rows are checked by token text and cursor, rejected rows
// by the error position alone, so the number in the field that does not apply is not compared.
struct MachineCase {
    const char* text;
    // Index where the machine begins to read. The expected cursor and error position count from
    // the start of the text, not from here: "1+#VALUE!" read from 2 ends with the cursor on 8.
    std::int32_t start;
    const char* tokenText;        // nullptr: rejected
    std::int32_t cursor;          // accepted: on the last character
    std::uint32_t errorPosition;  // rejected: what it recorded
};

// Runs one kind of literal machine over a table. Machine must offer Run, Accepted, tokenText and
// cursor. The number state is passed on only to NumericalConstantTokenizer and has no effect for
// the others.
template <class Machine>
void RunMachineCases(const MachineCase* begin, const MachineCase* end,
                     NumberState numberState = NumberState::Peek) {
    for (auto c = begin; c != end; ++c) {
        SCOPED_TRACE(c->text);
        const std::u16string text = Widen(c->text);
        // Starts afresh for each row, so a row can expect kNoErrorPosition to mean that the
        // machine recorded nothing, as "FALS" does.
        std::uint32_t position = kNoErrorPosition;
        // Held by pointer because the two branches below build it with different arguments, and it
        // has to outlive the branch that made it.
        std::unique_ptr<Machine> m;
        // The choice has to be made at compile time. With a plain if, both constructor calls would
        // have to compile for every Machine, including the one with a fifth argument.
        if constexpr (std::is_same_v<Machine, NumericalConstantTokenizer>)
            m = std::make_unique<Machine>(text, c->start, static_cast<std::int32_t>(text.size()) - 1,
                                          &position, numberState);
        else
            m = std::make_unique<Machine>(text, c->start, static_cast<std::int32_t>(text.size()) - 1,
                                          &position);
        m->Run();
        if (c->tokenText) {
            // A fatal check returns from this function, so an unexpected rejection ends the table
            // there. The text and the cursor are then not compared for a machine that did not
            // accept.
            ASSERT_TRUE(m->Accepted());
            EXPECT_EQ(Narrow(m->tokenText), c->tokenText);
            EXPECT_EQ(m->cursor, c->cursor);
        } else {
            EXPECT_FALSE(m->Accepted()) << Narrow(m->tokenText);
            EXPECT_EQ(position, c->errorPosition);
        }
    }
}

}  // namespace

// The token text may differ from what was read: a leading point gets a zero in front, so ".5"
// becomes "0.5". The character that ends a number is not taken, so ".+" gives "0." with the cursor
// still on 0. A rejection records where reading broke off: 3 for the second point of "1.2.3", and
// the last index, 1, for "1E", which lacks its exponent digits.
TEST(LiteralMachines, Numbers) {
    const MachineCase cases[] = {
        {"12", 0, "12", 1, 0},      {"1.", 0, "1.", 1, 0},         {".5", 0, "0.5", 1, 0},
        {".+", 0, "0.", 0, 0},      {"1.5E+3", 0, "1.5E+3", 5, 0}, {"2e-7", 0, "2e-7", 3, 0},
        {"1E5", 0, "1E5", 2, 0},    {"12%", 0, "12", 1, 0},        {"1E", 0, nullptr, 0, 1},
        {"1E+", 0, nullptr, 0, 2},  {"1.2.3", 0, nullptr, 0, 3},   {"12a", 0, nullptr, 0, 2},
        {"1E+x", 0, nullptr, 0, 3}, {"x", 0, nullptr, 0, 0},
    };
    RunMachineCases<NumericalConstantTokenizer>(std::begin(cases), std::end(cases));
}

// Besides the spelling, the character after the word decides. In "TRUE+1" the "+" ends the word
// and is left for the operator scan, with the cursor on 3, while the "X" of "TRUEX" at index 4
// spoils a word that was complete.
TEST(LiteralMachines, LogicalValues) {
    const MachineCase cases[] = {
        {"TRUE", 0, "TRUE", 3, 0},
        {"FALSE", 0, "FALSE", 4, 0},
        {"TRUE+1", 0, "TRUE", 3, 0},
        {" True", 1, nullptr, 0, 0},                // a misspelling sets the index in front of the letter
        {"TRUEX", 0, nullptr, 0, 4},                // a non-terminator after the word
        {"FALS", 0, nullptr, 0, kNoErrorPosition},  // too short; start 0 has no index in front
    };
    RunMachineCases<LogicalConstantTokenizer>(std::begin(cases), std::end(cases));
}

// The recorded index depends on where the spelling fails. "#NAB" goes back to the "#" at 0, "#n/a"
// stops on the letter at 1 because case counts, and "#N/AX" stops at 4, on the character after a
// complete value.
TEST(LiteralMachines, ErrorValues) {
    const MachineCase cases[] = {
        {"#N/A", 0, "#N/A", 3, 0},       {"#NAME?", 0, "#NAME?", 5, 0},
        {"#NULL!", 0, "#NULL!", 5, 0},   {"#NUM!", 0, "#NUM!", 4, 0},
        {"#DIV/0!", 0, "#DIV/0!", 6, 0}, {"#GETTING_DATA", 0, "#GETTING_DATA", 12, 0},
        {"#REF!*2", 0, "#REF!", 4, 0},   {"1+#VALUE!", 2, "#VALUE!", 8, 0},
        {"1+#NUX!", 2, nullptr, 0, 2},  // a misspelling sets the index of "#"
        {"#NAB", 0, nullptr, 0, 0},      {"#n/a", 0, nullptr, 0, 1},
        {"#N/AX", 0, nullptr, 0, 4},
    };
    RunMachineCases<ErrorConstantTokenizer>(std::begin(cases), std::end(cases));
}

TEST(LiteralMachines, ReadsStayInsideTheStretch) {
    // The stretch ends before "_DATA": the literal must not take it.
    const std::u16string text = u"#GETTING_DATA";
    std::uint32_t position = kNoErrorPosition;
    // The last index 7 is the second "G", so the stretch holds "#GETTING" while the string behind
    // it goes on. A machine that went by the string's size instead of the last index would accept
    // the whole literal.
    ErrorConstantTokenizer error(text, 0, 7, &position);
    error.Run();
    EXPECT_FALSE(error.Accepted());

    const std::u16string logical = u"TRUE";
    // The last index 2 leaves "TRU", although the missing "E" is the next character in the string.
    LogicalConstantTokenizer shortLogical(logical, 0, 2, &position);
    shortLogical.Run();
    EXPECT_FALSE(shortLogical.Accepted());

    // A last index beyond the text is clipped to it.
    const std::u16string number = u"12";
    NumericalConstantTokenizer clipped(number, 0, 1000, &position);
    clipped.Run();
    ASSERT_TRUE(clipped.Accepted());
    EXPECT_EQ(clipped.cursor, 1);
}

// Unlike TRUE and the error values, direction words match in any mix of cases. They must still be
// whole: "ABOV" is too short, and "LEFTX" goes on with a letter, while "LEFT+1" ends properly at
// the operator.
TEST(LiteralMachines, DirectionWords) {
    const struct {
        const char* text;
        TokenDirection direction;  // None: rejected
    } cases[] = {
        {"below", TokenDirection::Below}, {"Above", TokenDirection::Above}, {"RIGHT", TokenDirection::Right},
        {"lEfT", TokenDirection::Left},   {"LEFT+1", TokenDirection::Left}, {"LEFTX", TokenDirection::None},
        {"ABOV", TokenDirection::None},   {"UP", TokenDirection::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string text = Widen(c.text);
        std::uint32_t position = kNoErrorPosition;
        CellRangeDirectionTokenizer m(text, 0, static_cast<std::int32_t>(text.size()) - 1, &position);
        m.Run();
        // Accepted and rejected words share one table, so acceptance is expected exactly when the
        // row's direction is not None.
        EXPECT_EQ(m.Accepted(), c.direction != TokenDirection::None);
        if (m.Accepted()) {
            EXPECT_EQ(m.direction, c.direction);
        }
    }
}

// Checks the name and its qualifier apart from each other. In "Rate/Sheet2!B1" the name ends at
// the slash and no prefix is given, even though a "!" follows later in the text: what stands
// before that "!" is not one unquoted sheet name.
TEST(LiteralMachines, NamesAndQualifiers) {
    const struct {
        const char* text;
        const char* name;  // nullptr: rejected
        const char* prefix;
    } cases[] = {
        {"Sheet1!Rate", "Rate", "Sheet1"},
        {"Book]Rate", nullptr, ""},   // only "!" ends a name's qualifier
        {"[Book]Rate", nullptr, ""},  // a name cannot start with "["
        {"My Book]x", "My", ""},      // the qualifier holds a blank: no prefix
        {"_a1\\b", "_a1\\b", ""},
        {"Rate/Sheet2!B1", "Rate", ""},
        {"1abc", nullptr, ""},
        {"Sheet1!$A$1", nullptr, "Sheet1"},  // rejected, but the qualifier is known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string text = Widen(c.text);
        std::uint32_t position = kNoErrorPosition;
        NameTokenizer m(text, 0, static_cast<std::int32_t>(text.size()) - 1, &position);
        m.Run();
        EXPECT_EQ(m.Accepted(), c.name != nullptr);
        if (c.name) {
            EXPECT_EQ(Narrow(m.tokenText), c.name);
        }
        // Compared for rejected rows too, because the prefix can be filled without the name being
        // accepted.
        EXPECT_EQ(Narrow(m.prefix), c.prefix);
    }
}

// Arrays -----------------------------------------------------------------

TEST(ArrayMachine, ReadsRowsOfLiterals) {
    // The rows fix what an element may be: one literal, with "-" signs in front of a number and
    // percent signs behind it. A "+" sign, a "-" before a string, a blank after the comma, and an
    // empty array or row all make the machine refuse the whole array, not just the element.
    const struct {
        const char* text;
        const char* rows;  // elements as kind:text, "," between, ";" between rows; nullptr: rejected
    } cases[] = {
        {"{1,2;3,4}", "num:1,num:2;num:3,num:4"},
        {"{1,-2}", "num:1,num:2{-}"},
        {"{--3}", "num:3{--}"},
        {"{\"a\"\"b\",TRUE;#N/A,.5}", "str:a\"b,bool:TRUE;err:#N/A,num:0.5"},
        {"{50%}", "num:50%"},
        {"{1, 2}", nullptr},
        {"{+1}", nullptr},
        {"{1;}", nullptr},
        {"{}", nullptr},
        {"{-\"a\"}", nullptr},
        {"{\"a\"b\"}", nullptr},
        {"{1+2}", nullptr},   // an element is one literal that fills it
        {"{1,\"}", nullptr},  // a lone quote is no string
        {"{TRUE1}", nullptr},
        {"{x}", nullptr},
        {"{-}", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string text = Widen(c.text);
        std::uint32_t position = kNoErrorPosition;
        ArrayTokenizer m(text, 0, static_cast<std::int32_t>(text.size()) - 1, &position);
        m.Run();
        if (!c.rows) {
            EXPECT_FALSE(m.Accepted());
            // A refused array must leave no partly built result, even when elements before the bad
            // one were read, as the 1 in "{1, 2}" is.
            EXPECT_EQ(m.result, nullptr);
            continue;
        }
        ASSERT_TRUE(m.Accepted());
        // Fatal, since the loops below follow the pointer.
        ASSERT_NE(m.result, nullptr);
        std::string rows;
        // Writes the rows back in the table's notation. The separators come from the nesting of
        // the result, so elements put in the wrong row change the text even when their order is
        // right.
        for (std::size_t r = 0; r < m.result->rows.size(); ++r) {
            if (r) rows += ";";
            for (std::size_t i = 0; i < m.result->rows[r].size(); ++i) {
                const Constant& e = *m.result->rows[r][i];
                if (i) rows += ",";
                std::string literal;
                switch (e.GetType()) {
                    case TokenType::NumericalConstant:
                        literal = Narrow(static_cast<const NumericalConstant&>(e).literal);
                        break;
                    case TokenType::LogicalConstant:
                        literal = Narrow(static_cast<const LogicalConstant&>(e).literal);
                        break;
                    case TokenType::ErrorConstant:
                        literal = Narrow(static_cast<const ErrorConstant&>(e).literal);
                        break;
                    case TokenType::StringConstant:
                        literal = Narrow(static_cast<const StringConstant&>(e).literal);
                        break;
                    default: break;
                }
                rows += KindName(e.GetType()) + ":" + literal;
                // Signs are written in braces behind the literal, since they are kept apart from
                // it: "{1,-2}" gives "num:2{-}" and not a literal "-2".
                if (!e.prefixOperators.empty()) {
                    rows += "{";
                    for (const auto& op : e.prefixOperators) rows += Narrow(op.text);
                    rows += "}";
                }
                // One "%" for each postfix operator. The percent sign is not part of the literal,
                // so "50%" is put together here from the literal "50" and one operator.
                rows += std::string(e.postfixOperators.size(), '%');
            }
        }
        EXPECT_EQ(rows, c.rows);
        // The machine starts on the brace at index 0 in every row, so this is the position of the
        // opening brace.
        EXPECT_EQ(m.result->position, 0u);
    }
}

// The stretch 2-6 runs from the opening to the closing brace, and the array is refused because
// "1+2" is not a single literal. The index recorded is 2 - 1 = 1. ErrorConstantTokenizer differs
// here: for "1+#NUX!" started at 2 it records 2, the "#" itself.
TEST(ArrayMachine, RecordsTheIndexInFrontOfTheBrace) {
    const std::u16string text = u"1+{1+2}";
    std::uint32_t position = kNoErrorPosition;
    ArrayTokenizer m(text, 2, 6, &position);
    m.Run();
    EXPECT_FALSE(m.Accepted());
    EXPECT_EQ(position, 1u);
}

// Long formulas ----------------------------------------------------------

TEST(TokenSearch, LongFormulasOfManyShapes) {
    // Large enough for the cost per character to matter. No time limit is set, so a search that
    // rescans the text for each token would show only as a slow run, while one that recursed for
    // each token could run out of stack.
    constexpr std::size_t kLength = 100000;
    const struct {
        std::u16string text;
        bool r1c1;
        // Whether the whole text must tokenize. The refused rows make the search give up on a long
        // text, at its start as with the leading "?" or at its end as with the trailing "+", which
        // can cost more than finding tokens does.
        bool ok;
    } cases[] = {
        {RepeatToLength(u"A1+", kLength) + u"A1", false, true},
        {RepeatToLength(u"R[1]C[-1]*", kLength) + u"RC", true, true},
        {RepeatToLength(u"-", kLength) + u"1", false, true},
        {RepeatToLength(u"abc+", kLength) + u"x", false, true},
        {RepeatToLength(u"Sheet1!A1&", kLength) + u"1", false, true},
        {RepeatToLength(u"'a b'!A1:B2 ", kLength) + u"C3", false, true},
        {RepeatToLength(u"Sheet1:Sheet2!A1/", kLength) + u"2", false, true},
        {RepeatToLength(u"Sheet1!Rate-", kLength) + u"2", false, true},
        {RepeatToLength(u"A", kLength), false, true},  // one long name
        {RepeatToLength(u"1", kLength), false, true},  // one long number
        {RepeatToLength(u"a b ", kLength) + u"c", false, true},
        {RepeatToLength(u"a$", kLength), false, false},
        {u"?" + RepeatToLength(u"a+", kLength), false, false},
        {u"'" + RepeatToLength(u"a+", kLength), false, false},
        {u"[" + RepeatToLength(u"a+", kLength), false, false},
        {RepeatToLength(u"A1 ", kLength), false, false},
        {RepeatToLength(u"#N/A%", kLength), false, true},
        {RepeatToLength(u"#N/A%", kLength) + u"+", false, false},
        {RepeatToLength(u"TRUE^", kLength) + u"FALSE", false, true},
    };
    for (const auto& c : cases) {
        // Only the first 24 characters go into the trace, enough to recognise the shape without
        // filling the log with the whole text.
        SCOPED_TRACE(Narrow(c.text.substr(0, 24)));
        ExpressionConcatenation root(0, static_cast<std::int32_t>(c.text.size()) - 1, c.text);
        std::uint32_t position = kNoErrorPosition;
        // Only success or failure is compared, not the tokens or the position. RefText is not
        // reached, so gR1C1 need not be set for the R1C1 row.
        EXPECT_EQ(root.Tokenize(c.text, c.r1c1, position), c.ok);
    }
}
