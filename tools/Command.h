// Subcommands of the stand-in host program register themselves here, so each
// lives in its own file: static CommandRegistration r{"name", "usage", &Run};
#pragma once

#include <string_view>
#include <vector>

namespace xftool {

using CommandFunction = int (*)(int argc, char** argv);  // argv[0] is the subcommand

struct Command {
    std::string_view name;
    std::string_view usage;  // one or more lines, shown by `xlsxfilter help`
    CommandFunction run;
};

std::vector<Command>& Commands();

struct CommandRegistration {
    CommandRegistration(std::string_view name, std::string_view usage, CommandFunction run) {
        Commands().push_back({name, usage, run});
    }
};

}  // namespace xftool
