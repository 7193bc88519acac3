/*
 * Round-trip and error tests for the SAX writer and reader. WriteDoc drives the writer through one
 * small document, and Recorder turns what the reader reports into a list of strings that can be
 * compared exactly. The writer tests check the text itself or read it back, with xmllint as a
 * second judge where it is installed; the reader tests feed literal XML, well formed or not. Some
 * tests put files in the system's temporary folder and remove them again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ZqSAX/ReadXMLObject.h"
#include "ZqSAX/ZqSAX.h"
#include "ZqSAX/ZqSAXWriter.h"

namespace {

// Records events as one line each.
struct Recorder : ReadXMLObjectClass {
  std::vector<std::string> events;
  // Values are logged unquoted and in list order, so expected strings must name the attributes in
  // the order they were added.
  void OnStartElement(const std::string& name, const TAttributesImpl& atts) override {
    std::string e = "<" + name;
    for (int i = 0; i < atts.GetLength(); ++i) e += " " + atts.GetQName(i) + "=" + atts.GetValue(i);
    events.push_back(e);
  }
  void OnEndElement(const std::string& name) override { events.push_back("</" + name); }
  // A parser may deliver one run of text in several calls, so text that follows text is joined to
  // it. The leading "#" tells text events from tags, which start with "<".
  void OnCharacters(std::string_view text) override {
    if (!events.empty() && events.back().rfind("#", 0) == 0)
      events.back() += text;
    else
      events.push_back("#" + std::string(text));
  }
};

// Non-empty text goes after Child, inside Root; empty text means Characters is not called at all.
// The stream is declared before the writer, which keeps only a pointer to it, and so outlives it.
std::string WriteDoc(bool indent, const std::vector<std::pair<std::string, std::string>>& atts,
                     const std::string& text = "") {
  std::ostringstream out;
  TSAXDocumentWriter w;
  w.SetOutput(&out);
  w.SetIndent(indent);
  w.SetXMLDeclaration(true);
  w.StartDocument();
  TAttributesImpl a;
  for (auto& [n, v] : atts) a.AddAttribute(n, v);
  w.StartElement("", "Root", "Root", a);
  w.StartElement("", "Child", "Child", TAttributesImpl());
  w.EndElement("", "Child", "Child");
  if (!text.empty()) w.Characters(text);
  w.EndElement("", "Root", "Root");
  w.EndDocument();
  return out.str();
}

// Without xmllint on the path the answer is true, so the tests still run on machines that lack it.
bool XmllintAccepts(const std::string& doc) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return true;
  auto path = std::filesystem::temp_directory_path() /
              ("zqsax-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + std::to_string(std::rand()) + ".xml");
  { std::ofstream(path, std::ios::binary) << doc; }
  // The stream in the block above was a temporary, so the file is flushed and closed before
  // xmllint opens it.
  int rc = std::system(("xmllint --noout '" + path.string() + "' 2>/dev/null").c_str());
  std::filesystem::remove(path);
  return rc == 0;
}

}  // namespace

// A raw tab, line feed or carriage return in an attribute is read back as a blank under XML's
// normalization, so these values survive only if written as character references. "&amp; already
// escaped" must come back with its "&amp;" intact, which needs its ampersand escaped once more.
TEST(ZqSAXWriter, AttributeValuesComeBackUnchanged) {
  // The literal is split after \x9F because the letter e is a hex digit and would otherwise be
  // taken into the escape.
  const std::vector<std::string> values = {
      "",          "plain",          "a & b < c > d",       "quote \" and ' apostrophe",
      "tab\tnl\ncr\r end", "  two  blanks  ", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC",
      "\xF0\x9F\x98\x80 astral", "&amp; already escaped", "]]>"};
  for (bool indent : {false, true}) {
    std::vector<std::pair<std::string, std::string>> atts;
    for (size_t i = 0; i < values.size(); ++i) atts.emplace_back("a" + std::to_string(i), values[i]);
    std::string doc = WriteDoc(indent, atts, "text & <more>");
    EXPECT_TRUE(XmllintAccepts(doc)) << doc;

    Recorder r;
    ReadObjectFromXMLString(doc, &r);
    ASSERT_FALSE(r.events.empty());
    // The empty first value makes the expected event start "<Root a0= a1=plain".
    std::string first = "<Root";
    for (size_t i = 0; i < values.size(); ++i) first += " a" + std::to_string(i) + "=" + values[i];
    EXPECT_EQ(r.events.front(), first) << doc;
  }
}

// Compares whole documents, so each line break counts: without indentation there is none, even
// after the declaration, and with it the document ends in one. An element without content is
// written as <Child/>.
TEST(ZqSAXWriter, LayoutWithAndWithoutIndent) {
  EXPECT_EQ(WriteDoc(false, {{"ID", "1"}}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root ID=\"1\"><Child/></Root>");
  EXPECT_EQ(WriteDoc(true, {{"ID", "1"}}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root ID=\"1\">\n  <Child/>\n</Root>\n");
}

// The refused calls must leave the writer usable: after three of them R can still be opened as the
// document element.
TEST(ZqSAXWriter, RefusesWhatWouldBeMalformed) {
  std::ostringstream out;
  TSAXDocumentWriter w;
  w.SetOutput(&out);
  w.StartDocument();
  TAttributesImpl badName;
  badName.AddAttribute("1x", "v");
  // A name may not start with a digit or contain a blank, and text may not stand before the
  // document element.
  EXPECT_THROW(w.StartElement("", "R", "R", badName), ESAXWriteError);
  EXPECT_THROW(w.StartElement("", "a b", "a b", TAttributesImpl()), ESAXWriteError);
  EXPECT_THROW(w.Characters("x"), ESAXWriteError);
  // Nothing of the refused calls reached the stream.
  EXPECT_EQ(out.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  // Indentation is on by default here, yet the text checked above ends without a line break: the
  // break comes with the next element, not with the declaration.
  w.StartElement("", "R", "R", TAttributesImpl());
  // The mismatched end leaves R open, so the right end is still accepted. After that the document
  // element is complete and a second one is refused.
  EXPECT_THROW(w.EndElement("", "S", "S"), ESAXWriteError);
  w.EndElement("", "R", "R");
  EXPECT_THROW(w.StartElement("", "R2", "R2", TAttributesImpl()), ESAXWriteError);
}

// XML 1.0 cannot hold U+0007 even as a reference, and C3 followed by "(" is a broken UTF-8
// sequence. Each gives one U+FFFD (EF BF BD), and the "(" after the broken byte is kept.
TEST(ZqSAXWriter, TextXmlCannotCarryIsReplacedNotWrittenRaw) {
  std::string doc = WriteDoc(false, {{"bell", "a\x07" "b"}, {"broken", "c\xC3(d"}}, "t\x01");
  EXPECT_TRUE(XmllintAccepts(doc)) << doc;
  Recorder r;
  ReadObjectFromXMLString(doc, &r);
  EXPECT_EQ(r.events.front(), "<Root bell=a\xEF\xBF\xBD" "b broken=c\xEF\xBF\xBD(d");
}

// The process id in the name keeps parallel runs apart. EndDocument comes before the reader opens
// the file, so that the whole document is there to read.
TEST(ZqSAXWriter, WritesToAFile) {
  auto path = std::filesystem::temp_directory_path() / ("zqsax-file-" + std::to_string(::getpid()) + ".xml");
  TSAXDocumentWriter w;
  w.SetFileName(path.string());
  w.SetIndent(false);
  w.StartDocument();
  w.StartElement("", "R", "R", TAttributesImpl());
  w.EndElement("", "R", "R");
  w.EndDocument();
  Recorder r;
  TSAXXMLReader reader;
  reader.SetContentHandler(&r);
  reader.ParseFile(path.string());
  std::filesystem::remove(path);
  EXPECT_EQ(r.events, (std::vector<std::string>{"<R", "</R"}));
  // The same writer is used again with a path that cannot be opened; the error comes from
  // StartDocument, which opens the file, not from SetFileName.
  w.SetFileName("/nonexistent-folder/x.xml");
  EXPECT_THROW(w.StartDocument(), ESAXWriteError);
}

// An empty tag gives both a start and an end event, entities arrive resolved, and the declaration
// and the line break after it leave no event.
TEST(ZqSAXReader, EventsInDocumentOrder) {
  Recorder r;
  std::istringstream in("<?xml version=\"1.0\"?>\n<a x=\"1\" y='2'><b:c q=\"&lt;\"/>t&amp;u</a>");
  ReadObjectFromXMLStream(in, &r);
  EXPECT_EQ(r.events, (std::vector<std::string>{"<a x=1 y=2", "<b:c q=<", "</b:c", "#t&u", "</a"}));
}

// The prefix p is never declared, yet the document is accepted and the qualified name keeps the
// prefix.
TEST(ZqSAXReader, LocalNamesDropThePrefix) {
  struct Names : IContentHandler {
    std::string local, qname;
    void StartElement(const std::string&, const std::string& l, const std::string& q,
                      const TAttributesImpl&) override {
      local = l;
      qname = q;
    }
  } h;
  TSAXXMLReader reader;
  reader.SetContentHandler(&h);
  reader.Parse(std::string_view("<p:Parking/>"));
  EXPECT_EQ(h.local, "Parking");
  EXPECT_EQ(h.qname, "p:Parking");
}

TEST(ZqSAXReader, TheLocatorTellsWhereEachElementStarts) {
  struct Lines : IContentHandler {
    const ISAXLocator* locator = nullptr;
    std::vector<std::string> seen;
    void SetDocumentLocator(const ISAXLocator* aLocator) override { locator = aLocator; }
    void StartElement(const std::string&, const std::string& l, const std::string&, const TAttributesImpl&) override {
      seen.push_back(l + "@" + std::to_string(locator->GetLineNumber()) + ":" +
                     std::to_string(locator->GetColumnNumber()));
    }
  } h;
  TSAXXMLReader reader;
  reader.SetContentHandler(&h);
  reader.Parse(std::string_view("<a>\n  <b/>\n\n<c\n x='1'/></a>"));
  EXPECT_EQ(h.seen, (std::vector<std::string>{"a@1:1", "b@2:3", "c@4:1"}));
}

// In order: empty input, unclosed element, wrong end tag, unquoted value, no element, two document
// elements, an invalid UTF-8 byte, a repeated attribute. Only ESAXParseException is caught, so
// another exception type fails the test.
TEST(ZqSAXReader, MalformedInputGivesPositionedError) {
  const std::vector<std::string> bad = {"", "<a>", "<a></b>", "<a x=1/>", "text", "<a/><b/>",
                                        "<a>\xFF</a>", "<a x=\"1\" x=\"2\"/>"};
  for (const auto& doc : bad) {
    Recorder r;
    try {
      ReadObjectFromXMLString(doc, &r);
      ADD_FAILURE() << "accepted: " << doc;
    } catch (const ESAXParseException& e) {
      EXPECT_GE(e.GetLineNumber(), 1);
      EXPECT_NE(std::string(e.what()).find("XML error at line"), std::string::npos);
    }
  }
}

// The exception must leave the parse with its own type and text, not wrapped. The count of 2 (a
// and stop) shows that no further start events reach the handler after the throw.
TEST(ZqSAXReader, HandlerExceptionPassesOnUnchanged) {
  struct Thrower : ReadXMLObjectClass {
    int seen = 0;
    void OnStartElement(const std::string& name, const TAttributesImpl&) override {
      ++seen;
      if (name == "stop") throw std::logic_error("stopped here");
    }
  } t;
  try {
    ReadObjectFromXMLString("<a><stop/><more/><more/></a>", &t);
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "stopped here");
  }
  EXPECT_EQ(t.seen, 2);
}

TEST(ZqSAXReader, ReadsUtf16Documents) {
  // "<a n="日"/>" in UTF-16LE with a byte-order mark.
  std::u16string text = u"<a n=\"\u65E5\"/>";
  // The byte-order mark alone tells the encoding, as there is no XML declaration. Each unit goes
  // low byte first: U+65E5 becomes E5 65 and reaches the handler as the UTF-8 bytes E6 97 A5.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  Recorder r;
  ReadObjectFromXMLString(bytes, &r);
  EXPECT_EQ(r.events.front(), "<a n=\xE6\x97\xA5");
}

TEST(ZqSAXReader, EntityExpansionAndExternalEntitiesAreContained) {
  // A billion laughs: expat refuses the amplification.
  std::string bomb = "<!DOCTYPE a [<!ENTITY x0 \"0123456789\">";
  // Each level refers ten times to the one below, so x9 would expand to 10 * 10^9 = 10^10
  // characters from a very short document.
  for (int i = 1; i < 10; ++i) {
    std::string refs;
    for (int k = 0; k < 10; ++k) refs += "&x" + std::to_string(i - 1) + ";";
    bomb += "<!ENTITY x" + std::to_string(i) + " \"" + refs + "\">";
  }
  bomb += "]><a>&x9;</a>";
  Recorder r;
  EXPECT_THROW(ReadObjectFromXMLString(bomb, &r), ESAXParseException);

  auto secret = std::filesystem::temp_directory_path() / "zqsax-secret.txt";
  { std::ofstream(secret) << "SECRET"; }
  std::string ext = "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret.string() + "\">]><a>&e;</a>";
  Recorder r2;
  // Both refusing the document and skipping the entity are accepted; what counts is that the
  // file's text is in no event. The file exists during the parse, so its absence from the events
  // means something.
  try {
    ReadObjectFromXMLString(ext, &r2);
  } catch (const ESAXParseException&) {
  }
  std::filesystem::remove(secret);
  for (const auto& e : r2.events) EXPECT_EQ(e.find("SECRET"), std::string::npos);
}

// Names are case sensitive. A missing name gives -1 or an empty value, while an index out of range
// throws. Removing entry 0 moves ID from 1 to 0, which is why index 1 throws afterwards.
TEST(TAttributesImpl, LookupAndEdit) {
  TAttributesImpl a;
  a.AddAttribute("Property", "PointCloud");
  a.AddAttribute("ID", "7");
  EXPECT_EQ(a.GetLength(), 2);
  EXPECT_EQ(a.GetIndex("ID"), 1);
  EXPECT_EQ(a.GetIndex("id"), -1);
  EXPECT_EQ(a.GetValue("Property"), "PointCloud");
  EXPECT_EQ(a.GetValue("Missing"), "");
  a.SetValue(1, "8");
  EXPECT_EQ(a.GetValue(1), "8");
  a.RemoveAttribute(0);
  EXPECT_EQ(a.GetQName(0), "ID");
  EXPECT_THROW(a.GetValue(1), EZqError);
  EXPECT_THROW(a.RemoveAttribute(-1), EZqError);
}
