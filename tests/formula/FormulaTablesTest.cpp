/*
 * Looks up operators, error constants and functions by their exact text and compares the rows
 * found with known values. Tables of expected rows are followed by near misses, which must come
 * back as a null pointer or ErrorNone. The last test turns this round: it walks the function table
 * itself, looks each name up again and counts the rows by result type. The tests share no state
 * beyond these constant tables, so they can run in any order.
 */
#include "formula/FormulaTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/TextHelpers.h"

namespace Vexlor::ExcelFormulas {
namespace {

using xftest::Narrow;

// The ids written as plain numbers rise with the symbols in character order, so a symbol put in
// between would shift the later ids and fail here.
TEST(FormulaTablesTest, OperatorLookup) {
    struct Case {
        std::u16string_view symbol;
        std::uint32_t id;
        OperatorCategory category;
    };
    const Case cases[] = {
        {u" ", OperatorID::Intersection, OperatorCategory::Reference},
        {u"%", OperatorID::Percent, OperatorCategory::Arithmetic},
        {u"&", OperatorID::Concatenate, OperatorCategory::Text},
        {u"+", OperatorID::Plus, OperatorCategory::Arithmetic},
        {u",", OperatorID::Union, OperatorCategory::Reference},
        {u"-", OperatorID::Minus, OperatorCategory::Arithmetic},
        {u":", OperatorID::Range, OperatorCategory::Reference},
        {u"<", 9, OperatorCategory::Comparison},
        {u"<=", 10, OperatorCategory::Comparison},
        {u"<>", 11, OperatorCategory::Comparison},
        {u"=", 12, OperatorCategory::Comparison},
        {u">=", 14, OperatorCategory::Comparison},
        {u"^", 15, OperatorCategory::Arithmetic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.symbol));
        const OperatorInfo* row = FindOperator(c.symbol);
        // A missing row has to end the test here, since the next lines read through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id, c.id);
        EXPECT_EQ(row->category, c.category);
    }
    // Reversed pairs, unknown signs and near misses find nothing.
    for (std::u16string_view miss : {u"", u"><", u"=<", u"!", u"  ", u"<<", u"=="}) {
        // The whole symbol must match. "<<" starts with a valid operator and two spaces start with
        // the intersection sign, yet neither is cut down to the part that is known.
        SCOPED_TRACE(Narrow(miss));
        EXPECT_EQ(FindOperator(miss), nullptr);
    }
}

// Matching is exact in both case and length, so "#n/a", a trailing space or a missing "!" finds
// nothing.
TEST(FormulaTablesTest, ErrorConstantLookupAndText) {
    EXPECT_EQ(FindErrorConstant(u"#DIV/0!"), ErrorDivideByZero);
    EXPECT_EQ(FindErrorConstant(u"#N/A"), ErrorNotAvailable);
    EXPECT_EQ(FindErrorConstant(u"#REF!"), ErrorRef);
    EXPECT_EQ(FindErrorConstant(u"#VALUE!"), ErrorValue);
    for (std::u16string_view miss : {u"", u"#n/a", u"#N/A ", u"#REF", u"#VALUE!!"}) {
        SCOPED_TRACE(Narrow(miss));
        EXPECT_EQ(FindErrorConstant(miss), ErrorNone);
    }
    // Going from id to text and back must give the same id, which also shows that no two error
    // constants share a text.
    for (std::int32_t id = 0; id < ErrorCount; ++id) EXPECT_EQ(FindErrorConstant(ErrorConstantText(id)), id);
    // The ids just outside both ends give an empty text instead of a read beyond the table.
    EXPECT_TRUE(ErrorConstantText(-1).empty());
    EXPECT_TRUE(ErrorConstantText(ErrorCount).empty());
}

// Limits of -1 and -1 mark a function whose argument count is not limited by the table, and
// kUnbounded leaves only the upper end open, so SUM needs at least one argument. Limits of 0 and 0
// are real ones and refuse any argument. LOG, LOG10 and LOGEST are neighbours that share a prefix,
// and "." sorts before letters, which puts BETA.DIST before BETADIST.
TEST(FormulaTablesTest, FunctionLookup) {
    struct Case {
        std::u16string_view name;
        std::uint32_t id;
        FunctionResultType type;
        std::int32_t min, max;
    };
    const Case cases[] = {
        {u"ABS", 0, FunctionResultType::Number, 1, 1},
        {u"ZTEST", 481, FunctionResultType::Number, -1, -1},
        {u"SUM", 415, FunctionResultType::Number, 1, kUnbounded},
        {u"LOG", 271, FunctionResultType::Number, 1, 2},
        {u"LOG10", 272, FunctionResultType::Number, 1, 1},
        {u"LOGEST", 273, FunctionResultType::Array, -1, -1},
        {u"ECMA.CEILING", 139, FunctionResultType::Number, 2, 2},
        {u"BETA.DIST", 31, FunctionResultType::Number, -1, -1},
        {u"BETADIST", 33, FunctionResultType::Number, -1, -1},
        {u"ATAN2", 18, FunctionResultType::Number, 2, 2},
        // Limits 0 and 0 even though it has no kernel.
        {u"HEX2BIN", 199, FunctionResultType::Text, 0, 0},
        {u"IF", 207, FunctionResultType::Unspecified, 2, 3},
        {u"NA", 305, FunctionResultType::Error, 0, 0},
        {u"OFFSET", 332, FunctionResultType::Reference, -1, -1},
        {u"INDEX", 236, FunctionResultType::ReferenceOrValue, -1, -1},
        {u"TRUE", 448, FunctionResultType::Logical, 0, 0},
        {u"ADDRESS", 7, FunctionResultType::Text, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const FunctionInfo* row = FindFunction(c.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id, c.id);
        EXPECT_EQ(row->resultType, c.type);
        EXPECT_EQ(row->minArguments, c.min);
        EXPECT_EQ(row->maxArguments, c.max);
    }
    // "SU" is a mere prefix of a name. "A" would sort before the first name and "ZZZ" after the
    // last, so both ends of the table are tried.
    for (std::u16string_view miss : {u"", u"Sum", u"sum", u"SUM ", u"SU", u"ZZZ", u"A"}) {
        SCOPED_TRACE(Narrow(miss));
        EXPECT_EQ(FindFunction(miss), nullptr);
    }
    // Checked while compiling, so a shifted id for SUM stops the build before a test can run.
    static_assert(FunctionIdOf(u"SUM") == 415);
}

TEST(FormulaTablesTest, FunctionTableShape) {
    int limited = 0;
    std::map<FunctionResultType, int> perType;
    for (const FunctionInfo& row : FunctionTable) {
        ++perType[row.resultType];
        // A minimum of -1 must come with a maximum of -1. A row with just one of the two set would
        // be neither limited nor unlimited.
        if (row.minArguments == -1) {
            EXPECT_EQ(row.maxArguments, -1) << Narrow(row.name);
        } else {
            ++limited;
            EXPECT_LE(row.minArguments, row.maxArguments) << Narrow(row.name);
        }
        // The addresses are compared, so the lookup must return this very row. Two rows with the
        // same name would fail, because one search can find only one of them.
        EXPECT_EQ(FindFunction(row.name), &row);
    }
    // These totals are fixed on purpose: adding a row, or changing its limits or result type,
    // means updating the matching count here.
    EXPECT_EQ(limited, 89);
    EXPECT_EQ(perType[FunctionResultType::Text], 62);
    EXPECT_EQ(perType[FunctionResultType::Logical], 19);
    EXPECT_EQ(perType[FunctionResultType::Array], 7);
    EXPECT_EQ(perType[FunctionResultType::Error], 1);
    EXPECT_EQ(perType[FunctionResultType::Reference], 1);
    EXPECT_EQ(perType[FunctionResultType::Unspecified], 66);
    EXPECT_EQ(perType[FunctionResultType::ReferenceOrValue], 2);
}

}  // namespace
}  // namespace Vexlor::ExcelFormulas
