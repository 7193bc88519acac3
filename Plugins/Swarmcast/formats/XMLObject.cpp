/*
 * Moves object trees in and out of XML by letting the objects steer. On reading, ObjectReader
 * keeps a stack as deep as the open elements and hands child starts, and later the collected text,
 * to the receiver on top. On writing, ExportIt starts at the root, and ExportChildren is the place
 * where an object writes the next level between its own tags.
 */
#include "formats/XMLObject.h"

#include <sstream>
#include <vector>

TXMLObject* TXMLObject::ImportIt(const std::string& aLocalName,
                                 const TAttributesImpl& aAttributes) {
  if (aLocalName != p_ElementName) return nullptr;
  ImportAttributes(aAttributes);
  return this;
}

void TXMLObject::ExportIt(XMLWriterClass& aWriter) {
  TAttributesImpl attributes;
  ExportAttributes(attributes);
  aWriter.StartElement(p_ElementName, attributes);
  std::string content = GetContent();
  if (!content.empty()) aWriter.Characters(content);
  ExportChildren(aWriter);
  aWriter.EndElement(p_ElementName);
}

namespace {

// One receiver per open element; nullptr marks an element being skipped.
class ObjectReader : public IContentHandler {
 public:
  explicit ObjectReader(TXMLObject* aRoot) : p_Root(aRoot) {}

  void StartElement(const std::string&, const std::string& aLocalName, const std::string&,
                    const TAttributesImpl& aAttributes) override {
    // The document element is offered to the root itself; should the root return nullptr, the
    // whole document is skipped without an error. Skipped elements are pushed too, which keeps the
    // stack level with the end tags.
    TXMLObject* parent = p_Open.empty() ? p_Root : p_Open.back().receiver;
    bool skipping = !p_Open.empty() && parent == nullptr;
    TXMLObject* receiver = skipping ? nullptr : parent->ImportIt(aLocalName, aAttributes);
    p_Open.push_back(Open{receiver, {}});
  }

  void EndElement(const std::string&, const std::string&, const std::string&) override {
    // Children end first, so their SetContent runs before the parent's. Text on both sides of a
    // child is joined: a, child, c gives ac. An element without text gets no SetContent call.
    Open open = std::move(p_Open.back());
    p_Open.pop_back();
    if (open.receiver && !open.text.empty()) open.receiver->SetContent(open.text);
  }

  void Characters(std::string_view aText) override {
    if (!p_Open.empty() && p_Open.back().receiver) p_Open.back().text.append(aText);
  }

 private:
  struct Open {
    TXMLObject* receiver;
    std::string text;
  };
  TXMLObject* p_Root;
  std::vector<Open> p_Open;
};

void Write(TSAXDocumentWriter& aWriter, TXMLObject* aRoot) {
  XMLWriterClass writer(aWriter);
  aWriter.StartDocument();
  aRoot->ExportIt(writer);
  aWriter.EndDocument();
}

}  // namespace

void XMLReaderClass::ReadFile(const std::string& aFileName, TXMLObject* aRoot) {
  ZQ_ASSERT(aRoot != nullptr);
  // Declared before the parser, so it outlives the parser that points to it.
  ObjectReader reader(aRoot);
  TSAXXMLReader parser;
  parser.SetContentHandler(&reader);
  parser.ParseFile(aFileName);
}

void XMLReaderClass::ReadString(std::string_view aBytes, TXMLObject* aRoot) {
  ZQ_ASSERT(aRoot != nullptr);
  ObjectReader reader(aRoot);
  TSAXXMLReader parser;
  parser.SetContentHandler(&reader);
  parser.Parse(aBytes);
}

void XMLWriterClass::WriteFile(const std::string& aFileName, TXMLObject* aRoot) {
  ZQ_ASSERT(aRoot != nullptr);
  TSAXDocumentWriter writer;
  writer.SetFileName(aFileName);
  Write(writer, aRoot);
}

std::string XMLWriterClass::WriteString(TXMLObject* aRoot) {
  ZQ_ASSERT(aRoot != nullptr);
  std::ostringstream out;
  TSAXDocumentWriter writer;
  writer.SetOutput(&out);
  Write(writer, aRoot);
  return out.str();
}
