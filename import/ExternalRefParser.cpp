#include "import/ExternalRefParser.h"

#include <cstdint>
#include <string>

#include "base/Utf.h"
#include "formula/CellReferenceNodes.h"
#include "formula/ParseTree.h"
#include "import/ReaderSupport.h"

namespace Vexlor::Import::Parsers {

namespace {

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The byte of an escape at position i of the text, or -1 when there is none.
int EscapedByte(std::u16string_view in, std::size_t i) {
    if (in[i] != u'%' || in.size() - i < 3) return -1;
    const int high = HexValue(in[i + 1]);
    const int low = HexValue(in[i + 2]);
    if (high < 0 || low < 0) return -1;
    return high * 16 + low;
}

// Length of the well-formed UTF-8 sequence starting at bytes[0] and its code
// point; 0 when the bytes there are not one.
std::size_t DecodeUtf8(const std::vector<std::uint8_t>& bytes, std::size_t at, char32_t& cp) {
    const std::uint8_t lead = bytes[at];
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - at < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const std::uint8_t b = bytes[at + k];
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

void PercentDecode(std::u16string& out, std::u16string_view in) {
    out.clear();
    out.reserve(in.size());
    bool query = false;
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < in.size()) {
        if (EscapedByte(in, i) >= 0) {
            // A run of escapes: decode its bytes together as UTF-8.
            const std::size_t runStart = i;
            bytes.clear();
            for (int b; i < in.size() && (b = EscapedByte(in, i)) >= 0; i += 3) {
                bytes.push_back(static_cast<std::uint8_t>(b));
            }
            std::size_t at = 0;
            while (at < bytes.size()) {
                char32_t cp = 0;
                const std::size_t length = DecodeUtf8(bytes, at, cp);
                if (length == 0) {
                    out.append(in.substr(runStart + at * 3, 3));
                    ++at;
                } else {
                    Platform::AppendUtf16(out, cp);
                    at += length;
                }
            }
            continue;
        }
        const char16_t c = in[i++];
        if (c == u'?') {
            query = true;
            out.push_back(c);
        } else if (c == u'+' && query) {
            out.push_back(u' ');
        } else {
            out.push_back(c);
        }
    }
}

std::u16string ExternalLinkNumber(std::size_t entry) {
    const std::string number = std::to_string(entry + 1);
    return std::u16string(number.begin(), number.end());
}

ExternalRefParser::ExternalRefParser(const std::vector<Packaging::Relationship>& relationships,
                                     std::vector<std::u16string>& workbooks)
    : relationships_(relationships), workbooks_(workbooks), entry_(workbooks.size()) {
    // One entry per external-link part, so that [n] always names the n-th
    // link. Until a workbook names it, the entry is the number itself: a DDE
    // or OLE link keeps its reference external, written as [n].
    workbooks_.push_back(ExternalLinkNumber(entry_));
}

void ExternalRefParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    if (!IsSpreadsheetNamespace(element->namespaceId) || element->nameId != El::externalBook) return;
    for (const auto& attribute : element->attributes) {
        if (!IsRelationshipId(*attribute) || named_) continue;
        const Packaging::Relationship* found = relationships_.Find(Text(*attribute));
        if (found == nullptr) {
            // The workbook the link means is unknown: neither its number nor
            // any other name would stand for it.
            workbooks_[entry_] = kUnresolvedWorkbook;
        } else if (!found->target.empty()) {
            PercentDecode(workbooks_[entry_], found->target);
            named_ = true;
        }
    }
}

bool RefersToUnresolvedWorkbook(const ExcelFormulas::Formula& root) {
    for (const ExcelFormulas::CellReference* reference : root.CollectCellReferences()) {
        if (reference->Workbook() == kUnresolvedWorkbook) return true;
    }
    return false;
}

}  // namespace Vexlor::Import::Parsers
