// File handles over POSIX descriptors: a HANDLE is the descriptor cast to a
// pointer-sized value. Reads and writes loop over partial transfers and
// EINTR, so a count comes back short only at end of file or on an error.
// Sizes and positions are 32-bit unless the caller asks for the high part;
// a size or position that does not fit fails (0xFFFFFFFF).
// Tested by tests/platform/FileHandleTest.cpp.
#pragma once

#include "xlsxfilter.h"

namespace Vexlor::Platform {

// The handle of an open descriptor, and back (-1 for a value that is no
// descriptor).
[[nodiscard]] HANDLE HandleFromDescriptor(int fd);
[[nodiscard]] int DescriptorFromHandle(HANDLE file);

}  // namespace Vexlor::Platform
