// `xlsxfilter dump FILE`: decodes a host document written by
// `xlsxfilter import -o FILE`, checks its structure and prints it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Command.h"
#include "HostDocumentDecoder.h"

namespace {

// Exits with 2 for a wrong argument count, 1 for an unreadable or invalid file and 0 after
// printing. Nothing reaches stdout unless the whole document decoded.
int RunDump(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xlsxfilter dump FILE\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "xlsxfilter dump: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. Binary mode matters too: the byte offset in an error must be the offset in the
    // file.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const xfdecode::Result result =
        xfdecode::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!result.ok) {
        std::fprintf(stderr, "xlsxfilter dump: invalid host document at byte %llu: %s\n",
                     static_cast<unsigned long long>(result.offset), result.error.c_str());
        return 1;
    }
    const std::string text = xfdecode::Render(result.document);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// The three-argument constructor splits this text: it drops the name, takes "FILE" up to the
// double space as the arguments and keeps the rest as the usage.
xftool::CommandRegistration registration{
    "dump", "  dump FILE            decode and check a host document written by import -o", &RunDump};

}  // namespace
