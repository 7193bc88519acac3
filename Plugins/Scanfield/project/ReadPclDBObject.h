// Reader of the point-cloud model's project XML: rebuilds the object tree
// from the parser's events, resolves references by ID and runs the fix-ups.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ZqCore/ZqHashTable.h"
#include "ZqSAX/ReadXMLObject.h"
#include "core/pclDBObject.h"

struct ReferenceParameterType {
  pclDBObjectClass* Owner;
  std::string PropertyName;
};

struct InstanceIDSaveType {
  uint32_t ID;
  pclDBObjectClass* Instance;  // nullptr until the element of that ID is read
  std::vector<ReferenceParameterType> References;
};

// IDs of a document, their objects and the references waiting for them, in
// order of first mention.
class InstanceIDTableClass : public TObject {
 public:
  InstanceIDTableClass();

  // The element of that ID was read; a later element of the same ID wins.
  void SetInstance(uint32_t aID, pclDBObjectClass* aInstance);
  void AddReference(uint32_t aID, pclDBObjectClass* aOwner, const std::string& aPropertyName);

  int Count() const { return static_cast<int>(p_Items.size()); }
  const InstanceIDSaveType& Item(int i) const { return p_Items.at(static_cast<size_t>(i)); }

 private:
  InstanceIDSaveType& Entry(uint32_t aID);

  std::vector<InstanceIDSaveType> p_Items;
  ZqHashTableClass p_IDHash;
};

class ReadPclDBObjectClass : public ReadXMLObjectClass {
 public:
  ReadPclDBObjectClass();
  ~ReadPclDBObjectClass() override;

  void SetClassNamePrefix(const std::string& aPrefix) { p_ClassNamePrefix = aPrefix; }

  // After the parse: every pending reference whose ID an element declared
  // goes to its owner's RestoreReference, then every object's FixupProperties.
  void FixupReferences();
  void FixupProperties();

  // The object of the document element; the caller owns it afterwards.
  Owned<pclDBObjectClass> TakeTopObject() { return std::move(p_TopObject); }

 protected:
  void OnStartElement(const std::string& aName, const TAttributesImpl& aAttributes) override;
  void OnEndElement(const std::string& aName) override;
  // May rename or rewrite an attribute before the object gets it.
  virtual void ConvertAttributes(pclDBObjectClass* aObject, const std::string& aName,
                                 const std::string& aValue, std::string& aNewName,
                                 std::string& aNewValue);
  // An object's element has ended; its parent adopts it next.
  virtual void UpdateObject(pclDBObjectClass* aObject);

 private:
  // An open element: an object, owned until its parent adopts it, or the
  // marker of a "Reference" element.
  struct StackEntry {
    Owned<pclDBObjectClass> Object;
    bool Marker = false;
    size_t FirstCreated = 0;  // index into p_Created of the object itself
  };

  pclDBObjectClass* InnermostObject() const;
  void StartReference(const TAttributesImpl& aAttributes);
  void Discard(Owned<pclDBObjectClass> aObject, size_t aFirstCreated);

  std::vector<StackEntry> p_stack;
  Owned<pclDBObjectClass> p_TopObject;
  pclDBObjectClass* p_CurrentObject = nullptr;
  std::string p_ClassNamePrefix;
  Owned<InstanceIDTableClass> p_InstanceIDTable;
  // Objects made and not yet forgotten, in order, to tell which were made
  // inside an element; each is fixed up once the document is read, whether
  // it has an ID or not.
  std::vector<pclDBObjectClass*> p_Created;
  // Objects no parent adopted, with everything made inside them: they take
  // no part in the fix-ups, and are kept until the reader ends so that no
  // address is reused meanwhile.
  std::vector<Owned<pclDBObjectClass>> p_Orphans;
  std::unordered_set<const pclDBObjectClass*> p_Forgotten;
};

// A reader class, as a maker of a fresh reader.
using ReadPclDBObjectClassReference = Owned<ReadPclDBObjectClass> (*)();

// Reads a document and answers its top object (ReadPclDBObjectClass when no
// reader class is given). Raises EZqError (ESAXParseException for text that
// is not well-formed XML); nothing is returned and nothing leaks then.
Owned<pclDBObjectClass> ReadPclDBObjectFromXMLStream(std::istream& aStream,
                                                     ReadPclDBObjectClassReference aReaderClass = nullptr,
                                                     const std::string& aClassNamePrefix = "");
Owned<pclDBObjectClass> ReadPclDBObjectFromXMLString(std::string_view aText,
                                                     ReadPclDBObjectClassReference aReaderClass = nullptr,
                                                     const std::string& aClassNamePrefix = "");
