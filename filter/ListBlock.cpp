/*
 * Measures all strings first, then copies them into a single global block, each followed by a NUL,
 * with one more NUL at the end.
 */
#include "filter/ListBlock.h"

#include <cstring>
#include <limits>

namespace Vexlor {
namespace {

template <typename Text>
HGLOBAL MakeBlock(std::span<const Text> texts) {
    // For "ab" and "c" this grows from 1 to 4 to 6 units, 12 bytes.
    std::size_t units = 1;  // the final NUL
    for (const auto& text : texts) {
        if (text.size() > std::numeric_limits<std::size_t>::max() / 4 - units) return nullptr;
        units += text.size() + 1;
    }
    // A fixed block's handle is its address, so it is written without locking.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, units * sizeof(WCHAR));
    if (!block) return nullptr;
    auto* out = static_cast<WCHAR*>(block);
    for (const auto& text : texts) {
        if (!text.empty()) std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
        out += text.size();
        *out++ = 0;
    }
    *out = 0;
    return block;
}

}  // namespace

HGLOBAL MakeListBlock(std::span<const std::u16string> texts) { return MakeBlock(texts); }
HGLOBAL MakeListBlock(std::span<const std::u16string_view> texts) { return MakeBlock(texts); }

}  // namespace Vexlor
