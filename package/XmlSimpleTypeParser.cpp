/*
 * Reads attribute values, as UTF-16 or UTF-8, into booleans, integers and colours. The integer
 * readers share ReadMagnitude and differ in the range they accept. Outputs may be null; otherwise
 * they are first set to zero, false or kNoColor, which is what a failed parse leaves behind.
 * ParseColor builds on these: an indexed, rgb or theme attribute gives the base colour, and a tint
 * then moves its lightness through HSL and back.
 */
#include "package/XmlSimpleTypeParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "package/XmlNames.h"

namespace Vexlor::Import {
namespace {

// Written as RRGGBB; IndexedColor swaps the bytes on the way out. Entries 8 to 15 repeat entries 0
// to 7.
constexpr std::array<std::uint32_t, 64> kPaletteRgb = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF,
    0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
    0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080,
    0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC,
    0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300,
    0x993300, 0x993366, 0x333399, 0x333333,
};

// Swaps red and blue, since colours here hold red in the low byte: 0xFF9900 becomes 0x0099FF.
constexpr std::uint32_t RgbToColor(std::uint32_t rrggbb) {
    return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

// Units compare as unsigned numbers: a UTF-8 byte above 0x7F is none of these.
constexpr std::uint32_t Unit(char16_t c) { return c; }
constexpr std::uint32_t Unit(char c) { return static_cast<unsigned char>(c); }

bool IsDigit(std::uint32_t c) { return c >= u'0' && c <= u'9'; }
bool IsCSpace(std::uint32_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int HexDigit(std::uint32_t c) {
    if (c >= u'0' && c <= u'9') return int(c - u'0');
    if (c >= u'a' && c <= u'f') return int(c - u'a' + 10);
    if (c >= u'A' && c <= u'F') return int(c - u'A' + 10);
    return -1;
}

// The strtol / strtoul prefix: white space, sign, optional "0x" (hex only),
// then digits. The magnitude saturates above 2^33 so that any overflow is
// seen; false when no digit is there.
template <typename Char>
bool ReadMagnitude(std::basic_string_view<Char> text, int base, bool& negative, std::uint64_t& magnitude) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(Unit(text[i]))) ++i;
    negative = false;
    if (i < text.size() && (Unit(text[i]) == u'+' || Unit(text[i]) == u'-'))
        negative = Unit(text[i++]) == u'-';
    // The prefix is skipped only when a hex digit follows it. In "0xg" the "0" is read as the
    // number and reading stops at the x.
    if (base == 16 && i + 2 < text.size() && Unit(text[i]) == u'0' &&
        (Unit(text[i + 1]) == u'x' || Unit(text[i + 1]) == u'X') && HexDigit(Unit(text[i + 2])) >= 0)
        i += 2;
    magnitude = 0;
    bool any = false;
    // The cap lies above every 32-bit value, so a capped number still fails the callers' range
    // tests. It is also small enough that cap times 16 plus a digit fits in 64 bits, however many
    // digits follow.
    constexpr std::uint64_t kCap = std::uint64_t(1) << 34;
    for (; i < text.size(); ++i) {
        const std::uint32_t c = Unit(text[i]);
        const int d = base == 16 ? HexDigit(c) : (IsDigit(c) ? int(c - u'0') : -1);
        // The first character that is no digit ends the number without an error: "12abc" gives 12.
        if (d < 0) break;
        any = true;
        magnitude =
            std::min(kCap, magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d));
    }
    return any;
}

// A minus sign wraps as in strtoul, so "-1" gives 0xFFFFFFFF; the range test applies to the
// magnitude, before the sign.
template <typename Char>
bool ReadUnsigned(std::basic_string_view<Char> text, int base, std::uint32_t* value) {
    if (value) *value = 0;
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!ReadMagnitude(text, base, negative, magnitude) || magnitude > 0xFFFFFFFFu) return false;
    const auto v = static_cast<std::uint32_t>(magnitude);
    if (value) *value = negative ? static_cast<std::uint32_t>(0u - v) : v;
    return true;
}

