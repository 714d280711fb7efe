// The context of one import or one sheet-names query: the view of the input
// bytes, the host's parameter block, the package's zip index and every table
// that the part readers fill, plus the OutputDocument that the host document
// writer turns into the result. The import steps are free operations run by
// the filter in a fixed order; each reads one part through ParsePart.
//
// The input is untrusted: every step either fills its table or throws a
// result code (1, 3, 4 or 9) as a plain int. Tested by
// tests/import/WorkbookReaderTest.cpp and tests/import/ImportTest.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xlsxfilter.h"

#include "import/CellFormat.h"
#include "import/OutputDocument.h"
#include "import/SharedStringTable.h"
#include "import/StyleRecords.h"
#include "package/ContentTypes.h"
#include "package/XmlNodeReceiver.h"
#include "package/ZipPackage.h"

namespace Vexlor::Packaging {

// One sheet of the workbook, in workbook order.
struct SheetEntry {
    std::u16string partPath;  // resolved target of the sheet's relationship; empty without one
    std::u16string name;      // the sheet's name as written; empty when absent
};

class ExcelDocument {
public:
    // Context of an import: the device context at byte 0xEE of the block
    // becomes the process-wide measuring context, and the sheet defaults and
    // measured widths are back to their load-time values.
    ExcelDocument(const BYTE* data, std::uint32_t size, FilterParams& params);
    // Context of a sheet-names query: no parameter block.
    ExcelDocument(const BYTE* data, std::uint32_t size);
    // Empties the process-wide number-format parse cache first.
    ~ExcelDocument();

    ExcelDocument(const ExcelDocument&) = delete;
    ExcelDocument& operator=(const ExcelDocument&) = delete;

    const BYTE* data;  // the caller's bytes, alive for the whole call
    std::uint32_t size;
    FilterParams* params;                  // none in the sheet-names context
    ZipPackage package;                    // zip index over the input
    std::u16string relsSuffix = u".rels";  // suffix of relationships parts
    Import::OutputDocument output;

    RecordBudget packageRecords;                 // of the relationships and content types kept
    std::vector<ContentTypeEntry> contentTypes;  // document order
    std::vector<Relationship> packageRelationships;
    Import::SharedStringTable sharedStrings;
    std::vector<SheetEntry> sheets;                                          // workbook order
    std::vector<std::u16string> externalLinkParts;                           // one per externalReference
    std::vector<std::u16string> externalWorkbooks;                           // one per external-link part
    std::vector<std::shared_ptr<Import::CellFormat>> cellFormats;            // cellXfs, by style index
    std::map<std::int32_t, std::shared_ptr<Import::CellFormat>> cellStyles;  // by builtinId
    std::vector<std::uint32_t> themeColors;                                  // colour scheme order
    std::vector<Import::NumberFormatEntry> customNumberFormats;              // first sections only
    std::u16string mainPartName;                                             // filled by GetMainPartPath
    bool date1904 = false;  // workbookPr: serial 0 is 1904-01-01

    // Each part is read once per import: relationships by the name of their
    // part, and the external workbook name by the zip entry of the link part.
    std::map<std::u16string, std::vector<Relationship>, std::less<>> relationshipsByPart;
    std::map<std::string, std::size_t, std::less<>> externalWorkbookOfEntry;  // index in externalWorkbooks
};

// Leaves the COM apartment on scope exit when the caller entered one.
class ComApartmentGuard {
public:
    explicit ComApartmentGuard(bool entered) : entered_(entered) {}
    ~ComApartmentGuard();
    ComApartmentGuard(const ComApartmentGuard&) = delete;
    ComApartmentGuard& operator=(const ComApartmentGuard&) = delete;

private:
    bool entered_;
};

// The import steps, in the order the filter runs them.
void ReadContentTypes(ExcelDocument& document);          // required: missing is 9
void ReadPackageRelationships(ExcelDocument& document);  // may switch the relationships suffix
void ReadTheme(ExcelDocument& document);                 // no theme relationship: nothing
void ReadSharedStrings(ExcelDocument& document);
void ReadStyles(ExcelDocument& document);
// namesOnly skips the external references (sheet-names query).
void ReadWorkbook(ExcelDocument& document, bool namesOnly);
void ReadExternalLinks(ExcelDocument& document);
// Chooses the sheet (host's name, else the first), reads it into the output
// and writes the page size back into the parameter block. No sheet: 1;
// a host name that no sheet has: 9.
void ReadWorksheet(ExcelDocument& document);

// The relationships of a part; a missing relationships part gives none.
// Read once per import: later calls for the same part give the same list.
[[nodiscard]] const std::vector<Relationship>& LoadPartRelationships(ExcelDocument& document,
                                                                     const std::u16string& partName,
                                                                     bool missingOk);

// The workbook part's name from the package relationships (cached); throws 1
// when the package names no workbook.
[[nodiscard]] std::u16string GetMainPartPath(ExcelDocument& document);

// Reads one part of the document's package into a part reader (ParsePart on
// the package).
[[nodiscard]] bool ParseDocumentPart(ExcelDocument& document, std::u16string_view partName,
                                     Import::Parsers::XmlNodeReceiver& receiver, bool required,
                                     bool missingOk);

// Opens the package and reads just enough to list the sheet names in workbook
// order; an input that is no zip package gives an empty list.
[[nodiscard]] std::vector<std::u16string> CollectWorksheetNames(ExcelDocument& document);

}  // namespace Vexlor::Packaging
