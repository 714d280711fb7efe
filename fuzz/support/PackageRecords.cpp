/*
 * Converts between a flat byte string and a list of name and body pairs, with little-endian
 * lengths. Decoding accepts arbitrary bytes, so mutated input still yields records.
 */
#include "support/PackageRecords.h"

#include <algorithm>

namespace xffuzz {

PackageRecords DecodeRecords(const std::uint8_t* data, std::size_t size) {
    PackageRecords records;
    std::size_t pos = 0;
    auto take = [&](std::size_t n) {
        n = std::min(n, size - pos);
        std::string s(reinterpret_cast<const char*>(data) + pos, n);
        pos += n;
        return s;
    };
    auto number = [&](int bytes) {
        std::size_t v = 0;
        for (int i = 0; i < bytes && pos < size; ++i) v |= std::size_t(data[pos++]) << (8 * i);
        return v;
    };
    // Each round consumes at least one byte, so the loop ends even when both lengths are zero.
    while (pos < size && records.size() < 64) {
        std::string name = take(number(2));
        std::string body = take(number(4));
        records.emplace_back(std::move(name), std::move(body));
    }
    return records;
}

std::string EncodeRecords(const PackageRecords& records) {
    std::string out;
    auto put = [&](std::size_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    for (const auto& [name, body] : records) {
        // Names must stay under 65536 bytes, as put keeps just the low 16 bits here; 300 is
        // written as 2C 01.
        put(name.size(), 2);
        out += name;
        put(body.size(), 4);
        out += body;
    }
    return out;
}

}  // namespace xffuzz
