/*
 * Turns the text of a layer file into a LayerOrder and checks a source tree against it by reading
 * the sources line by line. The parsed order is read-only input to the three checks, which walk
 * the tree under root and return their findings as strings; an empty vector means nothing was
 * found. The include check and the "Tested by" check share one walk over the layered folders,
 * which hands on each source with its layer index. The check for unlisted folders walks the
 * entries directly under root instead. No state is kept between calls.
 */
#include "IncludeLayers.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace xftest {
namespace fs = std::filesystem;

namespace {

// A larger index is a higher layer. Folders named on one line share an index, so they may include
// each other: after "library base" and "library formula calc", calc gives 1. A folder listed as
// outside has no layer and gives nullopt.
std::optional<std::size_t> LayerOf(const LayerOrder& order, const std::string& folder) {
    for (std::size_t i = 0; i < order.layers.size(); ++i)
        for (const std::string& name : order.layers[i])
            if (name == folder) return i;
    return std::nullopt;
}

bool IsListed(const LayerOrder& order, const std::string& folder) {
    // The optional is tested for presence, not for its number, so a folder of layer 0 counts as
    // listed.
    return LayerOf(order, folder) ||
           std::find(order.outside.begin(), order.outside.end(), folder) != order.outside.end();
}

bool IsSource(const fs::path& path) {
    // Only the last extension counts, compared with its dot and by exact case.
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c";
}

// Every source file of the layered folders, with its layer.
template <typename Visit>
void ForEachSource(const fs::path& root, const LayerOrder& order, Visit visit) {
    for (std::size_t layer = 0; layer < order.layers.size(); ++layer)
        for (const std::string& folder : order.layers[layer]) {
            // A folder may be in the order and absent from the tree; without this test the
            // iterator would throw on it.
            if (!fs::is_directory(root / folder)) continue;
            // Entries come in no specified order, so a caller that needs one has to sort.
            for (const auto& entry : fs::recursive_directory_iterator(root / folder))
                if (entry.is_regular_file() && IsSource(entry.path())) visit(entry.path(), layer);
        }
}

struct Include {
    bool angled = false;  // <path>, else "path"
    std::string path;
};

// The include on a line, if it is one ("#include", blanks allowed around #).
std::optional<Include> IncludeOn(const std::string& line) {
    // For `  #  include "import/High.h"` the index goes to 2 (the #), 5 (the word) and 13 (the
    // quote), and the path starts at 14.
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    // The comparison stops at the end of the line, so a short directive such as "#if" is just
    // unequal.
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
    i = line.find_first_not_of(" \t", i + 7);
    // Turns away a macro name after include, and longer words such as include_next, where the next
    // character is "_".
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return std::nullopt;
    const bool angled = line[i] == '<';
    const std::size_t end = line.find(angled ? '>' : '"', i + 1);
    if (end == std::string::npos) return std::nullopt;
    return Include{angled, line.substr(i + 1, end - i - 1)};
}

// "a/b" gives {"a", "b"}, "/a" gives {"", "a"}, and an empty path gives no parts at all, so
// callers must rule that out before taking front().
std::vector<std::string> PartsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::istringstream in(path);
    for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
    return parts;
}

// Whether <path> names a header of the tree: through a folder of the order,
// or a file the include path (the root and the header folders) finds.
bool IsTreeHeader(const fs::path& root, const LayerOrder& order, const std::string& path) {
    // The folder name alone decides here, outside folders included; the named file need not exist.
    if (IsListed(order, PartsOf(path).front())) return true;
    if (fs::is_regular_file(root / path)) return true;
    for (const std::string& folder : order.headerFolders)
        if (fs::is_regular_file(root / folder / path)) return true;
    return false;
}

// What is wrong with an include in a file of layer `own`; empty if nothing.
std::string IncludeFault(const fs::path& root, const LayerOrder& order, std::size_t own,
                         const Include& include) {
    // Must come first: front() is called on the path and its parts further down.
    if (include.path.empty()) return {};
    if (include.angled)
        return IsTreeHeader(root, order, include.path)
                   ? "<" + include.path + "> is a header of the tree: include it in quotes"
                   : std::string();
    // Dots are looked for in every part and before the layer lookup, since "base/../import/High.h"
    // would otherwise pass as an include of base.
    const std::vector<std::string> parts = PartsOf(include.path);
    if (include.path.front() == '/' ||
        std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p == "." || p == ".."; }))
        return "\"" + include.path + "\" is relative: name it from the source root";
    // A bare name lies beside the file or in a header folder, at or below its layer.
    if (parts.size() == 1) return {};
    // Outside folders have no layer either, so a layered file that includes "tests/..." gets the
    // "does not list" finding.
    const std::optional<std::size_t> used = LayerOf(order, parts.front());
    if (!used) return "includes " + parts.front() + "/, a folder the layer order does not list";
    // Equal layers pass. A file of layer 1 that includes a folder of layer 2 is at fault.
    if (*used > own) return "includes " + parts.front() + "/ from a higher layer";
    return {};
}

