#include "package/XMLParser.h"

#include "base/FilterResult.h"
#include "package/PartName.h"

namespace Vexlor::Import::Parsers {

void XMLParser::Parse(const std::uint8_t* data, std::size_t size) {
    SaxReader reader;
    switch (reader.Parse(data, size, *this)) {
        case SaxResult::Ok: return;
        case SaxResult::OutOfMemory: ThrowResult(ResultOutOfMemory);
        case SaxResult::NotWellFormed: ThrowResult(ResultFailure);
    }
    ThrowResult(ResultFailure);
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
    PartData data;
    const PartDataStatus status = package.Extract(part, data);
    if (status == PartDataNoBuffer) ThrowResult(ResultOutOfMemory);
    if (status != PartDataOk) ThrowResult(ResultReadError);
    XMLParser(receiver).Parse(data.data(), data.size());
    return true;
}

}  // namespace Vexlor::Import::Parsers
