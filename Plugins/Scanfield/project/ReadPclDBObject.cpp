/*
 * Builds an object tree from parser events. OnStartElement creates an object under the innermost
 * open one and restores its attributes; OnEndElement offers it to its parent, or keeps it as the
 * top object. References are only recorded by ID during the parse, since their target may come
 * later in the document. ReadWith then runs FixupReferences and FixupProperties and takes the top
 * object last. An object that its parent does not adopt stays alive, but both passes leave it out.
 */
#include "project/ReadPclDBObject.h"

#include <sstream>

namespace {

// A decimal ID: digits only, within 32 bits unsigned.
uint32_t ParseID(const std::string& aText) {
  uint64_t value = 0;
  // The largest value, 4294967295, has ten digits. A longer text could wrap the 64-bit sum, but ok
  // is false by then; leading zeros count towards the ten.
  bool ok = !aText.empty() && aText.size() <= 10;
  for (char c : aText) {
    if (c < '0' || c > '9') {
      ok = false;
      break;
    }
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!ok || value > 0xFFFFFFFFull) throw EZqError("'" + aText + "' is not a valid integer value");
  return static_cast<uint32_t>(value);
}

}  // namespace

// ---------------------------------------------------------------- ID table

InstanceIDTableClass::InstanceIDTableClass() : p_IDHash(10007) {}

// Finds the entry of an ID or makes an empty one, so an ID may be referenced before its element is
// read. The hash holds positions and not addresses, because p_Items may reallocate; for the same
// reason the returned reference holds only until the next new entry.
InstanceIDSaveType& InstanceIDTableClass::Entry(uint32_t aID) {
  int64_t position;
  if (p_IDHash.Find(static_cast<int64_t>(aID), position)) return p_Items[static_cast<size_t>(position)];
  // The size before the push is the position of the new item: the first ID gets 0.
  p_IDHash.Add(static_cast<int64_t>(aID), static_cast<int64_t>(p_Items.size()));
  p_Items.push_back(InstanceIDSaveType{aID, nullptr, {}});
  return p_Items.back();
}

void InstanceIDTableClass::SetInstance(uint32_t aID, pclDBObjectClass* aInstance) {
  Entry(aID).Instance = aInstance;
}

void InstanceIDTableClass::AddReference(uint32_t aID, pclDBObjectClass* aOwner,
                                        const std::string& aPropertyName) {
  Entry(aID).References.push_back(ReferenceParameterType{aOwner, aPropertyName});
}

// ---------------------------------------------------------------- reader

ReadPclDBObjectClass::ReadPclDBObjectClass() : p_InstanceIDTable(Create<InstanceIDTableClass>()) {
  p_stack.reserve(20);
}

ReadPclDBObjectClass::~ReadPclDBObjectClass() {
  p_Orphans.clear();
  // Children before parents: the innermost open objects go first.
  while (!p_stack.empty()) p_stack.pop_back();
}

// Skips "Reference" markers, so the result is the nearest enclosing object, or nullptr when none
// is open.
pclDBObjectClass* ReadPclDBObjectClass::InnermostObject() const {
  for (auto it = p_stack.rbegin(); it != p_stack.rend(); ++it)
    if (!it->Marker) return it->Object.get();
  return nullptr;
}

void ReadPclDBObjectClass::OnStartElement(const std::string& aName,
                                          const TAttributesImpl& aAttributes) {
  if (aName == "Reference") {
    StartReference(aAttributes);
    return;
  }
  // The prefix applies to nested elements only: with prefix "Old", a nested "Plane" is looked up
  // as "OldPlane", but a document element "Plane" as it stands.
  const std::string className = p_stack.empty() ? aName : p_ClassNamePrefix + aName;
  pclDBObjectClassReference classRef = pclDBObjectClass::GetClassReferenceByName(className);
  if (!classRef || !classRef->Create) throw EZqError("Not register class. '" + aName + "'");

  StackEntry entry;
  // Asked before the new entry is pushed, so this gives the enclosing object as parent, and
  // nullptr for the document element.
  entry.Object = classRef->Create(InnermostObject());
  // Taken before the object is listed, so it is the object's own position; whatever is created
  // inside the element follows it.
  entry.FirstCreated = p_Created.size();
  pclDBObjectClass* object = entry.Object.get();
  p_CurrentObject = object;
  p_Created.push_back(object);
  // Owned by the stack from here on, so that a failure below frees it.
  p_stack.push_back(std::move(entry));

  for (int i = 0; i < aAttributes.GetLength(); ++i) {
    const std::string& name = aAttributes.GetQName(i);
    const std::string& value = aAttributes.GetValue(i);
    if (name == "ID") {
      // The ID goes to the table alone; the object's RestoreAttribute does not see it.
      p_InstanceIDTable->SetInstance(ParseID(value), object);
      continue;
    }
    std::string newName, newValue;
    // Derived readers can change the name or value here, before the object interprets them.
    ConvertAttributes(object, name, value, newName, newValue);
    object->RestoreAttribute(newName, newValue);
  }
}

void ReadPclDBObjectClass::StartReference(const TAttributesImpl& aAttributes) {
  // The attributes are read by position below, so their order matters as well as their names.
  ZQ_ASSERT(aAttributes.GetLength() == 2 && aAttributes.GetQName(0) == "Property" &&
            aAttributes.GetQName(1) == "ID");
  pclDBObjectClass* owner = InnermostObject();
  ZQ_ASSERT(owner != nullptr);
  p_InstanceIDTable->AddReference(ParseID(aAttributes.GetValue(1)), owner, aAttributes.GetValue(0));
  // The parser reports an end for this element too. The marker gives OnEndElement something to
  // pop, so that the enclosing object stays open.
  StackEntry marker;
  marker.Marker = true;
  p_stack.push_back(std::move(marker));
}

