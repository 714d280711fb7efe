// `xlsxfilter numfmt validate CODE | list | render CODE VALUE`: the
// number-format service through the library's exports. render goes through
// the formula-result service without a formula, which formats the value
// with the same rendering the import uses for numeric cells.
#include <cstdio>
#include <string>

#include "xlsxfilter.h"

#include "Command.h"
#include "ToolSupport.h"
#include "base/Utf.h"

namespace {

// Checks, lists and renders number formats by converting UTF-8 arguments to UTF-16, calling the
// library and printing its answer as UTF-8. RunNumfmt picks the action and checks the argument
// count before any of them runs. Status 1 means the library refused the input or gave nothing to
// show, 2 a wrong command line.
std::u16string FromUtf8(const char* text) { return xftool::ToUtf16(text); }

std::string ToUtf8(const char16_t* text, std::size_t length) {
    return Vexlor::Platform::ToUtf8(std::u16string_view(text, length),
                                    Vexlor::Platform::LoneSurrogate::Encode);
}

int Validate(const char* code) {
    std::u16string text = FromUtf8(code);
    DWORD position = 0;
    std::uint16_t result = ValidateNumberFormat(text.c_str(), &position);
    if (result == 0) {
        std::printf("valid\n");
        return 0;
    }
    std::printf("invalid (result %u) at position %u\n", unsigned(result), unsigned(position));
    return 1;
}

int List() {
    WCHAR* block = GetSupportedNumberFormats();
    if (!block) {
        std::fprintf(stderr, "xlsxfilter numfmt: no list\n");
        return 1;
    }
    // The block holds null-terminated strings back to back and ends at an empty one: with "0" and
    // "0.00", p moves on by 2, then by 5, and stops at the closing null.
    for (const WCHAR* p = block; *p; p += std::char_traits<char16_t>::length(p) + 1)
        std::printf("%s\n", ToUtf8(p, std::char_traits<char16_t>::length(p)).c_str());
    // The block is freed here by its receiver, and only after the loop, since p points into it.
    GlobalFree(block);
    return 0;
}

int Render(const char* code, const char* value) {
    std::u16string format = FromUtf8(code);
    std::u16string input = FromUtf8(value);
    BSTR out = nullptr;
    // The length passed counts the terminating null, so "12" goes in as 3.
    std::uint16_t status = GetFormulaResult(1, nullptr, format.c_str(), 1, 1, input.c_str(),
                                            static_cast<std::uint32_t>(input.size() + 1), &out);
    if (status != 0 || !out) {
        std::fprintf(stderr, "xlsxfilter numfmt render: status %u\n", unsigned(status));
        return 1;
    }
    std::printf("%s\n", ToUtf8(out, SysStringLen(out)).c_str());
    SysFreeString(out);
    return 0;
}

// A bad argument: what is wrong, then the usage; exit status 2.
int Usage(const std::string& problem) { return xftool::UsageError("numfmt", problem); }

// argv[0] is the command's own name, so argc counts it and the action: `validate CODE` arrives as
// 3, `list` as 2 and `render CODE VALUE` as 4.
int RunNumfmt(int argc, char** argv) {
    if (argc < 2) return Usage("no action given");
    const std::string action = argv[1];
    if (action == "validate") return argc == 3 ? Validate(argv[2]) : Usage("validate takes one CODE");
    if (action == "list") return argc == 2 ? List() : Usage("list takes no arguments");
    if (action == "render")
        return argc == 4 ? Render(argv[2], argv[3]) : Usage("render takes a CODE and a VALUE");
    return Usage("unknown action " + xftool::Quoted(action));
}

xftool::CommandRegistration registration{
    "numfmt", "validate CODE | list | render CODE VALUE",
    "the number-format service:\n"
    "  numfmt validate CODE      check a number-format code (result and error position)\n"
    "  numfmt list               the number formats offered to the host\n"
    "  numfmt render CODE VALUE  a value rendered under a code, as the import shows it",
    &RunNumfmt};

}  // namespace
