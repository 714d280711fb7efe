// The tree keeps its layers one-way and its "Tested by" notes true; the
// checks themselves are shown to fail on a small tree made to break them.
#include "tree/IncludeLayers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TestPaths.h"

namespace {
namespace fs = std::filesystem;

// One finding a line. Comparing the joined text with an empty string makes a failing test print
// the findings themselves, not just their number.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

TEST(SourceTree, IncludesOnlyItsOwnAndLowerLayers) {
    EXPECT_EQ(Joined(xftest::UpwardIncludes(xftest::SourceDir())), "");
}

TEST(SourceTree, TestedByNotesNameExistingFiles) {
    EXPECT_EQ(Joined(xftest::MissingTestedBy(xftest::SourceDir())), "");
}

// Each test gets an empty tree of its own to fill with Write. The process id in the folder's name
// keeps test processes that run at the same time apart, and the tree is removed before as well as
// after a test, so leftovers of an aborted run cannot add findings.
class BrokenTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("xf-layers-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* folder : {"base", "package", "import", "tests/package"})
            fs::create_directories(root / folder);
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }
    fs::path root;
};

TEST_F(BrokenTree, AnUpwardIncludeIsFound) {
    Write("base/Low.h", "#pragma once\n");
    Write("import/High.h", "#pragma once\n#include \"package/Mid.h\"\n#include \"base/Low.h\"\n");
    // The third line has spaces before and after the hash sign, which the scan must skip; the
    // angle-bracket include must not count.
    Write("package/Mid.cpp",
          "#include \"package/Mid.h\"\n#include <vector>\n  #  include \"import/High.h\"\n");
    // Here the folder is reached through "../", which has to be stripped before import is
    // recognised.
    Write("package/Mid.h", "#include \"../import/High.h\"\n");
    EXPECT_EQ(Joined(xftest::UpwardIncludes(root)).size() > 0, true);
    const auto findings = xftest::UpwardIncludes(root);
    ASSERT_EQ(findings.size(), 2u) << Joined(findings);
    EXPECT_NE(Joined(findings).find("package/Mid.cpp:3: includes import/"), std::string::npos);
    EXPECT_NE(Joined(findings).find("package/Mid.h:1: includes import/"), std::string::npos);
}

TEST_F(BrokenTree, AMissingTestedByPathIsFound) {
    Write("tests/package/ThereTest.cpp", "");
    Write("package/There.h", "// Reads things.\n// Tested by tests/package/ThereTest.cpp.\n");
    // The note wraps over two comment lines and names one path that exists and one that does not,
    // so exactly one finding is due.
    Write("package/Gone.h",
          "// Reads things. Tested by tests/package/ThereTest.cpp and\n// tests/package/GoneTest.cpp.\n");
    const auto findings = xftest::MissingTestedBy(root);
    ASSERT_EQ(findings.size(), 1u) << Joined(findings);
    EXPECT_NE(findings[0].find("package/Gone.h: Tested by tests/package/GoneTest.cpp"), std::string::npos);
}

}  // namespace
