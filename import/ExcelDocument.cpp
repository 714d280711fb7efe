/*
 * Builds up the tables of one workbook import inside an ExcelDocument, starting from the raw bytes
 * of the package. Content types come first, then the package relationships, which lead to the
 * workbook part; the workbook in turn gives the sheets and the external links. Steps pass data on
 * only through the document's tables, so running one early finds its input table still empty. Part
 * reading goes through ParseDocumentPart, and relationship lists and the workbook's name are
 * cached on the document. The sheet-names query reuses the same steps but stops after the
 * workbook.
 */
#include "import/ExcelDocument.h"

#include <cstring>

#include "base/FilterResult.h"
#include "import/ExternalRefParser.h"
#include "import/ImportSteps.h"
#include "import/WorkbookParser.h"
#include "numfmt/NumberFormatParser.h"
#include "package/PartName.h"
#include "package/XMLParser.h"
#include "package/XmlNames.h"

namespace Vexlor::Packaging {

using Import::Parsers::ContentTypeParser;
using Import::Parsers::ParsePart;
using Import::Parsers::RelationParser;
namespace RelType = Import::RelationshipTypeID;

// The first entry in document order wins when several carry the same type. The pointer leads into
// the vector, so it holds only until contentTypes next grows.
const ContentTypeEntry* FindContentType(const ExcelDocument& document, std::int32_t contentType) {
    for (const ContentTypeEntry& entry : document.contentTypes) {
        if (entry.contentType == contentType) return &entry;
    }
    return nullptr;
}

ExcelDocument::ExcelDocument(const BYTE* data, std::uint32_t size, FilterParams& params)
    : data(data), size(size), params(&params) {
    HDC context = nullptr;
    // Copied bytewise because the offset, 0xEE (238), is not a multiple of a handle's size, so a
    // direct read through an HDC pointer would be misaligned.
    std::memcpy(&context, params.bytes + XF_PARAM_DEVICE_CONTEXT, sizeof context);
    Import::SetMeasuringDeviceContext(context);
    // What an earlier import left (its Normal font, sheet defaults, measured
    // widths) must not shape this one.
    Import::ResetSheetDefaults();
    Import::ResetIndentWidthCache();
}

ExcelDocument::ExcelDocument(const BYTE* data, std::uint32_t size)
    : data(data), size(size), params(nullptr) {}

// The number-format parse cache lives for one import.
ExcelDocument::~ExcelDocument() { Import::Parsers::ClearNumberFormatCache(); }

ComApartmentGuard::~ComApartmentGuard() {
    if (entered_) CoUninitialize();
}

// Needs the package relationships to be read already; with none of a workbook type it throws. An
// empty mainPartName means "not resolved yet".
std::u16string GetMainPartPath(ExcelDocument& document) {
    if (document.mainPartName.empty()) {
        const Relationship* main = nullptr;
        for (const Relationship& relationship : document.packageRelationships) {
            if (relationship.type == RelType::OfficeDocument ||
                relationship.type == RelType::OfficeDocumentStrict) {
                main = &relationship;
                break;
            }
        }
        if (main == nullptr) ThrowResult(ResultInputUnusable);
        std::u16string name = main->target;
        ResolveRelationshipTarget(u"/", name);
        document.mainPartName = std::move(name);
    }
    return document.mainPartName;
}

// For "xl/workbook.xml" and the suffix ".rels", folder is "xl/", file is "workbook.xml" and the
// list is read from "xl/_rels/workbook.xml.rels". A name without a slash gets an empty folder. The
// cache key is the relationships part's name, suffix included.
const std::vector<Relationship>& LoadPartRelationships(ExcelDocument& document,
                                                       const std::u16string& partName, bool missingOk) {
    const std::size_t slash = partName.rfind(u'/');
    const std::u16string folder = slash == std::u16string::npos ? u"" : partName.substr(0, slash + 1);
    const std::u16string file = slash == std::u16string::npos ? partName : partName.substr(slash + 1);
    std::u16string relsPart = folder + u"_rels/" + file + document.relsSuffix;
    if (const auto it = document.relationshipsByPart.find(relsPart); it != document.relationshipsByPart.end())
        return it->second;
    std::vector<Relationship> relationships;
    RelationParser parser(relationships, folder, document.packageRecords);
    (void)ParseDocumentPart(document, relsPart, parser, false, missingOk);
    // The list is stored whatever the read returned, so a part without relationships is not looked
    // up again. Map nodes do not move on insertion, which keeps references handed out earlier
    // valid.
    return document.relationshipsByPart.emplace(std::move(relsPart), std::move(relationships)).first->second;
}

void ReadContentTypes(ExcelDocument& document) {
    ContentTypeParser parser(document.contentTypes, document.packageRecords);
    (void)ParseDocumentPart(document, u"[Content_Types].xml", parser, true, false);
}

void ReadPackageRelationships(ExcelDocument& document) {
    {
        RelationParser parser(document.packageRelationships, u"", document.packageRecords);
        if (ParseDocumentPart(document, u"_rels/" + document.relsSuffix, parser, false, false)) return;
    }
    // Relationships stored under the extension that the content types
    // register for relationships parts.
    const ContentTypeEntry* row = FindContentType(document, Import::ContentTypeID::RelationshipsPart);
    if (row == nullptr) return;
    // A registered name of "abc" gives the suffix ".abc" and the part "_rels/.abc".
    const std::u16string suffix = u"." + row->name;
    RelationParser parser(document.packageRelationships, u"", document.packageRecords);
    // The suffix changes only once a part was read under it; from then on LoadPartRelationships
    // builds its names with it.
    if (ParseDocumentPart(document, u"_rels/" + suffix, parser, false, false)) document.relsSuffix = suffix;
}

void ReadWorkbook(ExcelDocument& document, bool namesOnly) {
    const std::u16string main = GetMainPartPath(document);
    const std::vector<Relationship>& relationships = LoadPartRelationships(document, main, false);
    Import::Parsers::WorkbookParser parser(relationships, document.sheets,
                                           namesOnly ? nullptr : &document.externalLinkParts,
                                           namesOnly ? nullptr : &document.date1904);
    (void)ParseDocumentPart(document, main, parser, true, false);
}

// Keeps externalWorkbooks parallel to externalLinkParts, one entry per link. For parts A, B, A the
// third link copies entry 0; if that entry is just its number "1", the copy becomes "3".
void ReadExternalLinks(ExcelDocument& document) {
    for (const std::u16string& part : document.externalLinkParts) {
        // Links to one part share its reading: the entry gets its name again.
        DocumentPart entry;
        const bool found = FindPartTolerant(document.package, part, entry);
        if (found) {
            const auto it = document.externalWorkbookOfEntry.find(entry.Name());
            if (it != document.externalWorkbookOfEntry.end()) {
                std::u16string name = document.externalWorkbooks[it->second];
                // A link without a workbook is known by its own number.
                if (name == Import::Parsers::ExternalLinkNumber(it->second))
                    name = Import::Parsers::ExternalLinkNumber(document.externalWorkbooks.size());
                document.externalWorkbooks.push_back(std::move(name));
                continue;
            }
        }
        // Taken before the parser is made, since its constructor appends the new entry and the
        // size would then be one too high.
        const std::size_t index = document.externalWorkbooks.size();
        const std::vector<Relationship>& relationships = LoadPartRelationships(document, part, false);
        Import::Parsers::ExternalRefParser parser(relationships, document.externalWorkbooks);
        (void)ParseDocumentPart(document, part, parser, true, false);
        if (found) document.externalWorkbookOfEntry.emplace(entry.Name(), index);
    }
}

std::vector<std::u16string> CollectWorksheetNames(ExcelDocument& document) {
    if (!document.package.Open(document.data, document.size)) return {};
    // A non-negative result includes S_FALSE, for an apartment already entered, which also has to
    // be balanced by CoUninitialize. A failed call must not be.
    const ComApartmentGuard apartment(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) >= 0);
    // Content types precede the relationships because the fallback suffix is looked up in them.
    ReadContentTypes(document);
    ReadPackageRelationships(document);
    ReadWorkbook(document, true);
    std::vector<std::u16string> names;
    names.reserve(document.sheets.size());
    for (const SheetEntry& sheet : document.sheets) names.push_back(sheet.name);
    return names;
}

bool ParseDocumentPart(ExcelDocument& document, std::u16string_view partName,
                       Import::Parsers::XmlNodeReceiver& receiver, bool required, bool missingOk) {
    return Import::Parsers::ParsePart(document.package, partName, receiver, required, missingOk);
}

}  // namespace Vexlor::Packaging
