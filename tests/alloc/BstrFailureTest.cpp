// A result string that cannot be allocated: the formula group answers 19
// for it, as for every other memory failure, and hands out no string.
// The platform's BSTR functions allocate with malloc, which the failing
// allocator does not reach, so this executable defines the four itself, in
// the same layout (a 32-bit byte length before the UTF-16 text, a NUL
// after it), with a count of allocations to let through before they fail;
// the platform's own are then not linked in here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "xlsxfilter.h"

namespace {

long gBstrsLeft = -1;  // allocations that succeed before they fail; -1: all do

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

}  // namespace

XF_API BSTR SysAllocStringLen(const WCHAR* text, UINT length) {
    if (gBstrsLeft == 0) return nullptr;
    if (gBstrsLeft > 0) --gBstrsLeft;
    const std::size_t bytes = std::size_t(length) * sizeof(WCHAR);
    auto* raw = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(WCHAR)));
    if (!raw) return nullptr;
    const auto prefix = static_cast<std::uint32_t>(bytes);
    std::memcpy(raw, &prefix, kPrefix);
    auto* chars = reinterpret_cast<WCHAR*>(raw + kPrefix);
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

XF_API BSTR SysAllocString(const WCHAR* text) {
    if (!text) return nullptr;
    UINT n = 0;
    while (text[n] != 0) ++n;
    return SysAllocStringLen(text, n);
}

XF_API void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

XF_API UINT SysStringLen(BSTR text) {
    if (!text) return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
    return bytes / sizeof(WCHAR);
}

namespace {

TEST(BstrFailureTest, FormulaGroupAnswersMemoryForAStringThatCannotBeMade) {
    static constexpr char16_t kInputs[] =
        u"1.5\0"
        u"x\0";
    const std::u16string inputs(kInputs, std::size(kInputs) - 1);
    const std::u16string word(u"x\0", 2);
    struct Case {
        const char* what;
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
        gBstrsLeft = -1;
        ASSERT_EQ(c.call(&out), 0);
        ASSERT_NE(out, nullptr);
        SysFreeString(out);

        out = reinterpret_cast<BSTR>(&gBstrsLeft);  // whatever the host left there
        gBstrsLeft = 0;
        const std::uint16_t status = c.call(&out);
        gBstrsLeft = -1;
        EXPECT_EQ(status, 19);
        EXPECT_EQ(out, nullptr);
    }
}

}  // namespace
