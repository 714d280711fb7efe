/*
 * Runs the SAX reader over XML in memory or over one part of a package, and turns its result codes
 * into exceptions. For a part, control goes from the name lookup to an opened stream; the reader
 * then pulls inflated bytes through PartSource while XMLParser hands the events to the receiver.
 * The outcome of the stream and the outcome of the parse are kept apart until the reader returns.
 */
#include "package/XMLParser.h"

#include "base/FilterResult.h"
#include "package/PartName.h"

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
    // Only a missing buffer counts as out of memory; every other status except PartDataOk becomes
    // a read error.
    if (status == PartDataNoBuffer) ThrowResult(ResultOutOfMemory);
    if (status != PartDataOk) ThrowResult(ResultReadError);
}

// A part inflated straight into the XML parser's buffer as it is parsed;
// its checks are known when the stream is finished.
class PartSource final : public SaxSource {
public:
    PartSource(PartStream& stream, std::size_t size) : stream_(stream), size_(size) {}
    std::size_t Read(std::uint8_t* out, std::size_t capacity) noexcept override {
        return stream_.Read(out, capacity);
    }
    bool Finish() noexcept override {
        status_ = stream_.Finish();
        return status_ == PartDataOk;
    }
    std::size_t StatedSize() const noexcept override { return size_; }
    [[nodiscard]] PartDataStatus Status() const { return status_; }

private:
    // Held by reference, so the stream must outlive the source; ParsePart declares it first for
    // that.
    PartStream& stream_;
    std::size_t size_;
    // Stays PartDataOk until Finish has run, so Status means something only after the parse.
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
        // missingOk is tested before required, so a missing part gives true when both are set.
        if (missingOk) return true;
        if (required) ThrowResult(ResultFailure);
        return false;
    }
    PartStream stream;
    ThrowIfFailed(package.OpenStream(part, stream));
    PartSource source(stream, part.UncompressedSize());
    XMLParser parser(receiver);
    const SaxResult result = SaxReader().Parse(source, parser);
    // The stream's status goes first: damaged bytes can also break the XML, and the caller must
    // then get the read error, not the parse failure.
    ThrowIfFailed(source.Status());
    ThrowIfFailed(result);
    return true;
}

}  // namespace Vexlor::Import::Parsers