bool IsPathChar(char c) {
    // The dot belongs to a word, so extensions stay attached, and so does a full stop right after
    // a path.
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
        // "tests/a/B.cpp." at the end of a sentence is cut to "tests/a/B.cpp" before its extension
        // is compared.
        std::string word = text.substr(i, end - i);
        while (!word.empty() && word.back() == '.') word.pop_back();
        for (const std::string ext : {".cpp", ".h", ".c"}) {
            if (word.size() > ext.size() && word.compare(word.size() - ext.size(), ext.size(), ext) == 0 &&
                word.find('/') != std::string::npos) {
                paths.push_back(word);
                break;
            }
        }
        // The character at i was a path character, so end is past i and the loop moves on.
        i = end;
    }
    return paths;
}

}  // namespace

// Each header, library or program line adds one layer above those before it; an outside line adds
// none. Header folders are recorded twice, as a layer and as a place where bare names are found.
LayerOrder ParseLayerOrder(const std::string& text) {
    LayerOrder order;
    std::istringstream in(text);
    std::string line;
    // Blank lines and notes are counted too, so the number in an error is the line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        // Throws each time, so the code after a call to it runs only for a line that passed.
        const auto fail = [&](const std::string& why) {
            throw std::runtime_error(std::string(kLayerOrderFile) + ":" + std::to_string(number) + ": " +
                                     why);
        };
        // CMake reads the file as lists, notes included.
        if (line.find_first_of(";[]\\") != std::string::npos) fail("; [ ] and \\ are list syntax to CMake");
        // Without a "#", find gives npos and substr keeps the whole line.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string kind;
        if (!(words >> kind)) continue;
        std::vector<std::string> folders;
        for (std::string folder; words >> folder;) folders.push_back(folder);
        if (folders.empty()) fail(kind + " names no folder");
        if (kind == "outside") {
            order.outside.insert(order.outside.end(), folders.begin(), folders.end());
        } else if (kind == "header" || kind == "library" || kind == "program") {
            if (kind == "header")
                order.headerFolders.insert(order.headerFolders.end(), folders.begin(), folders.end());
            // Empties folders, so the copy into headerFolders has to be made before it.
            order.layers.push_back(std::move(folders));
        } else {
            fail("no kind " + kind);
        }
    }
    return order;
}

// An empty file gives an order with no layers; one that cannot be opened throws.
LayerOrder ReadLayerOrder(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return ParseLayerOrder(text.str());
}

std::vector<std::string> IncludeFindings(const fs::path& root, const LayerOrder& order) {
    std::vector<std::pair<fs::path, std::size_t>> files;  // in path order, so that findings are too
    ForEachSource(root, order, [&](const fs::path& path, std::size_t own) { files.emplace_back(path, own); });
    std::sort(files.begin(), files.end());
    std::vector<std::string> findings;
    for (const auto& [path, own] : files) {
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::optional<Include> include = IncludeOn(line);
            if (!include) continue;
            const std::string fault = IncludeFault(root, order, own, *include);
            if (!fault.empty())
                findings.push_back(fs::relative(path, root).string() + ":" + std::to_string(number) + ": " +
                                   fault);
        }
    }
    return findings;
}

std::vector<std::string> UnlistedFolders(const fs::path& root, const LayerOrder& order) {
    std::vector<std::string> findings;
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // The folder itself must hold CMakeCache.txt to be passed over; a cache deeper down does
        // not exempt it.
        if (!entry.is_directory() || name.front() == '.' || IsListed(order, name) ||
            fs::exists(entry.path() / "CMakeCache.txt"))
            continue;
        for (const auto& file : fs::recursive_directory_iterator(entry.path())) {
            if (file.is_regular_file() && IsSource(file.path())) {
                findings.push_back(name + "/: holds sources but is not in the layer order");
                // One source is enough, so a folder is reported once however many it holds.
                break;
            }
        }
    }
    std::sort(findings.begin(), findings.end());
    return findings;
}

// Joins the text after "//" from all lines of a header into one string, so a note that wraps over
// lines is read as one sentence. A sentence without a full stop runs on into the next comment.
std::vector<std::string> MissingTestedBy(const fs::path& root, const LayerOrder& order) {
    std::vector<std::string> findings;
    ForEachSource(root, order, [&](const fs::path& file, std::size_t) {
        if (file.extension() != ".h") return;
        std::ifstream in(file);
        std::string line, comments;
        while (std::getline(in, line)) {
            const std::size_t at = line.find("//");
            // The added blank keeps the last word of a line apart from the first of the next, and
            // lets a full stop at the end of a line close its sentence.
            if (at != std::string::npos) comments += line.substr(at + 2) + " ";
        }
        // The paths after "Tested by", up to the end of its sentence.
        const std::string lead = "Tested by ";
        for (std::size_t at = comments.find(lead); at != std::string::npos;
             at = comments.find(lead, at + 1)) {
            const std::size_t from = at + lead.size();
            // Only a full stop before a blank or the end of the text closes the sentence; the dot
            // in "B.cpp and" is followed by "c" and does not.
            std::size_t end = from;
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
