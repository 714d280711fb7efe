/*
 * Checks how SaxReader reports tags to a handler. For a start tag the reader first offers the raw
 * tag to takeStartElement; if that declines, the name is split into uri, local name and prefix and
 * passed to startElement. The matching end goes to endTakenElement or endElement accordingly. The
 * handlers here write what they hear into one log string, so comparing it checks the content and
 * the order of the calls together.
 */
#include "package/SaxReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes every tag as [uri|local|prefix] with its attributes, so that a test
// sees exactly the parts the reader split each name into.
class TagLog : public SaxContentHandler {
public:
    std::string log;

    void startElement(std::string_view uri, std::string_view localName, std::string_view prefix,
                      const SaxAttributes& attributes) override {
        log += '<';
        Append(uri, localName, prefix);
        for (int i = 0; i < attributes.getLength(); ++i) {
            std::string_view u, l, p;
            // The views are filled by getName and are only used once it has reported success; on
            // failure the assertion leaves this function early.
            ASSERT_TRUE(attributes.getName(i, u, l, p));
            log += ' ';
            Append(u, l, p);
            log += '=';
            log += attributes.getValue(i);
        }
        log += '>';
    }
    void endElement(std::string_view uri, std::string_view localName, std::string_view prefix) override {
        log += "</";
        Append(uri, localName, prefix);
        log += '>';
    }
    // Text is left out of the log, so the expected strings hold tags only.
    void characters(std::string_view) override {}

private:
    // Each += returns log itself, so the nested parentheses append from left to right. Both bars
    // are written even around empty parts: an unprefixed a without a namespace gives [|a|], which
    // keeps a missing uri distinct from a missing prefix.
    void Append(std::string_view uri, std::string_view localName, std::string_view prefix) {
        ((((log += '[') += uri) += '|') += localName) += '|';
        (log += prefix) += ']';
    }
};

std::string Log(const std::string& xml) {
    TagLog handler;
    // A failed parse is reported here, while the partial log is still returned for the caller to
    // compare.
    EXPECT_EQ(SaxReader().Parse(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size(), handler),
              SaxResult::Ok);
    return handler.log;
}

TEST(SaxReader, SplitsElementAndAttributeNames) {
    // These long names, together with the one-character ones in the table, cover both ends of the
    // length range, so that splitting cannot depend on a name fitting a small buffer.
    const std::string longUri = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string longLocal = "anElementNameLongerThanAFewWords";
    const std::string longPrefix = "aPrefixLongerThanSixteenBytes";
    const struct {
        const char* name;
        std::string xml;
        std::string expected;
    } cases[] = {
        {"no namespace", "<a b='1'><c/></a>", "<[|a|] [|b|]=1><[|c|]></[|c|]></[|a|]>"},
        {"default namespace", "<a xmlns='urn:x' b='1'><c/></a>",
         "<[urn:x|a|] [|b|]=1><[urn:x|c|]></[urn:x|c|]></[urn:x|a|]>"},
        {"prefixed element and attribute", "<p:a xmlns:p='urn:p' p:x='1' y='2'/>",
         "<[urn:p|a|p] [urn:p|x|p]=1 [|y|]=2></[urn:p|a|p]>"},
        {"one-character uri and names", "<p:a xmlns:p='u'/>", "<[u|a|p]></[u|a|p]>"},
        {"the xml prefix", "<a xml:space='preserve'/>",
         "<[|a|] [http://www.w3.org/XML/1998/namespace|space|xml]=preserve></[|a|]>"},
        // An end reports the binding of its own start, not the one that follows it.
        {"prefix bound again inside", "<p:a xmlns:p='urn:one'><p:a xmlns:p='urn:two'/><p:b/></p:a>",
         "<[urn:one|a|p]><[urn:two|a|p]></[urn:two|a|p]><[urn:one|b|p]></[urn:one|b|p]></[urn:one|a|p]>"},
        {"default namespace undeclared inside", "<a xmlns='urn:x'><b xmlns=''><c/></b><d/></a>",
         "<[urn:x|a|]><[|b|]><[|c|]></[|c|]></[|b|]><[urn:x|d|]></[urn:x|d|]></[urn:x|a|]>"},
        {"namespaces mixed along the nesting",
         "<a xmlns='urn:a' xmlns:b='urn:b'><b:c><d b:e='1'/></b:c><f/></a>",
         "<[urn:a|a|]><[urn:b|c|b]><[urn:a|d|] [urn:b|e|b]=1></[urn:a|d|]></[urn:b|c|b]>"
         "<[urn:a|f|]></[urn:a|f|]></[urn:a|a|]>"},
        {"long uri, local name and prefix",
         "<" + longPrefix + ":" + longLocal + " xmlns:" + longPrefix + "='" + longUri + "' " + longPrefix +
             ":" + longLocal + "='v' " + longLocal + "='w'/>",
         "<[" + longUri + "|" + longLocal + "|" + longPrefix + "] [" + longUri + "|" + longLocal + "|" +
             longPrefix + "]=v [|" + longLocal + "|]=w></[" + longUri + "|" + longLocal + "|" + longPrefix +
             "]>"},
        {"long local name without namespace", "<" + longLocal + "/>",
         "<[|" + longLocal + "|]></[|" + longLocal + "|]>"},
        {"non-ASCII names", "<\xC3\xA9:\xC3\xBC xmlns:\xC3\xA9='urn:\xC3\xA9' \xC3\xA0='1'/>",
         "<[urn:\xC3\xA9|\xC3\xBC|\xC3\xA9] [|\xC3\xA0|]=1></[urn:\xC3\xA9|\xC3\xBC|\xC3\xA9]>"},
    };
    // An unprefixed attribute has no namespace even under a default one, so b in the "default
    // namespace" case is logged as [|b|] while its element is [urn:x|a|].
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Log(c.xml), c.expected);
    }
}

