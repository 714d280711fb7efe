#include "package/DomNode.h"

#include "package/XmlNames.h"

namespace Vexlor::Import::DOM {

// Post-order walk that keeps its way back in the nodes it takes apart: a
// child descended into is held by this subtree alone and about to go, so
// its previous-sibling link is set to the node it was reached from. A child
// leaves the back of its parent's list once it has no children or is held
// elsewhere, so destructors nest one deep, depth costs no stack and nothing
// is allocated (a release must not fail when memory is short).
Node::~Node() {
    Node* node = this;
    while (true) {
        if (node->children.empty()) {
            if (node == this) return;
            node = node->previous;
            continue;
        }
        std::shared_ptr<Node>& last = node->children.back();
        if (last.use_count() == 1 && !last->children.empty()) {
            last->previous = node;
            node = last.get();
            continue;
        }
        last->parent = nullptr;
        last->previous = nullptr;
        last->next = nullptr;
        node->children.pop_back();
    }
}

Element::~Element() = default;

std::vector<std::shared_ptr<Element>> Element::GetChildElements() const {
    std::vector<std::shared_ptr<Element>> out;
    for (const std::shared_ptr<Node>& child : children)
        if (child->IsElement()) out.push_back(std::static_pointer_cast<Element>(child));
    return out;
}

std::vector<std::shared_ptr<Element>> Element::GetChildElementsById(std::int32_t elementId) const {
    std::vector<std::shared_ptr<Element>> out;
    for (const std::shared_ptr<Node>& child : children)
        if (child->IsElement() && static_cast<const Element&>(*child).nameId == elementId)
            out.push_back(std::static_pointer_cast<Element>(child));
    return out;
}

std::shared_ptr<Element> Element::FindChildElement(std::int32_t elementId) const {
    for (const std::shared_ptr<Node>& child : children)
        if (child->IsElement() && static_cast<const Element&>(*child).nameId == elementId)
            return std::static_pointer_cast<Element>(child);
    return nullptr;
}

std::shared_ptr<Attribute> Element::FindXfIdAttribute() const {
    for (const std::shared_ptr<Attribute>& attribute : attributes)
        if (attribute->nameId == AttributeID::xfId) return attribute;
    return nullptr;
}

const Attribute* Element::FindAttribute(std::int32_t attributeId, std::int32_t ns) const {
    for (const std::shared_ptr<Attribute>& attribute : attributes)
        if (attribute->nameId == attributeId && (ns == kAllNamespaces || attribute->namespaceId == ns))
            return attribute.get();
    return nullptr;
}

std::u16string Element::GetTextContent() const {
    std::u16string out;
    // Depth first with an explicit stack of (node, next child index).
    std::vector<std::pair<const Node*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [node, index] = stack.back();
        if (index == node->children.size()) {
            stack.pop_back();
            continue;
        }
        const Node* child = node->children[index++].get();
        if (child->IsCharacterData())
            out += static_cast<const CharacterData*>(child)->text;
        else if (!child->children.empty())
            stack.emplace_back(child, 0);
    }
    return out;
}

std::vector<std::shared_ptr<Attribute>> Element::GetAttributes(std::int32_t ns) const {
    if (ns == kAllNamespaces) return attributes;
    std::vector<std::shared_ptr<Attribute>> out;
    for (const std::shared_ptr<Attribute>& attribute : attributes)
        if (attribute->namespaceId == ns) out.push_back(attribute);
    return out;
}

bool AppendChild(const std::shared_ptr<Node>& child, Element* parent) {
    if (!parent || !child || !parent->IsElement()) return false;
    if (child.get() == parent) return false;
    // Only a node with children can be an ancestor of the parent; a new
    // element (the parse path) needs no walk up the tree.
    if (!child->children.empty())
        for (const Node* up = parent; up; up = up->parent)
            if (up == child.get()) return false;
    if (child->IsCharacterData() && !parent->children.empty() && parent->children.back()->IsCharacterData()) {
        static_cast<CharacterData&>(*parent->children.back()).text +=
            static_cast<const CharacterData&>(*child).text;
        return true;
    }
    // Detach from a previous parent so that the links stay consistent.
    if (Element* old = child->parent) {
        for (auto it = old->children.begin(); it != old->children.end(); ++it) {
            if (it->get() != child.get()) continue;
            if (child->previous) child->previous->next = child->next;
            if (child->next) child->next->previous = child->previous;
            old->children.erase(it);
            break;
        }
    }
    child->parent = parent;
    child->next = nullptr;
    child->previous = parent->children.empty() ? nullptr : parent->children.back().get();
    if (child->previous) child->previous->next = child.get();
    parent->children.push_back(child);
    return true;
}

}  // namespace Vexlor::Import::DOM