template <typename Char>
bool ReadInt(std::basic_string_view<Char> text, std::int32_t* value) {
    if (value) *value = 0;
    // Text that the quick path refuses, such as a signed number, goes on to the general one.
    if (std::int32_t plain = 0; ReadPlainDigits(text, plain)) {
        if (value) *value = plain;
        return true;
    }
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!ReadMagnitude(text, 10, negative, magnitude)) return false;
    // The magnitude is at most 2^34, so giving it a sign in 64 bits cannot overflow. The range
    // test then accepts "-2147483648" and refuses "2147483648".
    const std::int64_t v =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
    if (value) *value = static_cast<std::int32_t>(v);
    return true;
}

template <typename Char>
bool ReadBool(std::basic_string_view<Char> text, bool* value) {
    if (value) *value = false;
    // Most flags are written as one digit: no table search for them.
    if (text.size() == 1 && (Unit(text[0]) == u'0' || Unit(text[0]) == u'1')) {
        if (value) *value = Unit(text[0]) == u'1';
        return true;
    }
    const std::int32_t id = LookupBoolean(text);
    if (id == kNotInTable) return false;
    // A spelling that is in the table but is none of these three reads as false, and the parse
    // still succeeds.
    if (value) *value = id == BooleanID::One || id == BooleanID::True || id == BooleanID::On;
    return true;
}

}  // namespace

// Indexes 64 and 65 give the automatic colours, and anything higher gives kNoColor.
std::uint32_t IndexedColor(std::uint32_t index) {
    if (index < kPaletteRgb.size()) return RgbToColor(kPaletteRgb[index]);
    if (index == 64) return kAutoForeground;
    if (index == 65) return kAutoBackground;
    return kNoColor;
}

bool XmlSimpleTypeParser::ParseBool(std::u16string_view text, bool* value) { return ReadBool(text, value); }
bool XmlSimpleTypeParser::ParseBool(std::string_view utf8, bool* value) { return ReadBool(utf8, value); }

bool XmlSimpleTypeParser::TryParseInt(std::u16string_view text, std::int32_t* value) {
    return ReadInt(text, value);
}
bool XmlSimpleTypeParser::TryParseInt(std::string_view utf8, std::int32_t* value) {
    return ReadInt(utf8, value);
}

bool XmlSimpleTypeParser::TryParseUnsigned(std::u16string_view text, std::uint32_t* value) {
    return ReadUnsigned(text, 10, value);
}
bool XmlSimpleTypeParser::TryParseUnsigned(std::string_view utf8, std::uint32_t* value) {
    return ReadUnsigned(utf8, 10, value);
}

bool XmlSimpleTypeParser::TryParseHex(std::u16string_view text, std::uint32_t* value) {
    return ReadUnsigned(text, 16, value);
}

