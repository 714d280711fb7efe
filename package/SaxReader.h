// The SAX reader: expat underneath, namespaces processed, events delivered to
// a content handler as UTF-8 views that live for the length of one call.
// Namespace declarations are not reported as attributes. Character data may
// come in several pieces.
//
// Input is untrusted: a document type declaration is refused (so no entity is
// ever declared, expanded or loaded), element nesting is bounded, and an
// exception thrown by the handler stops the parse and is rethrown from
// Parse() after expat has returned (it never crosses expat's C frames).
// expat allocates through operator new; a parse during which one of its
// allocations failed is OutOfMemory whatever error expat reports for it.
// A document whose source states its size, up to kMaxWholeDocumentBytes, is
// read whole into expat's own buffer and parsed in one final piece: expat
// then keeps no account of its position, which costs it a pass over every
// byte of each piece that is not the last. A larger document, or one of no
// stated size, is read a stretch at a time and parsed as it comes, so that
// it is never held whole: expat keeps only what it has not parsed yet. No
// other block of expat's may be larger than kMaxParserBlockBytes, so a
// start tag (name and attributes) of about that size or more is
// OutOfMemory. When the parse stops early the source reads
// the rest without parsing, and a source that fails makes SourceFailed
// whatever the parse said.
// Tested by tests/package/XmlParserTest.cpp.
#pragma once

#include <string.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Not a character XML 1.0 allows, so it never occurs in a URI or a name:
// what separates the parts of the names the parser gives.
inline constexpr char kSaxNameSeparator = '\x01';

// The end of the NUL-terminated string at p, or the first separator in it:
// the first inlineBytes are read here, the rest by the library's vectorised
// search (which never reads past the terminator's page).
template <int inlineBytes>
[[nodiscard, gnu::always_inline]] inline const char* SaxPartEnd(const char* p) {
    static_assert(kSaxNameSeparator == '\x01');
    for (const char* stop = p + inlineBytes; p != stop; ++p)
        if (static_cast<unsigned char>(*p) <= 1) return p;  // the terminator (0) or the separator (1)
    return strchrnul(p, kSaxNameSeparator);
}

// The attributes of one start tag, valid only during startElement. They are
// counted when first asked for: most tags' handlers never ask.
class SaxAttributes {
public:
    explicit SaxAttributes(const char** pairs) : pairs_(pairs) {}

    [[nodiscard]] int getLength() const {
        if (count_ < 0) [[unlikely]]
            count_ = Count(pairs_);
        return count_;
    }
    // The namespace URI (empty: none), local name and prefix (empty: none)
    // of attribute i; false for an index outside the list.
    bool getName(int i, std::string_view& uri, std::string_view& localName, std::string_view& prefix) const;
    // The value of attribute i (normalised, references replaced); empty
    // outside the list.
    [[nodiscard]] std::string_view getValue(int i) const {
        if (i < 0 || i >= getLength()) return {};
        return pairs_[2 * i + 1];
    }
    // The name of attribute i (inside the list) when it is in no namespace,
    // which is the common case and needs no split; a view with no data when
    // it has a namespace.
    [[nodiscard]] std::string_view plainName(int i) const {
        const char* name = pairs_[2 * i];
        const char* end = SaxPartEnd<2>(name);
        if (*end != '\0') return {};
        return {name, static_cast<std::size_t>(end - name)};
    }

private:
    // The specified attributes, then any defaulted.
    static int Count(const char** pairs) {
        int n = 0;
        while (pairs[2 * n]) ++n;
        return n;
    }

    const char** pairs_;
    mutable int count_ = -1;
};

// A start tag as the parser gives it, before its name is split: a handler
// that expects most elements in one or two namespaces tells them apart
// with one comparison each and no search.
class SaxRawTag {
public:
    SaxRawTag(const char* name, const SaxAttributes& attributes) : name_(name), attributes_(attributes) {}

