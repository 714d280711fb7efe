// The stand-in host program: calls the library's exports as the host engine
// would and shows their results.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "Command.h"

namespace xftool {
std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace xftool

static int Usage(FILE* to) {
    auto cmds = xftool::Commands();
    std::sort(cmds.begin(), cmds.end(), [](auto& a, auto& b) { return a.name < b.name; });
    std::fprintf(to, "usage: xlsxfilter COMMAND [ARGS...]\n");
    for (const auto& c : cmds) std::fprintf(to, "%.*s\n", int(c.usage.size()), c.usage.data());
    return to == stdout ? 0 : 2;
}

int main(int argc, char** argv) {
    if (argc < 2) return Usage(stderr);
    std::string_view name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") return Usage(stdout);
    for (const auto& c : xftool::Commands())
        if (c.name == name) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "xlsxfilter: unknown command '%s'\n", argv[1]);
    return Usage(stderr);
}
