// Result type inference, external workbook names and BELOW detection.
#include "formula/TreeWalks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/EvaluationStatus.h"
#include "formula/CellReferenceNodes.h"
#include "formula/FormulaParser.h"
#include "support/TextHelpers.h"

namespace {

using namespace Vexlor::ExcelFormulas;
using Vexlor::ExcelFormulas::CellReference;

using xftest::Narrow;

// Checks three walks over a parsed formula tree: inferring a result type, replacing workbook
// numbers by file names, and detecting a BELOW range. Each test parses short texts through this
// helper and gives the resulting tree to the walk. A parse error is recorded as a non-fatal
// failure and the root is returned anyway, so callers can dereference the result without a check.
std::unique_ptr<Formula> Parse(std::u16string_view text, bool r1c1 = false) {
    auto root = std::make_unique<Formula>(kNoPosition);
    // A string_view need not end in a null character, but the parser is given a bare pointer, so
    // the text is copied into a string that does.
    const std::u16string copy(text);
    std::uint32_t position = 0;
    try {
        ParseFormula(copy.c_str(), *root, r1c1, position);
    } catch (const std::exception& e) {
        ADD_FAILURE() << Narrow(text) << " does not parse: " << e.what();
    }
    return root;
}

TEST(InferResultType, DecidesFromStringsConcatenationAndFunctions) {
    struct Case {
        std::u16string_view text;
        bool decided;
        std::uint32_t type;
    };
    // An undecided part does not end the walk: in IF(A1,1,2)+("x"&B1) the IF settles nothing and
    // the parenthesised concatenation then decides.
    const Case cases[] = {
        {u"\"abc\"", true, 5},
        {u"\"a\"&A1", true, 5},
        {u"SUM(A1)", true, 4},
        {u"NOT(A1)", true, 5},
        {u"NA()", true, 5},
        {u"1+LEFT(A1,2)", true, 5},
        {u"IF(A1,1,2)", false, 0},  // Unspecified decides nothing
        {u"A1+1", false, 0},
        {u"(LEN(A1)+1)", true, 4},  // through the parenthesised part
        {u"IF(A1,1,2)+(\"x\"&B1)", true, 5},
        {u"FOO(1)", false, 0},
        {u"ABS(\"x\"&A1)", true, 4},  // function arguments are not looked into
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        std::uint32_t type = 0;
        EXPECT_EQ(InferResultType(*Parse(c.text), type), c.decided);
        // The type means something only when the walk has decided.
        if (c.decided) {
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST(ResolveExternalWorkbookReferences, NumbersWithinTheListBecomeNames) {
    const std::vector<std::u16string> links{u"first.xlsx", u"second.xlsx", u"third.xlsx"};
    struct Case {
        std::u16string_view text;
        std::u16string_view written;
    };
    // The numbers count from one: [2] picks the second entry, so with three links [0] and [4] fall
    // outside.
    const Case cases[] = {
        {u"[2]Data!A1", u"'[second.xlsx]Data'!A1"},
        {u"[1]S!A1:B2+[3]T!C3", u"'[first.xlsx]S'!A1:B2+'[third.xlsx]T'!C3"},
        // Numbers outside the list and texts without a number stay.
        {u"[0]Data!A1", u"'[0]Data'!A1"},
        {u"[4]Data!A1", u"'[4]Data'!A1"},
        {u"[x]Data!A1", u"'[x]Data'!A1"},
        {u"Data!A1", u"Data!A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        auto root = Parse(c.text);
        ResolveExternalWorkbookReferences(*root, links);
        // The walk changes the tree in place, so writing it back shows the effect.
        EXPECT_EQ(root->ToString({}, ReferenceStyleA1, false), c.written);
    }
    auto named = Parse(u"[1]Data!A1+Rate");
    // The name makes the walk throw even though [1] could be resolved. The thrown value is a plain
    // status number, so the handler must match its exact type.
    try {
        ResolveExternalWorkbookReferences(*named, links);
        ADD_FAILURE() << "a defined name must throw";
    } catch (std::uint16_t status) {
        EXPECT_EQ(status, StatusNotSupported);
    }
}

TEST(ContainsBelowRange, FindsBelowAnywhereAndAnswersFalseForNames) {
    EXPECT_TRUE(ContainsBelowRange(*Parse(u"SUM(1,(2+SUM(BELOW)))", true)));
    EXPECT_FALSE(ContainsBelowRange(*Parse(u"SUM(ABOVE)+SUM(LEFT)", true)));
    // The name turns the answer to false although BELOW stands in front of it.
    EXPECT_FALSE(ContainsBelowRange(*Parse(u"SUM(BELOW)+Rate", true)));
}

}  // namespace
