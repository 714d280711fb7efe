/*
 * Turns the reader's events into DOM nodes with numeric ids and passes them to the virtual
 * handlers of a part reader. Character data gathers in pendingText_ until the next start or end
 * tag flushes it, which keeps text and tags in document order. Names are resolved through a
 * NameLookups made on the first tag and kept for the receiver's life, which answers repeated names
 * without searching the tables again.
 */
#include "package/XmlNodeReceiver.h"

#include "base/FilterResult.h"
#include "base/Utf.h"
#include "package/XmlNames.h"

namespace Vexlor::Import::Parsers {

XmlNodeReceiver::~XmlNodeReceiver() = default;

std::int32_t NameLookups::Cache::Find(std::string_view text, Kind kind) {
    switch (kind) {
        case Kind::Namespace: return LookupNamespace(text);
        case Kind::ElementName: return LookupElementName(text);
        case Kind::AttributeName: return LookupAttributeName(text);
    }
    return kNotInTable;
}

std::int32_t NameLookups::Cache::FromNextSlot(std::size_t h, std::string_view text, Kind kind) {
    Slot& slot = slots[h];
    // The mask wraps the last slot round to the first: for h = 63 the next slot is 0.
    Slot& next = slots[(h + 1) & 63u];
    if (next.used && Same(next.text, text)) return next.id;
    // If two names both hash to 10, the first fills slot 10 and the second goes to the free slot
    // 11. A third one finds both used and replaces slot 10, so 11 keeps its name.
    return Fill(slot.used && !next.used ? next : slot, text, kind);
}

std::int32_t NameLookups::Cache::Fill(Slot& slot, std::string_view text, Kind kind) {
    const std::int32_t id = Find(text, kind);
    // The text is copied, since the view is only lent by the caller. A kNotInTable result is kept
    // too, so a repeated unknown name is searched for once while it stays in its slot.
    slot.text.assign(text);
    slot.id = id;
    slot.used = true;
    return id;
}

std::shared_ptr<DOM::Element> MakeElement(std::string_view uri, std::string_view localName,
                                          const SaxAttributes& attributes, NameLookups* lookups) {
    auto namespaceOf = [lookups](std::string_view u) {
        return lookups ? lookups->Namespace(u) : LookupNamespace(u);
    };
    auto element = std::make_shared<DOM::Element>();
    element->nameId = lookups ? lookups->ElementName(localName) : LookupElementName(localName);
    if (element->nameId == kNotInTable) return element;  // foreign names cost nothing more
    element->namespaceId = namespaceOf(uri);
    element->prefixIndex = NamespacePrefixIndex(element->namespaceId);

    // First the known names, then one block for all kept attributes (the
    // elements share it through aliasing pointers), so a tag costs a fixed
    // number of allocations whatever its attribute count.
    const int count = attributes.getLength();
    // Up to 32 attributes use the arrays on the stack; a tag with 33 allocates the two vectors
    // instead.
    constexpr int kInline = 32;
    std::int32_t inlineIds[kInline];
    std::string_view inlineUris[kInline];
    std::vector<std::int32_t> moreIds;
    std::vector<std::string_view> moreUris;
    std::int32_t* ids = inlineIds;
    std::string_view* uris = inlineUris;
    if (count > kInline) {
        moreIds.resize(static_cast<std::size_t>(count));
        moreUris.resize(static_cast<std::size_t>(count));
        ids = moreIds.data();
        uris = moreUris.data();
    }
    std::size_t kept = 0;
    for (int i = 0; i < count; ++i) {
        std::string_view attrUri, attrLocal, attrPrefix;
        std::int32_t nameId = kNotInTable;
        if (attributes.getName(i, attrUri, attrLocal, attrPrefix)) {
            if (attrLocal.empty()) {
                // A namespace declaration reported as an attribute: "xmlns:p".
                if (attrPrefix == "xmlns") nameId = AttributeID::xmlns;
            } else {
                nameId = lookups ? lookups->AttributeName(attrLocal) : LookupAttributeName(attrLocal);
            }
        }
        // Unknown names keep their place in the arrays, so index i means the same attribute in
        // both passes.
        ids[i] = nameId;
        uris[i] = attrUri;
        if (nameId != kNotInTable) ++kept;
    }
    if (kept == 0) return element;

    // The block has its final size from the start, so the addresses taken from it below stay
    // valid.
    std::shared_ptr<DOM::Attribute[]> block = std::make_shared<DOM::Attribute[]>(kept);
    element->attributes.reserve(kept);
    std::size_t next = 0;
    for (int i = 0; i < count; ++i) {
        if (ids[i] == kNotInTable) continue;
        const std::string_view attrUri = uris[i];
        DOM::Attribute& attribute = block[next];
        attribute.nameId = ids[i];
        // XML itself puts an unprefixed attribute in no namespace. Here it takes the element's id,
        // which lets ParseColor select attributes by namespace.
        attribute.namespaceId = element->namespaceId;
        if (!attrUri.empty()) {
            const std::int32_t ns = namespaceOf(attrUri);
            if (ns != kNotInTable) {
                attribute.namespaceId = ns;
                attribute.prefixIndex = NamespacePrefixIndex(ns);
            }
        }
        Platform::AppendUtf8(attribute.value, attributes.getValue(i));
        // The pointer shares ownership of the whole block: holding one attribute keeps all of them
        // alive.
        element->attributes.emplace_back(block, &attribute);
        ++next;
    }
    return element;
}

void XmlNodeReceiver::FlushText() {
    if (!pendingText_) return;
    // The text leaves pendingText_ before the handler runs, so it is not delivered a second time
    // if the handler throws or flushes again.
    std::shared_ptr<DOM::TextNode> text = std::move(pendingText_);
    pendingText_.reset();
    OnTextNode(std::move(text));
}

void XmlNodeReceiver::StartElement(std::string_view uri, std::string_view localName, std::string_view,
                                   const SaxAttributes& attributes) {
    FlushText();
    if (!lookups_) lookups_ = std::make_shared<NameLookups>();
    OnElementStart(MakeElement(uri, localName, attributes, lookups_.get()));
}

void XmlNodeReceiver::EndElement(std::string_view uri, std::string_view localName) {
    FlushText();
    if (!lookups_) lookups_ = std::make_shared<NameLookups>();
    const std::int32_t elementId = lookups_->ElementName(localName);
    const std::int32_t namespaceId = elementId == kNotInTable ? kNotInTable : lookups_->Namespace(uri);
    OnElementEnd(elementId, namespaceId);
}

void XmlNodeReceiver::AppendCharacters(std::string_view utf8) {
    if (!KeepsText()) return;
    // Comparing with the room left avoids a sum that could overflow. With 4,194,300 units pending
    // there is room for 4, so a run of 5 bytes throws, even if it would decode to fewer units.
    if (!pendingText_) pendingText_ = std::make_shared<DOM::TextNode>();
    // A UTF-8 byte never gives more than one UTF-16 unit.
    if (utf8.size() > kMaxPendingTextUnits - pendingText_->text.size()) ThrowResult(ResultOutOfMemory);
    Platform::AppendUtf8(pendingText_->text, utf8);
}

}  // namespace Vexlor::Import::Parsers
