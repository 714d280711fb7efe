#include "ToolSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "xlsxfilter.h"

#include "base/Utf.h"

namespace xftool {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string TooLarge(std::uint64_t size, std::uint64_t maxBytes) {
    return "too large: " + std::to_string(size) + " bytes, the filter takes at most " +
           std::to_string(maxBytes);
}

// Reads what is left of the descriptor into bytes, which already holds
// `have` bytes of room; false with errno set on a failing read.
bool ReadAll(int fd, std::string& bytes, std::uint64_t maxBytes, std::string* error) {
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (bytes.size() > maxBytes) {
                SetError(error, TooLarge(bytes.size(), maxBytes));
                return false;
            }
            bytes.resize(bytes.size() < 65536 ? 65536 : bytes.size() * 2);
        }
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError(error, std::strerror(errno));
            return false;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    if (have > maxBytes) {
        SetError(error, TooLarge(have, maxBytes));
        return false;
    }
    return true;
}

bool Contains(std::string_view bytes, std::string_view text) {
    return bytes.find(text) != std::string_view::npos;
}

// The UTF-16LE bytes of an ASCII name, as a compound file's directory holds it.
std::string Utf16Le(std::string_view name) {
    std::string out;
    for (char c : name) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace

std::u16string ToUtf16(std::string_view s) { return Vexlor::Platform::ToUtf16(s); }

std::string ToUtf8(std::u16string_view s) { return Vexlor::Platform::ToUtf8(s); }

namespace {

// ReadWholeFile's reading of the open file, from where it stands.
std::optional<std::string> ReadOpenFile(int fd, std::string* error, std::uint64_t maxBytes) {
    std::optional<std::string> result;
    try {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            SetError(error, std::strerror(errno));
        } else if (S_ISDIR(st.st_mode)) {
            SetError(error, std::strerror(EISDIR));
        } else if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
            SetError(error, TooLarge(static_cast<std::uint64_t>(st.st_size), maxBytes));
        } else {
            // A file is read into a string of its size (one more byte shows
            // whether it grew); a stream whose size cannot be told as it comes.
            std::string bytes;
            if (S_ISREG(st.st_mode)) bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
            if (ReadAll(fd, bytes, maxBytes, error)) result = std::move(bytes);
        }
    } catch (const std::bad_alloc&) {
        SetError(error, "not enough memory to read it");
        result.reset();
    }
    return result;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error,
                                         std::uint64_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return std::nullopt;
    }
    std::optional<std::string> result = ReadOpenFile(fd, error, maxBytes);
    ::close(fd);
    return result;
}

namespace {

// The bytes in a movable handle of their size (none has no data to lock);
// null when there is no memory for it.
HGLOBAL HandleOf(std::string_view bytes, std::string* error) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (handle != nullptr && bytes.empty()) return handle;
    void* data = handle != nullptr ? GlobalLock(handle) : nullptr;
    if (data == nullptr) {
        if (handle != nullptr) GlobalFree(handle);
        SetError(error, "not enough memory for a handle of " + std::to_string(bytes.size()) + " bytes");
        return nullptr;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(handle);
    return handle;
}

}  // namespace

HGLOBAL ReadWholeFileToHandle(const std::string& path, std::string* error, std::uint64_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return nullptr;
    }
    struct stat st {};
    const bool regular =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= maxBytes;
    // A file is read into a block of the size it has and one byte more
    // (which shows whether it grew), then cut to what came. Anything else,
    // a file that grew or failed to read among them, is read again from its
    // start as ReadWholeFile reads it.
    const std::size_t size = regular ? static_cast<std::size_t>(st.st_size) : 0;
    HGLOBAL handle = regular ? GlobalAlloc(GMEM_MOVEABLE, size + 1) : nullptr;
    auto* data = handle != nullptr ? static_cast<char*>(GlobalLock(handle)) : nullptr;
    std::size_t have = 0;
    bool whole = false;
    while (data != nullptr) {
        const ssize_t n = ::read(fd, data + have, size + 1 - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || (have += static_cast<std::size_t>(n)) > size) {
            whole = n == 0;
            break;
        }
    }
    if (handle != nullptr) {
        GlobalUnlock(handle);
        // Cut within its block: the bytes stay where they were read.
        if (whole && GlobalReAlloc(handle, have, 0) == handle) {
            ::close(fd);
            return handle;
        }
        GlobalFree(handle);
    }
    std::optional<std::string> bytes;
    if (!regular || ::lseek(fd, 0, SEEK_SET) == 0)
        bytes = ReadOpenFile(fd, error, maxBytes);
    else
        SetError(error, std::strerror(errno));
    ::close(fd);
    return bytes ? HandleOf(*bytes, error) : nullptr;
}

