// The host program's file reading (a file in one piece, a pipe as it comes)
// and writing.
#include "tools/ToolSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

TEST(ReadWholeFile, ReadsFilesAndPipesWhole) {
    // Every byte value, twice, and more than one read buffer of it.
    std::string bytes;
    for (int i = 0; i < 70000; ++i) bytes.push_back(char(i % 256));

    const std::string file = TempPath("xf-read-file");
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_EQ(xftool::ReadWholeFile(file), bytes);

    std::ofstream(file, std::ios::binary | std::ios::trunc).flush();
    EXPECT_EQ(xftool::ReadWholeFile(file), std::string());
    std::remove(file.c_str());

    const std::string fifo = TempPath("xf-read-fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
    EXPECT_EQ(xftool::ReadWholeFile(fifo), bytes);
    writer.join();
    std::remove(fifo.c_str());

    EXPECT_EQ(xftool::ReadWholeFile(TempPath("xf-no-such-file")), std::nullopt);
}

// The handle the host program hands over holds the bytes and nothing past
// them, read straight from a file (below and above the size of a block
// with pages of its own) or as a pipe comes.
TEST(ReadWholeFileToHandle, HoldsTheBytesOfFilesAndPipes) {
    const auto held = [](HGLOBAL handle) {
        std::string bytes;
        if (handle == nullptr) return std::string("(none)");
        const auto* data = static_cast<const char*>(GlobalLock(handle));
        if (data != nullptr) bytes.assign(data, GlobalSize(handle));
        GlobalUnlock(handle);
        GlobalFree(handle);
        return bytes;
    };
    const std::string file = TempPath("xf-handle-file");
    for (const std::size_t size :
         {std::size_t(0), std::size_t(1), std::size_t(70000), std::size_t(3) << 20}) {
        SCOPED_TRACE(size);
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) bytes.push_back(char(i * 7 % 251));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(held(xftool::ReadWholeFileToHandle(file)), bytes);

        const std::string fifo = TempPath("xf-handle-fifo");
        std::remove(fifo.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
        EXPECT_EQ(held(xftool::ReadWholeFileToHandle(fifo)), bytes);
        writer.join();
        std::remove(fifo.c_str());
    }
    std::remove(file.c_str());

    std::string error;
    EXPECT_EQ(xftool::ReadWholeFileToHandle(TempPath("xf-no-such-file"), &error), nullptr);
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(xftool::ReadWholeFileToHandle(::testing::TempDir(), &error), nullptr);
    EXPECT_EQ(error, "Is a directory");
}

// A document larger than the pieces it is written in comes back whole and
// in order, over a file written before with more bytes.
TEST(WriteWholeFile, WritesLargeDocumentsWhole) {
    const std::string file = TempPath("xf-write-file");
    std::ofstream(file, std::ios::binary) << std::string((std::size_t(5) << 20), 'x');
    for (const std::size_t size : {std::size_t(0), std::size_t(3), (std::size_t(3) << 20) + 7}) {
        SCOPED_TRACE(size);
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) bytes.push_back(char(i * 13 % 253));
        std::string error;
        ASSERT_TRUE(xftool::WriteWholeFile(file, bytes, &error)) << error;
        EXPECT_EQ(xftool::ReadWholeFile(file), bytes);
    }
    std::remove(file.c_str());
}

}  // namespace
