// What the number-format tests share: a fixture that starts every test from
// an empty format cache under a pinned locale, and the table runners for
// renderings and parse errors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "numfmt/NumberFormatParser.h"
#include "numfmt/NumberRenderer.h"
#include "numfmt/UserLocale.h"
#include "support/TextHelpers.h"

namespace Vexlor::Import::Parsers {

// ASCII for test messages; everything else shows as "?".
using xftest::Narrow;

// The cache and the locale are process-wide: each test starts from an empty
// cache under the locale Locale() gives, and leaves the cache empty.
class NumberFormatStateTest : public ::testing::Test {
protected:
    virtual UserLocaleInfo Locale() const { return ReadLocaleInfo("C"); }
    void SetUp() override {
        ResetNumberFormatState();
        SetUserLocale(Locale());
    }
    void TearDown() override { ResetNumberFormatState(); }
};

struct RenderCase {
    std::u16string_view code;
    double value;
    std::u16string_view expected;
};

inline void ExpectRenders(std::initializer_list<RenderCase> cases) {
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(Narrow(c.code) + " of " + std::to_string(c.value));
        EXPECT_EQ(Narrow(FormatNumber(c.value, c.code)), Narrow(c.expected));
    }
}

// A code with its parse error and position; no message: the code parses.
struct ParseErrorCase {
    std::u16string_view code;
    const char* message;
    std::int32_t position;
};

inline void ExpectParseErrors(std::initializer_list<ParseErrorCase> cases) {
    for (const ParseErrorCase& c : cases) {
        SCOPED_TRACE(Narrow(c.code));
        try {
            ParseNumberFormat(c.code, false);
            EXPECT_EQ(c.message, nullptr) << "parsed";
        } catch (const NumberFormatError& e) {
            ASSERT_NE(c.message, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(NumberFormatParserPosition(), c.position);
        }
    }
}

}  // namespace Vexlor::Import::Parsers
