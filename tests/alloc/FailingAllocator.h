// Fails one chosen allocation of a call: the global allocation functions
// (every form of operator new) and, outside sanitizer builds, the C
// allocations made by zlib and expat are counted while armed, and the Nth
// one fails (std::bad_alloc, or NULL from the nothrow forms and malloc).
// Allocations of the font stack (fontconfig, FreeType) are never failed:
// they keep process-wide caches that are not ours to harden.
// Used by the tests of this folder only; the executable replaces the
// allocation functions of the whole process.
#pragma once

#include <cstddef>

namespace xftest::alloc {

inline constexpr long kNever = -1;

// Counts from zero; the allocation numbered failAt fails (kNever: none).
void Arm(long failAt);
// Stops counting; returns how many allocations were counted since Arm.
long Disarm();
// True once the armed allocation has failed.
[[nodiscard]] bool Failed();
// Whether C allocations of zlib and expat are counted in this build.
[[nodiscard]] bool CountsCAllocations();

}  // namespace xftest::alloc
