// The host program's file reading: a file in one piece, a pipe as it comes.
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

}  // namespace
