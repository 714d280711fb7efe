/*
 * Checks the DOM nodes built during import, from linking them by hand to receiving them from the
 * XML parser. The first tests call AppendChild directly and look at links, queries and lifetime.
 * The later ones run ParseXml with a receiver: Recorder stores each callback as it comes, while
 * RowCollector passes the callbacks on to the fragment parser and collects the text of each
 * finished row. The name lookup test stands apart and compares remembered answers with those of
 * the plain tables.
 */
#include "package/DomNode.h"

#include <gtest/gtest.h>

#include <string>

#include "package/XMLParser.h"
#include "package/XmlNames.h"
#include "package/XmlNodeReceiver.h"
#include "support/TextHelpers.h"

namespace {

using namespace Vexlor::Import;
using DOM::AppendChild;
using DOM::Element;
using DOM::TextNode;

std::shared_ptr<TextNode> Text(std::u16string s) { return std::make_shared<TextNode>(std::move(s)); }

TEST(DomNode, AppendChildLinksSiblingsAndMergesText) {
    // Four appends leave three children, because "y" joins the text node of "x" and makes no node
    // of its own.
    auto root = std::make_shared<Element>();
    auto a = std::make_shared<Element>();
    auto b = std::make_shared<Element>();
    EXPECT_TRUE(AppendChild(a, root));
    EXPECT_TRUE(AppendChild(Text(u"x"), root));
    EXPECT_TRUE(AppendChild(Text(u"y"), root));  // merged into the text before it
    EXPECT_TRUE(AppendChild(b, root));
    ASSERT_EQ(root->children.size(), 3u);
    // The children are held as general nodes, so the cast is needed to reach the text; it is valid
    // because child 1 is known to be a text node.
    EXPECT_EQ(static_cast<DOM::CharacterData&>(*root->children[1]).text, u"xy");
    EXPECT_EQ(a->previous, nullptr);
    // Sibling and parent links are compared as raw pointers; they run through text nodes as well
    // as elements.
    EXPECT_EQ(a->next, root->children[1].get());
    EXPECT_EQ(b->previous, root->children[1].get());
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(b->parent, root.get());
    // Text nodes are left out of this list, so only a and b are counted.
    EXPECT_EQ(root->GetChildElements().size(), 2u);
}

TEST(DomNode, AppendChildRefusesCycles) {
    auto root = std::make_shared<Element>();
    auto child = std::make_shared<Element>();
    auto grandchild = std::make_shared<Element>();
    AppendChild(child, root);
    AppendChild(grandchild, child);
    // Accepting this would make root its own descendant, and a tree of shared pointers that owns
    // itself is never freed.
    EXPECT_FALSE(AppendChild(root, grandchild));  // an ancestor of the parent
    EXPECT_FALSE(AppendChild(child, child));
    // The cast gives the null the type of a raw parent pointer, the form that the deep-tree test
    // uses too. A null parent is refused with false.
    EXPECT_FALSE(AppendChild(child, static_cast<Element*>(nullptr)));
    // A refused append must leave both sides untouched: no child added and no parent link set.
    EXPECT_EQ(root->children.size(), 1u);
    EXPECT_TRUE(grandchild->children.empty());
    EXPECT_EQ(root->parent, nullptr);
}

TEST(DomNode, QueriesOnChildrenAndAttributes) {
    // The arguments are the namespace, the prefix index (-1 for no prefix) and the name id. The
    // tree becomes r with the children t and r, and the inner r holds another t.
    auto root = std::make_shared<Element>(NamespaceID::SpreadsheetML, -1, ElementID::r);
    auto run1 = std::make_shared<Element>(NamespaceID::SpreadsheetML, -1, ElementID::t);
    auto run2 = std::make_shared<Element>(NamespaceID::SpreadsheetML, -1, ElementID::r);
    auto inner = std::make_shared<Element>(NamespaceID::SpreadsheetML, -1, ElementID::t);
    AppendChild(run1, root);
    AppendChild(Text(u"Hello "), run1);
    AppendChild(run2, root);
    AppendChild(inner, run2);
    AppendChild(Text(u"world"), inner);
    // The text is gathered in document order from all depths: "Hello " from the first child, then
    // "world" from two levels down.
    EXPECT_EQ(root->GetTextContent(), u"Hello world");
    // There are two t elements in the tree, but only direct children count, so the one inside run2
    // is not found.
    EXPECT_EQ(root->GetChildElementsById(ElementID::t).size(), 1u);
    // The root is an r itself; the search starts at its children and so returns run2.
    EXPECT_EQ(root->FindChildElement(ElementID::r), run2);

    root->attributes = {
        std::make_shared<DOM::Attribute>(NamespaceID::SpreadsheetML, -1, AttributeID::s, u"1"),
        std::make_shared<DOM::Attribute>(NamespaceID::Relationships, 8, AttributeID::id, u"rId1"),
        std::make_shared<DOM::Attribute>(NamespaceID::SpreadsheetML, -1, AttributeID::xfId, u"3"),
    };
    EXPECT_EQ(root->GetAttributes(DOM::kAllNamespaces).size(), 3u);
    const auto relationships = root->GetAttributes(NamespaceID::Relationships);
    ASSERT_EQ(relationships.size(), 1u);
    EXPECT_EQ(relationships[0]->value, u"rId1");
    ASSERT_TRUE(root->FindXfIdAttribute());
    EXPECT_EQ(root->FindXfIdAttribute()->value, u"3");
    // Name and namespace must both match: the id attribute is found under Relationships and not
    // under SpreadsheetML.
    ASSERT_TRUE(root->FindAttribute(AttributeID::id, NamespaceID::Relationships));
    EXPECT_FALSE(root->FindAttribute(AttributeID::id, NamespaceID::SpreadsheetML));
}

TEST(DomNode, DeepTreesNeitherRecurseOnTextNorOnDestruction) {
    // One stack frame or more for each level would exhaust the stack on a chain of 200000
    // elements, so both gathering text and freeing the tree have to work without recursion.
    auto root = std::make_shared<Element>();
    Element* at = root.get();
    for (int i = 0; i < 200000; ++i) {
        auto child = std::make_shared<Element>();
        // The local pointer ends with each pass, but the tree then owns the child, so the raw
        // pointer in "at" stays valid as long as root lives.
        AppendChild(child, at);
        at = child.get();
    }
    AppendChild(Text(u"deep"), at);
    EXPECT_EQ(root->GetTextContent(), u"deep");
    root.reset();  // must not overflow the stack
}

TEST(DomNode, ChildHeldElsewhereLosesItsParentLink) {
    auto root = std::make_shared<Element>();
    auto child = std::make_shared<Element>();
    AppendChild(child, root);
    // The test still holds the child, so it outlives its parent. The parent link does not own
    // anything and would dangle if destroying the parent did not clear it.
    root.reset();
    EXPECT_EQ(child->parent, nullptr);
}

// Records what a part reader sees.
class Recorder : public Parsers::XmlNodeReceiver {
public:
    // The shared pointers keep each element alive after parsing, so tests can inspect attributes
    // once ParseXml has returned.
    std::vector<std::shared_ptr<Element>> starts;
    std::vector<std::pair<std::int32_t, std::int32_t>> ends;
    std::vector<std::u16string> texts;
    // One string for all three callbacks preserves their order relative to each other, which the
    // separate vectors cannot show.
    std::string log;

