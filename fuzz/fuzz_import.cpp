// QV_Import on raw bytes from a buffer: the zip layer itself under attack.
#include <cstring>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FilterParams params{};
    const std::uint32_t length = std::uint32_t(size);
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    HGLOBAL out = nullptr;
    xffuzz::CheckAndFreeDocument(QV_Import(nullptr, nullptr, data, &out, &params), out);
    return 0;
}
