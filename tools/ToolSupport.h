// Helpers shared by the stand-in host program's commands: text conversion
// between the terminal's UTF-8 and the library's UTF-16, whole-file reading
// and the meanings of the result codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xftool {

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
[[nodiscard]] std::u16string ToUtf16(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
[[nodiscard]] std::string ToUtf8(std::u16string_view text);
// The file's bytes; none when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes the bytes; false on failure.
[[nodiscard]] bool WriteWholeFile(const std::string& path, std::string_view bytes);
// The meaning of a result code of the package entry points.
[[nodiscard]] std::string_view ResultMeaning(std::uint16_t code);

}  // namespace xftool
