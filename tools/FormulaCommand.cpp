// xlsxfilter formula validate|inputs|convert|update: the four formula
// service exports as the host calls them, one thin call each.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "xlsxfilter.h"

#include "Command.h"
#include "ToolSupport.h"

namespace xftool {
// formula result and formula functions live in CalcCommand.cpp.
int RunCalcAction(int argc, char** argv);
}  // namespace xftool

namespace {

// A bad argument: what is wrong, then the usage; exit status 2.
int Usage(const std::string& problem) { return xftool::UsageError("formula", problem); }

// Parses a decimal count. strtoul leaves end at the first character it could not use, so "12x" is
// refused by *end; the empty text needs its own test, because there end already points at the
// terminator. The upper bound matters where unsigned long is wider than 32 bits. value keeps its
// old content on failure, so the defaults in Options survive.
bool ReadUnsigned(const char* text, std::uint32_t& value) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > 0xFFFFFFFFul) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

// One set of options serves four actions, and an action ignores those it has no use for: validate
// reads r1c1, inputs reads cell, columns and rows, convert reads cell, columns and to, update
// reads cell, columns, first and last. The initial values are what the exports receive when an
// option is left out.
struct Options {
    std::uint32_t cell = 1;
    std::uint32_t columns = 26;
    std::uint32_t rows = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool r1c1 = false;
    std::string to;
    std::u16string formula;
    // Tells an empty formula argument from a missing one, which the text alone could not.
    bool hasFormula = false;
};

// Options in any order, then the formula as the last argument; the exit
// status of a bad argument, none when they are good.
std::optional<int> ReadOptions(int argc, char** argv, int start, Options& options) {
    // Starts after the words the caller has already consumed: 2 after the action, 3 after update's
    // insert or delete. The formula is recognised by not being an option, so it may also stand
    // before or between options.
    for (int i = start; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--r1c1") {
            options.r1c1 = true;
            continue;
        }
        // A bare "--" and text with one dash, such as -A1, fall through and become the formula.
        if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            if (i + 1 >= argc) return Usage(arg + " needs a value");
            // Takes the next argument as the value whatever it looks like and moves i past it, so
            // that it is not read again as an option or the formula.
            const char* value = argv[++i];
            bool ok = true;
            if (arg == "--cell") {
                ok = ReadUnsigned(value, options.cell);
            } else if (arg == "--columns") {
                ok = ReadUnsigned(value, options.columns);
            } else if (arg == "--rows") {
                ok = ReadUnsigned(value, options.rows);
            } else if (arg == "--first") {
                ok = ReadUnsigned(value, options.first);
            } else if (arg == "--last") {
                ok = ReadUnsigned(value, options.last);
            } else if (arg == "--to") {
                options.to = value;
            } else {
                return Usage("unknown option " + xftool::Quoted(arg));
            }
            // Only the numeric options can clear ok; the text after --to is checked later by
            // convert, the one action that uses it.
            if (!ok) return Usage(arg + " takes a count, not " + xftool::Quoted(value));
            continue;
        }
        if (options.hasFormula)
            return Usage("one FORMULA only, not " + xftool::Quoted(xftool::ToUtf8(options.formula)) +
                         " and " + xftool::Quoted(arg));
        options.formula = xftool::ToUtf16(arg);
        options.hasFormula = true;
    }
    if (!options.hasFormula) return Usage("no FORMULA given");
    return std::nullopt;
}

// Takes ownership of out and frees it after printing. A null out leaves just the status line. The
// text goes to stdout and the status to stderr, so the text can be piped on alone.
int PrintText(std::uint16_t status, BSTR out) {
    if (out != nullptr) {
        std::printf("%s\n", xftool::ToUtf8(std::u16string_view(out, SysStringLen(out))).c_str());
        SysFreeString(out);
    }
    std::fprintf(stderr, "status %u\n", unsigned(status));
    return status == 0 ? 0 : 1;
}

