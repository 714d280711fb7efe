// The source tree's one-way layering, checked over the text of the tree: a
// file may include only headers of its own layer or of the layers below it,
// every folder holding sources is in the layer order, and a header's
// "Tested by" paths must exist. Read as text, so it needs no build of the
// files it checks. The order is cmake/layers.txt, which CMake builds from.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace xftest {

// Where the order lies in a source tree.
inline constexpr const char* kLayerOrderFile = "cmake/layers.txt";

struct LayerOrder {
    std::vector<std::vector<std::string>> layers;  // the checked folders, lowest layer first
    std::vector<std::string> headerFolders;        // on every include path: found by bare name
    std::vector<std::string> outside;              // use the layers, used by none, not checked
};

// The order in the text of a layer file; throws std::runtime_error naming a
// line it cannot read (or that CMake could not read as a list).
LayerOrder ParseLayerOrder(const std::string& text);
LayerOrder ReadLayerOrder(const std::filesystem::path& file);

// "file:line: what is wrong with the include", one a finding: an include of
// a higher layer or of a folder the order does not list, a path relative to
// the file, or a header of the tree in angle brackets.
std::vector<std::string> IncludeFindings(const std::filesystem::path& root, const LayerOrder& order);

// "folder/: holds sources but is not in the layer order", one a finding.
// Hidden folders and build trees (they hold CMakeCache.txt) are no sources.
std::vector<std::string> UnlistedFolders(const std::filesystem::path& root, const LayerOrder& order);

// "header: Tested by path that does not exist", one a finding.
std::vector<std::string> MissingTestedBy(const std::filesystem::path& root, const LayerOrder& order);

}  // namespace xftest
