// Where the tests find files of the source tree (tests/data, examples).
#pragma once
#include <string>

namespace xftest {
// The source tree's root: $XF_SOURCE_DIR when set, else the working directory.
std::string SourceDir();
// Reads a whole file; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::string& path);
}  // namespace xftest
