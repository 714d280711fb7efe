#include "import/StringItem.h"

#include "base/FilterResult.h"
#include "import/ReaderSupport.h"

namespace Vexlor::Import {

namespace {

// The first SpreadsheetML child element of the given name, or none.
const DOM::Element* FirstChild(const DOM::Element& element, std::int32_t nameId) {
    for (const auto& child : element.GetChildElementsById(static_cast<std::uint32_t>(nameId))) {
        if (IsSpreadsheetNamespace(child->namespaceId)) return child.get();
    }
    return nullptr;
}

}  // namespace

RichTextRun::RichTextRun(const DOM::Element& r, const std::vector<std::uint32_t>* themeColors)
    : FontParser(themeColors) {
    const DOM::Element* t = FirstChild(r, El::t);
    if (t == nullptr) return;
    if (const DOM::Element* properties = FirstChild(r, El::rPr)) {
        font = MakeDefaultLogFont();
        ReadFontElement(*properties, *font);
    }
    text = t->GetTextContent();
}

std::vector<std::shared_ptr<RichTextRun>> ReadRunList(
    const std::vector<std::shared_ptr<DOM::Element>>& runs, const std::vector<std::uint32_t>* themeColors) {
    if (runs.empty()) ThrowResult(ResultFailure);
    std::vector<std::shared_ptr<RichTextRun>> result;
    result.reserve(runs.size());
    for (const auto& r : runs) result.push_back(std::make_shared<RichTextRun>(*r, themeColors));
    return result;
}

std::vector<std::shared_ptr<RichTextRun>> ReadRichTextRun(
    const std::vector<std::shared_ptr<DOM::Element>>& texts) {
    if (texts.empty() || texts.front()->nameId != El::t) ThrowResult(ResultFailure);
    std::vector<std::shared_ptr<RichTextRun>> result;
    result.push_back(std::make_shared<RichTextRun>(texts.front()->GetTextContent()));
    return result;
}

}  // namespace Vexlor::Import
