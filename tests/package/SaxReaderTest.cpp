/*
 * Feeds small XML texts to SaxReader and compares the events a handler hears with an expected
 * string. TagLog turns each start and end tag into text, and TakingLog, derived from it, first
 * gets the chance to take a tag unsplit, so one log string shows which of the two paths a tag went
 * and in what order. Most tests parse from memory. The last one parses through StatingSource,
 * which hands out the same bytes in pieces, and holds the result against the in-memory log.
 * Handlers keep their log for their whole life, so each parse needs a new one.
 */
#include "package/SaxReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Writes every tag as [uri|local|prefix] with its attributes, so that a test
// sees exactly the parts the reader split each name into.
class TagLog : public SaxContentHandler {
public:
    // Grows over the whole parse and is never cleared here. The tests compare it, or its tail,
    // with the expected text.
    std::string log;

    // With Append this gives, for <p:a xmlns:p='urn:p' y='2'/>, the text <[urn:p|a|p] [|y|]=2>.
    // Namespace declarations do not show up among the attributes, so the expected strings leave
    // them out.
    void startElement(std::string_view uri, std::string_view localName, std::string_view prefix,
                      const SaxAttributes& attributes) override {
        log += '<';
        Append(uri, localName, prefix);
        for (int i = 0; i < attributes.getLength(); ++i) {
            std::string_view u, l, p;
            // A failed ASSERT returns from this callback only, not from the test: the tag stays
            // unfinished in the log, and the parse goes on.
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
    // Text is dropped, so expected strings hold tags and attribute values only.
    void characters(std::string_view) override {}

private:
    // Each += returns the log itself, which lets the calls chain. The three parts are always
    // written with both bars, so an empty uri or prefix stays visible: a plain name gives [|a|].
    void Append(std::string_view uri, std::string_view localName, std::string_view prefix) {
        ((((log += '[') += uri) += '|') += localName) += '|';
        (log += prefix) += ']';
    }
};

// Parses from memory with a new reader and handler. The result is checked with EXPECT because
// ASSERT cannot be used in a function that returns a value; after a failure the log gathered so
// far is still returned.
std::string Log(const std::string& xml) {
    TagLog handler;
    EXPECT_EQ(SaxReader().Parse(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size(), handler),
              SaxResult::Ok);
    return handler.log;
}

// The rows pin the namespace rules. A default namespace applies to elements but not to attributes,
// so <a xmlns='urn:x' b='1'> logs [urn:x|a|] and [|b|]. A declaration counts for the very tag that
// carries it and ends with that element, and xmlns='' takes the default away for the subtree.
TEST(SaxReader, SplitsElementAndAttributeNames) {
    // These are 57, 32 and 29 bytes long, while the other rows use names of a few bytes, so both
    // short and long parts are compared.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Log(c.xml), c.expected);
    }
}

// An empty element past the nesting limit is refused; its end still comes,
// and is named by its own name, not by the open element around it.
TEST(SaxReader, RefusedEmptyElementEndsWithItsOwnName) {
    // Every level declares the namespace again, so the refused element inherits urn:some-namespace
    // from the innermost open one.
    const std::string open = "<aLongElementNameAroundTheRefusedOne xmlns='urn:some-namespace'>";
    std::string xml;
    // Opens exactly kMaxDepth elements, the most that may be open, so that <b/> is the first one
    // too many.
    for (unsigned i = 0; i < SaxReader::kMaxDepth; ++i) xml += open;
    xml += "<b/>";
    TagLog handler;
    EXPECT_EQ(SaxReader().Parse(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size(), handler),
              SaxResult::NotWellFormed);
    const std::string end = "</[urn:some-namespace|b|]>";
    // Guards the subtraction below: with a shorter log the unsigned difference would wrap round
    // and substr would throw std::out_of_range.
    ASSERT_GE(handler.log.size(), end.size());
    // Only the tail is compared, because the log before it holds kMaxDepth long start tags.
    EXPECT_EQ(handler.log.substr(handler.log.size() - end.size()), end);
}

// Takes the tags named t in urn:a before their names are split, as a reader
// of one namespace does; the rest come split.
class TakingLog : public TagLog {
public:
    // Makes the next matching tag throw instead of being taken.
    bool failOnTake = false;

