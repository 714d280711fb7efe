// Every document a test makes is read back by the independent decoder:
// DocumentFault says why a document does not decode, and is empty when it
// does (or when there is no document to read).
#pragma once

#include <cstdint>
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

}  // namespace xftest
