#include "tree/IncludeLayers.h"

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace xftest {
namespace fs = std::filesystem;

namespace {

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
            if (!fs::is_directory(root / folder)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(root / folder))
                if (entry.is_regular_file() && IsSource(entry.path())) visit(entry.path(), folder);
        }
}

}  // namespace

std::vector<std::string> UpwardIncludes(const fs::path& root) {
    static const std::regex include(R"(^\s*#\s*include\s*"(?:\.\./)*([A-Za-z_]+)/[^"]*")");
    std::vector<std::string> findings;
    ForEachSource(root, [&](const fs::path& path, const std::string& folder) {
        const std::size_t own = *LayerOf(folder);
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::optional<std::size_t> used = LayerOf(m[1].str());
            if (used && *used > own)
                findings.push_back(fs::relative(path, root).string() + ":" + std::to_string(number) +
                                   ": includes " + m[1].str() + "/ from a higher layer");
        }
    });
    return findings;
}

std::vector<std::string> MissingTestedBy(const fs::path& root) {
    // The paths after "Tested by" in a header's comments, up to the sentence's end.
    static const std::regex testedBy(R"(Tested by ([^]*?)\.(\s|$))");
    static const std::regex path(R"([A-Za-z0-9_./-]+\.(cpp|h|c))");
    std::vector<std::string> findings;
    ForEachSource(root, [&](const fs::path& file, const std::string&) {
        if (file.extension() != ".h") return;
        std::ifstream in(file);
        std::string line, comments;
        while (std::getline(in, line)) {
            const std::size_t at = line.find("//");
            if (at != std::string::npos) comments += line.substr(at + 2) + " ";
        }
        for (std::sregex_iterator it(comments.begin(), comments.end(), testedBy), end; it != end; ++it) {
            const std::string sentence = (*it)[1].str();
            for (std::sregex_iterator p(sentence.begin(), sentence.end(), path); p != end; ++p)
                if (!fs::exists(root / p->str()))
                    findings.push_back(fs::relative(file, root).string() + ": Tested by " + p->str() +
                                       " that does not exist");
        }
    });
    return findings;
}

}  // namespace xftest
