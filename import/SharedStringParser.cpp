#include "import/SharedStringParser.h"

#include "base/FilterResult.h"
#include "import/ReaderSupport.h"
#include "import/StringItem.h"

namespace Vexlor::Import::Parsers {

SharedStringParser::SharedStringParser(const std::vector<Packaging::Relationship>& /*relationships*/,
                                       SharedStringTable& items,
                                       const std::vector<std::uint32_t>& themeColors)
    : items_(items), themeColors_(themeColors) {}

void SharedStringParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    if (current_ == nullptr && IsSpreadsheetNamespace(element->namespaceId) && element->nameId == El::sst) {
        // A table that says it holds more items than the budget is refused
        // before any is read.
        const DOM::Attribute* stated = FindSpreadsheetAttribute(*element, At::uniqueCount);
        const auto count = stated ? ReadFiniteNumber(Text(*stated)) : std::nullopt;
        if (count && *count > static_cast<double>(items_.itemBudget)) ThrowResult(ResultOutOfMemory);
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
    ForEachStringRun(*root_, &themeColors_,
                     [this](std::u16string_view text, const QVLogFont* font) { items_.AddRun(text, font); });
    // An item without runs or text still takes its index.
    items_.EndItem();
}

}  // namespace Vexlor::Import::Parsers
