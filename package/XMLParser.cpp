#include "package/XMLParser.h"

#include <algorithm>

#include "base/FilterResult.h"
#include "package/PartName.h"
#include "platform/Pages.h"

namespace Vexlor::Import::Parsers {

namespace {

void ThrowIfFailed(SaxResult result) {
    switch (result) {
        case SaxResult::Ok: return;
        case SaxResult::OutOfMemory: ThrowResult(ResultOutOfMemory);
        case SaxResult::NotWellFormed: ThrowResult(ResultFailure);
        case SaxResult::SourceFailed: ThrowResult(ResultReadError);
    }
    ThrowResult(ResultFailure);
}

void ThrowIfFailed(PartDataStatus status) {
    if (status == PartDataNoBuffer) ThrowResult(ResultOutOfMemory);
    if (status != PartDataOk) ThrowResult(ResultReadError);
}

// A part inflated straight into the XML parser's buffer, so that it is held
// once, and checked whole before the parse.
class PartSource final : public SaxSource {
public:
    PartSource(PartStream& stream, std::size_t size) : stream_(stream), size_(size) {}
    [[nodiscard]] std::size_t Size() const noexcept override { return size_; }
    bool Fill(std::uint8_t* out) noexcept override {
        // A stretch at a time: its pages are readied in one call and it is
        // still in the cache when its checksum is taken.
        for (std::size_t at = 0; at < size_; at += kStretch) {
            const std::size_t count = std::min(kStretch, size_ - at);
            Platform::PreparePages(out + at, count);
            if (stream_.Read(out + at, count) == 0) break;  // Finish tells why
        }
        status_ = stream_.Finish();
        return status_ == PartDataOk;
    }
    [[nodiscard]] PartDataStatus Status() const { return status_; }

private:
    static constexpr std::size_t kStretch = std::size_t(512) << 10;
    PartStream& stream_;
    std::size_t size_;
    PartDataStatus status_ = PartDataOk;
};

}  // namespace

void XMLParser::Parse(const std::uint8_t* data, std::size_t size) {
    ThrowIfFailed(SaxReader().Parse(data, size, *this));
}

void ParseXml(std::string_view xml, XmlNodeReceiver& receiver) {
    XMLParser(receiver).Parse(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size());
}

bool ParsePart(ZipPackage& package, std::u16string_view partName, XmlNodeReceiver& receiver, bool required,
               bool missingOk) {
    Packaging::DocumentPart part;
    if (!Packaging::FindPartTolerant(package, partName, part)) {
        if (missingOk) return true;
        if (required) ThrowResult(ResultFailure);
        return false;
    }
    PartStream stream;
    ThrowIfFailed(package.OpenStream(part, stream));
    PartSource source(stream, part.UncompressedSize());
    XMLParser parser(receiver);
    const SaxResult result = SaxReader().Parse(source, parser);
    ThrowIfFailed(source.Status());
    ThrowIfFailed(result);
    return true;
}

}  // namespace Vexlor::Import::Parsers
