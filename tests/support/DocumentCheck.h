// Every document a test makes is read back by the independent decoder:
// DocumentFault says why a document does not decode, and is empty when it
// does (or when there is no document to read). ImportBuffer imports as a
// host does from a buffer and checks what comes back.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <xlsxfilter.h>

#include "tools/HostDocumentDecoder.h"

namespace xftest {

inline std::string DocumentFault(std::string_view bytes) {
    if (bytes.empty()) return {};
    const xfdecode::Result decoded =
        xfdecode::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return decoded.ok ? std::string() : "byte " + std::to_string(decoded.offset) + ": " + decoded.error;
}

// The same for a document block, which stays the caller's.
inline std::string DocumentFault(HGLOBAL document) {
    if (document == nullptr) return {};
    const void* data = GlobalLock(document);
    const std::string fault =
        data == nullptr
            ? "the block cannot be locked"
            : DocumentFault(std::string_view(static_cast<const char*>(data), GlobalSize(document)));
    GlobalUnlock(document);
    return fault;
}

// An import from a buffer with only the input length set: its result,
// whether a document came back, and why that document does not decode
// (not asked when check is false, as a timed loop wants).
struct BufferImport {
    std::uint16_t result = 0xFFFF;
    bool hasDocument = false;
    std::string fault;
};

inline BufferImport ImportBuffer(std::string_view package, bool check = true) {
    FilterParams params{};
    const auto length = static_cast<std::uint32_t>(package.size());
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, sizeof length);
    HGLOBAL out = nullptr;
    BufferImport import;
    import.result = QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()), &out, &params);
    import.hasDocument = out != nullptr;
    if (check && import.result == 0) import.fault = DocumentFault(out);
    if (out != nullptr) GlobalFree(out);
    return import;
}

}  // namespace xftest