    void OnElementStart(std::shared_ptr<Element> element) override {
        // The log entry has to come before the move below, which leaves element null.
        log += "<" + std::to_string(element->nameId) + ">";
        starts.push_back(std::move(element));
    }
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override {
        log += "</" + std::to_string(elementId) + ">";
        ends.emplace_back(elementId, namespaceId);
    }
    void OnTextNode(std::shared_ptr<TextNode> text) override {
        log += "T";
        texts.push_back(text->text);
    }
};

TEST(DomNode, ElementsFromStartTags) {
    Recorder r;
    Parsers::ParseXml(
        "<worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'"
        " xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'"
        " xmlns:x='urn:unknown'>"
        "<sheet name='S' r:id='rId1' x:sheetId='1' bogus='1'/>"
        "<unknownThing name='ignored'/>"
        "<x:row r='1' s='2'/>"
        "</worksheet>",
        r);
    // The four starts are worksheet, sheet, unknownThing and x:row, in document order. An unknown
    // element is still reported, so starts and ends stay paired.
    ASSERT_EQ(r.starts.size(), 4u);
    EXPECT_EQ(r.starts[0]->nameId, ElementID::worksheet);
    EXPECT_EQ(r.starts[0]->namespaceId, NamespaceID::SpreadsheetML);

    const Element& sheet = *r.starts[1];
    EXPECT_EQ(sheet.nameId, ElementID::sheet);
    ASSERT_EQ(sheet.attributes.size(), 3u);  // "bogus" is not a known name
    EXPECT_EQ(sheet.attributes[0]->nameId, AttributeID::name);
    EXPECT_EQ(sheet.attributes[0]->namespaceId, NamespaceID::SpreadsheetML);  // unprefixed: the element's
    EXPECT_EQ(sheet.attributes[0]->prefixIndex, -1);
    EXPECT_EQ(sheet.attributes[1]->nameId, AttributeID::id);
    EXPECT_EQ(sheet.attributes[1]->namespaceId, NamespaceID::Relationships);
    EXPECT_EQ(sheet.attributes[1]->prefixIndex, 8);
    EXPECT_EQ(sheet.attributes[1]->value, u"rId1");
    // An unknown attribute namespace keeps the element's namespace.
    EXPECT_EQ(sheet.attributes[2]->namespaceId, NamespaceID::SpreadsheetML);

    // Unknown local name: no ids, no attributes.
    EXPECT_EQ(r.starts[2]->nameId, -1);
    EXPECT_EQ(r.starts[2]->namespaceId, -1);
    EXPECT_TRUE(r.starts[2]->attributes.empty());

    // Known name in an unknown namespace keeps its known attributes.
    const Element& row = *r.starts[3];
    EXPECT_EQ(row.nameId, ElementID::row);
    EXPECT_EQ(row.namespaceId, -1);
    ASSERT_EQ(row.attributes.size(), 2u);
    // An attribute without a prefix takes over the namespace of its element, and here that is the
    // unknown one, -1.
    EXPECT_EQ(row.attributes[0]->namespaceId, -1);

    // Ends come innermost first, so sheet, unknownThing and row precede worksheet, which started
    // first.
    ASSERT_EQ(r.ends.size(), 4u);
    EXPECT_EQ(r.ends[0],
              std::make_pair(std::int32_t(ElementID::sheet), std::int32_t(NamespaceID::SpreadsheetML)));
    EXPECT_EQ(r.ends[1], std::make_pair(-1, -1));
    EXPECT_EQ(r.ends[2], std::make_pair(std::int32_t(ElementID::row), -1));
}

TEST(DomNode, CharacterDataArrivesAsOneTextBeforeTheNextTag) {
    Recorder r;
    // References and CDATA make expat deliver the text in several pieces.
    Parsers::ParseXml("<t>a&amp;b&#x41;<![CDATA[<c>]]>\xC3\xA9\xF0\x9F\x98\x80&#x1F600;</t>", r);
    // The single T shows that the pieces were joined before delivery. 494 is the id the name table
    // gives to "t", so a change in the table's order changes this string.
    EXPECT_EQ(r.log, "<494>T</494>");
    ASSERT_EQ(r.texts.size(), 1u);
    // The CDATA "<c>" stays plain text and starts no element. The two UTF-8 bytes of the accented
    // letter become one unit, and each emoji, given once as bytes and once as a reference, becomes
    // a surrogate pair.
    EXPECT_EQ(r.texts[0], u"a&bA<c>\u00E9\U0001F600\U0001F600");
}

TEST(DomNode, Utf16DocumentsAreRead) {
    // "<t>\u00FC</t>" in UTF-16LE with a byte-order mark.
    const std::u16string text = u"\uFEFF<t>\u00FC</t>";
    std::string bytes;
    for (char16_t c : text) {
        // The low byte goes first, so U+FEFF becomes FF FE, the mark of little-endian UTF-16. The
        // mark itself must not show up in the text.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    Recorder r;
    Parsers::ParseXml(bytes, r);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0], u"\u00FC");
}

