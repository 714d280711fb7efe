/*
 * Maps Win32 file calls onto fstat, lseek, read, write and ftruncate. Each call turns its handle
 * back into a descriptor and fails on an out-of-range value before reaching the system. The
 * position lives in the kernel, so reads, writes, seeks and truncation through one handle all
 * share it.
 */
#include "platform/FileHandle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

namespace Vexlor::Platform {

HANDLE HandleFromDescriptor(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }

// Descriptor 0 travels as a null handle and converts back to 0, so null is not rejected here.
int DescriptorFromHandle(HANDLE file) {
    auto value = reinterpret_cast<intptr_t>(file);
    if (value < 0 || value > INT_MAX) return -1;
    return static_cast<int>(value);
}

}  // namespace Vexlor::Platform

using Vexlor::Platform::DescriptorFromHandle;

XF_API DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    int fd = DescriptorFromHandle(file);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 0) return INVALID_FILE_SIZE;
    auto size = static_cast<std::uint64_t>(st.st_size);
    // A size of 0x100000005 gives high 1 and low 5. Without sizeHigh it fails, and so does exactly
    // 0xFFFFFFFF, which could not be told from the failure value.
    if (sizeHigh) {
        *sizeHigh = static_cast<DWORD>(size >> 32);
    } else if (size >= 0xFFFFFFFFull) {
        return INVALID_FILE_SIZE;  // does not fit the 32-bit answer
    }
    return static_cast<DWORD>(size);
}

XF_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    int fd = DescriptorFromHandle(file);
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (fd < 0 || whence < 0) return INVALID_SET_FILE_POINTER;
    // Without the high part the distance is a signed 32-bit value; with it,
    // the two form one signed 64-bit distance.
    std::int64_t offset = distance;
    // Both halves pass through unsigned types so that a negative low half cannot spread its sign
    // over the high one: high -1 with low -2 joins to 0xFFFFFFFFFFFFFFFE, a move of -2.
    if (distanceHigh)
        offset = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
            static_cast<std::uint32_t>(distance));
    off_t pos = lseek(fd, static_cast<off_t>(offset), whence);
    if (pos < 0) return INVALID_SET_FILE_POINTER;
    auto upos = static_cast<std::uint64_t>(pos);
    if (distanceHigh) {
        *distanceHigh = static_cast<LONG>(upos >> 32);
    } else if (upos >= 0xFFFFFFFFull) {
        return INVALID_SET_FILE_POINTER;
    }
    return static_cast<DWORD>(upos);
}

XF_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, LPVOID) {
    // Cleared before the checks, so an early failure still reports a count of 0.
    if (read) *read = 0;
    int fd = DescriptorFromHandle(file);
    if (fd < 0 || (!buffer && toRead != 0)) return FALSE;
    auto* p = static_cast<unsigned char*>(buffer);
    DWORD done = 0;
    while (done < toRead) {
        ssize_t n = ::read(fd, p + done, toRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes read before the error are still reported, although the call fails.
            if (read) *read = done;
            return FALSE;
        }
        // End of file is a success; the caller recognises it by a count below toRead.
        if (n == 0) break;  // end of file
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

XF_API BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, LPVOID) {
    if (written) *written = 0;
    int fd = DescriptorFromHandle(file);
    if (fd < 0 || (!buffer && toWrite != 0)) return FALSE;
    const auto* p = static_cast<const unsigned char*>(buffer);
    DWORD done = 0;
    while (done < toWrite) {
        // After a partial write the next pass resumes at p + done with only the remainder.
        ssize_t n = ::write(fd, p + done, toWrite - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (written) *written = done;
            return FALSE;
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

XF_API BOOL SetEndOfFile(HANDLE file) {
    int fd = DescriptorFromHandle(file);
    if (fd < 0) return FALSE;
    // Seeking by 0 just reads the position, which becomes the new length: the file is cut there,
    // or extended with zeros when the position lies past its end.
    off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0) return FALSE;
    return ftruncate(fd, pos) == 0 ? TRUE : FALSE;
}
