// xlsxfilter result and xlsxfilter functions: GetFormulaResult and
// GetSupportedFormulaFunctions as the host calls them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xlsxfilter.h"

#include "Command.h"
#include "ToolSupport.h"

namespace {

// Takes a whole decimal text up to 4294967295 and leaves value alone on failure. "12x" fails
// because parsing stops at the x; an empty text needs its own test, since there the end pointer
// also rests on the terminator.
bool ReadUnsigned(const char* text, std::uint32_t& value) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > 0xFFFFFFFFul) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

int RunResult(int argc, char** argv) {
    std::uint32_t cell = 1, columns = 26, rows = 0;
    std::u16string format;
    bool hasFormat = false, noFormula = false;
    int i = 1;
    // Options end at the first argument without leading dashes, so a TEXT after the formula may
    // itself start with "--".
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        std::string option = argv[i];
        if (option == "--no-formula") {
            noFormula = true;
            continue;
        }
        // Comes before the test for a value, so an unknown option in last place is reported as
        // unknown.
        if (option != "--format" && option != "--cell" && option != "--columns" && option != "--rows")
            return xftool::UsageError("result", "unknown option " + xftool::Quoted(option));
        if (i + 1 >= argc) return xftool::UsageError("result", option + " needs a value");
        const char* value = argv[++i];
        if (option == "--format") {
            format = xftool::ToUtf16(value);
            hasFormat = true;
            continue;
        }
        std::uint32_t& number = option == "--cell" ? cell : option == "--columns" ? columns : rows;
        if (!ReadUnsigned(value, number))
            return xftool::UsageError("result", option + " takes a count, not " + xftool::Quoted(value));
    }
    std::u16string formula;
    if (!noFormula) {
        if (i >= argc) return xftool::UsageError("result", "no FORMULA given");
        formula = xftool::ToUtf16(argv[i++]);
    }
    // Each text is followed by a NUL, and the size passed on counts them: "ab" and "c" make five
    // units. An empty argument keeps its place as a lone NUL.
    std::u16string texts;
    for (; i < argc; ++i) {
        texts += xftool::ToUtf16(argv[i]);
        texts.push_back(u'\0');
    }
    BSTR out = nullptr;
    // A null pointer stands for an argument not given, so --format with an empty CODE still passes
    // a string.
    std::uint16_t status =
        GetFormulaResult(cell, noFormula ? nullptr : formula.c_str(), hasFormat ? format.c_str() : nullptr,
                         columns, rows, texts.c_str(), static_cast<std::uint32_t>(texts.size()), &out);
    if (status != 0 || !out) {
        std::fprintf(stderr, "status %u\n", unsigned(status));
        return 1;
    }
    std::printf("%s\n", xftool::ToUtf8(std::u16string_view(out, SysStringLen(out))).c_str());
    SysFreeString(out);
    return 0;
}

int RunFunctions(int argc, char** argv) {
    if (const auto exit = xftool::ReadPlainArguments("functions", argc, argv, nullptr)) return *exit;
    WCHAR* block = GetSupportedFormulaFunctions();
    if (!block) {
        std::fprintf(stderr, "no list\n");
        return 1;
    }
    // The names lie end to end, each closed by a NUL, and an empty one ends the list: for "SUM",
    // "IF" the pointer moves by 4, then 3, and stops.
    for (const WCHAR* p = block; *p; p += std::char_traits<char16_t>::length(p) + 1)
        std::printf("%s\n", xftool::ToUtf8(p).c_str());
    // The block is released with GlobalFree, unlike the BSTR in RunResult, which takes
    // SysFreeString.
    GlobalFree(block);
    return 0;
}

}  // namespace

namespace xftool {
// The hook of xlsxfilter formula: argv[0] is "result" or "functions".
int RunCalcAction(int argc, char** argv) {
    // Any name other than "functions" runs as result.
    return std::strcmp(argv[0], "functions") == 0 ? RunFunctions(argc, argv) : RunResult(argc, argv);
}
}  // namespace xftool

namespace {

// The usage puts options before FORMULA because RunResult reads none after it.
xftool::CommandRegistration result{
    "result", "[--format CODE] [--cell N] [--columns C] [--rows R] FORMULA [TEXT...]",
    "       xlsxfilter result --no-formula [--format CODE] TEXT...\n"
    "the value of an R1C1 formula over the cell texts TEXT... (GetFormulaResult), rendered\n"
    "under the number-format CODE; with --no-formula, the first text as a cell value",
    &RunResult};
xftool::CommandRegistration functions{
    "functions", "", "the computable worksheet functions (GetSupportedFormulaFunctions)", &RunFunctions};

}  // namespace
