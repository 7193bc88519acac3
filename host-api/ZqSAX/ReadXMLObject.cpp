/*
 * Passes the SAX events on as the reader's simpler virtual calls, dropping namespace URI and local
 * name, and runs a fresh parser over a stream or byte string for one reader.
 */
#include "ZqSAX/ReadXMLObject.h"

void ReadXMLObjectClass::StartElement(const std::string&, const std::string&,
                                      const std::string& aQName,
                                      const TAttributesImpl& aAttributes) {
  OnStartElement(aQName, aAttributes);
}

void ReadXMLObjectClass::EndElement(const std::string&, const std::string&,
                                    const std::string& aQName) {
  OnEndElement(aQName);
}

void ReadXMLObjectClass::Characters(std::string_view aText) { OnCharacters(aText); }

void ReadObjectFromXMLStream(std::istream& aStream, ReadXMLObjectClass* aReader) {
  ZQ_ASSERT(aReader != nullptr);
  TSAXXMLReader parser;
  // No error handler is set, so malformed input is thrown directly as ESAXParseException.
  parser.SetContentHandler(aReader);
  parser.Parse(aStream);
}

void ReadObjectFromXMLString(std::string_view aBytes, ReadXMLObjectClass* aReader) {
  ZQ_ASSERT(aReader != nullptr);
  TSAXXMLReader parser;
  parser.SetContentHandler(aReader);
  parser.Parse(aBytes);
}
