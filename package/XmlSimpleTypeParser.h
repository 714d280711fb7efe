// Reading XML simple-type values from UTF-16 text in one place, with the
// rules every reader shares: booleans, the strict number reader, 32-bit
// integers, hex and indexed/theme/tinted colours; plus two text splitters.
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

#include "package/DomNode.h"

namespace Vexlor::Import {

// Colours are 0x00BBGGRR (red in the low byte), with three marker values.
inline constexpr std::uint32_t kNoColor = 0x80000000u;
inline constexpr std::uint32_t kAutoForeground = 0x40000000u;  // system window text
inline constexpr std::uint32_t kAutoBackground = 0x50000000u;  // system window

// The 64 default indexed colours as 0x00BBGGRR; index 64 is the automatic
// foreground, 65 the automatic background.
[[nodiscard]] std::uint32_t IndexedColor(std::uint32_t index);

class XmlSimpleTypeParser {
public:
    // "1", "true", "on" -> true; "0", "false", "off" -> false; anything else
    // (also "TRUE") is not a boolean.
    static bool ParseBool(std::u16string_view text, bool* value);

    // The whole text as a decimal number: optional sign, digits with an
    // optional "." and fraction, optional exponent; nothing before or after
    // (no blanks, no thousands separators, no "%", no "inf" or "nan"). A
    // value too large for a double is refused; one too small reads as it
    // rounds.
    static bool ParseDouble(std::u16string_view text, double* value);

    // A leading number as the C library's strtol / strtoul read it (leading
    // white space, a sign, and for hex an optional "0x"; trailing characters
    // ignored), refused when there is no digit or the value leaves the
    // 32-bit range of the type. A minus sign on the unsigned forms negates
    // modulo 2^32.
    static bool TryParseInt(std::u16string_view text, std::int32_t* value);
    static bool TryParseUnsigned(std::u16string_view text, std::uint32_t* value);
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

// The state of SplitString: pieces are appended to what it already holds.
struct StringSplitter {
    std::vector<std::shared_ptr<std::u16string>> pieces;
    std::u16string delimiters;  // each character is a delimiter
    std::uint32_t count = 0;    // the number of pieces after the last call
};

// Cuts text at the delimiters; runs of delimiters, and delimiters at either
// end, give no empty pieces. An empty text adds nothing and leaves count.
void SplitString(StringSplitter& splitter, std::u16string_view text);

// The texts of a buffer of NUL-separated texts: a NUL outside a text is an
// empty text of its own (a pointer to that NUL); a text not ended by a NUL
// within length is dropped. NULL or length 0: none. The pointers point into
// the buffer.
[[nodiscard]] std::vector<const char16_t*> SplitNulSeparatedList(const char16_t* buffer, std::uint32_t length);

}  // namespace Vexlor::Import
