// The host's SAX layer: attribute sets, content and error handlers and an
// XML reader that raises their events. Texts are UTF-8 throughout.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

// A well-formedness or encoding error found while parsing.
class ZQ_API ESAXParseException : public EZqError {
 public:
  ESAXParseException(const std::string& message, int line, int column);
  int GetLineNumber() const { return p_Line; }
  int GetColumnNumber() const { return p_Column; }
  const std::string& GetMessageText() const { return p_Message; }

 private:
  std::string p_Message;
  int p_Line;
  int p_Column;
};

// An attribute set in document order. Indexes are 0-based, as in SAX.
class ZQ_API TAttributesImpl {
 public:
  struct Item {
    std::string URI;
    std::string LocalName;
    std::string QName;
    std::string Type;   // "CDATA" unless told otherwise
    std::string Value;
  };

  void AddAttribute(const std::string& aURI, const std::string& aLocalName,
                    const std::string& aQName, const std::string& aType, const std::string& aValue);
  // The common case: no namespace, local name = qualified name, type CDATA.
  void AddAttribute(const std::string& aQName, const std::string& aValue);
  void RemoveAttribute(int aIndex);
  void SetValue(int aIndex, const std::string& aValue);
  void Clear() { p_Items.clear(); }

  int GetLength() const { return static_cast<int>(p_Items.size()); }
  const std::string& GetURI(int aIndex) const { return At(aIndex).URI; }
  const std::string& GetLocalName(int aIndex) const { return At(aIndex).LocalName; }
  const std::string& GetQName(int aIndex) const { return At(aIndex).QName; }
  const std::string& GetType(int aIndex) const { return At(aIndex).Type; }
  const std::string& GetValue(int aIndex) const { return At(aIndex).Value; }
  // -1 when absent.
  int GetIndex(std::string_view aQName) const;
  // "" when absent.
  std::string GetValue(std::string_view aQName) const;

 private:
  const Item& At(int aIndex) const;
  std::vector<Item> p_Items;
};

// Where the parser is in the input, valid during the content events.
struct ZQ_API ISAXLocator {
  virtual ~ISAXLocator() = default;
  virtual int GetLineNumber() const = 0;    // 1-based
  virtual int GetColumnNumber() const = 0;  // 1-based
};

// Receives the document's structure. Defaults do nothing.
struct ZQ_API IContentHandler {
  virtual ~IContentHandler() = default;
  // Called before StartDocument with a locator that lives through the parse.
  virtual void SetDocumentLocator(const ISAXLocator* aLocator) { (void)aLocator; }
  virtual void StartDocument() {}
  virtual void EndDocument() {}
  virtual void StartElement(const std::string& aURI, const std::string& aLocalName,
                            const std::string& aQName, const TAttributesImpl& aAttributes) {
    (void)aURI, (void)aLocalName, (void)aQName, (void)aAttributes;
  }
  virtual void EndElement(const std::string& aURI, const std::string& aLocalName,
                          const std::string& aQName) {
    (void)aURI, (void)aLocalName, (void)aQName;
  }
  virtual void Characters(std::string_view aText) { (void)aText; }
};

// Receives parse errors. The default raises every fatal error; a handler
// that returns from FatalError still stops the parse, which then raises.
struct ZQ_API IErrorHandler {
  virtual ~IErrorHandler() = default;
  virtual void FatalError(const ESAXParseException& aError) { throw aError; }
};

// The XML reader, backed by expat. External entities are never fetched.
class ZQ_API TSAXXMLReader {
 public:
  void SetContentHandler(IContentHandler* aHandler) { p_ContentHandler = aHandler; }
  void SetErrorHandler(IErrorHandler* aHandler) { p_ErrorHandler = aHandler; }
  IContentHandler* GetContentHandler() const { return p_ContentHandler; }

  // Raises ESAXParseException on malformed input; an exception thrown by a
  // handler stops the parse and passes on unchanged.
  void Parse(std::istream& aSource);
  void Parse(std::string_view aBytes);
  void ParseFile(const std::string& aFileName);

 private:
  IContentHandler* p_ContentHandler = nullptr;
  IErrorHandler* p_ErrorHandler = nullptr;
};
