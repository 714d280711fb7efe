// The source tree's one-way layering, checked over the text of the tree: a
// file may include only headers of its own layer or of the layers below it,
// and a header's "Tested by" paths must exist. Read as text, so it needs no
// build of the files it checks.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace xftest {

// The layers, lowest first; formula/ and calc/ share one.
inline const std::vector<std::vector<std::string>> kLayers = {
    {"base"},   {"platform"}, {"package"}, {"numfmt"}, {"formula", "calc"},
    {"import"}, {"hostdoc"},  {"filter"},  {"tools"},
};

// "file:line: includes folder/Header.h from a higher layer", one a finding.
std::vector<std::string> UpwardIncludes(const std::filesystem::path& root);

// "header: Tested by path that does not exist", one a finding.
std::vector<std::string> MissingTestedBy(const std::filesystem::path& root);

}  // namespace xftest