// A fragment reader for <row> elements, nested or not.
enum class RowState { Outside, InRow };

// Outside a row, elements other than row are ignored; inside one, every start and end is handed to
// the base class, which builds the tree. The reader itself never sets the state back to Outside.
class RowCollector : public Parsers::DomFragmentParser<RowState> {
public:
    RowCollector() : DomFragmentParser(RowState::Outside) {}
    std::vector<std::u16string> completed;

    void OnElementStart(std::shared_ptr<Element> element) override {
        // The state is tested before the name, so a row within a row joins the current fragment
        // and does not begin a new one.
        if (state_ == RowState::InRow) {
            FragmentElementStart(element);
        } else if (element->nameId == ElementID::row) {
            BeginFragment(element, RowState::InRow);
        }
    }
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override {
        // Ends outside a row are not passed on, because FragmentElementEnd throws 9 when there is
        // no current element.
        if (state_ == RowState::InRow) FragmentElementEnd(elementId, namespaceId);
    }
    // A nested row matches this test as well, so a match alone does not mean that the fragment is
    // complete.
    bool IsFragmentRoot(std::int32_t elementId, std::int32_t) override { return elementId == ElementID::row; }
    void OnFragmentComplete(std::int32_t) override { completed.push_back(fragmentRoot_->GetTextContent()); }
};

