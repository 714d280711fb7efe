// A result string that cannot be allocated: the formula group answers 19
// for it, as for every other memory failure, and hands out no string.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>

#include "platform/TestHooks.h"
#include "xlsxfilter.h"

namespace {

TEST(BstrFailureTest, FormulaGroupAnswersMemoryForAStringThatCannotBeMade) {
    // Each input ends in its own NUL. The array also holds the literal's closing NUL, so size
    // minus one keeps six units: 1, ., 5, NUL, x, NUL.
    static constexpr char16_t kInputs[] =
        u"1.5\0"
        u"x\0";
    const std::u16string inputs(kInputs, std::size(kInputs) - 1);
    // The explicit length keeps the NUL; from the pointer alone the string would stop at x.
    const std::u16string word(u"x\0", 2);
    struct Case {
        const char* what;
        // Callable twice with the same arguments; the lambdas hold references to the strings
        // above, which outlive them.
        std::function<std::uint16_t(BSTR*)> call;
    };
    const Case cases[] = {
        {"a number under a code",
         [&](BSTR* out) {
             return GetFormulaResult(0, nullptr, u"0.00", 0, 0, inputs.c_str(),
                                     static_cast<std::uint32_t>(inputs.size()), out);
         }},
        {"a text without a number",
         [&](BSTR* out) {
             return GetFormulaResult(0, nullptr, u"0.00", 0, 0, word.c_str(),
                                     static_cast<std::uint32_t>(word.size()), out);
         }},
        {"a number without a code",
         [&](BSTR* out) {
             return GetFormulaResult(0, nullptr, nullptr, 0, 0, inputs.c_str(),
                                     static_cast<std::uint32_t>(inputs.size()), out);
         }},
        {"a calculated formula",
         [&](BSTR* out) {
             return GetFormulaResult(2, u"R1C1*2", u"0.00", 2, 1, inputs.c_str(),
                                     static_cast<std::uint32_t>(inputs.size()), out);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BSTR out = nullptr;
        // Without the failure the same call must yield a string, so the 19 below can only come
        // from the allocation.
        ASSERT_EQ(c.call(&out), 0);
        ASSERT_NE(out, nullptr);
        SysFreeString(out);

        WCHAR left = 0;
        // A non-null start shows that the call itself clears the pointer.
        out = &left;  // whatever the host left there
        Vexlor::Platform::TestHooks::FailBstrAllocations(true);
        const std::uint16_t status = c.call(&out);
        // Switched off before the checks, so the failure covers this one call and later cases
        // start with working allocations.
        Vexlor::Platform::TestHooks::FailBstrAllocations(false);
        EXPECT_EQ(status, 19);
        EXPECT_EQ(out, nullptr);
    }
}

}  // namespace
