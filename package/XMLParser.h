// Reading one part: ParsePart finds it with the tolerant lookup, inflates
// it a stretch at a time straight into the SAX reader's buffer
// (PartStream), runs the reader over each stretch as it comes and forwards
// the events to a part reader (XmlNodeReceiver) through XMLParser.
//
// Results: a missing part gives true with missingOk, throws 9 when required,
// and gives false otherwise. A part that cannot be opened throws 3 (the
// package's inflate budget spent: ZipPackage::OpenStream) or 4 before the
// reader sees any of it. Otherwise the reader may see events before the
// part's sizes and checksum are known: a part that turns out damaged throws
// 4 whatever happened in its parse (the rest is inflated unparsed when the
// parse stopped early). Of a sound part, XML that is not well formed
// (including a document type declaration or nesting deeper than
// SaxReader::kMaxDepth) throws 9; a parser that cannot be made, or a block
// past SaxReader::kMaxParserBlockBytes, throws 3; an exception thrown by the
// receiver reaches the caller unchanged. Tested by
// tests/package/XmlParserTest.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "package/SaxReader.h"
#include "package/XmlNodeReceiver.h"
#include "package/ZipPackage.h"

namespace Vexlor::Import::Parsers {

// The content handler that forwards SAX events to a part reader.
class XMLParser final : public SaxContentHandler {
public:
    explicit XMLParser(XmlNodeReceiver& receiver) : receiver_(receiver) {}

    void startElement(std::string_view uri, std::string_view localName, std::string_view prefix,
                      const SaxAttributes& attributes) override {
        receiver_.StartElement(uri, localName, prefix, attributes);
    }
    void endElement(std::string_view uri, std::string_view localName, std::string_view) override {
        receiver_.EndElement(uri, localName);
    }
    void characters(std::string_view text) override { receiver_.AppendCharacters(text); }
    bool takeStartElement(const SaxRawTag& tag) override { return receiver_.TakeStartElement(tag); }
    void endTakenElement() override { receiver_.EndTakenElement(); }

    // Parses a whole document; throws 9 or 3 as described above.
    void Parse(const std::uint8_t* data, std::size_t size);

private:
    XmlNodeReceiver& receiver_;
};

// Parses XML bytes into the receiver (no package involved).
void ParseXml(std::string_view xml, XmlNodeReceiver& receiver);

[[nodiscard]] bool ParsePart(ZipPackage& package, std::u16string_view partName, XmlNodeReceiver& receiver,
                             bool required, bool missingOk);

}  // namespace Vexlor::Import::Parsers