int RunFormula(int argc, char** argv) {
    if (argc < 2) return Usage("no action given");
    const std::string action = argv[1];
    // Shifts the arguments by one, so that "result" or "functions" becomes argv[0], as a command
    // function expects.
    if (action == "result" || action == "functions") return xftool::RunCalcAction(argc - 1, argv + 1);
    Options options;
    if (action == "validate") {
        if (const auto exit = ReadOptions(argc, argv, 2, options)) return *exit;
        DWORD position = 0;
        const std::uint16_t status =
            ValidateFormula(options.formula.c_str(), &position, options.r1c1 ? 1 : 0);
        // Here the status belongs to the answer, so it goes to stdout together with the position.
        std::printf("status %u position %u\n", unsigned(status), unsigned(position));
        return status == 0 ? 0 : 1;
    }
    if (action == "inputs") {
        if (const auto exit = ReadOptions(argc, argv, 2, options)) return *exit;
        HGLOBAL out = nullptr;
        const std::uint16_t status =
            GetFormulaInputCells(options.cell, options.formula.c_str(), options.columns, options.rows, &out);
        if (out != nullptr) {
            // The list ends at a 0 entry rather than carrying a count. The handle is read directly
            // as a pointer, which for global memory holds when the block is fixed; the block is
            // freed here after printing.
            for (const auto* p = static_cast<const std::uint32_t*>(out); *p != 0; ++p)
                std::printf("%u\n", unsigned(*p));
            GlobalFree(out);
        }
        std::fprintf(stderr, "status %u\n", unsigned(status));
        return status == 0 ? 0 : 1;
    }
    if (action == "convert") {
        if (const auto exit = ReadOptions(argc, argv, 2, options)) return *exit;
        // The direction names the target notation: 1 for A1, 2 for R1C1. It stays 0 only on the
        // paths that return a usage error.
        std::uint16_t direction = 0;
        if (options.to == "a1") {
            direction = 1;
        } else if (options.to == "r1c1") {
            direction = 2;
        } else if (options.to.empty()) {
            return Usage("convert needs --to a1 or --to r1c1");
        } else {
            return Usage("--to takes a1 or r1c1, not " + xftool::Quoted(options.to));
        }
        BSTR out = nullptr;
        const std::uint16_t status =
            ConvertFormula(options.formula.c_str(), options.cell, options.columns, direction, &out);
        return PrintText(status, out);
    }
    if (action == "update") {
        if (argc < 3) return Usage("update needs insert or delete");
        const std::string kind = argv[2];
        // Checked before the options are read, so "update --first 2" is reported as a wrong kind
        // and not as a missing formula.
        if (kind != "insert" && kind != "delete")
            return Usage("update takes insert or delete, not " + xftool::Quoted(kind));
        if (const auto exit = ReadOptions(argc, argv, 3, options)) return *exit;
        BSTR out = nullptr;
        // The last number selects the edit: 1 for an insertion, 0 for a deletion.
        const std::uint16_t status =
            UpdateCellReferences(options.formula.c_str(), options.cell, options.columns, options.first,
                                 options.last, kind == "insert" ? 1 : 0, &out);
        return PrintText(status, out);
    }
    return Usage("unknown action " + xftool::Quoted(action));
}

const xftool::CommandRegistration registration{
    "formula", "validate|inputs|convert|update|result|functions ARGS...",
    "the formula service, one export each:\n"
    "  formula validate [--r1c1] FORMULA                                 ValidateFormula\n"
    "  formula inputs [--cell N] [--columns C] [--rows R] FORMULA        GetFormulaInputCells\n"
    "  formula convert --to a1|r1c1 [--cell N] [--columns C] FORMULA     ConvertFormula\n"
    "  formula update insert|delete --first N --last N [--cell N] [--columns C] FORMULA\n"
    "                                                                    UpdateCellReferences\n"
    "  formula result ARGS...     as xlsxfilter result\n"
    "  formula functions          as xlsxfilter functions",
    &RunFormula};

}  // namespace
