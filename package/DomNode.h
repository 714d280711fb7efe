// The small DOM that the XML reader builds from start tags and character
// data: elements with their known attributes, and text nodes. Names are
// replaced by the ids of the vocabulary tables (package/XmlNames.h) when a
// node is made; -1 means "not in the table".
//
// A parent owns its children through shared pointers; parent and sibling
// links are plain pointers, cleared when the parent goes. Destruction and
// text collection are iterative, so a deep tree cannot overflow the stack,
// and releasing a tree allocates nothing.
// Tested by tests/package/DomNodeTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vexlor::Import::DOM {

inline constexpr std::uint32_t kElementNode = 1;
inline constexpr std::uint32_t kCharacterDataNode = 2;
// GetAttributes: every attribute, whatever its namespace.
inline constexpr std::int32_t kAllNamespaces = -2;  // 0xFFFFFFFE

class Element;

class Node {
public:
    explicit Node(std::uint32_t nodeType) : type(nodeType) {}
    // Releases the subtree without recursion and without allocating.
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    [[nodiscard]] bool IsElement() const { return type == kElementNode; }
    [[nodiscard]] bool IsCharacterData() const { return type == kCharacterDataNode; }

    std::uint32_t type;
    Node* previous = nullptr;  // previous sibling
    Node* next = nullptr;      // next sibling
    Element* parent = nullptr;
    std::vector<std::shared_ptr<Node>> children;  // document order
};

class Attribute {
public:
    Attribute() = default;
    Attribute(std::int32_t ns, std::int32_t prefix, std::int32_t name, std::u16string text)
        : value(std::move(text)), namespaceId(ns), prefixIndex(prefix), nameId(name) {}

    std::u16string value;
    std::int32_t namespaceId = -1;
    std::int32_t prefixIndex = -1;
    std::int32_t nameId = -1;  // AttributeNameTable id; 264 (xmlns) for a namespace declaration
};

class Element : public Node {
public:
    Element() : Node(kElementNode) {}
    Element(std::int32_t ns, std::int32_t prefix, std::int32_t name)
        : Node(kElementNode), namespaceId(ns), prefixIndex(prefix), nameId(name) {}
    ~Element() override;

    // The child elements, in order.
    [[nodiscard]] std::vector<std::shared_ptr<Element>> GetChildElements() const;
    // The child elements whose name id is elementId, in order.
    [[nodiscard]] std::vector<std::shared_ptr<Element>> GetChildElementsById(std::int32_t elementId) const;
    // The first child element with that name id, or none.
    [[nodiscard]] std::shared_ptr<Element> FindChildElement(std::int32_t elementId) const;
    // The first attribute (of any namespace) named xfId, or none.
    [[nodiscard]] std::shared_ptr<Attribute> FindXfIdAttribute() const;
    // The first attribute with that name id in that namespace (kAllNamespaces:
    // any), or none.
    [[nodiscard]] const Attribute* FindAttribute(std::int32_t attributeId,
                                                 std::int32_t namespaceId = kAllNamespaces) const;
    // The texts of all character-data descendants in document order.
    [[nodiscard]] std::u16string GetTextContent() const;
    // The attributes of one namespace (kAllNamespaces: all), in document order.
    [[nodiscard]] std::vector<std::shared_ptr<Attribute>> GetAttributes(std::int32_t namespaceId) const;

    std::int32_t namespaceId = -1;
    std::int32_t prefixIndex = -1;
    std::int32_t nameId = -1;                            // ElementNameTable id
    std::vector<std::shared_ptr<Attribute>> attributes;  // document order, known names only
};

class CharacterData : public Node {
public:
    CharacterData() : Node(kCharacterDataNode) {}
    explicit CharacterData(std::u16string content) : Node(kCharacterDataNode), text(std::move(content)) {}

    std::u16string text;
};

// Character data between two tags.
class TextNode : public CharacterData {
public:
    using CharacterData::CharacterData;
};

// Appends child to parent. Refused (nothing changes) when the parent is
// none, the child is none, the parent itself or one of its ancestors.
// Character data after a character-data last child is merged into it.
// true: the tree changed.
bool AppendChild(const std::shared_ptr<Node>& child, Element* parent);
inline bool AppendChild(const std::shared_ptr<Node>& child, const std::shared_ptr<Element>& parent) {
    return AppendChild(child, parent.get());
}

}  // namespace Vexlor::Import::DOM