    // The local name when the element is in namespace uri (not empty); a
    // view with no data otherwise.
    [[nodiscard]] std::string_view LocalNameIn(std::string_view uri) const {
        // The comparison stops at the name's end, so a shorter name is not
        // read past.
        if (uri.empty() || std::strncmp(name_, uri.data(), uri.size()) != 0 ||
            name_[uri.size()] != kSaxNameSeparator)
            return {};
        const char* local = name_ + uri.size() + 1;
        return {local, static_cast<std::size_t>(SaxPartEnd<16>(local) - local)};
    }
    [[nodiscard]] const SaxAttributes& Attributes() const { return attributes_; }

private:
    const char* name_;
    const SaxAttributes& attributes_;
};

class SaxContentHandler {
public:
    virtual ~SaxContentHandler() = default;
    virtual void startElement(std::string_view uri, std::string_view localName, std::string_view prefix,
                              const SaxAttributes& attributes) = 0;
    virtual void endElement(std::string_view uri, std::string_view localName, std::string_view prefix) = 0;
    virtual void characters(std::string_view text) = 0;
    // A start tag offered before its name is split. true: the handler took
    // it, and its end tag comes to endTakenElement instead of endElement;
    // false: it comes again, split, to startElement.
    virtual bool takeStartElement(const SaxRawTag& tag) {
        (void)tag;
        return false;
    }
    virtual void endTakenElement() {}
};

// A document read into the parser's own buffer a stretch at a time.
class SaxSource {
public:
    virtual ~SaxSource() = default;
    // Writes the next bytes of the document to out, at most capacity of
    // them, and returns how many: fewer only at its end (or once it has
    // failed).
    [[nodiscard]] virtual std::size_t Read(std::uint8_t* out, std::size_t capacity) noexcept = 0;
    // Reads what is left, unparsed, and tells whether the document's bytes
    // were all sound. Called once, when the parse is over.
    [[nodiscard]] virtual bool Finish() noexcept = 0;
    // The bytes the document is stated to have; 0 when not known. A source
    // gives no more than it states.
    [[nodiscard]] virtual std::size_t StatedSize() const noexcept { return 0; }
};

enum class SaxResult {
    Ok,
    OutOfMemory,    // the parser could not be created or ran out of memory
    NotWellFormed,  // any XML error, a document type declaration, nesting too deep
    SourceFailed,   // the source could not give its bytes whole
};

class SaxReader {
public:
    // Nesting deeper than this is refused; real spreadsheet and drawing
    // parts stay far below it.
    static constexpr unsigned kMaxDepth = 1000;
    // The bytes read and parsed at a time.
    static constexpr std::size_t kStretchBytes = std::size_t(512) << 10;
    // No block expat allocates may be larger: its buffer holds the tag it
    // is parsing with the next stretch, doubling as it must.
    static constexpr std::size_t kMaxParserBlockBytes = std::size_t(16) << 20;
    // A document stated to be no larger is read whole; the parser's buffer
    // for it is the one block that may be larger than kMaxParserBlockBytes.
    static constexpr std::size_t kMaxWholeDocumentBytes = std::size_t(128) << 20;

    // Parses a whole document (encoding from its declaration or byte-order
    // mark, UTF-8 otherwise), copied into the parser's buffer as it goes.
    SaxResult Parse(const std::uint8_t* data, std::size_t size, SaxContentHandler& handler);
    // The same over a document that the source writes into that buffer.
    SaxResult Parse(SaxSource& source, SaxContentHandler& handler);
};

// Test-only control: the next parser cannot be created, as when memory
// runs out.
void FailNextSaxParserCreation();
// Test-only control: whether documents of a stated size are read whole, as
// XF_WHOLE_DOCUMENTS (=0: never) says; returns what it was.
bool SetWholeDocumentReads(bool on);

// Splits an expat name "uri\x01local\x01prefix" (or "local") into its parts.
void SplitSaxName(std::string_view name, std::string_view& uri, std::string_view& localName,
                  std::string_view& prefix);
