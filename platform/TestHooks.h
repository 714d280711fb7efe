// Test-only controls of the platform layer; not exported from the shared
// library, so only tests that link the folder archives can use them.
#pragma once

#include <cstddef>

#include "xlsxfilter.h"

namespace Vexlor::Platform::TestHooks {

// True while the handle (fixed pointer or movable handle) is allocated.
[[nodiscard]] bool IsGlobalHandleLive(HGLOBAL mem);
// The lock count of a movable handle; 0 for fixed or dead handles.
[[nodiscard]] unsigned GlobalLockCount(HGLOBAL mem);
// Number of live global memory handles.
[[nodiscard]] std::size_t LiveGlobalHandleCount();

// The next call of the named kind fails (once), as when memory runs out.
void FailNextGlobalAlloc();
void FailNextGlobalLock();
void FailNextGlobalReAlloc();
// Clears the pending failures above.
void ResetGlobalFailures();
// While set, every BSTR fails to be made, as when memory runs out.
void FailBstrAllocations(bool fail);

// The size of the spare run of pages (0: none).
[[nodiscard]] std::size_t SparePageBytes();
// Turns the reuse of spare pages on or off, as XF_PAGE_REUSE does; returns
// whether it was on.
bool SetPageReuse(bool on);

}  // namespace Vexlor::Platform::TestHooks
