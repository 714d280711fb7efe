/*
 * Fills an ExcelDocument from the parts of its package, one step per kind of part. A step finds
 * its part, builds a parser over the document's own tables and runs it through ParseDocumentPart.
 * The worksheet step takes the string, format and theme tables that the other steps hand to their
 * parsers, so it belongs after them. A missing theme, string or style part is skipped, while a
 * missing sheet throws.
 */
#include "import/ImportSteps.h"

#include <cstring>

#include "base/FilterResult.h"
#include "import/SharedStringParser.h"
#include "import/StyleParser.h"
#include "import/ThemeParser.h"
#include "import/WorksheetParser.h"
#include "numfmt/DateTimeRenderer.h"
#include "package/PartName.h"
#include "package/XMLParser.h"
#include "package/XmlNames.h"

namespace Vexlor::Packaging {

using Import::Parsers::ParsePart;
namespace RelType = Import::RelationshipTypeID;

namespace {

// Copies bytes because a field's offset need not suit the alignment of a 32-bit value. The caller
// must pass an offset with four bytes of room.
void PutU32(FilterParams& params, std::size_t offset, std::uint32_t value) {
    std::memcpy(params.bytes + offset, &value, sizeof value);
}

// The host's sheet name at byte 0x176: a NUL-terminated wide text, or none.
std::u16string_view WantedSheetName(const FilterParams& params) {
    const WCHAR* name = nullptr;
    // The parameters hold the pointer, not the text, so the returned view borrows the host's
    // memory.
    std::memcpy(&name, params.bytes + XF_PARAM_SHEET_NAME, sizeof name);
    if (name == nullptr) return {};
    return std::u16string_view(name);
}

}  // namespace

// Takes the first relationship of either theme type and ignores later ones; without one, the theme
// colours stay as they were.
void ReadTheme(ExcelDocument& document) {
    const std::u16string main = GetMainPartPath(document);
    const std::vector<Relationship>& relationships = LoadPartRelationships(document, main, false);
    for (const Relationship& relationship : relationships) {
        if (relationship.type != RelType::Theme && relationship.type != RelType::ThemeStrict) continue;
        std::u16string part = relationship.target;
        ResolveRelationshipTarget(u"/", part);
        Import::Parsers::ThemeParser parser(document.themeColors);
        (void)ParseDocumentPart(document, part, parser, true, false);
        return;
    }
}

void ReadSharedStrings(ExcelDocument& document) {
    // The part is located by its content type, not through a relationship of the main part.
    // Without such a row the string table is left as it is.
    const ContentTypeEntry* row = FindContentType(document, Import::ContentTypeID::SharedStrings);
    if (row == nullptr) return;
    const std::u16string part = row->name;
    const std::vector<Relationship>& relationships = LoadPartRelationships(document, part, true);
    Import::Parsers::SharedStringParser parser(relationships, document.sharedStrings, document.themeColors);
    (void)ParseDocumentPart(document, part, parser, true, false);
}

void ReadStyles(ExcelDocument& document) {
    const ContentTypeEntry* row = FindContentType(document, Import::ContentTypeID::Styles);
    if (row == nullptr) return;
    const std::u16string part = row->name;
    const std::vector<Relationship>& relationships = LoadPartRelationships(document, part, true);
    Import::Parsers::StyleParser parser(relationships, document.cellFormats, document.cellStyles,
                                        document.themeColors, document.customNumberFormats);
    (void)ParseDocumentPart(document, part, parser, true, false);
}

void ReadWorksheet(ExcelDocument& document) {
    if (document.sheets.empty()) ThrowResult(ResultInputUnusable);
    // The first sheet stands unless the host names one. Names are compared exactly, and a name
    // that matches no sheet throws instead of falling back to the first.
    const SheetEntry* sheet = &document.sheets.front();
    if (document.params != nullptr) {
        const std::u16string_view wanted = WantedSheetName(*document.params);
        if (!wanted.empty()) {
            sheet = nullptr;
            for (const SheetEntry& entry : document.sheets) {
                if (entry.name == wanted) {
                    sheet = &entry;
                    break;
                }
            }
            if (sheet == nullptr) ThrowResult(ResultFailure);
        }
    }
    // A sheet entry whose relationship did not resolve names no part.
    if (sheet->partPath.empty()) ThrowResult(ResultFailure);
    // These defaults outlive an import. The 0xFFFFFFFF mark makes DefaultColumnWidth measure
    // again, so a width cached for an earlier sheet is not reused here.
    Import::SheetDefaults& defaults = Import::GetSheetDefaults();
    defaults.defaultColumnWidth = 0xFFFFFFFF;
    defaults.defaultWidthInCharacters = 8.09;

    const std::vector<Relationship>& relationships = LoadPartRelationships(document, sheet->partPath, false);
    {
        // Cell values render their serials in the workbook's date system.
        const Import::Parsers::DateSystemScope dates(document.date1904
                                                         ? Import::Parsers::DateSystem::Date1904
                                                         : Import::Parsers::DateSystem::Date1900);
        Import::Parsers::WorksheetParser parser(document.output, relationships, document.sharedStrings,
                                                document.cellFormats, document.themeColors,
                                                document.externalWorkbooks);
        (void)ParseDocumentPart(document, sheet->partPath, parser, true, false);
    }
    if (document.params != nullptr) {
        const Import::OutputDocument& output = document.output;
        // Orientation 1 swaps the sides for the host alone: 11906 by 16838 is reported as 16838
        // wide and 11906 high, while the output document keeps its values.
        const bool landscape = output.orientation == 1;
        PutU32(*document.params, XF_PARAM_PAGE_WIDTH, landscape ? output.pageHeight : output.pageWidth);
        PutU32(*document.params, XF_PARAM_PAGE_HEIGHT, landscape ? output.pageWidth : output.pageHeight);
    }
}

}  // namespace Vexlor::Packaging
