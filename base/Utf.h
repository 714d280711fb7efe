// Conversion between UTF-16 and UTF-8. Header-only, so that the host program,
// which links only the shared library's exports, uses the same code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Vexlor::Platform {

// What a surrogate without its partner becomes in UTF-8.
enum class LoneSurrogate {
    Replace,  // U+FFFD
    Encode,   // its own three bytes, as if it were a character
};

// The code point at text[i], a surrogate pair read as one; i is left on its
// last unit.
[[nodiscard]] inline char32_t CodePointAt(std::u16string_view text, std::size_t& i, LoneSurrogate lone) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        return 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp >= 0xD800 && cp <= 0xDFFF && lone == LoneSurrogate::Replace) return 0xFFFD;
    return cp;
}

// cp is at most U+10FFFF.
inline void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

[[nodiscard]] inline std::string ToUtf8(std::u16string_view text,
                                        LoneSurrogate lone = LoneSurrogate::Replace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) AppendUtf8(out, CodePointAt(text, i, lone));
    return out;
}

// A code point above U+10FFFF becomes U+FFFD.
inline void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        out.push_back(u'\uFFFD');
    }
}

// A lead byte with its continuation bytes decodes when the value is at most
// U+10FFFF and no surrogate; any other byte becomes one U+FFFD.
[[nodiscard]] inline std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 || (c >> 4) == 14 || (c >> 3) == 30) {
            length = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            char32_t v = c & (0x3F >> (length - 1));
            bool ok = i + length <= text.size();
            for (std::size_t k = 1; ok && k < length; ++k) {
                auto d = static_cast<unsigned char>(text[i + k]);
                if ((d >> 6) != 2) ok = false;
                v = (v << 6) | (d & 0x3F);
            }
            if (ok && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
                cp = v;
            else
                length = 1;
        }
        i += length;
        AppendUtf16(out, cp);
    }
    return out;
}

// Appends UTF-8 text to a UTF-16 string (surrogate pairs for characters
// beyond U+FFFF). A lead byte with too few bytes left ends the text as one
// U+FFFD; any other invalid sequence replaces its first byte by U+FFFD and
// goes on after it. Runs of ASCII are copied as runs (the texts shape of
// bench/ImportBench.cpp).
inline void AppendUtf8(std::u16string& out, std::string_view utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            const auto* run = p;
            // Eight bytes at a time while none has its high bit.
            for (std::uint64_t word = 0; end - run >= 8; run += 8) {
                std::memcpy(&word, run, 8);
                if ((word & 0x8080808080808080u) != 0) break;
            }
            while (run < end && *run < 0x80) ++run;
            // Widened in place: append from byte iterators builds a
            // temporary string first.
            const std::size_t at = out.size();
            out.resize(at + std::size_t(run - p));
            std::copy(p, run, out.begin() + std::ptrdiff_t(at));
            p = run;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(u'\uFFFD');
            ++p;
            continue;
        }
        if (end - p <= extra) {
            out.push_back(u'\uFFFD');
            p = end;
            break;
        }
        bool valid = true;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (!valid || (extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
            out.push_back(u'\uFFFD');
            ++p;
            continue;
        }
        p += extra + 1;
        AppendUtf16(out, cp);
    }
}

}  // namespace Vexlor::Platform
