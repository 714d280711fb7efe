// Global memory blocks as the host engine hands them over: GMEM_FIXED
// blocks whose handle is the data pointer, and GMEM_MOVEABLE blocks behind
// an opaque handle with a lock count. Sizes are exact; capacity is kept
// apart so that repeated growth stays linear overall. Every handle is
// looked up in a registry, so a bad or freed handle fails (GlobalSize 0,
// GlobalLock NULL, GlobalFree returns it) instead of touching memory.
// Tested by tests/platform/GlobalMemoryTest.cpp.
#pragma once

#include "xlsxfilter.h"
