// Random codes from the format alphabet: no input crashes or hangs, the
// check agrees with the parser, and every code that parses prints back in
// format-code syntax to a code that parses to the same fragments.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "numfmt/NumberFormatConversion.h"
#include "numfmt/NumberFormatParser.h"
#include "numfmt/NumberRenderer.h"
#include "numfmt/UserLocale.h"
#include "support/TextHelpers.h"

namespace Vexlor::Import::Parsers {
namespace {

std::u16string Print(const ParsedNumberFormat& parsed) {
    std::u16string out;
    for (std::size_t s = 0; s < parsed.sections.size(); ++s) {
        for (const FragmentPtr& fragment : parsed.sections[s]) out += fragment->ToFormatString();
        // A last empty section was written as ";;" at the end of the code.
        if (s + 1 < parsed.sections.size() || parsed.sections[s].empty()) out += u";";
    }
    return out;
}

std::u16string RandomCode(std::mt19937& random) {
    static const std::u16string alphabet = u"0#?.,%Ee+-\"\\_*;@AM/Pbdghmrsy[]$<>=Red12 :()xK\u20AC";
    static const std::u16string_view pieces[] = {
        u"[Red]",   u"[h]",     u"[mm]",  u"[ss]",    u"[$\u20AC-407]",
        u"[$-409]", u"[>=100]", u"AM/PM", u"A/P",     u"yyyy",
        u"mmm",     u"dd",      u"hh",    u"ss",      u"b1",
        u"0.00",    u"#,##0",   u"E+00",  u"\"txt\"", u"[$kr]",
    };
    std::uniform_int_distribution<int> length(1, 24);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> coin(0, 3);
    std::u16string code;
    for (int i = length(random); i > 0; --i) {
        if (coin(random) == 0)
            code += pieces[piece(random)];
        else
            code.push_back(alphabet[letter(random)]);
    }
    return code;
}

TEST(NumberFormatRobustnessTest, RandomCodesParsePrintAndRender) {
    ResetNumberFormatState();
    SetUserLocale(ReadLocaleInfo("C"));
    std::mt19937 random(20240101);
    const double values[] = {0, -0.0, 1234.5678, -0.5, 45292.75, 1e300, -1e-300, 2958465.9999};
    int valid = 0;
    for (int round = 0; round < 10000; ++round) {
        std::u16string code = RandomCode(random);
        std::uint32_t position = 0;
        bool checked = CheckNumberFormat(code, &position);
        EXPECT_LE(position, code.size());
        bool parsed = true;
        std::u16string printed;
        FormatKind kind = FormatKind::Undetermined;
        try {
            const ParsedNumberFormat& result = ParseNumberFormat(code, true);
            printed = Print(result);
            kind = result.kind;
        } catch (const NumberFormatError&) {
            parsed = false;
        }
        ASSERT_EQ(checked, parsed) << xftest::Narrow(code);
        // Dropped brackets and a trailing "b" leave no fragment behind.
        if (parsed && !printed.empty()) {
            ++valid;
            try {
                const ParsedNumberFormat& again = ParseNumberFormat(printed, false);
                EXPECT_EQ(Print(again), printed) << xftest::Narrow(code);
            } catch (const NumberFormatError& e) {
                ADD_FAILURE() << xftest::Narrow(code) << " printed as " << xftest::Narrow(printed) << ": "
                              << e.what();
            }
        }
        (void)ConvertNumberFormat(code);
        for (double value : values) {
            std::u16string text = FormatNumber(value, code);
            EXPECT_FALSE(text.empty() && parsed && kind == FormatKind::Undetermined);
        }
    }
    EXPECT_GT(valid, 700);  // the alphabet yields enough valid codes to mean something
    ResetNumberFormatState();
}

}  // namespace
}  // namespace Vexlor::Import::Parsers
