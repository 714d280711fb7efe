// Builds small spreadsheet packages for the import tests: a workbook with
// its sheets, and optional theme, styles and shared strings, from literal
// XML, written by the tests' zip writer. Transitional namespaces unless
// strict is set.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/ZipWriter.h"

namespace xftest {

// Assembles an xlsx package in memory from XML fragments. A test fills the public fields of the
// fixture and then calls Build, which wraps the fragments in their root elements, links them by
// relationships and passes the parts to ZipWriter. The strict flag reaches the output through
// MainNs, RelNs and RelType, while the package-level namespaces for content types and
// relationships are the same in both variants. Fragments and sheet names are inserted as given, so
// they must already be escaped XML. Build changes no field, so one fixture can be built, altered
// and built again.
inline constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kStrictMainNs = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kStrictRelNs = "http://purl.oclc.org/ooxml/officeDocument/relationships";

// The position in WorkbookFixture::sheets gives a sheet its part name, sheetId and relationship
// id. Tests fill this by position, so the order of the fields matters.
struct FixtureSheet {
    std::string name;
    // Includes the <sheetData> element itself, since Worksheet adds just the root around it.
    std::string sheetData;      // the worksheet's children (inside <worksheet>)
    std::string relationships;  // <Relationship> elements of the sheet, if any
};

struct WorkbookFixture {
    bool strict = false;
    std::vector<FixtureSheet> sheets;
    std::string theme;          // whole theme part; empty: none
    std::string styles;         // children of <styleSheet>; empty: none
    std::string sharedStrings;  // children of <sst>; empty: none
    std::string workbookExtra;  // further children of <workbook> after <sheets>
    // <Relationship> elements for the workbook's own relationships part. Their ids must differ
    // from the generated rIdS1, rIdS2 and so on, rIdT, rIdY and rIdZ.
    std::string workbookRelsExtra;
    // Names are full part names such as xl/comments1.xml. These parts get no content type Override
    // and no relationship here; link them through workbookRelsExtra or a sheet's relationships.
    std::vector<std::pair<std::string, std::string>> extraParts;  // name, content

    [[nodiscard]] const char* MainNs() const { return strict ? kStrictMainNs : kMainNs; }
    [[nodiscard]] const char* RelNs() const { return strict ? kStrictRelNs : kRelNs; }
    // Takes the last path segment: "worksheet" becomes ".../relationships/worksheet" under the
    // base address of the chosen variant.
    [[nodiscard]] std::string RelType(const std::string& type) const {
        return std::string(strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships/"
                                  : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/") +
               type;
    }
    // A worksheet part with the given children.
    [[nodiscard]] std::string Worksheet(const std::string& children) const {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + MainNs() +
               "\" xmlns:r=\"" + RelNs() + "\">" + children + "</worksheet>";
    }

    // The content types depend on the fields alone, so they are written first. The workbook and
    // its relationships grow while the sheets are added and are therefore written near the end.
    [[nodiscard]] std::string Build() const {
        ZipWriter zip;
        std::string types =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
        // The same emptiness test guards the part further down, so the Override and the part it
        // names appear together or not at all.
        if (!styles.empty()) {
            types +=
                "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        }
        if (!sharedStrings.empty()) {
            types +=
                "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        }
        // The workbook, worksheets and theme have no Override and fall under the Default for xml;
        // what they are is told by their relationships.
        types += "</Types>";
        zip.Add("[Content_Types].xml", types);
        zip.Add("_rels/.rels",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" +
                    RelType("officeDocument") + "\" Target=\"xl/workbook.xml\"/></Relationships>");
        std::string workbook = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") +
                               MainNs() + "\" xmlns:r=\"" + RelNs() + "\"><sheets>";
        std::string rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            // Sheet numbers start at 1: index 0 gives sheetId 1, id rIdS1 and part
            // xl/worksheets/sheet1.xml, and the three must agree for the sheet to be found.
            const std::string n = std::to_string(i + 1);
            workbook +=
                "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rIdS" + n + "\"/>";
            rels += "<Relationship Id=\"rIdS" + n + "\" Type=\"" + RelType("worksheet") +
                    "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
            zip.Add("xl/worksheets/sheet" + n + ".xml", Worksheet(sheets[i].sheetData));
            if (!sheets[i].relationships.empty()) {
                zip.Add(
                    "xl/worksheets/_rels/sheet" + n + ".xml.rels",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                        sheets[i].relationships + "</Relationships>");
            }
        }
        workbook += "</sheets>" + workbookExtra + "</workbook>";
        // The theme is added unwrapped because the field holds the whole part, unlike styles and
        // shared strings.
        if (!theme.empty()) {
            rels +=
                "<Relationship Id=\"rIdT\" Type=\"" + RelType("theme") + "\" Target=\"theme/theme1.xml\"/>";
            zip.Add("xl/theme/theme1.xml", theme);
        }
        if (!styles.empty()) {
            rels += "<Relationship Id=\"rIdY\" Type=\"" + RelType("styles") + "\" Target=\"styles.xml\"/>";
            zip.Add("xl/styles.xml",
                    std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"") + MainNs() +
                        "\">" + styles + "</styleSheet>");
        }
        if (!sharedStrings.empty()) {
            rels += "<Relationship Id=\"rIdZ\" Type=\"" + RelType("sharedStrings") +
                    "\" Target=\"sharedStrings.xml\"/>";
            zip.Add("xl/sharedStrings.xml",
                    std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"") + MainNs() +
                        "\">" + sharedStrings + "</sst>");
        }
        rels += workbookRelsExtra + "</Relationships>";
        zip.Add("xl/workbook.xml", workbook);
        zip.Add("xl/_rels/workbook.xml.rels", rels);
        // Added as further entries: a name already used above gives a second zip entry and does
        // not replace the first.
        for (const auto& [name, content] : extraParts) zip.Add(name, content);
        return zip.Finish();
    }
};

}  // namespace xftest
