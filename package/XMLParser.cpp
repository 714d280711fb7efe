#include "package/XMLParser.h"

#include "import/ExcelDocument.h"
#include "package/PartName.h"

namespace Vexlor::Import::Parsers {

void XMLParser::Parse(const std::uint8_t* data, std::size_t size) {
    SaxReader reader;
    switch (reader.Parse(data, size, *this)) {
        case SaxResult::Ok:
            return;
        case SaxResult::OutOfMemory:
            throw 3;
        case SaxResult::NotWellFormed:
            throw 9;
    }
    throw 9;
}

void ParseXml(std::string_view xml, XmlNodeReceiver& receiver) {
    XMLParser(receiver).Parse(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size());
}

bool ParsePart(const ZipPackage& package, std::u16string_view partName, XmlNodeReceiver& receiver,
               bool required, bool missingOk) {
    Packaging::DocumentPart part;
    if (!Packaging::FindPartTolerant(package, partName, part)) {
        if (missingOk) return true;
        if (required) throw 9;
        return false;
    }
    PartData data;
    const PartDataStatus status = part.GetData(data);
    if (status == PartDataNoBuffer) throw 3;
    if (status != PartDataOk) throw 4;
    XMLParser(receiver).Parse(data.data(), data.size());
    return true;
}

bool ParsePart(Packaging::ExcelDocument& document, std::u16string_view partName, XmlNodeReceiver& receiver,
               bool required, bool missingOk) {
    return ParsePart(document.package, partName, receiver, required, missingOk);
}

}  // namespace Vexlor::Import::Parsers
