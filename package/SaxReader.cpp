#include "package/SaxReader.h"

#include <string.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include <expat.h>

#include "base/EnvironmentSwitch.h"
#include "platform/Pages.h"

namespace {

constexpr char kSeparator = kSaxNameSeparator;

bool failNextCreation = false;

// expat allocates through operator new, like the rest of the library, and
// notes a failure: expat reports some failed allocations under other error
// codes (an unbound prefix among them), so the note decides. A block past
// kMaxParserBlockBytes fails the same way. Each block carries its size for
// realloc. One parse runs at a time.
//
// A large block (expat's buffer above all) has pages of its own, kept as
// the spare when expat frees it, for the next large block: the next part's
// buffer, or the output an import writes.
//
// The buffer for a document read whole may be larger: it is the block
// expat allocates while wholeBufferBytes is set, during XML_GetBuffer.
bool allocationFailed = false;
std::size_t wholeBufferBytes = 0;
constexpr std::size_t kHeader = alignof(std::max_align_t);

constinit Vexlor::EnvironmentSwitch wholeReads("XF_WHOLE_DOCUMENTS");

bool IsPaged(std::size_t size) { return size >= Vexlor::Platform::kPagedBlockBytes - kHeader; }

void* XmlMalloc(std::size_t size) {
    auto* block = static_cast<unsigned char*>(
        size > std::max(SaxReader::kMaxParserBlockBytes, wholeBufferBytes) ? nullptr
        : IsPaged(size) ? Vexlor::Platform::AllocatePages(size + kHeader, false)
                        : ::operator new(size + kHeader, std::nothrow));
    if (!block) {
        allocationFailed = true;
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

void XmlFree(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    if (IsPaged(size))
        Vexlor::Platform::KeepSparePages(block, size + kHeader);
    else
        ::operator delete(block);
}

void* XmlRealloc(void* p, std::size_t size) {
    if (!p) return XmlMalloc(size);
    std::size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(p) - kHeader, sizeof old);
    void* grown = XmlMalloc(size);
    if (!grown) return nullptr;  // p stays expat's
    std::memcpy(grown, p, std::min(old, size));
    XmlFree(p);
    return grown;
}

const XML_Memory_Handling_Suite kMemorySuite = {XmlMalloc, XmlRealloc, XmlFree};

// One pass over a NUL-terminated expat name "uri\x01local\x01prefix" or
// "local" (every byte is read once). A part that is absent is a view with no
// data; a URI or prefix that is present has data, even when empty.
// uriInline: bytes to read before the vectorised search takes over; element
// names mostly begin with a URI, attribute names mostly have none.
template <int uriInline>
[[gnu::always_inline]] inline void SplitName(const char* name, std::string_view& uri,
                                             std::string_view& localName, std::string_view& prefix) {
    const char* end = SaxPartEnd<uriInline>(name);
    uri = {};
    prefix = {};
    if (*end == '\0') {
        localName = std::string_view(name, static_cast<std::size_t>(end - name));
        return;
    }
    uri = std::string_view(name, static_cast<std::size_t>(end - name));
    const char* local = end + 1;
    end = SaxPartEnd<16>(local);
    localName = std::string_view(local, static_cast<std::size_t>(end - local));
    if (*end == '\0') return;
    // The prefix is the rest, whatever it holds.
    const char* rest = end + 1;
    prefix = std::string_view(rest, std::strlen(rest));
}

// The lengths of an open element's name parts. An end tag repeats its start
// tag's qualified name, and the prefix keeps its binding until the element
// has ended, so expat hands the end the same name and it is not searched
// again.
struct OpenName {
    static constexpr std::size_t kNone = SIZE_MAX;
    std::size_t uri = kNone;
    std::size_t local = 0;
    std::size_t prefix = kNone;
    bool taken = false;  // by the handler before its name was split
};

struct ParseState {
    XML_Parser parser = nullptr;
    SaxContentHandler* handler = nullptr;
    unsigned depth = 0;
    bool refused = false;  // stopped by us: too deep or a document type
    std::exception_ptr error;
    // By depth, one per element started and not yet ended: room for
    // kMaxDepth, made before the parse, so that a tag costs no check of
    // its own.
    std::unique_ptr<OpenName[]> open;
};

void Stop(ParseState& state) { XML_StopParser(state.parser, XML_FALSE); }

// A start tag the handler did not take: its name split and its parts'
// lengths kept for its end.
[[gnu::noinline]] void StartSplit(ParseState& state, OpenName& open, const char* name,
                                  const SaxAttributes& attributes) {
    std::string_view uri, local, prefix;
    SplitName<0>(name, uri, local, prefix);
    open.uri = uri.data() ? uri.size() : OpenName::kNone;
    open.local = local.size();
    open.prefix = prefix.data() ? prefix.size() : OpenName::kNone;
    state.handler->startElement(uri, local, prefix, attributes);
}

// The end of such a tag (open is null for one refused as too deep).
[[gnu::noinline]] void EndSplit(ParseState& state, const OpenName* open, const char* name) {
    std::string_view uri, local, prefix;
    if (!open) {
        SplitName<0>(name, uri, local, prefix);
    } else {
        const char* at = name;
        if (open->uri != OpenName::kNone) {
            uri = std::string_view(at, open->uri);
            at += open->uri + 1;
        }
        local = std::string_view(at, open->local);
        if (open->prefix != OpenName::kNone) prefix = std::string_view(at + open->local + 1, open->prefix);
    }
    state.handler->endElement(uri, local, prefix);
}

// A handler's exception stops the parse and is kept for Parse to rethrow.
[[gnu::noinline]] void Failed(ParseState& state) {
    state.error = std::current_exception();
    Stop(state);
}

// Tags the handler takes, most of a large part, go the short way; the rest
// are split out of line.
void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& state = *static_cast<ParseState*>(data);
    if (++state.depth > SaxReader::kMaxDepth) {
        state.refused = true;
        Stop(state);
        return;
    }
    OpenName& open = state.open[state.depth - 1];
    try {
        const SaxAttributes attributes(atts);
        open.taken = state.handler->takeStartElement(SaxRawTag(name, attributes));
        if (!open.taken) StartSplit(state, open, name, attributes);
    } catch (...) {
        Failed(state);
    }
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
    auto& state = *static_cast<ParseState*>(data);
    // expat ends an empty element right after its start, also when that
    // start was refused for being too deep: it has no record.
    const bool recorded = state.depth <= SaxReader::kMaxDepth;
    const unsigned depth = state.depth--;
    // A handler that failed hears no more: not the end of the element it
    // failed on either.
    if (state.error) return;
    try {
        const OpenName* open = recorded ? &state.open[depth - 1] : nullptr;
        if (open && open->taken)
            state.handler->endTakenElement();
        else
            EndSplit(state, open, name);
    } catch (...) {
        Failed(state);
    }
}

void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<ParseState*>(data);
    try {
        state.handler->characters(std::string_view(text, static_cast<std::size_t>(length)));
    } catch (...) {
        state.error = std::current_exception();
        Stop(state);
    }
}

