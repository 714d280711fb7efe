/*
 * Reads the source files of the layer folders as plain text and reports broken rules as lines of
 * text; an empty result means nothing was found. ForEachSource drives both checks, handing a
 * callback each file together with the layer folder it was found under. UpwardIncludes turns that
 * folder and the folder of a quoted include into layer numbers with LayerOf and compares them.
 * MissingTestedBy joins the comments of a header, cuts out the sentence after "Tested by " and
 * looks up the paths that PathsIn finds there.
 */
#include "tree/IncludeLayers.h"

#include <fstream>
#include <optional>
#include <string>

namespace xftest {
namespace fs = std::filesystem;

namespace {

// The number is the index in kLayers, so a larger one is a higher layer: base is 0, package 2, and
// formula and calc are both 4. A folder outside the table has no layer, and includes from it are
// not judged.
std::optional<std::size_t> LayerOf(const std::string& folder) {
    for (std::size_t i = 0; i < kLayers.size(); ++i)
        for (const std::string& name : kLayers[i])
            if (name == folder) return i;
    return std::nullopt;
}

bool IsSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c";
}

// Every source file of the layered folders, with its layer.
template <typename Visit>
void ForEachSource(const fs::path& root, Visit visit) {
    for (const auto& layer : kLayers)
        for (const std::string& folder : layer) {
            // recursive_directory_iterator throws on a folder that does not exist, and a small
            // test tree has only some of the layers.
            if (!fs::is_directory(root / folder)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(root / folder))
                if (entry.is_regular_file() && IsSource(entry.path())) visit(entry.path(), folder);
        }
}

// The first folder of a quoted include ("import/X.h", "../base/Y.h"); empty
// for any other line.
std::string IncludedFolder(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    // compare stops at the end of the line, so a short directive such as "#if" is simply unequal
    // and needs no length check.
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '"') return {};
    ++i;
    while (line.compare(i, 3, "../") == 0) i += 3;
    const std::size_t slash = line.find('/', i);
    const std::size_t quote = line.find('"', i);
    // The slash must come before the closing quote: "X.h" names no folder and gives an empty
    // result.
    if (slash == std::string::npos || (quote != std::string::npos && quote < slash)) return {};
    return line.substr(i, slash - i);
}

bool IsPathChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '/' || c == '-';
}

// The file paths (words with a folder, ending in .cpp, .h or .c) in a text.
std::vector<std::string> PathsIn(const std::string& text) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < text.size();) {
        if (!IsPathChar(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsPathChar(text[end])) ++end;
        std::string word = text.substr(i, end - i);
        while (!word.empty() && word.back() == '.') word.pop_back();
        for (const std::string ext : {".cpp", ".h", ".c"}) {
            if (word.size() > ext.size() && word.compare(word.size() - ext.size(), ext.size(), ext) == 0 &&
                word.find('/') != std::string::npos) {
                paths.push_back(word);
                break;
            }
        }
        i = end;
    }
    return paths;
}

}  // namespace

std::vector<std::string> UpwardIncludes(const fs::path& root) {
    std::vector<std::string> findings;
    ForEachSource(root, [&](const fs::path& path, const std::string& folder) {
        // ForEachSource takes the folder from kLayers itself, so LayerOf finds it and the
        // dereference holds.
        const std::size_t own = *LayerOf(folder);
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string included = IncludedFolder(line);
            if (included.empty()) continue;
            const std::optional<std::size_t> used = LayerOf(included);
            // A file in package (2) that includes import/ (5) is a finding. Equal numbers pass,
            // which lets formula and calc include each other.
            if (used && *used > own)
                findings.push_back(fs::relative(path, root).string() + ":" + std::to_string(number) +
                                   ": includes " + included + "/ from a higher layer");
        }
    });
    return findings;
}

std::vector<std::string> MissingTestedBy(const fs::path& root) {
    std::vector<std::string> findings;
    ForEachSource(root, [&](const fs::path& file, const std::string&) {
        if (file.extension() != ".h") return;
        std::ifstream in(file);
        std::string line, comments;
        while (std::getline(in, line)) {
            const std::size_t at = line.find("//");
            // The added space keeps the last word of one line apart from the first of the next, so
            // a note may wrap over several lines.
            if (at != std::string::npos) comments += line.substr(at + 2) + " ";
        }
        // The paths after "Tested by", up to the end of its sentence.
        const std::string lead = "Tested by ";
        for (std::size_t at = comments.find(lead); at != std::string::npos;
             at = comments.find(lead, at + 1)) {
            const std::size_t from = at + lead.size();
            std::size_t end = from;
            // A full stop ends the sentence only before a space or the end of the text, so the one
            // inside "ATest.cpp" does not cut the path short.
            while (end < comments.size() &&
                   !(comments[end] == '.' && (end + 1 == comments.size() || comments[end + 1] == ' ')))
                ++end;
            for (const std::string& path : PathsIn(comments.substr(from, end - from)))
                if (!fs::exists(root / path))
                    findings.push_back(fs::relative(file, root).string() + ": Tested by " + path +
                                       " that does not exist");
        }
    });
    return findings;
}

}  // namespace xftest
