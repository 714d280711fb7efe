// The stand-in host program: calls the library's exports as the host engine
// would and shows their results.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "xlsxfilter.h"

#include "Command.h"
#include "ToolSupport.h"

namespace xftool {

// Picks a command by its first argument from a shared list, runs it and turns the outcome into the
// exit status. The list is a function-local static, so it is built at first use, whatever order
// other files' static objects are initialised in. Run shifts the arguments so that a command sees
// its own name as argv[0], and ReadPlainArguments parses them for commands with at most one
// operand. Finish has the last word on the status, since buffered output can still fail when
// flushed.
std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

namespace {

// Returns a pointer into the shared list, good until the vector grows, or null for an unknown
// name. Of two equal names the earlier entry wins.
const Command* Find(std::string_view name) {
    for (const auto& c : Commands())
        if (c.name == name) return &c;
    return nullptr;
}

void PrintUsage(FILE* to, const Command& command) {
    std::fprintf(to, "usage: xlsxfilter %.*s%s%.*s\n", int(command.name.size()), command.name.data(),
                 command.arguments.empty() ? "" : " ", int(command.arguments.size()),
                 command.arguments.data());
    std::string_view usage = command.usage;
    while (!usage.empty() && usage.back() == '\n') usage.remove_suffix(1);
    if (!usage.empty()) std::fprintf(to, "%.*s\n", int(usage.size()), usage.data());
}

// Every command on one line with its arguments.
int PrintCommands(FILE* to) {
    // A copy is sorted, so the shared list keeps its order and pointers from Find still name the
    // same command.
    auto commands = Commands();
    std::sort(commands.begin(), commands.end(), [](auto& a, auto& b) { return a.name < b.name; });
    std::fprintf(to, "usage: xlsxfilter COMMAND [ARGS...]\n       xlsxfilter --version\n");
    for (const auto& c : commands)
        std::fprintf(to, "  %.*s%s%.*s\n", int(c.name.size()), c.name.data(), c.arguments.empty() ? "" : " ",
                     int(c.arguments.size()), c.arguments.data());
    std::fprintf(to, "xlsxfilter help COMMAND prints a command's full usage.\n");
    // The stream decides the status: a list that was asked for goes to stdout and gives 0, one
    // shown after a mistake goes to stderr and gives 2.
    return to == stdout ? 0 : 2;
}

}  // namespace

int UsageError(std::string_view name) {
    if (const Command* command = Find(name)) {
        PrintUsage(stderr, *command);
        return 2;
    }
    return PrintCommands(stderr);
}

int UsageError(std::string_view name, std::string_view problem) {
    Error(name, problem);
    return UsageError(name);
}

int PrintHelp(std::string_view name) {
    if (const Command* command = Find(name)) PrintUsage(stdout, *command);
    return 0;
}

// An empty result means carry on; a value is the exit status the caller returns at once. A null
// file marks a command without operands; otherwise exactly one is required.
std::optional<int> ReadPlainArguments(std::string_view name, int argc, char** argv, std::string* file) {
    bool options = true, hasFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && (a == "--help" || a == "-h")) return PrintHelp(name);
        if (options && a == "--") {
            // From here on a leading dash is ordinary: `-- -x` stores -x as the file. A lone -
            // counts as a file even without this.
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return UsageError(name, "unknown option " + Quoted(a));
        } else if (file == nullptr) {
            return UsageError(name, "takes no arguments, not " + Quoted(a));
        } else if (hasFile) {
            return UsageError(name, "one FILE only, not " + Quoted(*file) + " and " + Quoted(a));
        } else {
            *file = a;
            hasFile = true;
        }
    }
    if (file != nullptr && !hasFile) return UsageError(name, "no FILE given");
    return std::nullopt;
}

}  // namespace xftool

namespace {

// What a command wrote must have reached standard output: a failed write
// (a full disk, a closed descriptor) is an error of its own.
int Finish(int status) {
    // Cleared so that an errno left by the command is not blamed on the flush; the cause reported
    // is StdoutError's if it has one, then errno, then EIO.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed || std::ferror(stdout) || xftool::StdoutError() != 0) {
        const int cause = xftool::StdoutError() != 0 ? xftool::StdoutError() : errno != 0 ? errno : EIO;
        xftool::Error("write error", std::strerror(cause));
        return 1;
    }
    return status;
}

int Run(int argc, char** argv) {
    if (argc < 2) return xftool::PrintCommands(stderr);
    const std::string_view name = argv[1];
    if (name == "--version" && argc == 2) {
        std::printf("xlsxfilter %s\n", XLSXFILTER_VERSION_STRING);
        return 0;
    }
    if (name == "help" || name == "--help" || name == "-h") {
        if (argc == 2) return xftool::PrintCommands(stdout);
        const xftool::Command* command = argc == 3 ? xftool::Find(argv[2]) : nullptr;
        // `help a b` leaves command null too, but prints only the list, as no single name was
        // looked up.
        if (command == nullptr) {
            if (argc == 3) std::fprintf(stderr, "xlsxfilter: unknown command '%s'\n", argv[2]);
            return xftool::PrintCommands(stderr);
        }
        xftool::PrintUsage(stdout, *command);
        return 0;
    }
    if (const xftool::Command* command = xftool::Find(name)) {
        // COMMAND --help is help COMMAND.
        if (argc == 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
            xftool::PrintUsage(stdout, *command);
            return 0;
        }
        return command->run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "xlsxfilter: unknown command '%s'\n", argv[1]);
    return xftool::PrintCommands(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    // A closed standard descriptor is held by /dev/null opened for reading,
    // so that no file the program opens lands there: writes to a closed
    // standard output still fail, as write errors.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) (void)open("/dev/null", O_RDONLY | O_CLOEXEC);
    return Finish(Run(argc, argv));
}
