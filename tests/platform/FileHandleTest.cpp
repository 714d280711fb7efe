/*
 * Checks the Win32 file calls on handles made from POSIX descriptors: transfers, seeking,
 * truncation, failures and sizes past 32 bits. Most tests work on a TempFile, whose single file
 * position is shared by reads, writes, seeks and SetEndOfFile, so the order of calls matters.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileHandle.h"

using Vexlor::Platform::HandleFromDescriptor;

namespace {

// A temporary file that is removed with its descriptor.
struct TempFile {
    TempFile() {
        // A writable array, because mkstemp replaces the X characters in place.
        char name[] = "/tmp/xf-file-XXXXXX";
        fd = mkstemp(name);
        path = name;
    }
    ~TempFile() {
        close(fd);
        unlink(path.c_str());
    }
    HANDLE handle() const { return HandleFromDescriptor(fd); }
    int fd;
    std::string path;
};

TEST(FileHandle, WriteReadSeekTruncate) {
    TempFile f;
    ASSERT_GE(f.fd, 0);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(f.handle(), "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(GetFileSize(f.handle(), nullptr), 11u);
    EXPECT_EQ(SetFilePointer(f.handle(), 0, nullptr, FILE_CURRENT), 11u);
    EXPECT_EQ(SetFilePointer(f.handle(), 6, nullptr, FILE_BEGIN), 6u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(f.handle(), buf, 16, &n, nullptr));
    EXPECT_EQ(n, 5u);  // short only at the end of the file
    EXPECT_EQ(std::string(buf, n), "world");
    // Three bytes before the end of 11 is position 8.
    EXPECT_EQ(SetFilePointer(f.handle(), -3, nullptr, FILE_END), 8u);
    EXPECT_EQ(SetFilePointer(f.handle(), 5, nullptr, FILE_BEGIN), 5u);
    // Cuts the file at the current position, which the seek before set to 5.
    ASSERT_TRUE(SetEndOfFile(f.handle()));
    EXPECT_EQ(GetFileSize(f.handle(), nullptr), 5u);
    // Starts nonzero to show that the call writes the high half even when it is 0.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(f.handle(), &high), 5u);
    EXPECT_EQ(high, 0u);
}

TEST(FileHandle, ReadLoopsOverPartialTransfers) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    if (fork() == 0) {
        // Several small writes: the reader sees them as partial reads.
        for (int i = 0; i < 4; ++i) {
            if (write(fds[1], "abcd", 4) != 4) _exit(1);
            usleep(2000);
        }
        // _exit ends the child without running the test program's own exit work a second time.
        _exit(0);
    }
    // With this copy of the write end open, a reader waiting for more would never see the end of
    // the pipe.
    close(fds[1]);
    char buf[16] = {};
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(HandleFromDescriptor(fds[0]), buf, 16, &n, nullptr));
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(std::string(buf, 16), "abcdabcdabcdabcd");
    close(fds[0]);
}

TEST(FileHandle, BadHandlesFail) {
    // The last value has 32 zero low bits: cut down to an int it would become descriptor 0, a
    // valid one.
    for (HANDLE h : {INVALID_HANDLE_VALUE, HandleFromDescriptor(987654), (HANDLE)(intptr_t)(1ll << 40)}) {
        SCOPED_TRACE(reinterpret_cast<intptr_t>(h));
        DWORD n = 5;
        char buf[4];
        EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
        EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr));
        EXPECT_EQ(n, 0u);
        EXPECT_FALSE(WriteFile(h, buf, 4, &n, nullptr));
        EXPECT_FALSE(SetEndOfFile(h));
    }
}

TEST(FileHandle, PositionsBeyondThirtyTwoBitsNeedTheHighPart) {
    TempFile f;
    LONG high = 1;  // 4 GiB + 10, sparse
    EXPECT_EQ(SetFilePointer(f.handle(), 10, &high, FILE_BEGIN), 10u);
    EXPECT_EQ(high, 1);
    // The position is still 4 GiB + 10, as the next call shows by ending the file there; it just
    // cannot be reported without a high part.
    EXPECT_EQ(SetFilePointer(f.handle(), 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    ASSERT_TRUE(SetEndOfFile(f.handle()));
    EXPECT_EQ(GetFileSize(f.handle(), nullptr), INVALID_FILE_SIZE);  // 4 GiB or more
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(f.handle(), &sizeHigh), 10u);
    EXPECT_EQ(sizeHigh, 1u);
}

}  // namespace