// No document type declaration is accepted: entities stay undeclared.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& state = *static_cast<ParseState*>(data);
    state.refused = true;
    Stop(state);
}

// Set as well in case a declaration gets past the doctype handler.
void XMLCALL OnEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
    auto& state = *static_cast<ParseState*>(data);
    state.refused = true;
    Stop(state);
}

}  // namespace

void FailNextSaxParserCreation() { failNextCreation = true; }

bool SetWholeDocumentReads(bool on) { return wholeReads.Set(on); }

void SplitSaxName(std::string_view name, std::string_view& uri, std::string_view& localName,
                  std::string_view& prefix) {
    const std::size_t first = name.find(kSeparator);
    if (first == std::string_view::npos) {
        uri = {};
        localName = name;
        prefix = {};
        return;
    }
    uri = name.substr(0, first);
    const std::string_view rest = name.substr(first + 1);
    const std::size_t second = rest.find(kSeparator);
    localName = rest.substr(0, second);
    prefix = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);
}

bool SaxAttributes::getName(int i, std::string_view& uri, std::string_view& localName,
                            std::string_view& prefix) const {
    if (i < 0 || i >= getLength()) return false;
    SplitName<8>(pairs_[2 * i], uri, localName, prefix);
    return true;
}

namespace {

class MemorySource final : public SaxSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t Read(std::uint8_t* out, std::size_t capacity) noexcept override {
        const std::size_t count = std::min(capacity, size_ - at_);
        if (count != 0) std::memcpy(out, data_ + at_, count);
        at_ += count;
        return count;
    }
    bool Finish() noexcept override { return true; }
    std::size_t StatedSize() const noexcept override { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

SaxResult SaxReader::Parse(const std::uint8_t* data, std::size_t size, SaxContentHandler& handler) {
    MemorySource source(data, size);
    return Parse(source, handler);
}

SaxResult SaxReader::Parse(SaxSource& source, SaxContentHandler& handler) {
    const XML_Char separator[] = {kSeparator, 0};
    ParseState state;
    allocationFailed = false;
    state.parser = failNextCreation ? nullptr : XML_ParserCreate_MM(nullptr, &kMemorySuite, separator);
    failNextCreation = false;
    if (!state.parser) return SaxResult::OutOfMemory;
    state.open.reset(new (std::nothrow) OpenName[SaxReader::kMaxDepth]);
    if (!state.open) {
        XML_ParserFree(state.parser);
        return SaxResult::OutOfMemory;
    }
    state.handler = &handler;
    XML_SetUserData(state.parser, &state);
    XML_SetReturnNSTriplet(state.parser, 1);
    XML_SetElementHandler(state.parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(state.parser, OnCharacters);
    XML_SetStartDoctypeDeclHandler(state.parser, OnDoctype);
    XML_SetEntityDeclHandler(state.parser, OnEntityDecl);
    XML_SetParamEntityParsing(state.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // The whole document in one final piece when its size is stated and
    // small enough, else a stretch at a time, the last one final: an empty
    // document is one final piece of no bytes. Asking for a byte more than
    // stated shows the end without another read.
    const std::size_t stated = source.StatedSize();
    const bool whole = stated != 0 && stated <= SaxReader::kMaxWholeDocumentBytes && wholeReads.On();
    std::size_t capacity = whole ? stated + 1 : SaxReader::kStretchBytes;
    XML_Status status = XML_STATUS_OK;
    for (bool last = false; !last && status == XML_STATUS_OK; capacity = SaxReader::kStretchBytes) {
        // expat's buffer grows by doubling past what it keeps and is asked for.
        if (whole) wholeBufferBytes = 2 * (capacity + SaxReader::kStretchBytes);
        void* buffer = XML_GetBuffer(state.parser, static_cast<int>(capacity));
        wholeBufferBytes = 0;
        if (!buffer) {
            status = XML_STATUS_ERROR;
            break;
        }
        const std::size_t count = source.Read(static_cast<std::uint8_t*>(buffer), capacity);
        last = count < capacity;
        status = XML_ParseBuffer(state.parser, static_cast<int>(count), last ? XML_TRUE : XML_FALSE);
    }
    const XML_Error code = XML_GetErrorCode(state.parser);
    XML_ParserFree(state.parser);
    if (!source.Finish()) return SaxResult::SourceFailed;

    if (state.error) std::rethrow_exception(state.error);
    if (state.refused) return SaxResult::NotWellFormed;
    if (status == XML_STATUS_OK) return SaxResult::Ok;
    return code == XML_ERROR_NO_MEMORY || allocationFailed ? SaxResult::OutOfMemory
                                                           : SaxResult::NotWellFormed;
}