namespace {
int stdoutError = 0;
}  // namespace

int StdoutError() { return stdoutError; }

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error) {
    const bool toStdout = path == "-";
    // Standard output is written past its buffer (after what it holds), so
    // that a failure keeps its cause.
    if (toStdout && std::fflush(stdout) != 0) {
        stdoutError = errno;
        SetError(error, std::strerror(errno));
        return false;
    }
    const int fd =
        toStdout ? STDOUT_FILENO : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return false;
    }
    // The file's blocks are taken at once, not one by one as pages are
    // written: a 500 MB document went into ext4 in 68 ms of system time so,
    // 104 ms without. Where the file system cannot, the write takes them.
    if (!toStdout && !bytes.empty())
        (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()));
    // A large document goes in pieces of a MiB: here one write of a whole
    // 130 MB document into a new file's pages mostly took 0.2-0.3 s of
    // system time, the same bytes in pieces 0.025 s (runs seconds apart).
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min(bytes.size() - done, kPiece));
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError(error, std::strerror(errno));
            if (toStdout) {
                stdoutError = errno;
            } else {
                // The blocks taken past what was written go back.
                (void)::ftruncate(fd, static_cast<off_t>(done));
                ::close(fd);
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!toStdout && ::close(fd) != 0) {
        SetError(error, std::strerror(errno));
        return false;
    }
    return true;
}

std::string DescribeNonPackage(std::string_view bytes) {
    if (bytes.empty()) return "the file is empty, not an .xlsx package";
    if (bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        // An encrypted workbook keeps its package in a stream of this name.
        if (Contains(bytes, Utf16Le("EncryptedPackage")))
            return "a password-protected (encrypted) workbook, an OLE compound file the filter cannot read";
        return "an OLE compound file, a legacy .xls workbook: the filter reads .xlsx packages only";
    }
    if (bytes.substr(0, 4) == "PK\x03\x04" &&
        Contains(bytes.substr(0, 128), "application/vnd.oasis.opendocument"))
        return "an OpenDocument file (.ods), not an .xlsx package";
    if (!Contains(bytes, "PK\x05\x06")) return "no zip package (an .xlsx file is one)";
    // The directory's names are stored as they are.
    if (!Contains(bytes, "[Content_Types].xml"))
        return "a zip package, but no Office Open XML package: it has no [Content_Types].xml";
    return "";
}

std::optional<std::vector<std::string>> SheetNames(std::string_view bytes) {
    HGLOBAL list = GetDocumentPartNames(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes.data()),
                                        static_cast<DWORD>(bytes.size()));
    if (!list) return std::nullopt;
    std::vector<std::string> names;
    const auto* units = static_cast<const char16_t*>(GlobalLock(list));
    const std::u16string_view all(units, units ? GlobalSize(list) / 2 : 0);
    for (std::size_t at = 0; at < all.size() && all[at] != 0;) {
        std::size_t end = all.find(u'\0', at);
        if (end == std::u16string_view::npos) end = all.size();
        names.push_back(ToUtf8(all.substr(at, end - at)));
        at = end + 1;
    }
    GlobalUnlock(list);
    GlobalFree(list);
    return names;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

void Error(std::string_view subject, std::string_view text) {
    std::fprintf(stderr, "xlsxfilter: %.*s: %.*s\n", int(subject.size()), subject.data(), int(text.size()),
                 text.data());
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
