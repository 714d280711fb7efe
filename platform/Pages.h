// Large blocks taken straight from the system's pages, and one spare run of
// pages handed from the block that no longer needs it to the next large
// block. First touching a fresh page costs far more than writing it: an
// import reuses the pages of a part it has read for the output it writes,
// instead of returning them to the system and taking new ones.
//
// The spare is kept only between two steps of one call: the exported
// functions drop it before they return (SparePagesScope), so nothing is
// held between calls.
//
// The invariant: a run handed out zero-filled is all zeros, whatever the
// run's history. A spare may have passed through owners that did not ask
// for zeros and wrote less than the one before, so no owner's account of
// what it wrote is trusted: the whole run is cleared, which costs little
// beside faulting in fresh pages. Sanitizer builds fill every kept run
// with a pattern, so that a byte left uncleared shows in every import.
//
// XF_PAGE_REUSE=0 in the environment (read once) turns reuse off: every
// run is fresh from the system and none is kept. Tested by
// tests/platform/PagesTest.cpp and, on and off against each other, by
// tests/filter/PageReuseTest.cpp.
#pragma once

#include <cstddef>

namespace Vexlor::Platform {

// Blocks at least this large are worth their own pages.
inline constexpr std::size_t kPagedBlockBytes = std::size_t(1) << 20;

// Whether a kept run is filled with kKeptPagesPattern (sanitizer builds).
#ifdef XF_SANITIZE
inline constexpr bool kPoisonsKeptPages = true;
#else
inline constexpr bool kPoisonsKeptPages = false;
#endif
inline constexpr unsigned char kKeptPagesPattern = 0xA5;  // neither zero nor a plausible count

// A page-aligned run of at least bytes (more than 0), the spare one when
// there is one; null when the system has none. All zeros when zero is
// set; otherwise any bytes a spare run held may remain.
[[nodiscard]] void* AllocatePages(std::size_t bytes, bool zero);
// The run at pages, of oldBytes, as bytes (more than 0), perhaps moved, its
// content kept; null (the old run unchanged) when it cannot grow.
[[nodiscard]] void* ResizePages(void* pages, std::size_t oldBytes, std::size_t bytes);
// Returns a run to the system.
void FreePages(void* pages, std::size_t bytes);
// Readies the whole pages of [data, data + bytes), about to be written from
// the start, in one call rather than one fault at a time (nothing where the
// system cannot).
void PreparePages(void* data, std::size_t bytes);
// Keeps a run as the spare for the next AllocatePages; a spare kept before
// is returned to the system, and so is this one while reuse is off.
void KeepSparePages(void* pages, std::size_t bytes);
// Returns the spare run, if any, to the system.
void ReleaseSparePages();

// Releases the spare run when the scope ends.
class SparePagesScope {
public:
    SparePagesScope() = default;
    SparePagesScope(const SparePagesScope&) = delete;
    SparePagesScope& operator=(const SparePagesScope&) = delete;
    ~SparePagesScope() { ReleaseSparePages(); }
};

}  // namespace Vexlor::Platform