// The remembered lookups answer as the tables do: every row, first looked
// up and then remembered, with the three kinds interleaved; names that share
// a slot one after the other; every one-byte name.
TEST(NameLookups, AnswerAsTheTablesDo) {
    Parsers::NameLookups names;
    // The same names object serves both rounds, so the second round asks for names that it has
    // already looked up.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t i = 0; i < ElementNameTable.size(); ++i) {
            const std::string_view element = ElementNameTable[i].name;
            EXPECT_EQ(names.ElementName(element), static_cast<std::int32_t>(i)) << element;
            // The tables differ in length, so the shared index needs its own bound for each. For
            // elements and attributes the expected id is the row number, while a namespace row
            // carries its id.
            if (i < AttributeNameTable.size()) {
                const std::string_view attribute = AttributeNameTable[i].name;
                EXPECT_EQ(names.AttributeName(attribute), static_cast<std::int32_t>(i)) << attribute;
            }
            if (i < NamespaceTable.size()) {
                const std::string_view uri = NamespaceTable[i].uri;
                EXPECT_EQ(names.Namespace(uri), NamespaceTable[i].id) << uri;
            }
        }
    }
    // Same length, first, middle and last byte as "alpha".
    for (int round = 0; round < 2; ++round) {
        // The two names take turns, so a remembered entry for one is met by the other. Trusting
        // the slot without comparing the whole name would answer "axpya" with the id of alpha.
        EXPECT_EQ(names.ElementName("alpha"), ElementID::alpha);
        EXPECT_EQ(names.ElementName("axpya"), kNotInTable);
    }
    for (int byte = 0; byte < 256; ++byte) {
        // Built with a length, the string holds one byte even for the value 0, where a C string
        // would be empty.
        const std::string name(1, static_cast<char>(byte));
        SCOPED_TRACE(byte);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(names.ElementName(name), LookupElementName(name));
            EXPECT_EQ(names.AttributeName(name), LookupAttributeName(name));
            EXPECT_EQ(names.Namespace(name), LookupNamespace(name));
        }
    }
    // An empty name has no first, middle or last byte to look at and must still get a plain "not
    // in table".
    EXPECT_EQ(names.ElementName(""), kNotInTable);
}

