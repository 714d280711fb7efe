// xlsxfilter info: the filter's fixed properties from GetFilterInfo.
#include <cstdio>
#include <cstring>

#include "xlsxfilter.h"

#include "Command.h"

namespace {

// Hands GetFilterInfo a zeroed block and prints what it holds afterwards, reading four-byte values
// at offsets 0 to 12 and two-byte values at 16 to 24.
int RunInfo(int argc, char** argv) {
    if (const auto exit = xftool::ReadPlainArguments("info", argc, argv, nullptr)) return *exit;
    FilterInfo info{};
    std::uint32_t size = sizeof info.bytes;
    // The block's first four bytes carry its own size and are set before the call; memcpy copies
    // here and below without assuming any alignment.
    std::memcpy(info.bytes, &size, 4);
    GetFilterInfo(&info);
    auto u32 = [&](int at) {
        std::uint32_t v;
        std::memcpy(&v, info.bytes + at, 4);
        return v;
    };
    auto u16 = [&](int at) {
        std::uint16_t v;
        std::memcpy(&v, info.bytes + at, 2);
        return unsigned(v);
    };
    std::printf("size      %u\n", u32(0));
    std::printf("pair      %u %u\n", u32(4), u32(8));
    std::printf("flag      %u\n", u32(12));
    std::printf("word16    %u\nword18    %u\nword20    %u\nword22    %u\nword24    %u\n", u16(16), u16(18),
                u16(20), u16(22), u16(24));
    return 0;
}

xftool::CommandRegistration reg{"info", "", "the filter's fixed properties (GetFilterInfo)", &RunInfo};

}  // namespace
