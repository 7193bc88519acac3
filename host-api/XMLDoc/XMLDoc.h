// The runtime's XML document binding: a DOM document and the node wrapper
// that typed node classes are built on. Attribute values are texts; the
// typed readers raise EXMLDocError for an absent or malformed value, and
// the writers put numbers with "." and as many digits as read back the same
// value, booleans as "true" and "false" (read in any case).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ZqPluginCore/ZqBase.h"

namespace pugi {
class xml_document;
class xml_node_struct;
}  // namespace pugi

class ZQ_API EXMLDocError : public EZqError {
 public:
  using EZqError::EZqError;
};

// One element of a document; a null node stands for none. It lives as long
// as its document and the element exist.
class ZQ_API TXMLNode {
 public:
  TXMLNode() = default;
  explicit TXMLNode(pugi::xml_node_struct* aNode) : p_node(aNode) {}

  bool IsNull() const { return p_node == nullptr; }
  std::string NodeName() const;

  bool HasAttribute(std::string_view aName) const;
  // The attribute's text; empty when absent.
  std::string GetAttribute(std::string_view aName) const;
  void SetAttribute(std::string_view aName, std::string_view aValue);

  // Typed attributes: the readers raise EXMLDocError naming the element and
  // attribute when the value is absent or does not convert.
  int32_t GetInteger(std::string_view aName) const;
  int64_t GetInt64(std::string_view aName) const;
  double GetDouble(std::string_view aName) const;
  float GetSingle(std::string_view aName) const;
  bool GetBoolean(std::string_view aName) const;
  void SetInteger(std::string_view aName, int64_t aValue);
  void SetDouble(std::string_view aName, double aValue);
  void SetSingle(std::string_view aName, float aValue);
  void SetBoolean(std::string_view aName, bool aValue);

  // The first child element of that name, made (appended) when there is none.
  TXMLNode ChildNode(std::string_view aName);
  // The child elements of that name, in document order.
  int ChildCount(std::string_view aName) const;
  // Null outside 0 .. ChildCount - 1.
  TXMLNode Child(std::string_view aName, int aIndex) const;
  TXMLNode AddChild(std::string_view aName);
  // Before the child of that name at aIndex; appended at or past the end.
  TXMLNode InsertChild(std::string_view aName, int aIndex);
  // Removes the child elements of that name, or every child without a name.
  void ClearChildren(std::string_view aName = {});

  // The element and everything under it, without a declaration.
  std::string XML() const;

 private:
  pugi::xml_node_struct* p_node = nullptr;

  [[noreturn]] void Malformed(std::string_view aName, std::string_view aType) const;
};

class ZQ_API TXMLDocument {
 public:
  TXMLDocument();
  ~TXMLDocument();
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  // Replaces the contents by the parsed text; an empty or blank text gives
  // an empty document. Raises EXMLDocError with the parser's reason and
  // offset when the text is not well-formed, leaving the document empty.
  void LoadFromXML(std::string_view aText);
  // The document element, null when there is none.
  TXMLNode DocumentElement() const;
  // The document element when it has that name, else a new one of that name
  // in place of whatever the document held.
  TXMLNode GetDocBinding(std::string_view aName);

 private:
  std::unique_ptr<pugi::xml_document> p_document;
};
