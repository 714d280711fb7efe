// The reader of one external-link part, and the percent-decoding of its
// workbook target. Formulas name external workbooks by number: [n] is entry
// n of the external workbook list, counted from 1, so every external-link
// part adds exactly one entry and the numbers never shift. A part that names
// no workbook (a DDE or OLE link) gives the entry "n": its references stay
// external, written [n], never turning into references to a local sheet. A
// part whose workbook relationship is missing gives kUnresolvedWorkbook: the
// cells whose formulas refer to it keep no formula text, and nothing else
// changes, as a sheet entry whose part is missing fails only its own import.
// Tested by tests/import/ExternalRefParserTest.cpp,
// tests/import/WorkbookReaderTest.cpp and tests/exports/ImportResultsTest.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "package/ContentTypes.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::ExcelFormulas {
class Formula;
}

namespace Vexlor::Import::Parsers {

// Decodes %XX escapes of a relationship target into out (cleared first).
// Runs of escapes are read as UTF-8 bytes; a byte that does not belong to a
// well-formed UTF-8 sequence keeps its escape text as written. A "%" without
// two hexadecimal digits after it stays as it is. After the first "?" a "+"
// is a blank.
void PercentDecode(std::u16string& out, std::u16string_view in);

// The entry of link n (counted from 0) that names no workbook: "n+1".
[[nodiscard]] std::u16string ExternalLinkNumber(std::size_t entry);

// The entry of a link whose `externalBook` relationship is missing. A lone
// surrogate, which no target read from XML or percent-decoded holds.
inline constexpr std::u16string_view kUnresolvedWorkbook = u"\xDC00";

// Whether a reference of the formula, its workbooks resolved, names the
// unresolved workbook: such a formula cannot be written.
[[nodiscard]] bool RefersToUnresolvedWorkbook(const ExcelFormulas::Formula& root);

// Appends one entry to the external workbook list: the decoded target of the
// part's first `externalBook` relationship, or the link's number; when an
// `externalBook` names a relationship the part does not have and no other
// names its workbook, kUnresolvedWorkbook.
class ExternalRefParser : public XmlNodeReceiver {
public:
    ExternalRefParser(const std::vector<Packaging::Relationship>& relationships,
                      std::vector<std::u16string>& workbooks);

    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    [[nodiscard]] bool KeepsText() const override { return false; }  // reads attributes only

private:
    const Packaging::RelationshipIndex relationships_;
    std::vector<std::u16string>& workbooks_;
    std::size_t entry_;   // this part's entry in the list
    bool named_ = false;  // the entry has its workbook
};

}  // namespace Vexlor::Import::Parsers
