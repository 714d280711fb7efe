// Helpers shared by the fuzz targets: turn fuzzer bytes into the inputs the
// exports take, and free what the exports hand back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/HostDocumentDecoder.h"
#include "xlsxfilter.h"

namespace xffuzz {

// Reads fuzzer bytes as a sequence of fields.
class FuzzReader {
public:
    FuzzReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4 && pos_ < size_; ++i) v |= std::uint32_t(data_[pos_++]) << (8 * i);
        return v;
    }
    std::uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }

    // A UTF-16 text made of the bytes up to the next 0xFF byte (or the end):
    // bytes below 0x80 are ASCII, others pick a wider unit from the next byte.
    std::u16string Text() {
        std::u16string out;
        while (pos_ < size_) {
            std::uint8_t b = data_[pos_++];
            if (b == 0xFF) break;
            if (b < 0x80) {
                out.push_back(char16_t(b));
            } else {
                std::uint8_t lo = pos_ < size_ ? data_[pos_++] : 0;
                out.push_back(char16_t(((b & 0x7F) << 8) | lo));
            }
        }
        return out;
    }
    std::u16string Rest() {
        std::u16string out;
        while (pos_ < size_) out.push_back(char16_t(data_[pos_++]));
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Drops NULs: the exports take NUL-terminated texts.
inline std::u16string NoNul(std::u16string s) {
    for (auto& c : s)
        if (c == 0) c = u' ';
    return s;
}

// Frees an import's document; a success must be a document that decodes,
// else the run stops as a finding.
inline void CheckAndFreeDocument(std::uint16_t result, HGLOBAL document) {
    if (document == nullptr) return;
    if (result == 0) {
        const auto* data = static_cast<const std::uint8_t*>(GlobalLock(document));
        const xfdecode::Result decoded = xfdecode::Decode(data, data != nullptr ? GlobalSize(document) : 0);
        GlobalUnlock(document);
        if (!decoded.ok) {
            std::fprintf(stderr, "result 0 with an invalid document at byte %llu: %s\n",
                         static_cast<unsigned long long>(decoded.offset), decoded.error.c_str());
            std::abort();
        }
    }
    GlobalFree(document);
}

}  // namespace xffuzz