TEST(DomFragmentParser, CompletesOnlyWhenItsRootEnds) {
    RowCollector reader;
    Parsers::ParseXml("<d><row>a<row>b</row>c<x>d</x></row><row>e</row></d>", reader);
    ASSERT_EQ(reader.completed.size(), 2u);
    EXPECT_EQ(reader.completed[0], u"abcd");  // the inner row did not end the fragment
    EXPECT_EQ(reader.completed[1], u"e");
}

// Text outside a fragment reaches no reader: it is never buffered, so a
// run longer than the pending-text budget between rows costs nothing.
// Inside a fragment the budget holds: one unit more than it answers 3.
TEST(DomFragmentParser, TextIsBufferedOnlyWhereTheReaderKeepsIt) {
    const std::string blanks(Parsers::kMaxPendingTextUnits + 1, ' ');
    {
        RowCollector reader;
        // Each run of blanks is one unit over the limit, yet neither throws, since no row is open
        // when they arrive.
        Parsers::ParseXml("<d>" + blanks + "<row>a</row>" + blanks + "</d>", reader);
        ASSERT_EQ(reader.completed.size(), 1u);
        EXPECT_EQ(reader.completed[0], u"a");
    }
    {
        RowCollector reader;
        // A text of exactly kMaxPendingTextUnits is still accepted; together with the case below
        // this pins the limit to the unit.
        const std::string longest(Parsers::kMaxPendingTextUnits, 'x');
        Parsers::ParseXml("<d><row>" + longest + "</row></d>", reader);
        ASSERT_EQ(reader.completed.size(), 1u);
        EXPECT_EQ(reader.completed[0].size(), Parsers::kMaxPendingTextUnits);
    }
    RowCollector reader;
    try {
        Parsers::ParseXml("<d><row>" + blanks + "</row></d>", reader);
        // This line is reached only if ParseXml returns normally, which would otherwise let the
        // test pass without a throw.
        ADD_FAILURE() << "no result thrown";
    } catch (int code) {
        EXPECT_EQ(code, 3);
    }
    // The throw comes before the row is complete, so OnFragmentComplete never ran.
    EXPECT_TRUE(reader.completed.empty());
}

TEST(DomFragmentParser, EndWithoutCurrentElementThrows9) {
    RowCollector reader;
    EXPECT_THROW(
        {
            try {
                // The call is made directly, with no fragment begun, because the reader's own
                // OnElementEnd would filter it out.
                reader.FragmentElementEnd(ElementID::c, -1);
            } catch (int code) {
                EXPECT_EQ(code, 9);
                // The inner catch checks the value and then rethrows, since EXPECT_THROW can only
                // check the type.
                throw;
            }
        },
        int);
}

}  // namespace

namespace {

TEST(DomNode, ManyAttributesKeepTheirOrder) {
    std::string xml = "<sheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'";
    for (std::size_t i = 0; i < 40; ++i) {
        // A step of 6 spreads the names over the table, from row 0 to row 234, and avoids repeats,
        // which XML does not allow within one tag.
        xml += " " + std::string(AttributeNameTable[i * 6].name) + "='v" + std::to_string(i) + "'";
        // Eight unknown names, at i = 0, 5 and so on up to 35, are mixed in. They must be dropped
        // without shifting or reordering the 40 known ones.
        if (i % 5 == 0) xml += " unknown" + std::to_string(i) + "='x'";
    }
    xml += "/>";
    Recorder r;
    Parsers::ParseXml(xml, r);
    ASSERT_EQ(r.starts.size(), 1u);
    const auto& attributes = r.starts[0]->attributes;
    ASSERT_EQ(attributes.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(attributes[i]->nameId, static_cast<std::int32_t>(i * 6));
        const std::string digits = std::to_string(i);
        EXPECT_EQ(attributes[i]->value, u"v" + xftest::Widen(digits));
    }
    // The attributes outlive the element that held them.
    const std::shared_ptr<DOM::Attribute> kept = attributes[39];
    // This releases the recorder's element, and the reference "attributes" points into it, so from
    // here on only the separately held pointer may be used.
    r.starts.clear();
    EXPECT_EQ(kept->value, u"v39");
}

}  // namespace
