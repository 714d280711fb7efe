// QV_Import and GetDocumentPartNames on a package whose parts the fuzzer
// writes: the input is a list of part records (see PackageRecords.h) that is
// zipped before the call, so mutations reach the part readers.
#include <cstring>

#include "support/FuzzInput.h"
#include "support/PackageRecords.h"
#include "support/ZipWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool deflate = data[0] & 1;
    xftest::ZipWriter zip;
    for (auto& [name, body] : xffuzz::DecodeRecords(data + 1, size - 1))
        zip.Add(name, body, deflate ? xftest::kDeflated : xftest::kStored);
    const std::string bytes = zip.Finish();

    FilterParams params{};
    const std::uint32_t length = std::uint32_t(bytes.size());
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    HGLOBAL out = nullptr;
    xffuzz::CheckAndFreeDocument(
        QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes.data()), &out, &params), out);

    HGLOBAL names =
        GetDocumentPartNames(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes.data()), length);
    if (names) GlobalFree(names);
    return 0;
}
