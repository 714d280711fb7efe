// The strict number reader against the C library's strtod on the same text:
// every value bit for bit, over printed doubles of every magnitude, long and
// rounding-edge digit strings, subnormals and the ends of the range.
#include "base/StrictNumber.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// strtod's reading of a text the strict reader accepts; false when strtod
// makes it infinite.
bool Reference(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && !std::isinf(*value);
}

void ExpectSameAsStrtod(const std::string& text) {
    double expected = 0, actual = 0;
    const bool finite = Reference(text, &expected);
    ASSERT_EQ(Vexlor::ParseStrictDouble(Wide(text), &actual), finite) << text;
    if (finite) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, &actual, 8);
        std::memcpy(&b, &expected, 8);
        ASSERT_EQ(a, b) << text;
    }
}

TEST(StrictNumber, ReadsEveryValueAsStrtodDoes) {
    std::mt19937_64 random(20261226);
    char buffer[64];
    for (int i = 0; i < 250000; ++i) {
        // Random bit patterns cover every exponent, subnormals included.
        std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, 8);
        if (!std::isfinite(value)) continue;
        static const char* const formats[] = {"%.17g", "%.15g", "%.16e", "%.3f", "%.10g", "%a"};
        const char* format = formats[i % 5];  // hex floats are no strict number
        std::snprintf(buffer, sizeof buffer, format, value);
        ExpectSameAsStrtod(buffer);
        // Numbers as sheets hold them: modest magnitudes, few decimals.
        std::snprintf(
            buffer, sizeof buffer, "%.*f", int(random() % 12),
            double(std::int64_t(random() % 2000000000) - 1000000000) / double(1 + random() % 100000));
        ExpectSameAsStrtod(buffer);
    }
}

TEST(StrictNumber, ReadsTheEdgesAsStrtodDoes) {
    const char* const cases[] = {
        "0",
        "-0",
        "+0",
        "0.0",
        "-0.0e5",
        "+1.5",
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623158e308",  // rounds down to the largest double
        "1.7976931348623159e308",  // rounds up to infinity: refused
        "1e309",
        "-1e309",
        "2.2250738585072014e-308",
        "2.2250738585072011e-308",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",  // half the smallest subnormal: rounds to zero
        "2.4703282292062328e-324",
        "1e-400",
        "-1e-400",
        "9007199254740993",
        "9007199254740992.5",
        "0.1",
        "0.30000000000000004",
        "123456789012345678901234567890",
        "1e-5",
        "5e-324",
        ".5",
        "5.",
        "00000000000000000000000000001.5",
        "1e0000000000000000000000000001",
    };
    for (const char* text : cases) ExpectSameAsStrtod(text);
    // A thousand digits, then one that decides the rounding.
    ExpectSameAsStrtod("0." + std::string(1000, '0') + "1e1001");
    ExpectSameAsStrtod("9007199254740992" + std::string(".") + std::string(500, '0') + "1");
}

}  // namespace
