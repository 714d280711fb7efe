#include "import/StringItem.h"

#include <cstring>
#include <string_view>

#include "base/FilterResult.h"
#include "base/Utf.h"
#include "import/FontParser.h"
#include "import/OutputDocument.h"
#include "import/ReaderSupport.h"
#include "package/XmlNames.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::Import {

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The unit of an escape starting at text[i], or -1 when none starts there.
std::int32_t EscapedUnit(std::u16string_view text, std::size_t i) {
    if (text.size() - i < 7 || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_') return -1;
    std::int32_t unit = 0;
    for (std::size_t k = 2; k < 6; ++k) {
        const int digit = HexDigit(text[i + k]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

void DecodeEscapedUnits(std::u16string& text) {
    std::size_t i = text.find(u"_x");
    if (i == std::u16string::npos) return;
    std::u16string out(text, 0, i);
    while (i < text.size()) {
        const std::int32_t unit = EscapedUnit(text, i);
        if (unit >= 0) {
            i += 7;
            // An escaped carriage return before a line feed ends the line
            // with it, as the line ends of XML text do.
            if (unit == u'\r' && i < text.size() && (text[i] == u'\n' || EscapedUnit(text, i) == u'\n'))
                continue;
            out.push_back(static_cast<char16_t>(unit));
        } else {
            out.push_back(text[i++]);
        }
    }
    text = std::move(out);
}

void StringItemReader::Begin() {
    depth_ = textDepth_ = propertiesDepth_ = 0;
    ownTextSeen_ = run_ = runTextSeen_ = false;
    properties_.reset();
    budget_.Reset();
}

void StringItemReader::Start(std::int32_t nameId) {
    budget_.Count();
    const std::int32_t depth = ++depth_;
    pieceStart_ = Text().size();
    if (depth == 1) {
        if (nameId == El::r) {
            run_ = true;
            runTextSeen_ = false;
        } else if (nameId == El::t && !ownTextSeen_) {
            // An item has one text of its own; a further `t` is not read.
            ownTextSeen_ = true;
            textDepth_ = 1;
            ownText_.clear();
            escapes_ = false;
            pieceStart_ = 0;
        }
    } else if (depth == 2 && run_) {
        if (nameId == El::t && !runTextSeen_) {
            runTextSeen_ = true;
            textDepth_ = 2;
            runText_.clear();
            escapes_ = false;
            pieceStart_ = 0;
        } else if (nameId == El::rPr && !properties_) {
            propertiesDepth_ = 2;
        }
    }
}

void StringItemReader::Keep(std::shared_ptr<DOM::Element> element) {
    if (depth_ == propertiesDepth_)
        properties_ = std::move(element);
    else if (IsSpreadsheetNamespace(element->namespaceId))
        (void)DOM::AppendChild(element, properties_.get());
}

void StringItemReader::End() {
    const std::int32_t depth = depth_--;
    pieceStart_ = Text().size();
    if (depth == textDepth_) {
        textDepth_ = 0;
        if (depth == 1) Emit(ownText_, nullptr);
    }
    if (depth == propertiesDepth_) propertiesDepth_ = 0;
    if (depth == 1 && run_) {
        run_ = false;
        if (runTextSeen_ && properties_) {
            font_ = *MakeDefaultLogFont();
            FontParser(themeColors_).ReadFontElement(*properties_, font_);
            Emit(runText_, &font_);
        } else if (runTextSeen_) {
            Emit(runText_, nullptr);
        }
        properties_.reset();
    }
}

void StringItemReader::CheckPiece(std::size_t adding) {
    // A text between two tags, and the item's text across them: no text
    // budget could hold more, and the budgets see a run only as it ends.
    if (adding > Parsers::kMaxPendingTextUnits - (Text().size() - pieceStart_) ||
        Text().size() + adding > kMaxDocumentTextUnits)
        ThrowResult(ResultOutOfMemory);
}

void StringItemReader::Characters(std::string_view utf8) {
    if (textDepth_ == 0) return;
    // A UTF-8 byte never gives more than one UTF-16 unit.
    CheckPiece(utf8.size());
    // An escape starts with an underscore: most texts have none.
    if (!escapes_ && std::memchr(utf8.data(), '_', utf8.size()) != nullptr) escapes_ = true;
    Platform::AppendUtf8(Text(), utf8);
}

void StringItemReader::Characters(std::u16string_view text) {
    if (textDepth_ == 0) return;
    CheckPiece(text.size());
    if (!escapes_ && text.find(u'_') != std::u16string_view::npos) escapes_ = true;
    Text().append(text);
}

void StringItemReader::Emit(std::u16string& text, const QVLogFont* font) {
    if (escapes_) DecodeEscapedUnits(text);
    escapes_ = false;
    if (!text.empty()) handler_(context_, text, font);
}

void ReadStringItem(const DOM::Element& item, StringItemReader& reader) {
    // Depth first with a stack of positions, so that deep nesting takes no
    // call stack; a kept element is the reader's with all below it.
    struct Position {
        const DOM::Element* element;
        std::size_t next;
    };
    std::vector<Position> stack{{&item, 0}};
    reader.Begin();
    while (!stack.empty()) {
        Position& top = stack.back();
        if (top.next == top.element->children.size()) {
            stack.pop_back();
            if (!stack.empty()) reader.End();
            continue;
        }
        const std::shared_ptr<DOM::Node>& node = top.element->children[top.next++];
        if (node->IsCharacterData()) {
            reader.Characters(static_cast<const DOM::CharacterData&>(*node).text);
            continue;
        }
        auto element = std::static_pointer_cast<DOM::Element>(node);
        reader.Start(IsSpreadsheetNamespace(element->namespaceId) ? element->nameId : kNotInTable);
        if (reader.WantsElement()) {
            reader.Keep(element);
            reader.End();
            continue;
        }
        stack.push_back({element.get(), 0});
    }
}

}  // namespace Vexlor::Import
