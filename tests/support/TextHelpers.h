// Text helpers every test shares: UTF-16 shown as narrow text for traces and
// expected values, narrow text taken as UTF-16, and long inputs built by
// repetition. Each does one fixed thing; a test that needs another mapping
// names it for what it does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Utf.h"

namespace xftest {

// ASCII units as they are, every other unit (surrogates included) as '?', so
// that a trace stays readable and two texts that differ only outside ASCII
// look the same.
inline std::string Narrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
}

// Every character kept, as UTF-8; a lone surrogate becomes U+FFFD.
inline std::string Utf8(std::u16string_view text) { return Vexlor::Platform::ToUtf8(text); }

// Each byte as one UTF-16 unit; a byte above 0x7F is sign-extended, as a
// char converts, so use it for ASCII.
inline std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// piece written count times.
inline std::u16string Repeat(std::u16string_view piece, std::size_t count) {
    std::u16string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// piece written whole until the text is at least length units long (the last
// copy may pass it); empty for an empty piece.
inline std::u16string RepeatToLength(std::u16string_view piece, std::size_t length) {
    std::u16string out;
    if (piece.empty()) return out;
    while (out.size() < length) out += piece;
    return out;
}

}  // namespace xftest
