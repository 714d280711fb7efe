// Large blocks taken straight from the system's pages, and one spare run of
// pages handed from the block that no longer needs it to the next large
// block. First touching a fresh page costs far more than writing it: an
// import reuses the pages of a part it has read for the output it writes,
// instead of returning them to the system and taking new ones.
//
// The spare is kept only between two steps of one call: the exported
// functions drop it before they return (SparePagesScope), so nothing is
// held between calls. Tested by tests/platform/PagesTest.cpp.
#pragma once

#include <cstddef>

namespace Vexlor::Platform {

// Blocks at least this large are worth their own pages.
inline constexpr std::size_t kPagedBlockBytes = std::size_t(1) << 20;

// A page-aligned run of at least bytes (more than 0), the spare one when
// there is one; null when the system has none. Zero-filled when zero is
// set; otherwise bytes a spare run held may remain.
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
// Keeps a run, of which only the first written bytes may be other than
// zero, as the spare for the next AllocatePages; a spare kept before is
// returned to the system.
void KeepSparePages(void* pages, std::size_t bytes, std::size_t written);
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
