// Writer of an object graph as XML: numbers the objects, collects each
// element's attributes and writes elements through the host's SAX writer.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ZqCore/ZqHashTable.h"
#include "ZqSAX/ZqSAXWriter.h"

class WriteXMLObjectClass : public TObject {
 public:
  WriteXMLObjectClass();
  ~WriteXMLObjectClass() override;

  // Writes the document of aTopObject. The document is built in memory and
  // handed to aStream only when it is complete: on failure nothing reaches
  // the stream, the result is false and GetErrorMessage says why.
  bool WriteXML(TObject* aTopObject, std::ostream& aStream);
  const std::string& GetErrorMessage() const { return p_ErrorMessage; }

  // The object's ID in this document: 1, 2, 3 ... in order of registration.
  // Raises "Already exist instance." for an object registered before.
  uint32_t RegisterInstance(const TObject* aObject);
  bool FindID(const TObject* aObject, uint32_t& aID) const;
  void ClearHash();

  // Adds an attribute to the innermost attribute set.
  void SetAttribute(const std::string& aName, const std::string& aValue);
  // Writes one empty "Reference" element with "Property" and "ID"; raises
  // "Not found object ID" when aObject has no ID in this document.
  void SetReference(const std::string& aName, const TObject* aObject);

  TAttributesImpl* PushNewAttributes();
  // The innermost set; nullptr when there is none.
  TAttributesImpl* GetAttributes();
  // Drops the innermost set and answers the next one.
  TAttributesImpl* PopAttributes();

  // Starts an element with the innermost attribute set, and ends it.
  void StartElement(const std::string& aName);
  void EndElement(const std::string& aName);

  TObject* GetTopObject() const { return p_TopObject; }

 protected:
  // Writes the elements of aTopObject; false (with SetErrorMessage) or an
  // exception when it fails.
  virtual bool DoWrite(TObject* aTopObject) = 0;
  void SetErrorMessage(const std::string& aMessage) { p_ErrorMessage = aMessage; }

 private:
  ZqHashTableClass p_IDHash;
  TObject* p_TopObject = nullptr;
  std::unique_ptr<TSAXDocumentWriter> p_XmlWriter;
  std::vector<std::unique_ptr<TAttributesImpl>> p_Attributeslist;
  std::string p_ErrorMessage;
};

// Pops an attribute set when it goes out of scope, also on failure.
class pclAttributesScope {
 public:
  explicit pclAttributesScope(WriteXMLObjectClass& aWriter) : p_Writer(aWriter) {
    p_Writer.PushNewAttributes();
  }
  ~pclAttributesScope() { p_Writer.PopAttributes(); }
  pclAttributesScope(const pclAttributesScope&) = delete;
  pclAttributesScope& operator=(const pclAttributesScope&) = delete;

 private:
  WriteXMLObjectClass& p_Writer;
};
