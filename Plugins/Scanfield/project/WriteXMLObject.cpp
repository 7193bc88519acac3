/*
 * Turns an object graph into one XML document held in memory and copies it to the caller's stream
 * once it is complete. WriteXML sets up the SAX writer and an empty ID table, then calls the
 * derived class's DoWrite, which calls back into the methods here. For an element, attributes go
 * into the innermost set first and StartElement then reads that set. An object must be registered
 * before SetReference can point to it.
 */
#include "project/WriteXMLObject.h"

#include <sstream>

#include "ZqCore/ZqStrings.h"

WriteXMLObjectClass::WriteXMLObjectClass() : p_IDHash(10007) {}

WriteXMLObjectClass::~WriteXMLObjectClass() = default;

bool WriteXMLObjectClass::WriteXML(TObject* aTopObject, std::ostream& aStream) {
  p_TopObject = aTopObject;
  p_ErrorMessage.clear();
  std::ostringstream document;
  bool ok = false;
  try {
    p_XmlWriter = std::make_unique<TSAXDocumentWriter>(nullptr);
    p_XmlWriter->SetFileName("");
    // Values arrive escaped by XMLString.
    p_XmlWriter->SetEscapeText(false);
    p_XmlWriter->SetXMLDeclaration(true);
    p_XmlWriter->SetOutput(&document);
    ClearHash();
    p_XmlWriter->StartDocument();
    ok = DoWrite(aTopObject);
    // Catches a DoWrite that reports success but started more elements than it ended.
    if (ok && p_XmlWriter->GetDepth() != 0) {
      ok = false;
      SetErrorMessage("The XML document was left with open elements");
    }
    if (ok) p_XmlWriter->EndDocument();
  } catch (const std::exception& e) {
    ok = false;
    SetErrorMessage(e.what());
  }
  if (!ok && p_ErrorMessage.empty()) SetErrorMessage("Writing the XML document failed");
  // The writer holds a pointer to the local document, so it is dropped before that goes out of
  // scope.
  p_XmlWriter.reset();
  p_Attributeslist.clear();
  ClearHash();
  if (!ok) return false;
  aStream << document.str();
  // Flushing brings a late write error into the stream state before success is reported.
  aStream.flush();
  if (!aStream) {
    SetErrorMessage("The XML document could not be written to its stream");
    return false;
  }
  return true;
}

uint32_t WriteXMLObjectClass::RegisterInstance(const TObject* aObject) {
  int64_t existing;
  if (p_IDHash.Find(aObject, existing)) throw EZqError("Already exist instance.");
  // With two objects registered the next gets 3; numbering restarts once the table is cleared.
  auto id = static_cast<uint32_t>(p_IDHash.GetCount() + 1);
  p_IDHash.Add(aObject, id);
  return id;
}

bool WriteXMLObjectClass::FindID(const TObject* aObject, uint32_t& aID) const {
  int64_t id;
  if (aObject && p_IDHash.Find(aObject, id)) {
    aID = static_cast<uint32_t>(id);
    return true;
  }
  // Real IDs start at 1, so 0 can stand for a null or unregistered object.
  aID = 0;
  return false;
}

void WriteXMLObjectClass::ClearHash() { p_IDHash.ClearValues(); }

void WriteXMLObjectClass::SetAttribute(const std::string& aName, const std::string& aValue) {
  TAttributesImpl* attributes = GetAttributes();
  ZQ_ASSERT(attributes != nullptr);
  attributes->AddAttribute(aName, XMLString(aValue));
}

void WriteXMLObjectClass::SetReference(const std::string& aName, const TObject* aObject) {
  // A set of its own keeps these two attributes out of the enclosing element's set, and is popped
  // even when the lookup throws.
  pclAttributesScope scope(*this);
  uint32_t id;
  if (!FindID(aObject, id)) throw EZqError("Not found object ID");
  SetAttribute("Property", aName);
  SetAttribute("ID", std::to_string(id));
  StartElement("Reference");
  EndElement("Reference");
}

TAttributesImpl* WriteXMLObjectClass::PushNewAttributes() {
  // Sets are held by pointer, so the address returned stays valid when the vector grows.
  p_Attributeslist.push_back(std::make_unique<TAttributesImpl>());
  return p_Attributeslist.back().get();
}

TAttributesImpl* WriteXMLObjectClass::GetAttributes() {
  return p_Attributeslist.empty() ? nullptr : p_Attributeslist.back().get();
}

TAttributesImpl* WriteXMLObjectClass::PopAttributes() {
  if (!p_Attributeslist.empty()) p_Attributeslist.pop_back();
  return GetAttributes();
}

void WriteXMLObjectClass::StartElement(const std::string& aName) {
  ZQ_ASSERT(p_XmlWriter != nullptr);
  TAttributesImpl none;
  TAttributesImpl* attributes = GetAttributes();
  // The set stays in place afterwards, so a child started without pushing its own set repeats
  // these attributes.
  p_XmlWriter->StartElement("", aName, aName, attributes ? *attributes : none);
}

void WriteXMLObjectClass::EndElement(const std::string& aName) {
  ZQ_ASSERT(p_XmlWriter != nullptr);
  p_XmlWriter->EndElement("", aName, aName);
}
