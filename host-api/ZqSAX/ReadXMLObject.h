// Base of readers that rebuild objects from an XML document: the parser's
// element and text events arrive as three virtual calls.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "ZqSAX/ZqSAX.h"

class ZQ_API ReadXMLObjectClass : public TObject, public IContentHandler {
 public:
  // aName is the element's qualified name as written.
  virtual void OnStartElement(const std::string& aName, const TAttributesImpl& aAttributes) {
    (void)aName, (void)aAttributes;
  }
  virtual void OnEndElement(const std::string& aName) { (void)aName; }
  virtual void OnCharacters(std::string_view aText) { (void)aText; }

 private:
  void StartElement(const std::string& aURI, const std::string& aLocalName,
                    const std::string& aQName, const TAttributesImpl& aAttributes) final;
  void EndElement(const std::string& aURI, const std::string& aLocalName,
                  const std::string& aQName) final;
  void Characters(std::string_view aText) final;
};

// Runs the parser over the stream with aReader receiving the events. Raises
// ESAXParseException for malformed XML and passes on what the reader raises.
ZQ_API void ReadObjectFromXMLStream(std::istream& aStream, ReadXMLObjectClass* aReader);
ZQ_API void ReadObjectFromXMLString(std::string_view aBytes, ReadXMLObjectClass* aReader);
