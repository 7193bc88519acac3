// The host's XML object framework: objects that read themselves from SAX
// events and write themselves back through the SAX document writer.
//
// The reader offers each element start to the object receiving its parent's
// content (ImportIt); the object returned receives the element's children
// and text, and when none is returned the element is skipped whole.
#pragma once

#include <string>
#include <string_view>

#include "ZqSAX/ZqSAX.h"
#include "ZqSAX/ZqSAXWriter.h"

class XMLWriterClass;

class TXMLObject : public TObject {
 public:
  explicit TXMLObject(std::string aElementName = {}) : p_ElementName(std::move(aElementName)) {}

  const std::string& GetElementName() const { return p_ElementName; }
  void SetElementName(std::string aName) { p_ElementName = std::move(aName); }

  // Base: the object's own element reads its attributes and returns the object.
  virtual TXMLObject* ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes);
  virtual void ImportAttributes(const TAttributesImpl& aAttributes) { (void)aAttributes; }
  // The element's text, whole, when its end is read.
  virtual void SetContent(const std::string& aText) { (void)aText; }

  // Start tag with ExportAttributes, GetContent, ExportChildren, end tag.
  virtual void ExportIt(XMLWriterClass& aWriter);
  virtual void ExportAttributes(TAttributesImpl& aAttributes) { (void)aAttributes; }
  virtual std::string GetContent() { return {}; }
  virtual void ExportChildren(XMLWriterClass& aWriter) { (void)aWriter; }

 private:
  std::string p_ElementName;
};

class XMLReaderClass {
 public:
  // Parses the file with aRoot receiving the document element. Raises
  // ESAXParseException for malformed XML and EZqError when the file cannot
  // be opened; what the objects raise passes on.
  static void ReadFile(const std::string& aFileName, TXMLObject* aRoot);
  static void ReadString(std::string_view aBytes, TXMLObject* aRoot);
};

class XMLWriterClass {
 public:
  explicit XMLWriterClass(TSAXDocumentWriter& aWriter) : p_Writer(aWriter) {}

  // Writes the root's element as a whole UTF-8 document; raises
  // ESAXWriteError when the file cannot be written.
  static void WriteFile(const std::string& aFileName, TXMLObject* aRoot);
  static std::string WriteString(TXMLObject* aRoot);

  void StartElement(const std::string& aName, const TAttributesImpl& aAttributes) {
    p_Writer.StartElement("", aName, aName, aAttributes);
  }
  void Characters(std::string_view aText) { p_Writer.Characters(aText); }
  void EndElement(const std::string& aName) { p_Writer.EndElement("", aName, aName); }

 private:
  TSAXDocumentWriter& p_Writer;
};
