// The interface of a part reader: the XML reader turns every start tag into
// a DOM Element (known attributes only) passed to OnElementStart, every end
// tag into a pair of ids passed to OnElementEnd, and the character data
// between two tags into one TextNode passed to OnTextNode, always before the
// next tag's call.
//
// DomFragmentParser adds the fragment protocol for readers that need a whole
// subtree at once: BeginFragment makes an element the fragment root, the
// fragment grows with FragmentElementStart, and FragmentElementEnd completes
// it when the root itself ends (never at an end of the same name inside it).
//
// Text is buffered only while the reader keeps it (KeepsText): runs between
// elements that no reader reads, blanks above all, are dropped as they
// arrive. One pending text holds at most kMaxPendingTextUnits; more throws 3
// at once.
// Tested by tests/package/DomNodeTest.cpp.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FilterResult.h"
#include "package/DomNode.h"
#include "package/SaxReader.h"

namespace Vexlor::Import::Parsers {

// The longest text between two tags that is kept, in UTF-16 units. Cell
// values, formulas and string items are far shorter (32,767 characters at
// most); a longer text answers 3 before it is stored.
inline constexpr std::size_t kMaxPendingTextUnits = std::size_t(1) << 22;

class XmlNodeReceiver {
public:
    XmlNodeReceiver() = default;
    XmlNodeReceiver(const XmlNodeReceiver&) = delete;
    XmlNodeReceiver& operator=(const XmlNodeReceiver&) = delete;

    // A start tag. Elements whose local name is not in the table carry no
    // ids and no attributes.
    virtual void OnElementStart(std::shared_ptr<DOM::Element> element) { (void)element; }
    // An end tag: the element name id, and the namespace id only when the
    // name is known (otherwise both may be -1).
    virtual void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
        (void)elementId;
        (void)namespaceId;
    }
    virtual ~XmlNodeReceiver();
    // The character data between two tags, merged into one node.
    virtual void OnTextNode(std::shared_ptr<DOM::TextNode> text) { (void)text; }
    // Whether OnTextNode would keep text that arrives now; asked as the
    // text arrives, so that text nobody keeps is never buffered.
    [[nodiscard]] virtual bool KeepsText() const { return true; }

    // ---- Called by the XML reader ----
    // A reader may take some events itself, before any DOM is made for
    // them, and pass the others on to these.
    virtual void StartElement(std::string_view uri, std::string_view localName, std::string_view prefix,
                              const SaxAttributes& attributes);
    virtual void EndElement(std::string_view uri, std::string_view localName);
    // Appends UTF-8 character data to the pending text, made on first use;
    // nothing when the reader does not keep text here. A pending text that
    // would pass kMaxPendingTextUnits throws 3.
    virtual void AppendCharacters(std::string_view utf8);
    // A start tag before its name is split, for a reader that reads some
    // elements faster itself: true when it took the tag, whose end then
    // comes to EndTakenElement; false (all others) sends it on to
    // StartElement.
    virtual bool TakeStartElement(const SaxRawTag& tag) {
        (void)tag;
        return false;
    }
    virtual void EndTakenElement() {}
    // Passes a pending text to OnTextNode and drops it.
    void FlushText();

protected:
    std::shared_ptr<DOM::TextNode> pendingText_;

private:
    friend struct NameLookups;
    std::shared_ptr<struct NameLookups> lookups_;  // made on the first tag
};

