// Helpers shared by the stand-in host program's commands: text conversion
// between the terminal's UTF-8 and the library's UTF-16, whole-file reading
// and writing with the cause of a failure, what a file that is no package
// is, error lines and the meanings of the result codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xlsxfilter.h"

namespace xftool {

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
[[nodiscard]] std::u16string ToUtf16(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
[[nodiscard]] std::string ToUtf8(std::u16string_view text);

// The most bytes the filter takes in one call: its lengths are 32-bit and a
// file handle's size must fit below 0xFFFFFFFF.
inline constexpr std::uint64_t kMaxInputBytes = 0xFFFFFFFEu;

// The file's bytes: a file in one piece, a pipe as it comes. None when it
// cannot be read; *error then says why ("No such file or directory", "Is a
// directory", too large, not enough memory). A file of more than maxBytes
// is refused before it is read.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr,
                                                       std::uint64_t maxBytes = kMaxInputBytes);
// The file's bytes in a movable memory handle of their size, as a host hands
// a document over: a file is read straight into the handle's block, a pipe
// as it comes (through ReadWholeFile). Null when it cannot be read, *error
// saying why as ReadWholeFile's does; the caller owns the handle.
[[nodiscard]] HGLOBAL ReadWholeFileToHandle(const std::string& path, std::string* error = nullptr,
                                            std::uint64_t maxBytes = kMaxInputBytes);
// Writes the bytes, "-" to standard output; false on failure, with *error
// the cause.
[[nodiscard]] bool WriteWholeFile(const std::string& path, std::string_view bytes,
                                  std::string* error = nullptr);

// The cause of a failed WriteWholeFile to "-" (0: none).
[[nodiscard]] int StdoutError();

// What the bytes are when they cannot be a spreadsheet package: empty, an
// OLE compound file (a legacy .xls workbook or a password-protected one),
// an OpenDocument file, no zip package. Empty when they may be one.
[[nodiscard]] std::string DescribeNonPackage(std::string_view bytes);

// The workbook's sheet names (GetDocumentPartNames over the bytes); none
// when the library cannot list them.
[[nodiscard]] std::optional<std::vector<std::string>> SheetNames(std::string_view bytes);

// The text in single quotes, as a message names an argument or a name.
[[nodiscard]] std::string Quoted(std::string_view text);

// "xlsxfilter: SUBJECT: TEXT" on standard error.
void Error(std::string_view subject, std::string_view text);

// The meaning of a result code of the package entry points.
[[nodiscard]] std::string_view ResultMeaning(std::uint16_t code);

}  // namespace xftool
