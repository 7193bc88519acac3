/*
 * Writes graphs of test objects to project XML, checks the text, reads it back and compares names,
 * GUIDs, parents and references. Handwritten documents then pin the reader's side: how IDs
 * resolve, what it drops silently, what it refuses and which layouts it accepts. The writer
 * reports failure through its return value and an error string while the reader throws, so the
 * fixture wraps each in its own helper. The reader finds classes by element name, so the test
 * classes must be registered before anything is read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "TestTools.h"
#include "project/ReadPclDBObject.h"
#include "project/WritePclDBObject.h"
#include "ZqSAX/ZqSAX.h"
#include "pclTestObjects.h"

namespace {

class ProjectXml : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so the registration is repeated within one process and
  // has to tolerate that.
  void SetUp() override { RegisterTestObjectClasses(); }

  // A failed write marks the test as failed but does not stop it: the caller still gets whatever
  // the stream holds.
  static std::string Write(pclDBObjectClass* top) {
    std::ostringstream out;
    std::string error;
    EXPECT_TRUE(WritePclDBObjectToXMLStream(top, out, nullptr, &error)) << error;
    return out.str();
  }

  template <class T = pclTestModelClass>
  static Owned<T> Read(const std::string& text) {
    std::istringstream in(text);
    Owned<pclDBObjectClass> top = ReadPclDBObjectFromXMLStream(in);
    // Ownership moves only after the cast has succeeded. On a wrong type the early return leaves
    // the object with top, which destroys it; without the release below, two owners would delete
    // the same object.
    auto* typed = dynamic_cast<T*>(top.get());
    EXPECT_NE(typed, nullptr);
    if (!typed) return nullptr;
    top.release();
    return Owned<T>(typed);
  }

  // A document that reads without an exception gives "no error", which contains none of the
  // expected messages, so a missing error fails the comparison too.
  static std::string ReadError(const std::string& text) {
    try {
      ReadPclDBObjectFromXMLString(text);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }
};

// Checks well-formedness with an XML parser other than ours.
void ExpectWellFormed(const std::string& doc) {
  const std::optional<bool> accepted = ZqXmllintAccepts(doc);
  // The skip returns from this helper only. The calling test goes on with its remaining checks and
  // is reported as skipped unless one of them fails.
  if (!accepted) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_TRUE(*accepted) << doc;
}

// The attributes of the first element named aName, in document order.
std::vector<std::string> AttributeNames(const std::string& doc, const std::string& aName) {
  struct Grab : IContentHandler {
    std::string name;
    std::vector<std::string> names;
    bool done = false;
    void StartElement(const std::string&, const std::string&, const std::string& q,
                      const TAttributesImpl& a) override {
      // Parsing runs on to the end of the document, so done keeps later elements of the same name
      // from adding their attributes to the list.
      if (done || q != name) return;
      for (int i = 0; i < a.GetLength(); ++i) names.push_back(a.GetQName(i));
      done = true;
    }
  } grab;
  grab.name = aName;
  TSAXXMLReader reader;
  reader.SetContentHandler(&grab);
  reader.Parse(std::string_view(doc));
  return grab.names;
}

}  // namespace

TEST_F(ProjectXml, EmptyModelWritesOneElementAndReadsBack) {
  auto model = Create<pclTestModelClass>(nullptr);
  model->Name = "empty";
  std::string doc = Write(model.get());
  ExpectWellFormed(doc);
  // The whole list is compared, so an added, missing or reordered attribute fails here.
  EXPECT_EQ(AttributeNames(doc, "pclTestModelClass"), (std::vector<std::string>{"ID", "GUID", "Name", "Scale"}));
  EXPECT_NE(doc.find("ID=\"1\""), std::string::npos);
  auto back = Read(doc);
  EXPECT_EQ(back->GUID(), model->GUID());
  EXPECT_EQ(back->Name, "empty");
  EXPECT_TRUE(back->Nodes.empty());
  // One fixup is expected even though the document holds no reference.
  EXPECT_EQ(back->Fixups, 1);
}

TEST_F(ProjectXml, GraphRoundTripsWithForwardReferencesAndAnyText) {
  // The literal is split before "berf" because b and e are hex digits and would be taken into the
  // \x9C escape. Tab, newline and carriage return are included because an XML parser turns them
  // into blanks in attribute values unless they are written as character references.
  const std::vector<std::string> names = {
      "\xE7\x82\xB9\xE7\xBE\xA4 Ost-\xC3\x9C" "berf\xC3\xBChrung",  // Japanese and German
      "quotes \" ' and <markup> & more", "tab\tnew\nline\r end", "  blanks  ", ""};
  auto model = Create<pclTestModelClass>(nullptr);
  model->Name = "Mod\xC3\xA8le";
  model->Scale = 0.1;  // needs all its digits and a '.'
  std::vector<pclTestNodeClass*> nodes;
  for (const auto& n : names) nodes.push_back(model->AddNode(n));
  pclTestNodeClass* leaf = nodes[1]->AddChild("leaf");
  nodes[0]->Partner = nodes[3];  // written later: a forward reference
  nodes[3]->Partner = nodes[0];
  // The leaf lies inside node 1 but refers to a node outside it and to the model that encloses
  // both, so references also cross levels of the tree.
  leaf->Partner = nodes[4];
  leaf->Model = model.get();
  nodes[2]->Model = model.get();

  std::string doc = Write(model.get());
  ExpectWellFormed(doc);
  auto back = Read(doc);
  ASSERT_EQ(back->Nodes.size(), names.size());
  EXPECT_EQ(back->Name, model->Name);
  EXPECT_EQ(back->Scale, 0.1);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(back->Nodes[i]->Name, names[i]) << i;
    EXPECT_EQ(back->Nodes[i]->GUID(), nodes[i]->GUID()) << i;
    EXPECT_EQ(back->Nodes[i]->Parent(), back.get());
    EXPECT_EQ(back->Nodes[i]->Fixups, 1);
  }
  EXPECT_EQ(back->Nodes[0]->Partner, back->Nodes[3].get());
  EXPECT_EQ(back->Nodes[3]->Partner, back->Nodes[0].get());
  EXPECT_EQ(back->Nodes[2]->Model, back.get());
  ASSERT_EQ(back->Nodes[1]->Children.size(), 1u);
  pclTestNodeClass* backLeaf = back->Nodes[1]->Children[0].get();
  EXPECT_EQ(backLeaf->Parent(), back->Nodes[1].get());
  EXPECT_EQ(backLeaf->Partner, back->Nodes[4].get());
  EXPECT_EQ(backLeaf->Model, back.get());
  // The leaf's direct parent is a node, so the search has to climb two levels. Both forms of the
  // lookup must agree.
  EXPECT_EQ(backLeaf->GetParentOfClass<pclTestModelClass>(), back.get());
  EXPECT_EQ(backLeaf->GetParentOfClass(pclClassOf<pclTestModelClass>()), back.get());

  // Writing what was read gives the same document.
  EXPECT_EQ(Write(back.get()), doc);
}

TEST_F(ProjectXml, ReferencesElementsComeFirstWithPropertyThenID) {
  auto model = Create<pclTestModelClass>(nullptr);
  pclTestNodeClass* a = model->AddNode("a");
  pclTestNodeClass* b = model->AddNode("b");
  a->Partner = b;
  a->AddChild("c");
  std::string doc = Write(model.get());
  EXPECT_EQ(AttributeNames(doc, "Reference"), (std::vector<std::string>{"Property", "ID"}));
  size_t aStart = doc.find("Name=\"a\"");
  // b is added before c yet gets the higher ID, because numbering goes down into a's children
  // before it moves on to a's sibling.
  size_t ref = doc.find("<Reference Property=\"Partner\" ID=\"4\"/>");
  size_t child = doc.find("Name=\"c\"");
  ASSERT_NE(ref, std::string::npos) << doc;  // ids: model 1, a 2, c 3, b 4
  EXPECT_LT(aStart, ref);
  EXPECT_LT(ref, child);
}

TEST_F(ProjectXml, UnknownAndDuplicateIDs) {
  const std::string doc =
      "<pclTestModelClass ID='1'>"
      "  <pclTestNodeClass ID='2' Name='first'>"
      "    <Reference Property='Partner' ID='99'/>"  // no element declares 99
      "    <Reference Property='Model' ID='1'/>"
      "  </pclTestNodeClass>"
      "  <pclTestNodeClass ID='3' Name='asks'><Reference Property='Partner' ID='7'/></pclTestNodeClass>"
      "  <pclTestNodeClass ID='7' Name='old'/>"
      "  <pclTestNodeClass ID='7' Name='new'/>"
      "</pclTestModelClass>";
  auto model = Read(doc);
  ASSERT_EQ(model->Nodes.size(), 4u);
  // The unknown ID 99 is dropped without an error, and the reference after it in the same element
  // is still restored.
  EXPECT_EQ(model->Nodes[0]->RestoredReferences, (std::vector<std::string>{"Model"}));
  EXPECT_EQ(model->Nodes[0]->Partner, nullptr);
  // Had the reference been bound to the first element with ID 7, it would point to Nodes[2]. The
  // lookup therefore has to wait until the whole document has been read.
  EXPECT_EQ(model->Nodes[1]->Partner, model->Nodes[3].get());  // the later of the two
  EXPECT_EQ(model->Nodes[2]->Fixups, 1);  // its ID went to the later element, but it is fixed up
  EXPECT_EQ(model->Nodes[3]->Fixups, 1);
}

TEST_F(ProjectXml, StrayObjectsTakeNoPartInFixups) {
  // The stray is adopted by no owner: references from it and to it and to
  // what it holds are dropped, and nothing dangles.
  const std::string doc =
      "<pclTestModelClass ID='1'>"
      "  <pclTestNodeClass ID='2' Name='keeps'><Reference Property='Partner' ID='4'/></pclTestNodeClass>"
      "  <pclTestStrayClass ID='3'>"
      "    <pclTestNodeClass ID='4' Name='inside'><Reference Property='Partner' ID='2'/></pclTestNodeClass>"
      "  </pclTestStrayClass>"
      "  <pclTestNodeClass ID='5' Name='refers'><Reference Property='Partner' ID='3'/></pclTestNodeClass>"
      "</pclTestModelClass>";
  auto model = Read(doc);
  ASSERT_EQ(model->Nodes.size(), 2u);
  // Unlike an unknown ID, 4 is declared in this document. The reference is dropped because its
  // target went away with the stray that held it.
  EXPECT_EQ(model->Nodes[0]->Partner, nullptr);
  EXPECT_TRUE(model->Nodes[0]->RestoredReferences.empty());
  EXPECT_TRUE(model->Nodes[1]->RestoredReferences.empty());
}

TEST_F(ProjectXml, ReadErrors) {
  struct Case {
    const char* doc;
    const char* message;
  };
  // IDs must fit an unsigned 32-bit integer: -1 lies below the range and 4294967296 is 2^32, one
  // above the largest value 4294967295. A reference to an existing object of the wrong class is an
  // error, whereas one to an unknown ID is only dropped.
  const std::vector<Case> cases = {
      {"<Unknown ID='1'/>", "Not register class. 'Unknown'"},
      {"<pclTestModelClass ID='1'><pclTestNodeClass ID='2'><Gadget ID='3'/></pclTestNodeClass></pclTestModelClass>",
       "Not register class. 'Gadget'"},
      {"<pclDBObjectClassX/>", "Not register class. 'pclDBObjectClassX'"},
      {"<pclTestModelClass ID='x1'/>", "'x1' is not a valid integer value"},
      {"<pclTestModelClass ID='-1'/>", "'-1' is not a valid integer value"},
      {"<pclTestModelClass ID='4294967296'/>", "'4294967296' is not a valid integer value"},
      {"<pclTestModelClass ID='1'><pclTestNodeClass ID='2'><Reference Property='Partner' ID='one'/></pclTestNodeClass></pclTestModelClass>",
       "'one' is not a valid integer value"},
      {"<pclTestModelClass GUID='{not-a-guid}'/>", "'{not-a-guid}' is not a valid GUID value"},
      {"<pclTestModelClass ID='1'><pclTestNodeClass ID='2' Name='n'><Reference Property='Partner' ID='1'/></pclTestNodeClass></pclTestModelClass>",
       "Reference \"Partner\" of pclTestNodeClass must be pclTestNodeClass, not pclTestModelClass"},
      {"<pclTestModelClass ID='1'><pclTestNodeClass ID='2'/>"
       "<pclTestNodeClass ID='4'><Reference Property='Model' ID='2'/></pclTestNodeClass></pclTestModelClass>",
       "Reference \"Model\" of pclTestNodeClass must be pclTestModelClass, not pclTestNodeClass"},
      {"<pclTestModelClass ID='1'", "XML error at line 1"},
      {"", "XML error at line 1"},
      {"<Reference Property='Partner' ID='1'/>", "Assertion failed"},
  };
  for (const Case& c : cases) {
    std::string error = ReadError(c.doc);
    // Only a part of the message has to match, so the reader may add details such as the column or
    // the source position.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.doc << "\n  gave: " << error;
  }
}

TEST_F(ProjectXml, MalformedReferenceElementsAreAssertions) {
  // A reference must have exactly Property and then ID. The first case has both in the wrong
  // order, the others lack one, have one too many or have none.
  const std::vector<std::string> references = {
      "<Reference ID='2' Property='Partner'/>",
      "<Reference Property='Partner'/>",
      "<Reference Property='Partner' ID='2' Extra='x'/>",
      "<Reference/>",
  };
  for (const auto& r : references) {
    std::string doc = "<pclTestModelClass ID='1'><pclTestNodeClass ID='2'>" + r +
                      "</pclTestNodeClass></pclTestModelClass>";
    // Caught here and not through ReadError because the exception's type matters: any other
    // exception escapes the handler and fails the test.
    try {
      ReadPclDBObjectFromXMLString(doc);
      ADD_FAILURE() << r;
    } catch (const EZqAssertionFailed& e) {
      EXPECT_NE(std::string(e.what()).find("ReadPclDBObject"), std::string::npos) << e.what();
    }
  }
}

TEST_F(ProjectXml, ReaderAcceptsOtherLayoutsOfTheSameStructure) {
  const std::string doc =
      "<?xml version='1.0' encoding='UTF-16'?>"
      "<pclTestModelClass\n ID = \"1\"\tName='&#x70B9;&amp;'  >text is ignored"
      "<!-- a comment --><pclTestNodeClass ID='2' Name='n'></pclTestNodeClass>"
      "</pclTestModelClass>";
  // The declaration names UTF-16; the bytes must then be UTF-16 as well.
  std::string bytes = "\xFF\xFE";
  // Widens each character to little-endian UTF-16, matching the FF FE mark: '<' becomes 3C 00.
  // This works only while the document is plain ASCII, which is why the Chinese character is given
  // as a numeric reference.
  for (char c : doc) {
    bytes += c;
    bytes += '\0';
  }
  auto model = Read(bytes);
  // Text arrives as UTF-8 whatever the input encoding: U+70B9 becomes the bytes E7 82 B9, and
  // &amp; a plain ampersand.
  EXPECT_EQ(model->Name, "\xE7\x82\xB9&");
  EXPECT_EQ(model->Nodes.size(), 1u);
}

namespace {

// Registers one node twice.
class pclTwiceModelClass : public pclTestModelClass {
  PCL_DB_CLASS(pclTwiceModelClass)
 public:
  using pclTestModelClass::pclTestModelClass;
  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override {
    pclTestModelClass::RegisterXMLObjects(aWriter);
    // The base class has already registered the nodes, so this second call for the first one
    // provokes the error. An empty model stays valid.
    if (!Nodes.empty()) Nodes.front()->RegisterToWriter(aWriter);
  }
};

// Saves a node it never registered.
class pclUnregisteredModelClass : public pclTestModelClass {
  PCL_DB_CLASS(pclUnregisteredModelClass)
 public:
  using pclTestModelClass::pclTestModelClass;
  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override {
    // Calls the base of pclTestModelClass directly and so passes over the step that registers the
    // nodes, while saving still reaches them.
    pclDBObjectClass::RegisterXMLObjects(aWriter);
  }
};

}  // namespace

TEST_F(ProjectXml, WriteErrorsReachTheCallerAndNothingReachesTheStream) {
  auto twice = Create<pclTwiceModelClass>(nullptr);
  twice->AddNode("n");
  auto unregistered = Create<pclUnregisteredModelClass>(nullptr);
  unregistered->AddNode("n");
  auto outside = Create<pclTestModelClass>(nullptr);
  auto stranger = Create<pclTestNodeClass>(nullptr);
  // The partner belongs to no model, so it has no ID in this document that the reference could
  // name.
  outside->AddNode("n")->Partner = stranger.get();

  const std::vector<std::pair<pclDBObjectClass*, std::string>> cases = {
      {twice.get(), "Already exist instance."},
      {unregistered.get(), "Must be call RegisterInstance for this object"},
      {outside.get(), "Not found object ID"},
  };
  for (const auto& [top, message] : cases) {
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(WritePclDBObjectToXMLStream(top, out, nullptr, &error));
    EXPECT_EQ(error, message);
    // The stream must stay empty even when the error comes partway, otherwise the caller would be
    // left with a truncated document.
    EXPECT_EQ(out.str(), "");
  }

  // The same writer works again afterwards.
  std::ostringstream out;
  EXPECT_TRUE(WritePclDBObjectToXMLStream(stranger.get(), out));
  EXPECT_NE(out.str(), "");
}

TEST_F(ProjectXml, AStreamThatCannotTakeTheDocumentIsAFailure) {
  auto model = Create<pclTestModelClass>(nullptr);
  std::ostringstream out;
  // Insertions into a stream in this state do nothing and throw nothing, so the failure shows only
  // if the writer checks the stream.
  out.setstate(std::ios::badbit);
  std::string error;
  EXPECT_FALSE(WritePclDBObjectToXMLStream(model.get(), out, nullptr, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(ProjectXml, NumbersUseAPointWhateverTheLocale) {
  // A locale with a decimal comma, when the machine has one.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  std::string saved = previous ? previous : "C";
  bool comma = false;
  // Spellings differ between systems. setlocale returns null and changes nothing for a locale it
  // does not have, so the loop stops at the first one present.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_ALL, name)) {
      comma = true;
      break;
    }
  auto model = Create<pclTestModelClass>(nullptr);
  model->Scale = 1234.5;
  std::string doc = Write(model.get());
  auto back = Read(doc);
  // The locale belongs to the whole process, so it is put back before the checks. Writing and
  // reading both had to happen before this line to run under the decimal comma.
  std::setlocale(LC_ALL, saved.c_str());
  // With a comma locale, printf would give 1234,5 and strtod would stop at the point and read
  // 1234.
  EXPECT_NE(doc.find("Scale=\"1234.5\""), std::string::npos) << doc;
  EXPECT_EQ(back->Scale, 1234.5);
  // Skipping comes last, so the checks above count even without such a locale.
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma on this machine";
}