    // Returning true takes the tag: the reader then calls neither startElement nor endElement for
    // it, but endTakenElement at its end. Returning false sends it on to TagLog. The choice is
    // made per tag, so a child of a taken tag is offered again and may come split.
    bool takeStartElement(const SaxRawTag& tag) override {
        const std::string_view local = tag.LocalNameIn("urn:a");
        if (local != "t") return false;
        // Thrown before anything is appended, so the log shows just what was heard earlier.
        if (failOnTake) throw 7;
        log += "{t";
        for (int i = 0; i < tag.Attributes().getLength(); ++i) {
            const std::string_view plain = tag.Attributes().plainName(i);
            log += ' ';
            // An attribute in a namespace has no plain name, which shows as a view with a null
            // data pointer. Its value can be read all the same.
            log += plain.data() ? plain : std::string_view("(namespaced)");
            (log += '=') += tag.Attributes().getValue(i);
        }
        log += '}';
        return true;
    }
    void endTakenElement() override { log += "{/t}"; }
};

// In the first row r is declined, t is taken and u is declined again, so u's tags stand between {t
// k=1} and {/t}. The URIs urn:ab and urn: differ from urn:a by one character more or less, and tt
// starts like t; none of them may match.
TEST(SaxReader, HandlerTakesTagsBeforeTheyAreSplit) {
    const struct {
        const char* name;
        const char* xml;
        const char* expected;
    } cases[] = {
        {"taken, with a child that is not", "<r xmlns='urn:a'><t k='1'><u/></t></r>",
         "<[urn:a|r|]>{t k=1}<[urn:a|u|]></[urn:a|u|]>{/t}</[urn:a|r|]>"},
        {"prefixed, empty, attribute in a namespace", "<p:t xmlns:p='urn:a' p:k='1'/>",
         "{t (namespaced)=1}{/t}"},
        {"plain attribute names short and long",
         "<t xmlns='urn:a' a='' bc='1' def='22' applyNumberFormat='333'/>",
         "{t a= bc=1 def=22 applyNumberFormat=333}{/t}"},
        {"attributes in namespaces of short and long URIs",
         "<t xmlns='urn:a' xmlns:p='u' xmlns:q='urn:a-longer-name' p:k='1' q:kk='2' k='3'/>",
         "{t (namespaced)=1 (namespaced)=2 k=3}{/t}"},
        {"a taken tag, then a split one with more attributes", "<t xmlns='urn:a' k='1'><x a='2' b='3'/></t>",
         "{t k=1}<[urn:a|x|] [|a|]=2 [|b|]=3></[urn:a|x|]>{/t}"},
        {"other namespaces and names", "<t xmlns='urn:ab'><t xmlns='urn:'/><x xmlns='urn:a'/></t>",
         "<[urn:ab|t|]><[urn:|t|]></[urn:|t|]><[urn:a|x|]></[urn:a|x|]></[urn:ab|t|]>"},
        {"no namespace", "<t/>", "<[|t|]></[|t|]>"},
        {"longer local name", "<tt xmlns='urn:a'/>", "<[urn:a|tt|]></[urn:a|tt|]>"},
    };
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
    // The handler throws an int, and the same type must come out of Parse. The start of r was
    // logged before the failure; no {/t}, no u and no end of r may follow.
    EXPECT_THROW(
        (void)SaxReader().Parse(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size(), handler), int);
    EXPECT_EQ(handler.log, "<[urn:a|r|]>");
}

// A document from a source that states a size, true or not: read whole or
// by stretches, with whole reads on and off, it gives the same events.
class StatingSource final : public SaxSource {
public:
    // Keeps a reference to the bytes, so the string must outlive the source. The stated size is
    // stored apart and is never compared with the real one.
    StatingSource(const std::string& bytes, std::size_t stated) : bytes_(bytes), stated_(stated) {}
    std::size_t Read(std::uint8_t* out, std::size_t capacity) noexcept override {
        // Hands out what fits or what is left, whichever is less. At the end the difference is 0,
        // so every further call returns 0.
        const std::size_t count = std::min(capacity, bytes_.size() - at_);
        std::memcpy(out, bytes_.data() + at_, count);
        at_ += count;
        return count;
    }
    bool Finish() noexcept override { return true; }
    std::size_t StatedSize() const noexcept override { return stated_; }

private:
    const std::string& bytes_;
    std::size_t stated_;
    std::size_t at_ = 0;
};

TEST(SaxReader, StatedSizesChangeNoEvent) {
    // Tags and texts of many lengths, so that stretches end inside them.
    std::string xml = "<r xmlns='urn:a' xmlns:p='urn:p'>";
    // The lengths run through 0 to 96 and 0 to 88. As 97 and 89 have no common factor, a pair of
    // lengths comes back only after 8633 rounds, which shifts the places where stretches end.
    for (int i = 0; xml.size() < 3 * SaxReader::kStretchBytes; ++i)
        xml += "<c p:k='" + std::string(std::size_t(i % 97), 'v') + "'>" +
               std::string(std::size_t(i % 89), 't') + "</c><p:e/>";
    xml += "</r>";
    const std::string expected = Log(xml);
    const std::size_t size = xml.size();
    // The true size, no size, sizes one off in each direction, gross errors both ways, and one
    // just past the limit for reading a document whole.
    const std::size_t stated[] = {
        size, 0, 1, size - 1, size + 1, 10 * size, SaxReader::kMaxWholeDocumentBytes + 1};
    for (const bool whole : {true, false}) {
        // The switch outlives this test, so the former setting is kept and put back after the
        // inner loop. The checks in between are EXPECTs, which do not return early and skip that.
        const bool was = SetWholeDocumentReads(whole);
        for (const std::size_t s : stated) {
            SCOPED_TRACE(testing::Message() << "whole reads " << whole << ", stated " << s << " of " << size);
            // A source can be read only once, since its position never goes back.
            StatingSource source(xml, s);
            TagLog handler;
            EXPECT_EQ(SaxReader().Parse(source, handler), SaxResult::Ok);
            // Comparing inside EXPECT_TRUE keeps a failure from printing both very long logs.
            EXPECT_TRUE(handler.log == expected);
        }
        SetWholeDocumentReads(was);
    }
}

}  // namespace