// An empty element past the nesting limit is refused; its end still comes,
// and is named by its own name, not by the open element around it.
TEST(SaxReader, RefusedEmptyElementEndsWithItsOwnName) {
    const std::string open = "<aLongElementNameAroundTheRefusedOne xmlns='urn:some-namespace'>";
    std::string xml;
    // Fills the nesting up to the limit exactly, so that the b after it is the first element too
    // deep.
    for (unsigned i = 0; i < SaxReader::kMaxDepth; ++i) xml += open;
    xml += "<b/>";
    TagLog handler;
    EXPECT_EQ(SaxReader().Parse(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size(), handler),
              SaxResult::NotWellFormed);
    // b has no declaration of its own and takes its uri from the default namespace of the elements
    // around it.
    const std::string end = "</[urn:some-namespace|b|]>";
    // Both sizes are unsigned, so a log shorter than end would make the subtraction below wrap
    // around; the assertion stops the test first.
    ASSERT_GE(handler.log.size(), end.size());
    EXPECT_EQ(handler.log.substr(handler.log.size() - end.size()), end);
}

// Takes the tags named t in urn:a before their names are split, as a reader
// of one namespace does; the rest come split.
class TakingLog : public TagLog {
public:
    bool failOnTake = false;

    // Returning true claims the tag: startElement is not called for it, and its end arrives at
    // endTakenElement. Returning false leaves both calls to the normal path. The choice covers one
    // tag only, so children of a taken element are offered separately.
    bool takeStartElement(const SaxRawTag& tag) override {
        const std::string_view local = tag.LocalNameIn("urn:a");
        if (local != "t") return false;
        // Thrown before anything is logged, so the failed tag leaves no trace in the log.
        if (failOnTake) throw 7;
        log += "{t";
        for (int i = 0; i < tag.Attributes().getLength(); ++i) {
            const std::string_view plain = tag.Attributes().plainName(i);
            log += ' ';
            // A null data pointer marks an attribute that is in a namespace and has no plain name
            // to give.
            log += plain.data() ? plain : std::string_view("(namespaced)");
        }
        log += '}';
        return true;
    }
    void endTakenElement() override { log += "{/t}"; }
};

TEST(SaxReader, HandlerTakesTagsBeforeTheyAreSplit) {
    const struct {
        const char* name;
        const char* xml;
        const char* expected;
    } cases[] = {
        {"taken, with a child that is not", "<r xmlns='urn:a'><t k='1'><u/></t></r>",
         "<[urn:a|r|]>{t k}<[urn:a|u|]></[urn:a|u|]>{/t}</[urn:a|r|]>"},
        {"prefixed, empty, attribute in a namespace", "<p:t xmlns:p='urn:a' p:k='1'/>",
         "{t (namespaced)}{/t}"},
        {"other namespaces and names", "<t xmlns='urn:ab'><t xmlns='urn:'/><x xmlns='urn:a'/></t>",
         "<[urn:ab|t|]><[urn:|t|]></[urn:|t|]><[urn:a|x|]></[urn:a|x|]></[urn:ab|t|]>"},
        {"no namespace", "<t/>", "<[|t|]></[|t|]>"},
        {"longer local name", "<tt xmlns='urn:a'/>", "<[urn:a|tt|]></[urn:a|tt|]>"},
    };
    // The cases include near misses: "urn:ab" is longer than the wanted uri, "urn:" shorter, and
    // tt starts with the wanted local name. None may be taken, so uri and local name must match in
    // full.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TakingLog handler;
        const std::string xml = c.xml;
        EXPECT_EQ(SaxReader().Parse(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size(), handler),
                  SaxResult::Ok);
        EXPECT_EQ(handler.log, c.expected);
    }
}

// A handler that throws hears nothing more, not even the end of the empty
// element it failed on; the parse rethrows its exception.
TEST(SaxReader, FailedHandlerHearsNoMore) {
    TakingLog handler;
    handler.failOnTake = true;
    const std::string xml = "<r xmlns='urn:a'><t/><u/></r>";
    EXPECT_THROW(
        (void)SaxReader().Parse(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size(), handler), int);
    // Only the start of r came before the failure. The end of t, the whole of u and the end of r
    // are all missing.
    EXPECT_EQ(handler.log, "<[urn:a|r|]>");
}

}  // namespace