// Remembers recent name lookups: a part repeats a handful of names and one
// or two namespace URIs, so most lookups end in one comparison here, made
// inline: lengths first, then the bytes (a loop for short names, which
// most are, memcmp for URIs). A name of one byte, as the cell's, its
// value's and their attributes' are, is kept by that byte.
struct NameLookups {
    enum class Kind { Namespace, ElementName, AttributeName };
    struct Cache {
        struct Slot {
            std::string text;
            std::int32_t id = 0;
            bool used = false;
        };
        static constexpr std::int32_t kNotLookedUp = INT32_MIN;
        Slot slots[64];
        std::int32_t oneByte[256];
        Cache() {
            for (std::int32_t& id : oneByte) id = kNotLookedUp;
        }
        std::int32_t Get(std::string_view text, Kind kind) {
            if (text.size() == 1) {
                std::int32_t& id = oneByte[static_cast<unsigned char>(text.front())];
                if (id == kNotLookedUp) id = Find(text, kind);
                return id;
            }
            const std::size_t h = text.empty()
                                      ? 0
                                      : (text.size() * 31u + static_cast<unsigned char>(text.front()) * 7u +
                                         static_cast<unsigned char>(text.back()) * 3u +
                                         static_cast<unsigned char>(text[text.size() / 2])) &
                                            63u;
            const Slot& slot = slots[h];
            if (slot.used && Same(slot.text, text)) return slot.id;
            return FromNextSlot(h, text, kind);
        }
        static bool Same(const std::string& known, std::string_view text) {
            const std::size_t size = text.size();
            if (known.size() != size) return false;
            const char* a = known.data();
            const char* b = text.data();
            if (size > 16) return std::memcmp(a, b, size) == 0;
            for (std::size_t i = 0; i < size; ++i)
                if (a[i] != b[i]) return false;
            return true;
        }
        // The id of the text in its table.
        static std::int32_t Find(std::string_view text, Kind kind);
        // Finds the text and keeps it in slot.
        static std::int32_t Fill(Slot& slot, std::string_view text, Kind kind);
        // The text not in its own slot h. Two names of one slot (an xf's
        // numFmtId and applyFont) share it with the next one rather than
        // take turns in it. Out of line, so that the own slot's test stays
        // small enough to be inlined where names are looked up.
        std::int32_t FromNextSlot(std::size_t h, std::string_view text, Kind kind);
    };
    Cache namespaces, elements, attributes;

    std::int32_t Namespace(std::string_view uri) { return namespaces.Get(uri, Kind::Namespace); }
    std::int32_t ElementName(std::string_view name) { return elements.Get(name, Kind::ElementName); }
    std::int32_t AttributeName(std::string_view name) { return attributes.Get(name, Kind::AttributeName); }
};

// Builds the Element of a start tag (ids from the vocabulary tables).
[[nodiscard]] std::shared_ptr<DOM::Element> MakeElement(std::string_view uri, std::string_view localName,
                                                        const SaxAttributes& attributes,
                                                        NameLookups* lookups = nullptr);

template <typename State>
class DomFragmentParser : public XmlNodeReceiver {
public:
    explicit DomFragmentParser(State initial) : state_(initial) {}

    void OnTextNode(std::shared_ptr<DOM::TextNode> text) override {
        if (current_) DOM::AppendChild(text, current_);
    }
    [[nodiscard]] bool KeepsText() const override { return current_ != nullptr; }
    // Does this end tag end a fragment root?
    virtual bool IsFragmentRoot(std::int32_t elementId, std::int32_t namespaceId) = 0;
    // The fragment under fragmentRoot_ is complete.
    virtual void OnFragmentComplete(std::int32_t elementId) = 0;

    // Makes element the fragment root and the current element, and enters
    // newState (the old one is pushed).
    void BeginFragment(std::shared_ptr<DOM::Element> element, State newState) {
        fragmentRoot_ = std::move(element);
        current_ = fragmentRoot_.get();
        stateStack_.push_back(state_);
        state_ = newState;
    }

    // A start tag inside a fragment: appended to the current element, which
    // it then becomes.
    void FragmentElementStart(const std::shared_ptr<DOM::Element>& element) {
        DOM::AppendChild(element, current_);
        current_ = element.get();
    }

    // An end tag inside a fragment. The end of the root completes the
    // fragment, releases it and returns to the pushed state (none: throws
    // 9); any other end goes up one level (no current element: throws 9).
    void FragmentElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
        if (current_ && current_ == fragmentRoot_.get() && IsFragmentRoot(elementId, namespaceId)) {
            OnFragmentComplete(elementId);
            fragmentRoot_.reset();
            current_ = nullptr;
            if (stateStack_.empty()) ThrowResult(ResultFailure);
            state_ = stateStack_.back();
            stateStack_.pop_back();
            return;
        }
        if (!current_) ThrowResult(ResultFailure);
        current_ = current_->parent;
    }

protected:
    std::shared_ptr<DOM::Element> fragmentRoot_;
    DOM::Element* current_ = nullptr;  // inside the fragment, or none
    State state_;
    std::vector<State> stateStack_;
};

}  // namespace Vexlor::Import::Parsers
