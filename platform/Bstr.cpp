/*
 * Makes, measures and frees strings that each live in one malloc block of a 4-byte length, the
 * text and a closing zero; callers hold a pointer just past the length, and measuring and freeing
 * step back over it.
 */
#include "platform/Bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/TestHooks.h"

namespace {

bool failAllocations = false;  // a test's switch: every string fails to be made

constexpr std::size_t kPrefix = sizeof(std::uint32_t);
constexpr UINT kMaxLength = 0x3FFFFFF0u;  // the byte length must fit in 32 bits

std::size_t TextLength(const WCHAR* text) {
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

XF_API BSTR SysAllocStringLen(const WCHAR* text, UINT length) {
    if (length > kMaxLength || failAllocations) return nullptr;
    std::size_t bytes = std::size_t(length) * sizeof(WCHAR);
    auto* raw = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(WCHAR)));
    if (!raw) return nullptr;
    auto prefix = static_cast<std::uint32_t>(bytes);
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
    std::size_t n = TextLength(text);
    // Tested before the cast, which would wrap a count past 32 bits to a small length and cut the
    // text short.
    if (n > kMaxLength) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(n));
}

XF_API void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

XF_API UINT SysStringLen(BSTR text) {
    if (!text) return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
    // Read from the prefix without a scan, so zeros inside the text count too: 10 bytes give 5.
    return bytes / sizeof(WCHAR);
}

void Vexlor::Platform::TestHooks::FailBstrAllocations(bool fail) { failAllocations = fail; }
