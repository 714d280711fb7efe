// `xlsxfilter dump FILE`: decodes a host document written by
// `xlsxfilter import -o FILE`, checks its structure and prints it.
#include <cstdio>
#include <string>

#include "Command.h"
#include "HostDocumentDecoder.h"
#include "ToolSupport.h"

namespace {

// Reads the whole file into memory, decodes it and prints the rendering after the decoder has
// accepted the document; a violation goes out through Error with its byte offset instead. Returns
// 1 for an unreadable file or an invalid document and 0 after printing, while help and bad
// arguments return the status ReadPlainArguments chose.
int RunDump(int argc, char** argv) {
    std::string path;
    if (const auto exit = xftool::ReadPlainArguments("dump", argc, argv, &path)) return *exit;
    std::string error;
    const auto read = xftool::ReadWholeFile(path, &error);
    if (!read) {
        xftool::Error(path, error);
        return 1;
    }
    const std::string& bytes = *read;
    const xfdecode::Result result =
        xfdecode::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!result.ok) {
        xftool::Error(path,
                      "invalid host document at byte " + std::to_string(result.offset) + ": " + result.error);
        return 1;
    }
    const std::string text = xfdecode::Render(result.document);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// The constructor skips "dump" and takes "FILE" as the arguments, up to the double space.
xftool::CommandRegistration registration{
    "dump", "  dump FILE            decode and check a host document written by import -o", &RunDump};

}  // namespace
