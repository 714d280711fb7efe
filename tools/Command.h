// Subcommands of the stand-in host program register themselves here, so each
// lives in its own file:
//   static CommandRegistration r{"name", "ARGS", "full usage", &Run};
// `xlsxfilter help` lists each command on one line with its arguments;
// `xlsxfilter help NAME` and a bad argument print the full usage.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xftool {

using CommandFunction = int (*)(int argc, char** argv);  // argv[0] is the subcommand

struct Command {
    std::string_view name;
    std::string_view arguments;  // one line: what follows the name
    std::string_view usage;      // one or more lines, shown by `xlsxfilter help NAME`
    CommandFunction run;
};

std::vector<Command>& Commands();

// Prints the command's full usage on stderr; returns the exit status 2 of a
// bad argument.
int UsageError(std::string_view name);
// A bad argument named: "xlsxfilter: NAME: PROBLEM", then the full usage,
// on stderr; returns the exit status 2.
int UsageError(std::string_view name, std::string_view problem);
// Prints the command's full usage on stdout (as asked for by --help);
// returns the exit status 0.
int PrintHelp(std::string_view name);

// The arguments of a command that takes no option but --help (or -h): one
// FILE into *file, or none when file is null; -- ends the options, so that
// FILE may start with -. The exit status when the arguments end the command
// (the help, or a bad argument named as UsageError names it); none when the
// command goes ahead.
std::optional<int> ReadPlainArguments(std::string_view name, int argc, char** argv, std::string* file);

struct CommandRegistration {
    CommandRegistration(std::string_view name, std::string_view arguments, std::string_view usage,
                        CommandFunction run) {
        Commands().push_back({name, arguments, usage, run});
    }
    // One text "  NAME ARGS  description...": the arguments run up to the
    // first double space, the usage is the description after them.
    CommandRegistration(std::string_view name, std::string_view text, CommandFunction run) {
        auto skipSpaces = [](std::string_view& s) {
            s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
        };
        skipSpaces(text);
        text.remove_prefix(std::min(name.size(), text.size()));
        skipSpaces(text);
        const std::size_t end = std::min(text.find("  "), text.find('\n'));
        std::string_view arguments = text.substr(0, end);
        text.remove_prefix(std::min(end, text.size()));
        skipSpaces(text);
        Commands().push_back({name, arguments, text, run});
    }
};

}  // namespace xftool