// Gives all three results in the range 0 to 1, hue as a fraction of a full turn. For 0x0099FF, red
// is 1, green 0.6 and blue 0, so lightness is 0.5, saturation 1 and hue 0.6 / 6 = 0.1.
void XmlSimpleTypeParser::RgbToHsl(std::uint32_t colour, double* hue, double* saturation, double* lightness) {
    const double r = (colour & 0xFF) / 255.0;
    const double g = ((colour >> 8) & 0xFF) / 255.0;
    const double b = ((colour >> 16) & 0xFF) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) / 2;
    double h = 0, s = 0;
    // A grey has no hue and would divide by zero below, so it keeps hue and saturation 0.
    if (max != min) {
        const double d = max - min;
        s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
        // Comparing doubles for equality is sound here because max is a copy of one of the three.
        // The 6 added in the red case keeps the hue from going negative.
        if (max == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (max == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    if (hue) *hue = h;
    if (saturation) *saturation = s;
    if (lightness) *lightness = l;
}

// Gives one channel, where p and q are its lowest and highest value and t is the hue shifted by a
// third of a turn for red or blue. Such a t is at most a third outside 0 to 1, so one correction
// is enough.
double XmlSimpleTypeParser::HueToRgb(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

bool XmlSimpleTypeParser::ParseColor(const std::vector<std::shared_ptr<DOM::Attribute>>& attributes,
                                     std::uint32_t* colourOut,
                                     const std::vector<std::uint32_t>& themeColors) {
    if (colourOut) *colourOut = kNoColor;
    std::uint32_t colour = kNoColor;
    // Applied after the loop, so it does not matter where the tint stands among the attributes.
    double tint = 0;
    for (const std::shared_ptr<DOM::Attribute>& attribute : attributes) {
        // Other namespaces are skipped; both the transitional and the strict spreadsheet namespace
        // count.
        if (attribute->namespaceId != NamespaceID::SpreadsheetML &&
            attribute->namespaceId != NamespaceID::SpreadsheetMLStrict)
            continue;
        const std::u16string_view text(attribute->value);
        switch (attribute->nameId) {
            case AttributeID::indexed: {
                // Each base colour attribute replaces the one before it, even when its own value
                // is bad: an index of 70 after a valid rgb leaves no colour.
                colour = kNoColor;
                std::int32_t n = 0;
                if (TryParseInt(text, &n) && n >= 0 && n <= 65)
                    colour = IndexedColor(static_cast<std::uint32_t>(n));
                break;
            }
            case AttributeID::rgb: ParseHexColor(text, &colour); break;
            case AttributeID::theme: {
                colour = kNoColor;
                std::int32_t n = 0;
                if (TryParseInt(text, &n) && n >= 0 && static_cast<std::size_t>(n) < themeColors.size()) {
                    // Theme indexes count lt1 before dk1 and lt2 before dk2.
                    const std::size_t position =
                        n < 4 ? static_cast<std::size_t>(n ^ 1) : static_cast<std::size_t>(n);
                    // n ^ 1 swaps 0 with 1 and 2 with 3, and can lead past the end of a short
                    // list: with three theme colours, n = 2 passes the first test but gives
                    // position 3.
                    if (position < themeColors.size()) {
                        colour = themeColors[position];
                        if (colour == kAutoForeground) colour = 0x000000;
                        if (colour == kAutoBackground) colour = 0xFFFFFF;
                    }
                }
                break;
            }
            case AttributeID::tint: ParseDouble(text, &tint); break;
            default: break;
        }
    }
    if (colour == kNoColor) return false;
    // Without a tint the colour is returned as it is, so an indexed 64 or 65 keeps its automatic
    // value. Only a tint needs real channels and replaces these with black or white.
    if (tint == 0) {
        if (colourOut) *colourOut = colour;
        return true;
    }
    tint = std::clamp(tint, -1.0, 1.0);
    if (colour == kAutoForeground) colour = 0x000000;
    if (colour == kAutoBackground) colour = 0xFFFFFF;
    double h = 0, s = 0, l = 0;
    RgbToHsl(colour, &h, &s, &l);
    // A negative tint scales lightness towards 0 and a positive one moves it towards 1, so -1
    // gives black and 1 gives white.
    l = tint < 0 ? l * (1 + tint) : l + (1 - l) * tint;
    double r = l, g = l, b = l;
    if (s != 0) {
        // p and q lie equally far from l. For 0x0099FF with tint 0.5, l is 0.75, q is 1 and p is
        // 0.5; the channels come to 1, 0.8 and 0.5, that is 255, 204 and 128, and the result is
        // 0x80CCFF.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = HueToRgb(p, q, h + 1.0 / 3);
        g = HueToRgb(p, q, h);
        b = HueToRgb(p, q, h - 1.0 / 3);
    }
    auto byte = [](double component) {
        return static_cast<std::uint32_t>(std::clamp(std::round(component * 255), 0.0, 255.0));
    };
    if (colourOut) *colourOut = byte(r) | (byte(g) << 8) | (byte(b) << 16);
    return true;
}

// Takes RRGGBB or AARRGGBB and drops the alpha, so "FF0000" and "80FF0000" both give 0x0000FF.
bool XmlSimpleTypeParser::ParseHexColor(std::u16string_view text, std::uint32_t* colour) {
    if (colour) *colour = kNoColor;
    // Declared outside the if because text may point into it until the number has been read.
    std::u16string padded;
    if (text.size() == 6) {
        padded = u"FF";
        padded += text;
        text = padded;
    }
    if (text.size() != 8) return false;
    std::uint32_t argb = 0;
    if (!TryParseHex(text, &argb)) return false;
    if (colour) *colour = RgbToColor(argb & 0xFFFFFF);
    return true;
}

}  // namespace Vexlor::Import
