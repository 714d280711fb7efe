#include "import/SharedStringParser.h"

#include "base/FilterResult.h"
#include "import/ReaderSupport.h"

namespace Vexlor::Import::Parsers {

SharedStringParser::SharedStringParser(const std::vector<Packaging::Relationship>& /*relationships*/,
                                       std::vector<std::shared_ptr<StringItem>>& items,
                                       const std::vector<std::uint32_t>& themeColors)
    : items_(items), themeColors_(themeColors) {}

void SharedStringParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    if (current_ == nullptr && IsSpreadsheetNamespace(element->namespaceId) && element->nameId == El::sst) {
        // A table that says it holds more items than the budget is refused
        // before any is read.
        const DOM::Attribute* stated = FindSpreadsheetAttribute(*element, At::uniqueCount);
        const auto count = stated ? ReadFiniteNumber(Text(*stated)) : std::nullopt;
        if (count && *count > static_cast<double>(itemBudget)) ThrowResult(ResultOutOfMemory);
        return;
    }
    if (IsSpreadsheetNamespace(element->namespaceId) && element->nameId == El::si) {
        if (root_) ThrowResult(ResultFailure);  // an item inside an item
        root_ = element;
        current_ = element.get();
        return;
    }
    if (current_ == nullptr) return;
    // Foreign and unknown elements (phonetic runs among them) stay in the
    // item, so what they hold is never taken for the item's own runs.
    fragmentBudget_.Count();
    DOM::AppendChild(element, current_);
    current_ = element.get();
}

void SharedStringParser::OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
    if (current_ == nullptr) return;
    if (current_ == root_.get() && elementId == El::si && IsSpreadsheetNamespace(namespaceId)) {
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
    item->runs = ReadStringItemRuns(*root_, &themeColors_);
    for (const auto& run : item->runs) textUnits_ += run->text.size();
    if (items_.size() >= itemBudget || textUnits_ > textBudget) ThrowResult(ResultOutOfMemory);
    // An item without runs or text still takes its index.
    items_.push_back(std::move(item));
}

}  // namespace Vexlor::Import::Parsers
