/*
 * Gives tests the source root from the environment, and whole files as byte strings.
 */
#include "support/TestPaths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace xftest {

std::string SourceDir() {
    const char* dir = std::getenv("XF_SOURCE_DIR");
    // A variable that is set but empty also yields the working directory.
    return dir && *dir ? dir : ".";
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace xftest
