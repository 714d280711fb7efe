/*
 * Builds the sample workbook's parts from string literals, splicing in the namespace addresses
 * that the flag selects and returning name and content pairs in the order they are added. The
 * parts depend on one another by number and id: cells point into the shared strings and cell
 * formats by zero-based position, formats into fonts, fills and borders in the same way, and
 * sheets and links go through relationship ids. Inserting or moving an element therefore means
 * updating each reference to those after it, as well as the count attributes.
 */
#include "support/SampleWorkbook.h"

namespace xftest {

// The flag changes only the three addresses chosen first; part names, cell values, styles and ids
// are the same in both variants, so results from the two can be compared directly.
WorkbookParts SampleWorkbook(bool transitional) {
    const std::string main = transitional ? "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
                                          : "http://purl.oclc.org/ooxml/spreadsheetml/main";
    // Used in two roles: as the namespace bound to the r: prefix in the workbook and sheet, and as
    // the stem of relationship types, where appending "/worksheet" or "/styles" gives the full
    // type.
    const std::string rel = transitional
                                ? "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
                                : "http://purl.oclc.org/ooxml/officeDocument/relationships";
    const std::string draw = transitional ? "http://schemas.openxmlformats.org/drawingml/2006/main"
                                          : "http://purl.oclc.org/ooxml/drawingml/main";
    // The packaging layer has its own namespaces, which do not vary between the transitional and
    // strict forms, so this one is independent of the flag.
    const std::string pkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
    // Ends in a dot so that a suffix completes it, as "worksheet+xml" does for the sheet. The
    // theme's type lies outside this stem and is written in full.
    const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    WorkbookParts r;
    // The Default for xml gives only a generic type, so each xml part other than the relationship
    // files needs an Override with its absolute name. A part added below needs one here too.
    r.emplace_back(
        "[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
            ct +
            "sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
            ct +
            "worksheet+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" ContentType=\"" +
            ct +
            "styles+xml\"/>"
            "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
            ct +
            "sharedStrings+xml\"/>"
            "<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
            "</Types>");
    // The entry point of the package: a reader follows the officeDocument relationship from here
    // to the workbook. The target is relative to the package root.
    r.emplace_back("_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" +
                                      pkgRel +
                                      "\">"
                                      "<Relationship Id=\"rId1\" Type=\"" +
                                      rel +
                                      "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                      "</Relationships>");
    // Targets are relative to xl/, the folder of the workbook part. Only rId1 is named elsewhere,
    // by the sheet element in the workbook; the styles, strings and theme are identified by their
    // relationship type.
    r.emplace_back("xl/_rels/workbook.xml.rels",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + pkgRel +
                       "\">"
                       "<Relationship Id=\"rId1\" Type=\"" +
                       rel +
                       "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                       "<Relationship Id=\"rId2\" Type=\"" +
                       rel +
                       "/styles\" Target=\"styles.xml\"/>"
                       "<Relationship Id=\"rId3\" Type=\"" +
                       rel +
                       "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                       "<Relationship Id=\"rId4\" Type=\"" +
                       rel +
                       "/theme\" Target=\"theme/theme1.xml\"/>"
                       "</Relationships>");
    // The r:id must match the worksheet relationship above. The defined name points at B4, a
    // formula cell whose cached result is text, not a number.
    r.emplace_back("xl/workbook.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + main + "\" xmlns:r=\"" +
                       rel +
                       "\">"
                       "<sheets><sheet name=\"Sales\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                       "<definedNames><definedName name=\"Total\">Sales!$B$4</definedName></definedNames>"
                       "</workbook>");
    // A cell's s attribute counts the xf elements of cellXfs from zero. For s="1" that is number
    // format 164, the bold red Cambria font, the solid fill and the second border, centred and
    // wrapped; s="2" is the long date format. s="3" uses number format 10, a built-in percentage,
    // which is why no numFmt declares it. The quotes around EUR are escaped because they stand
    // inside an attribute.
    r.emplace_back(
        "xl/styles.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + main +
            "\">"
            "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00 &quot;EUR&quot;;[Red]-#,##0.00\"/>"
            "<numFmt numFmtId=\"165\" formatCode=\"dddd, mmmm d, yyyy h:mm AM/PM\"/></numFmts>"
            "<fonts count=\"2\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/></font>"
            "<font><b/><i/><u/><sz val=\"14\"/><color rgb=\"FFFF0000\"/><name val=\"Cambria\"/></font></fonts>"
            "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
            "<fill><patternFill patternType=\"solid\"><fgColor theme=\"4\" tint=\"0.3999\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>"
            "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
            "<border><left style=\"thin\"><color auto=\"1\"/></left><right style=\"medium\"/><top style=\"thick\"/><bottom style=\"double\"/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
            "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
            "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\"><alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\" indent=\"2\"/></xf>"
            "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
            "<xf numFmtId=\"10\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
            "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
            "</styleSheet>");
    // Cells refer to these by position: 0 is Region, 1 is the text with outer spaces, which
    // xml:space preserves, and 2 is the rich text whose two runs join to "Bold plain".
    r.emplace_back(
        "xl/sharedStrings.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + main +
            "\" count=\"3\" uniqueCount=\"3\">"
            "<si><t>Region</t></si><si><t xml:space=\"preserve\"> North &amp; South </t></si>"
            "<si><r><rPr><b/><sz val=\"11\"/><color rgb=\"FF0000FF\"/><rFont val=\"Arial\"/></rPr><t>Bold</t></r><r><t> plain</t></r></si>"
            "</sst>");
    // Styles pick colours from this scheme by index. The fill's theme="4" is accent1, 4F81BD,
    // which its tint then lightens.
    r.emplace_back(
        "xl/theme/theme1.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a:theme xmlns:a=\"" + draw +
            "\" name=\"Office\"><a:themeElements>"
            "<a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
            "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2>"
            "<a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2><a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
            "<a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2><a:accent3><a:srgbClr val=\"9BBB59\"/></a:accent3>"
            "<a:accent4><a:srgbClr val=\"8064A2\"/></a:accent4><a:accent5><a:srgbClr val=\"4BACC6\"/></a:accent5>"
            "<a:accent6><a:srgbClr val=\"F79646\"/></a:accent6><a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink>"
            "<a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink></a:clrScheme></a:themeElements></a:theme>");
    // Covers the cell types side by side: shared and inline strings, numbers, a boolean, an error
    // and formulas. C2 holds a day serial whose .75 is 18:00. C3 defines shared formula 0 for
    // C3:C4, and C4 carries only the index, so its formula is C3's moved down a row:
    // B3*2+SUM(B3:B4). A2 has no s and so takes format 0, although its column's default is 1. The
    // merged range A3:A4 has no cell elements at all.
    r.emplace_back(
        "xl/worksheets/sheet1.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + main + "\" xmlns:r=\"" + rel +
            "\">"
            "<sheetFormatPr defaultRowHeight=\"15\" defaultColWidth=\"10\"/>"
            "<cols><col min=\"1\" max=\"2\" width=\"18.5\" customWidth=\"1\" style=\"1\"/></cols>"
            "<sheetData>"
            "<row r=\"1\" ht=\"20\" customHeight=\"1\"><c r=\"A1\" t=\"s\" s=\"1\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>2</v></c>"
            "<c r=\"C1\" t=\"inlineStr\"><is><t>inline</t></is></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" s=\"1\"><v>1234.5</v></c><c r=\"C2\" s=\"2\"><v>45291.75</v></c>"
            "<c r=\"D2\" t=\"b\"><v>1</v></c><c r=\"E2\" t=\"e\"><v>#DIV/0!</v></c></row>"
            "<row r=\"3\"><c r=\"B3\" s=\"3\"><v>0.125</v></c><c r=\"C3\"><f t=\"shared\" ref=\"C3:C4\" si=\"0\">B2*2+SUM(B2:B3)</f><v>2469.25</v></c></row>"
            "<row r=\"4\"><c r=\"B4\"><f>ROUND(B2/3,2)&amp;\" x\"</f><v>411.5 x</v></c><c r=\"C4\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row>"
            "</sheetData>"
            "<mergeCells count=\"1\"><mergeCell ref=\"A3:A4\"/></mergeCells>"
            "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\" display=\"Region\"/></hyperlinks>"
            "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
            "<pageSetup paperSize=\"9\" orientation=\"landscape\"/>"
            "</worksheet>");
    // Relationship ids are scoped to their source part, so this rId1 is the one the sheet's
    // hyperlink names and does not clash with the workbook's rId1. External mode keeps the target
    // from being looked up as a part in the package.
    r.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + pkgRel +
                       "\">"
                       "<Relationship Id=\"rId1\" Type=\"" +
                       rel +
                       "/hyperlink\" Target=\"https://example.com/\" TargetMode=\"External\"/>"
                       "</Relationships>");
    return r;
}

}  // namespace xftest