void ReadPclDBObjectClass::OnEndElement(const std::string&) {
  ZQ_ASSERT(!p_stack.empty());
  StackEntry entry = std::move(p_stack.back());
  // Popped before InnermostObject is asked below, which therefore answers the parent and not the
  // object itself.
  p_stack.pop_back();
  if (entry.Marker) return;
  UpdateObject(entry.Object.get());
  pclDBObjectClass* parent = InnermostObject();
  if (!parent) {
    if (!p_TopObject) {
      p_TopObject = std::move(entry.Object);
      return;
    }
    Discard(std::move(entry.Object), entry.FirstCreated);
    return;
  }
  parent->RestoreObject(entry.Object);
  // A parent adopts the object by moving it out of the entry; if it is still here, it was not
  // wanted.
  if (entry.Object) Discard(std::move(entry.Object), entry.FirstCreated);
}

// Elements nest, so everything from aFirstCreated to the end was made by this object's element.
// With 7 objects listed and aFirstCreated at 4, positions 4, 5 and 6 are forgotten and 4 objects
// remain.
void ReadPclDBObjectClass::Discard(Owned<pclDBObjectClass> aObject, size_t aFirstCreated) {
  // What was made inside an orphan earlier is forgotten already and no
  // longer listed, so each object is forgotten once.
  p_Forgotten.insert(p_Created.begin() + static_cast<std::ptrdiff_t>(aFirstCreated), p_Created.end());
  p_Created.resize(aFirstCreated);
  p_Orphans.push_back(std::move(aObject));
}

void ReadPclDBObjectClass::ConvertAttributes(pclDBObjectClass*, const std::string& aName,
                                             const std::string& aValue, std::string& aNewName,
                                             std::string& aNewValue) {
  aNewName = aName;
  aNewValue = aValue;
}

void ReadPclDBObjectClass::UpdateObject(pclDBObjectClass*) {}

void ReadPclDBObjectClass::FixupReferences() {
  for (int i = 0; i < p_InstanceIDTable->Count(); ++i) {
    const InstanceIDSaveType& entry = p_InstanceIDTable->Item(i);
    // An ID that was mentioned but not declared has no instance, and its references are passed
    // over. The owner is tested separately below, as either end of a reference may have been
    // forgotten.
    if (!entry.Instance || p_Forgotten.count(entry.Instance)) continue;
    for (const ReferenceParameterType& reference : entry.References)
      if (!p_Forgotten.count(reference.Owner))
        reference.Owner->RestoreReference(reference.PropertyName, entry.Instance);
  }
}

void ReadPclDBObjectClass::FixupProperties() {
  // Shared by both loops, so an object with an ID is not fixed up a second time. Those found
  // through the table come first, in order of first mention, then the rest in order of creation.
  std::unordered_set<const pclDBObjectClass*> done;
  for (int i = 0; i < p_InstanceIDTable->Count(); ++i)
    if (pclDBObjectClass* object = p_InstanceIDTable->Item(i).Instance)
      if (!p_Forgotten.count(object) && done.insert(object).second) object->FixupProperties();
  // Objects with no ID of their own, or whose ID a later element took, are
  // fixed up as well: a road's reference points, say, are sorted only here.
  for (pclDBObjectClass* object : p_Created)
    if (done.insert(object).second) object->FixupProperties();
}

// ---------------------------------------------------------------- entry points

namespace {

// Shared by both entry points, which differ only in how they feed the parser. The prefix must be
// set before the parse, and references are resolved before properties, so that FixupProperties can
// rely on them. If a step throws, the reader is destroyed along with whatever it still owns.
template <class Parse>
Owned<pclDBObjectClass> ReadWith(ReadPclDBObjectClassReference aReaderClass,
                                 const std::string& aClassNamePrefix, Parse&& parse) {
  Owned<ReadPclDBObjectClass> reader =
      aReaderClass ? aReaderClass() : Create<ReadPclDBObjectClass>();
  reader->SetClassNamePrefix(aClassNamePrefix);
  parse(reader.get());
  reader->FixupReferences();
  reader->FixupProperties();
  // Moves ownership out of the reader, which would otherwise destroy the tree on return.
  Owned<pclDBObjectClass> top = reader->TakeTopObject();
  if (!top) throw EZqError("The XML document holds no object");
  return top;
}

}  // namespace

Owned<pclDBObjectClass> ReadPclDBObjectFromXMLStream(std::istream& aStream,
                                                     ReadPclDBObjectClassReference aReaderClass,
                                                     const std::string& aClassNamePrefix) {
  return ReadWith(aReaderClass, aClassNamePrefix,
                  [&](ReadPclDBObjectClass* reader) { ReadObjectFromXMLStream(aStream, reader); });
}

Owned<pclDBObjectClass> ReadPclDBObjectFromXMLString(std::string_view aText,
                                                     ReadPclDBObjectClassReference aReaderClass,
                                                     const std::string& aClassNamePrefix) {
  return ReadWith(aReaderClass, aClassNamePrefix,
                  [&](ReadPclDBObjectClass* reader) { ReadObjectFromXMLString(aText, reader); });
}
