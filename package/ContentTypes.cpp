#include "package/ContentTypes.h"

#include "package/PartName.h"
#include "package/XmlNames.h"

namespace Vexlor::Packaging {

std::int32_t NormalizeImageContentType(std::int32_t contentType) {
    using namespace Import;
    switch (contentType) {
        case ContentTypeID::ImageDotPng: return ContentTypeID::ImagePng;
        case ContentTypeID::ImageBmp:
        case ContentTypeID::ImageXMsBmp: return ContentTypeID::ImageXBmp;
        case ContentTypeID::ImagePct: return ContentTypeID::ImagePict;
        case ContentTypeID::ImageTif: return ContentTypeID::ImageTiff;
        case ContentTypeID::ImageWmf: return ContentTypeID::ImageXWmf;
        default: return contentType;
    }
}

RelationshipIndex::RelationshipIndex(const std::vector<Relationship>& relationships)
    : relationships_(&relationships) {
    byId_.reserve(relationships.size());
    for (std::size_t i = 0; i < relationships.size(); ++i)
        byId_.emplace(relationships[i].id, i);  // keeps the first
}

const Relationship* RelationshipIndex::Find(std::u16string_view id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &(*relationships_)[it->second];
}

}  // namespace Vexlor::Packaging

namespace Vexlor::Import::Parsers {
namespace {

// Both readers collect one fragment under their root element the same way.
// The root's end is recognised only while the root is the current element,
// so a nested element of the root's name is an ordinary child; ends with no
// current element are ignored.
void CollectStart(std::shared_ptr<DOM::Element>& element, std::int32_t ns, std::int32_t rootId,
                  std::shared_ptr<DOM::Element>& root, DOM::Element*& current) {
    if (element->namespaceId != ns) return;
    if (element->nameId == rootId && !root) {
        root = std::move(element);
        current = root.get();
        return;
    }
    if (!current) return;
    DOM::AppendChild(element, current);
    current = element.get();
}

// true: the root ended. A row (a child of the root) is read as it ends and
// then dropped, so the fragment never holds more than one.
template <class ReadRow>
bool CollectEnd(std::int32_t elementId, std::int32_t namespaceId, std::int32_t ns, std::int32_t rootId,
                const std::shared_ptr<DOM::Element>& root, DOM::Element*& current, ReadRow readRow) {
    if (namespaceId != ns || !current) return false;
    if (elementId == rootId && current == root.get()) return true;
    current = current->parent;
    if (current == root.get()) {
        for (const std::shared_ptr<DOM::Element>& row : root->GetChildElements()) readRow(*row);
        root->children.clear();
    }
    return false;
}

}  // namespace

void ContentTypeParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    CollectStart(element, NamespaceID::ContentTypes, ElementID::Types, root_, current_);
}

void ContentTypeParser::OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
    if (!CollectEnd(elementId, namespaceId, NamespaceID::ContentTypes, ElementID::Types, root_, current_,
                    [&](const DOM::Element& row) { ReadRow(row); }))
        return;
    root_.reset();
    current_ = nullptr;
}

void ContentTypeParser::ReadRow(const DOM::Element& row) {
    const bool isDefault = row.nameId == ElementID::Default;
    if (!isDefault && row.nameId != ElementID::Override) return;
    const std::int32_t nameAttribute = isDefault ? AttributeID::Extension : AttributeID::PartName;
    std::int32_t id = kNotInTable;
    const std::u16string* name = nullptr;
    for (const std::shared_ptr<DOM::Attribute>& attribute : row.attributes) {
        if (attribute->namespaceId != NamespaceID::ContentTypes) continue;
        if (attribute->nameId == AttributeID::ContentType) {
            id = LookupContentType(std::u16string_view(attribute->value));
            if (id != kNotInTable) id = Packaging::NormalizeImageContentType(id);
        } else if (attribute->nameId == nameAttribute) {
            name = &attribute->value;
        }
    }
    if (id != kNotInTable && name && !name->empty()) entries_.push_back({*name, id});
}

void RelationParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    CollectStart(element, NamespaceID::PackageRelationships, ElementID::Relationships, root_, current_);
}

void RelationParser::OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
    if (!CollectEnd(elementId, namespaceId, NamespaceID::PackageRelationships, ElementID::Relationships,
                    root_, current_, [&](const DOM::Element& row) { ReadRow(row); }))
        return;
    root_.reset();
    current_ = nullptr;
}

void RelationParser::ReadRow(const DOM::Element& row) {
    if (row.nameId != ElementID::Relationship) return;
    Packaging::Relationship relationship;
    std::u16string rawTarget;
    for (const std::shared_ptr<DOM::Attribute>& attribute : row.attributes) {
        if (attribute->namespaceId != NamespaceID::PackageRelationships) continue;
        switch (attribute->nameId) {
            case AttributeID::Id: relationship.id = attribute->value; break;
            case AttributeID::Target: rawTarget = attribute->value; break;
            case AttributeID::TargetMode: {
                const std::int32_t mode = LookupTargetMode(std::u16string_view(attribute->value));
                if (mode != kNotInTable) relationship.targetMode = mode;
                break;
            }
            case AttributeID::Type:
                relationship.type = LookupRelationshipType(std::u16string_view(attribute->value));
                break;
            default: break;
        }
    }
    if (!rawTarget.empty()) {
        relationship.target = std::move(rawTarget);
        if (relationship.target == u"NULL" || relationship.target == u"null")
            relationship.target.clear();
        else if (relationship.targetMode == TargetModeID::Internal)
            Packaging::ResolveRelationshipTarget(baseFolder_, relationship.target);
    }
    if (!relationship.id.empty() && relationship.type != kNotInTable)
        relationships_.push_back(std::move(relationship));
}

}  // namespace Vexlor::Import::Parsers
