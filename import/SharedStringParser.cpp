#include "import/SharedStringParser.h"

#include "base/FilterResult.h"
#include "import/ReaderSupport.h"

namespace Vexlor::Import::Parsers {

SharedStringParser::SharedStringParser(const std::vector<Packaging::Relationship>& /*relationships*/,
                                       std::vector<std::shared_ptr<StringItem>>& items,
                                       const std::vector<std::uint32_t>& themeColors)
    : items_(items), themeColors_(themeColors) {}

void SharedStringParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    if (!IsSpreadsheetNamespace(element->namespaceId)) return;
    if (element->nameId == El::si) {
        if (root_) ThrowResult(ResultFailure);  // an item inside an item
        root_ = element;
        current_ = element.get();
        return;
    }
    if (current_ == nullptr) return;
    fragmentBudget_.Count();
    DOM::AppendChild(element, current_);
    current_ = element.get();
}

void SharedStringParser::OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
    if (!IsSpreadsheetNamespace(namespaceId) || current_ == nullptr) return;
    if (elementId == El::si && current_ == root_.get()) {
        BuildStringItem();
        fragmentBudget_.Reset();
        root_.reset();
        current_ = nullptr;
        return;
    }
    current_ = ParentElement(*current_);
}

void SharedStringParser::OnTextNode(std::shared_ptr<DOM::TextNode> text) {
    if (current_ != nullptr) DOM::AppendChild(text, current_);
}

void SharedStringParser::BuildStringItem() {
    auto item = std::make_shared<StringItem>();
    const auto runs = SpreadsheetChildren(*root_, El::r);
    if (!runs.empty()) {
        item->runs = ReadRunList(runs, &themeColors_);
    } else if (const auto texts = SpreadsheetChildren(*root_, El::t); !texts.empty()) {
        item->runs = ReadRichTextRun(texts);
    }
    for (const auto& run : item->runs) textUnits_ += run->text.size();
    if (items_.size() >= itemBudget || textUnits_ > textBudget) ThrowResult(ResultOutOfMemory);
    // An item without runs or text still takes its index.
    items_.push_back(std::move(item));
}

}  // namespace Vexlor::Import::Parsers
