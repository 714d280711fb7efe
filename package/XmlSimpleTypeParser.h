// Reading XML simple-type values from UTF-16 text in one place, with the
// rules every reader shares: booleans, the strict number reader, 32-bit
// integers, hex and indexed/theme/tinted colours. Booleans and integers are
// also read from the UTF-8 bytes the parser gives, by the same rules: their
// characters are ASCII, so a byte above 0x7F is never one of them. The text splitters are in
// base/TextSplit.h.
//
// Every output is set first (false, 0 or kNoColor) and changes only on
// success; a NULL output pointer is allowed. ParseDouble reads the whole text
// in the classic "C" notation, independent of any locale, and keeps no state.
// Tested by tests/package/XmlSimpleTypeParserTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/StrictNumber.h"
#include "package/DomNode.h"

namespace Vexlor::Import {

// Colours are 0x00BBGGRR (red in the low byte), with three marker values.
inline constexpr std::uint32_t kNoColor = 0x80000000u;
inline constexpr std::uint32_t kAutoForeground = 0x40000000u;  // system window text
inline constexpr std::uint32_t kAutoBackground = 0x50000000u;  // system window

// The 64 default indexed colours as 0x00BBGGRR; index 64 is the automatic
// foreground, 65 the automatic background.
[[nodiscard]] std::uint32_t IndexedColor(std::uint32_t index);

// Plain digits, as writers give every index and id: true and their value
// for one to nine of them and nothing else (which always fits), false for
// any other text, which TryParseInt reads in full.
template <typename Char>
[[nodiscard, gnu::always_inline]] inline bool ReadPlainDigits(std::basic_string_view<Char> text,
                                                              std::int32_t& value) {
    if (text.empty() || text.size() > 9) return false;
    std::int32_t plain = 0;
    for (const Char c : text) {
        const auto digit = static_cast<std::uint32_t>(c) - u'0';  // a unit below '0' wraps past 9
        if (digit > 9) return false;
        plain = plain * 10 + std::int32_t(digit);
    }
    value = plain;
    return true;
}

class XmlSimpleTypeParser {
public:
    // "1", "true", "on" -> true; "0", "false", "off" -> false; anything else
    // (also "TRUE") is not a boolean.
    static bool ParseBool(std::u16string_view text, bool* value);
    static bool ParseBool(std::string_view utf8, bool* value);

    // The strict number reader (base/StrictNumber.h).
    static bool ParseDouble(std::u16string_view text, double* value) {
        return ParseStrictDouble(text, value);
    }

    // A leading number as the C library's strtol / strtoul read it (leading
    // white space, a sign, and for hex an optional "0x"; trailing characters
    // ignored), refused when there is no digit or the value leaves the
    // 32-bit range of the type. A minus sign on the unsigned forms negates
    // modulo 2^32.
    static bool TryParseInt(std::u16string_view text, std::int32_t* value);
    static bool TryParseInt(std::string_view utf8, std::int32_t* value);
    static bool TryParseUnsigned(std::u16string_view text, std::uint32_t* value);
    static bool TryParseUnsigned(std::string_view utf8, std::uint32_t* value);
    static bool TryParseHex(std::u16string_view text, std::uint32_t* value);

    // Hue, saturation and lightness of a colour, each in [0, 1].
    static void RgbToHsl(std::uint32_t colour, double* hue, double* saturation, double* lightness);
    static double HueToRgb(double p, double q, double t);

    // The colour of a colour element (color, fgColor, bgColor ...) from its
    // SpreadsheetML indexed, rgb, theme and tint attributes; later attributes
    // override earlier ones. false: no colour given.
    static bool ParseColor(const std::vector<std::shared_ptr<DOM::Attribute>>& attributes,
                           std::uint32_t* colour, const std::vector<std::uint32_t>& themeColors);

    // "RRGGBB" or "AARRGGBB" (alpha dropped) -> 0x00BBGGRR.
    static bool ParseHexColor(std::u16string_view text, std::uint32_t* colour);
};

}  // namespace Vexlor::Import
