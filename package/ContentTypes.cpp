/*
 * Turns a stream of element start and end events into content-type entries and relationships, and
 * looks relationships up by id. Both parsers pass each event through RowStart and RowEnd, which
 * track the place in the tree in a RowPosition and hand direct children of the root to ReadRow.
 * ReadRow gathers the attributes first and judges the row afterwards, so attribute order does not
 * matter. A kept row is charged to the caller's budget before it is appended to the caller's list.
 * Starts and ends must arrive in matching pairs, or the depth count drifts.
 */
#include "package/ContentTypes.h"

#include <algorithm>

#include "package/PartName.h"
#include "package/XmlNames.h"

namespace Vexlor::Packaging {

// No result is itself a case label, so folding an id twice gives the same id as folding it once.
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

// Sorts positions, not relationships, so the caller's list keeps its order. Ids "b", "a", "b" give
// the positions 1, 0, 2.
RelationshipIndex::RelationshipIndex(const std::vector<Relationship>& relationships)
    : relationships_(&relationships) {
    byId_.reserve(relationships.size());
    for (std::size_t i = 0; i < relationships.size(); ++i) byId_.push_back(i);
    // Stable, so that the first of equal ids leads them.
    std::stable_sort(byId_.begin(), byId_.end(), [&relationships](std::size_t a, std::size_t b) {
        return relationships[a].id < relationships[b].id;
    });
}

const Relationship* RelationshipIndex::Find(std::u16string_view id) const {
    const std::vector<Relationship>& all = *relationships_;
    // The search must compare ids just as the sort did. It stops at the first id not less than the
    // key, which may be a larger one, hence the equality test below.
    const auto it =
        std::lower_bound(byId_.begin(), byId_.end(), id,
                         [&all](std::size_t a, std::u16string_view key) { return all[a].id < key; });
    return it == byId_.end() || all[*it].id != id ? nullptr : &all[*it];
}

}  // namespace Vexlor::Packaging

namespace Vexlor::Import::Parsers {
namespace {

// Both readers take their rows the same way. The root's end is recognised
// only at the root's own level, so a nested element of the root's name is
// an ordinary child; elements of other namespaces are not counted.
template <class ReadRow>
void RowStart(const DOM::Element& element, std::int32_t ns, std::int32_t rootId, RowPosition& position,
              ReadRow readRow) {
    if (element.namespaceId != ns) return;
    if (!position.inRoot) {
        position.inRoot = element.nameId == rootId;
        return;
    }
    // Only a start seen at depth 0 is a row. The depth grows for every counted element, row or
    // not, because RowEnd takes one off for each.
    if (position.depth++ == 0) readRow(element);
}

void RowEnd(std::int32_t namespaceId, std::int32_t ns, RowPosition& position) {
    // The same namespace test as in RowStart: an element not counted at its start must not be
    // counted at its end.
    if (namespaceId != ns || !position.inRoot) return;
    if (position.depth == 0)
        position.inRoot = false;  // the root ended
    else
        --position.depth;
}

}  // namespace

void ContentTypeParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    RowStart(*element, NamespaceID::ContentTypes, ElementID::Types, position_,
             [&](const DOM::Element& row) { ReadRow(row); });
}

void ContentTypeParser::OnElementEnd(std::int32_t, std::int32_t namespaceId) {
    RowEnd(namespaceId, NamespaceID::ContentTypes, position_);
}

void ContentTypeParser::ReadRow(const DOM::Element& row) {
    const bool isDefault = row.nameId == ElementID::Default;
    if (!isDefault && row.nameId != ElementID::Override) return;
    // A row is named only by the attribute of its own kind; a PartName on a Default row is
    // ignored.
    const std::int32_t nameAttribute = isDefault ? AttributeID::Extension : AttributeID::PartName;
    std::int32_t id = kNotInTable;
    const std::u16string* name = nullptr;
    for (const std::shared_ptr<DOM::Attribute>& attribute : row.attributes) {
        if (attribute->namespaceId != NamespaceID::ContentTypes) continue;
        if (attribute->nameId == AttributeID::ContentType) {
            id = LookupContentType(std::u16string_view(attribute->value));
            if (id != kNotInTable) id = Packaging::NormalizeImageContentType(id);
        } else if (attribute->nameId == nameAttribute) {
            // Points into the row's attribute, which outlives the loop; the text is copied only
            // when the entry is kept.
            name = &attribute->value;
        }
    }
    if (id == kNotInTable || !name || name->empty()) return;
    // Throws when the budget is used up, so the entry over the limit is never stored.
    budget_.Count(name->size());
    entries_.push_back({*name, id});
}

void RelationParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    RowStart(*element, NamespaceID::PackageRelationships, ElementID::Relationships, position_,
             [&](const DOM::Element& row) { ReadRow(row); });
}

void RelationParser::OnElementEnd(std::int32_t, std::int32_t namespaceId) {
    RowEnd(namespaceId, NamespaceID::PackageRelationships, position_);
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
                // An unknown mode leaves the default, Internal, in place.
                if (mode != kNotInTable) relationship.targetMode = mode;
                break;
            }
            case AttributeID::Type:
                relationship.type = LookupRelationshipType(std::u16string_view(attribute->value));
                break;
            default: break;
        }
    }
    // Resolving waits until all attributes are read, since TargetMode may follow Target. The
    // "NULL" texts are cleared first, or an internal one would be resolved as a part name; such a
    // relationship is still kept, with an empty target.
    if (!rawTarget.empty()) {
        relationship.target = std::move(rawTarget);
        if (relationship.target == u"NULL" || relationship.target == u"null")
            relationship.target.clear();
        else if (relationship.targetMode == TargetModeID::Internal)
            Packaging::ResolveRelationshipTarget(baseFolder_, relationship.target);
    }
    if (!relationship.id.empty() && relationship.type != kNotInTable) {
        // Charges the target as stored, after resolving, and must come before the move empties the
        // strings.
        budget_.Count(relationship.id.size() + relationship.target.size());
        relationships_.push_back(std::move(relationship));
    }
}

}  // namespace Vexlor::Import::Parsers
