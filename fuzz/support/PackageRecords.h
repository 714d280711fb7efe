// The package fuzz target's input: a list of (part name, part bytes) records
// that is written out as a zip before the import, so that mutations land in
// the XML of the parts instead of breaking the zip layer.
//
// Record layout: u16 name length, name, u32 data length, data; lengths that
// run past the end are cut to what remains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xffuzz {

using PackageRecords = std::vector<std::pair<std::string, std::string>>;

PackageRecords DecodeRecords(const std::uint8_t* data, std::size_t size);
std::string EncodeRecords(const PackageRecords& records);

}  // namespace xffuzz
