// Fails one chosen allocation of a call: every form of operator new is
// counted while armed, and the Nth one fails (std::bad_alloc, or NULL from
// the nothrow forms). zlib and expat allocate through the library's
// operator new, so their allocations fail here too. The font stack
// (fontconfig, FreeType) allocates with malloc and is never failed: its
// process-wide caches are not ours to harden.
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

}  // namespace xftest::alloc
