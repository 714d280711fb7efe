/*
 * Turns tag and text events into shared-string items. An opening `si` starts reader_, nested tags
 * and text feed it, and runs reach the table through the constructor's callback. Start and end
 * events must pair up, since level_ against itemLevel_ tells an item's end from a nested tag's.
 */
#include "import/SharedStringParser.h"

#include "base/FilterResult.h"
#include "package/XmlNames.h"

namespace Vexlor::Import::Parsers {

SharedStringParser::SharedStringParser(const std::vector<Packaging::Relationship>& /*relationships*/,
                                       SharedStringTable& items,
                                       const std::vector<std::uint32_t>& themeColors)
    : items_(items),
      reader_(
          &themeColors,
          [](void* table, std::u16string_view text, const QVLogFont* font) {
              static_cast<SharedStringTable*>(table)->AddRun(text, font);
          },
          &items) {}

void SharedStringParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    // A table that says it holds more items than the budget is refused
    // before any is read.
    const DOM::Attribute* stated = FindSpreadsheetAttribute(*element, At::uniqueCount);
    // An absent, unreadable or non-finite count refuses nothing here; EndItem still checks the
    // budget item by item.
    const auto count = stated ? ReadFiniteNumber(Text(*stated)) : std::nullopt;
    if (count && *count > static_cast<double>(items_.itemBudget)) ThrowResult(ResultOutOfMemory);
}

bool SharedStringParser::TakeStartElement(const SaxRawTag& tag) {
    std::int32_t ns = kNotInTable;
    const std::string_view local = SpreadsheetLocalName(tag, namespace_, ns);
    const std::int32_t nameId = local.data() ? names_.ElementName(local) : kNotInTable;
    if (!inItem_ && nameId == El::sst) return false;  // read as an element
    ++level_;
    if (nameId == El::si) {
        if (inItem_) ThrowResult(ResultFailure);  // an item inside an item
        inItem_ = true;
        itemLevel_ = level_;
        reader_.Begin();
        return true;
    }
    // Tags outside an item are ignored but already counted, so their ends keep level_ balanced.
    if (!inItem_) return true;
    reader_.Start(nameId);
    // Without local data, ns is still kNotInTable and must not index NamespaceTable.
    if (reader_.WantsElement() && local.data())
        reader_.Keep(MakeElement(NamespaceTable[std::size_t(ns)].uri, local, tag.Attributes(), &names_));
    return true;
}

void SharedStringParser::EndTakenElement() {
    // Compared before level_ drops: for an `si` taken at level 1, an end at level 2 goes to
    // reader_, and the end at level 1 closes the item.
    if (inItem_ && level_ == itemLevel_) {
        // An item without runs or text still takes its index.
        items_.EndItem();
        inItem_ = false;
    } else if (inItem_) {
        reader_.End();
    }
    --level_;
}

void SharedStringParser::AppendCharacters(std::string_view utf8) {
    if (inItem_) reader_.Characters(utf8);
}

}  // namespace Vexlor::Import::Parsers
