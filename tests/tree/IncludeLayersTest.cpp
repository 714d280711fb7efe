// The tree keeps its layers one-way and its "Tested by" notes true; the
// checks themselves are shown to fail on a small tree made to break them.
#include "IncludeLayers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "support/TestPaths.h"

namespace {
namespace fs = std::filesystem;

// Findings are compared as one string, so a failed test prints each of them on its own line; no
// findings give "".
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Reads the real tree's order afresh for each test. A line that cannot be parsed throws, which
// fails the test calling this.
xftest::LayerOrder TheOrder() {
    return xftest::ReadLayerOrder(fs::path(xftest::SourceDir()) / xftest::kLayerOrderFile);
}

TEST(SourceTree, IncludesOnlyItsOwnAndLowerLayers) {
    EXPECT_EQ(Joined(xftest::IncludeFindings(xftest::SourceDir(), TheOrder())), "");
}

TEST(SourceTree, EverySourceFolderIsInTheLayerOrder) {
    EXPECT_EQ(Joined(xftest::UnlistedFolders(xftest::SourceDir(), TheOrder())), "");
}

TEST(SourceTree, TestedByNotesNameExistingFiles) {
    EXPECT_EQ(Joined(xftest::MissingTestedBy(xftest::SourceDir(), TheOrder())), "");
}

// A note or kind CMake would misread fails the tree's tests too.
TEST(LayerOrder, ALineCMakeCannotReadIsRefused) {
    // Notes, blank lines and the outside line make no layer, so six lines give three: include is
    // 0, base is 1, and formula and calc share 2.
    const xftest::LayerOrder order = xftest::ParseLayerOrder(
        "# notes\nheader include  # the header\nlibrary base\n\nlibrary formula calc\noutside tests bench\n");
    // Asserted, not expected, because the next line indexes layers[2].
    ASSERT_EQ(order.layers.size(), 3u);
    EXPECT_EQ(order.layers[2], (std::vector<std::string>{"formula", "calc"}));
    EXPECT_EQ(order.headerFolders, std::vector<std::string>{"include"});
    EXPECT_EQ(order.outside, (std::vector<std::string>{"tests", "bench"}));
    // One broken rule each: a list character inside a note, an unknown kind, a kind with no
    // folder, and brackets among the folders.
    for (const char* text :
         {"library base # one; two\n", "librar base\n", "library\n", "library base [x]\n"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(xftest::ParseLayerOrder(text), std::runtime_error);
    }
}

// A small tree in the temporary folder, with include as layer 0, base 1, package 2 and import 3.
// Each test gets a fresh fixture and writes the files it needs.
class BrokenTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's tree.
        root = fs::temp_directory_path() / ("xf-layers-" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same id may have left; a missing folder is no
        // error.
        fs::remove_all(root);
        // The include folder is listed but not made here, so tests that do not write to it also
        // cover a layer whose folder is absent.
        for (const char* folder : {"base", "package", "import", "tests/package"})
            fs::create_directories(root / folder);
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& name, const std::string& text) {
        fs::create_directories((root / name).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // check reads it.
        std::ofstream(root / name) << text;
    }
    fs::path root;
    const xftest::LayerOrder order = xftest::ParseLayerOrder(
        "header include\nlibrary base\nlibrary package\nlibrary import\noutside tests\n");
};

TEST_F(BrokenTree, EachWrongIncludeIsFound) {
    // These four headers stay for all rows and include nothing, so a finding can only come from
    // the row's own file. This one must exist: <xlsxfilter.h> has no folder to go by and is
    // recognised by finding the file under include.
    Write("include/xlsxfilter.h", "#pragma once\n");
    Write("base/Low.h", "#pragma once\n");
    Write("package/Mid.h", "#pragma once\n");
    Write("import/High.h", "#pragma once\n");
    struct Case {
        const char* file;
        const char* text;
        const char* finding;  // empty: none
    };
    const Case cases[] = {
        // Its own layer, lower ones, the public header, a header beside it, outside headers.
        {"import/Fine.cpp",
         "#include \"import/High.h\"\n#include \"package/Mid.h\"\n#include \"base/Low.h\"\n"
         "#include \"xlsxfilter.h\"\n#include \"High.h\"\n#include <vector>\n#include <sys/mman.h>\n",
         ""},
        // Upward, however it is spaced.
        {"package/Up.cpp", "#include \"package/Mid.h\"\n#include <vector>\n  #  include \"import/High.h\"\n",
         "package/Up.cpp:3: includes import/ from a higher layer"},
        // Angle brackets: through a folder of the tree, or a header folder's file.
        {"base/Angled.h", "#include <import/High.h>\n",
         "base/Angled.h:1: <import/High.h> is a header of the tree: include it in quotes"},
        {"base/Public.h", "#include <xlsxfilter.h>\n",
         "base/Public.h:1: <xlsxfilter.h> is a header of the tree: include it in quotes"},
        {"base/Lower.h", "#include <base/Low.h>\n",
         "base/Lower.h:1: <base/Low.h> is a header of the tree: include it in quotes"},
        // Paths relative to the file, upward or not.
        {"package/Back.h", "#include \"../import/High.h\"\n",
         "package/Back.h:1: \"../import/High.h\" is relative: name it from the source root"},
        {"base/Dot.h", "#include \"./../import/High.h\"\n",
         "base/Dot.h:1: \"./../import/High.h\" is relative: name it from the source root"},
        {"base/Beside.h", "#include \"./Low.h\"\n",
         "base/Beside.h:1: \"./Low.h\" is relative: name it from the source root"},
        {"base/Inner.h", "#include \"base/../import/High.h\"\n",
         "base/Inner.h:1: \"base/../import/High.h\" is relative: name it from the source root"},
        // Folders the order lists outside the layers, or not at all.
        {"base/Helper.h", "#include \"tests/package/Helper.h\"\n",
         "base/Helper.h:1: includes tests/, a folder the layer order does not list"},
        {"base/Page.h", "#include \"render/Page.h\"\n",
         "base/Page.h:1: includes render/, a folder the layer order does not list"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.file);
        Write(row.file, row.text);
        // Joined ends each finding with a line break, so the expected text needs one too, except
        // when nothing is expected.
        const std::string finding = *row.finding ? std::string(row.finding) + "\n" : std::string();
        EXPECT_EQ(Joined(xftest::IncludeFindings(root, order)), finding);
        // Without this, the faults of earlier rows would turn up in the findings of later ones.
        fs::remove(root / row.file);
    }
}

TEST_F(BrokenTree, ASourceFolderOutsideTheOrderIsFound) {
    // Two folders down, yet the finding names only render/, the folder directly under the root.
    Write("render/deep/Page.cpp", "#include \"import/High.h\"\n");
    Write("docs/notes.md", "");                // no sources
    Write("tests/package/ThereTest.cpp", "");  // listed outside
    Write(".hidden/Tool.cpp", "");
    Write("build/CMakeCache.txt", "");  // a build tree
    // Counts as a source by its extension; the cache file in build/ is what keeps the folder out
    // of the findings.
    Write("build/CMakeFiles/CompilerId.c", "");
    EXPECT_EQ(Joined(xftest::UnlistedFolders(root, order)),
              "render/: holds sources but is not in the layer order\n");
}

TEST_F(BrokenTree, AMissingTestedByPathIsFound) {
    Write("tests/package/ThereTest.cpp", "");
    Write("package/There.h", "// Reads things.\n// Tested by tests/package/ThereTest.cpp.\n");
    // The sentence wraps between its two paths, so the second is found only if the comment lines
    // are joined. ThereTest.cpp exists, which leaves one finding.
    Write("package/Gone.h",
          "// Reads things. Tested by tests/package/ThereTest.cpp and\n// tests/package/GoneTest.cpp.\n");
    const auto findings = xftest::MissingTestedBy(root, order);
    ASSERT_EQ(findings.size(), 1u) << Joined(findings);
    EXPECT_NE(findings[0].find("package/Gone.h: Tested by tests/package/GoneTest.cpp"), std::string::npos);
}

}  // namespace
