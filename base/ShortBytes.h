// Equality of short byte strings, as names and references are, without a
// call: two words from each end, which may overlap, none read past either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vexlor {

namespace ShortBytesDetail {

template <class Word>
[[gnu::always_inline]] inline Word LoadWord(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

template <class Word>
[[gnu::always_inline]] inline bool SameEnds(const char* a, const char* b, std::size_t size) {
    return ((LoadWord<Word>(a) ^ LoadWord<Word>(b)) |
            (LoadWord<Word>(a + size - sizeof(Word)) ^ LoadWord<Word>(b + size - sizeof(Word)))) == 0;
}

}  // namespace ShortBytesDetail

// Whether the size bytes at a and b are the same, for up to 16 of them.
[[gnu::always_inline]] inline bool SameShortBytes(const char* a, const char* b, std::size_t size) {
    using ShortBytesDetail::SameEnds;
    if (size >= 8) return SameEnds<std::uint64_t>(a, b, size);
    if (size >= 4) return SameEnds<std::uint32_t>(a, b, size);
    if (size >= 2) return SameEnds<std::uint16_t>(a, b, size);
    return size == 0 || *a == *b;
}

}  // namespace Vexlor
