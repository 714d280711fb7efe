/*
 * Small helpers shared by the commands: text conversion passed on to the platform layer, reading
 * and writing of whole files, and words for result codes. They keep no state, and a file error
 * comes back as an empty optional or false, leaving the message to the caller.
 */
#include "ToolSupport.h"

#include <fstream>
#include <sstream>

#include "../base/Utf.h"

namespace xftool {

std::u16string ToUtf16(std::string_view s) { return Vexlor::Platform::ToUtf16(s); }

std::string ToUtf8(std::u16string_view s) { return Vexlor::Platform::ToUtf8(s); }

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // A file is read in one piece into a string of its size; a stream whose
    // size cannot be told (a pipe) as it comes.
    const std::streamoff size = in.seekg(0, std::ios::end) ? std::streamoff(in.tellg()) : -1;
    if (size >= 0 && in.seekg(0)) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        // The end must follow right after the bytes read, so a file that grew or shrank since it
        // was measured is refused.
        if (!in.read(bytes.data(), size) || in.peek() != std::ifstream::traits_type::eof())
            return std::nullopt;
        return bytes;
    }
    // A failed seek leaves the stream in a failed state that would block the read below.
    in.clear();
    std::ostringstream out;
    out << in.rdbuf();
    // An empty stream marks `out` as failed, not `in`, and so gives an empty string.
    if (in.bad()) return std::nullopt;
    return out.str();
}

// Existing contents go when the file is opened. If opening fails, the write does nothing and the
// result is false.
bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Returns views of string literals, which stay valid; a code without a case, such as 2, gets the
// default text.
std::string_view ResultMeaning(std::uint16_t code) {
    switch (code) {
        case 0: return "success";
        case 1: return "input unusable (no zip package, no worksheet, or nothing left to read)";
        case 3: return "out of memory";
        case 4: return "read error";
        case 5: return "write error";
        case 9: return "failure or bad argument";
        case 10: return "not supported";
        case 11: return "invalid number format";
        default: return "unknown result";
    }
}

}  // namespace xftool
