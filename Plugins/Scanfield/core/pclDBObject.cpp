/*
 * Gives persistent objects their identity, their XML form and a way to be found by class. Saving
 * takes two passes: objects first register with the writer to get an ID, then SaveToXML writes
 * each one through the virtual hooks, whose versions here do little or nothing. The registry is a
 * single shared list sorted by ID, with a name index that Add marks stale and the next search by
 * name rebuilds. The static lookups on pclDBObjectClass return null for an unknown class instead
 * of throwing.
 */
#include "core/pclDBObject.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "core/PointCloudUtils.h"

#include "project/WriteXMLObject.h"
#include "ZqCore/ZqEncoding.h"

// ---------------------------------------------------------------- GUIDs

TGUID pclNewGUID() {
  // Seeded once, on the first call; later calls continue the same sequence and do not touch the
  // random device again.
  static std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  uint64_t hi = generator(), lo = generator();
  TGUID g;
  g.D1 = static_cast<uint32_t>(hi >> 32);
  g.D2 = static_cast<uint16_t>(hi >> 16);
  // Keeps the low 12 random bits and puts the version digit above them: 0xABCD becomes 0x4BCD.
  g.D3 = static_cast<uint16_t>((hi & 0x0FFF) | 0x4000);  // version 4
  // Takes the bytes from the top down: i = 0 shifts by 56, i = 7 by 0.
  for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<uint8_t>(lo >> (56 - 8 * i));
  // Forces the top two bits to binary 10, so 0xFF becomes 0xBF. This must follow the loop, which
  // would overwrite it.
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return g;
}

TGUID pclStrToGUID(std::string_view aText) {
  try {
    // Parse reports bad text through two exception types; both become EZqError, so callers have
    // one type to catch.
    return TGUID::Parse(aText);
  } catch (const std::invalid_argument&) {
    throw EZqError("'" + std::string(aText) + "' is not a valid GUID value");
  } catch (const std::out_of_range&) {
    throw EZqError("'" + std::string(aText) + "' is not a valid GUID value");
  }
}

// ---------------------------------------------------------------- objects

void pclDBObjectClass::AfterConstruction() {
  TObject::AfterConstruction();
  // SetGUID is virtual and the object is fully built by now, so an override in a descendant does
  // run. A GUID read from a file replaces this one later, through RestoreAttribute.
  SetGUID(pclNewGUID());
}

pclDBObjectClassReference pclDBObjectClass::ClassType() const {
  return pclClassOf<pclDBObjectClass>();
}

pclDBObjectClass* pclDBObjectClass::GetParentOfClass(pclDBObjectClassReference aClass) const {
  if (!aClass) return nullptr;
  for (pclDBObjectClass* p = p_Parent; p; p = p->p_Parent)
    if (aClass->IsInstance(p)) return p;
  return nullptr;
}

void pclDBObjectClass::SaveToXML(WriteXMLObjectClass& aWriter) {
  const std::string name = ClassName();
  pclAttributesScope scope(aWriter);
  uint32_t id;
  // The ID exists only if RegisterToWriter has already run for this object with the same writer,
  // so registration must be complete before saving starts.
  if (!aWriter.FindID(this, id)) throw EZqError("Must be call RegisterInstance for this object");
  aWriter.SetAttribute("ID", std::to_string(id));
  // The attributes are handed over before StartElement, so an override that sets one in a later
  // hook would miss this element's start.
  SaveXMLAttributes(aWriter);
  aWriter.StartElement(name);
  SaveXMLReference(aWriter);
  SaveXMLObjects(aWriter);
  aWriter.EndElement(name);
}

void pclDBObjectClass::DoInfDraw(TZqOpenGL* aOpenGL) {
  if (FOnInfDraw) FOnInfDraw(this, aOpenGL);
}

void pclDBObjectClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  aWriter.RegisterInstance(this);
}

void pclDBObjectClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  aWriter.SetAttribute("GUID", p_GUID.ToString());
}

void pclDBObjectClass::SaveXMLReference(WriteXMLObjectClass&) {}

void pclDBObjectClass::SaveXMLObjects(WriteXMLObjectClass&) {}

void pclDBObjectClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  // Other names are passed over without an error, so an attribute that no override recognises does
  // not stop a restore.
  if (aName == "GUID") SetGUID(pclStrToGUID(aValue));
}

void pclDBObjectClass::RestoreReference(const std::string&, pclDBObjectClass*) {}

void pclDBObjectClass::RestoreObject(Owned<pclDBObjectClass>&) {}

int32_t pclDBObjectClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqUnknown, IZqPointsCloudObject>(this, aIID, aOut)) return S_OK;
  *aOut = nullptr;
  return E_NOINTERFACE;
}

void pclRaiseWrongReference(pclDBObjectClass* aOwner, const std::string& aPropertyName,
                            pclDBObjectClass* aObject, std::string_view aExpected) {
  // aOwner may be null, but aObject must not be: its class name is read here. ReferenceAs returns
  // before this call when there is no object.
  throw EZqError("Reference \"" + aPropertyName + "\" of " +
                 (aOwner ? aOwner->ClassName() : std::string("an object")) + " must be " +
                 std::string(aExpected) + ", not " + aObject->ClassName());
}

// ---------------------------------------------------------------- class registry

void pclDBObjectClass::RegisterClass(pclDBObjectClassReference aClass) {
  ZQ_ASSERT(aClass != nullptr);
  auto& registry = pclDBObjectClassRegistryListClass::Instance();
  // IDs follow the order of registration: the first class gets 1, the next 2. Changing that order
  // changes the IDs that GetClassReferenceByID answers to.
  registry.Add(pclDBObjectClassItemType{static_cast<uint32_t>(registry.NumberOfClasses() + 1),
                                        aClass->Name, aClass});
}

pclDBObjectClassReference pclDBObjectClass::GetClassReferenceByName(std::string_view aName) {
  const pclDBObjectClassItemType* item = pclDBObjectClassRegistryListClass::Instance().Find(aName);
  return item ? item->Reference : nullptr;
}

pclDBObjectClassReference pclDBObjectClass::GetClassReferenceByID(uint32_t aID) {
  const pclDBObjectClassItemType* item = pclDBObjectClassRegistryListClass::Instance().Find(aID);
  return item ? item->Reference : nullptr;
}

pclDBObjectClassRegistryListClass::pclDBObjectClassRegistryListClass() : p_NameHash(1013) {}

pclDBObjectClassRegistryListClass& pclDBObjectClassRegistryListClass::Instance() {
  static pclDBObjectClassRegistryListClass registry;
  return registry;
}

bool pclDBObjectClassRegistryListClass::Add(const pclDBObjectClassItemType& aItem) {
  // An insertion can shift the positions the index stores, so the index is dropped before the list
  // changes.
  p_NameHashValid = false;
  auto at = std::lower_bound(p_Items.begin(), p_Items.end(), aItem.ID,
                             [](const pclDBObjectClassItemType& a, uint32_t id) { return a.ID < id; });
  if (at != p_Items.end() && at->ID == aItem.ID) return false;
  p_Items.insert(at, aItem);
  return true;
}

const pclDBObjectClassItemType* pclDBObjectClassRegistryListClass::Find(uint32_t aID) const {
  auto at = std::lower_bound(p_Items.begin(), p_Items.end(), aID,
                             [](const pclDBObjectClassItemType& a, uint32_t id) { return a.ID < id; });
  return at != p_Items.end() && at->ID == aID ? &*at : nullptr;
}

const pclDBObjectClassItemType* pclDBObjectClassRegistryListClass::Find(std::string_view aName) {
  // Rebuilding here rather than in Add means a run of registrations costs one rebuild, at the
  // first search by name.
  if (!p_NameHashValid) RebuildIndex();
  int64_t position;
  if (p_NameHash.Find(static_cast<int64_t>(NameHash(aName)), position)) {
    const pclDBObjectClassItemType& item = GetItem(static_cast<int>(position));
    if (item.Name == aName) return &item;
  }
  // Either no class has that name, or two names share a hash and the index
  // holds the other: only an exact name may answer.
  for (const pclDBObjectClassItemType& item : p_Items)
    if (item.Name == aName) return &item;
  return nullptr;
}

const pclDBObjectClassItemType& pclDBObjectClassRegistryListClass::GetItem(int i) const {
  // The check must come before the cast, since i = 0 would wrap to a huge unsigned index.
  if (i < 1 || i > NumberOfClasses()) throw pclListIndexError("ListIndexError");
  return p_Items[static_cast<size_t>(i - 1)];
}

uint32_t pclDBObjectClassRegistryListClass::NameHash(std::string_view aName) {
  std::u16string units = Utf8ToUtf16(aName);
  uint32_t hash = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t unit = units[i];
    // For "AB" this gives (65 << 1) + (66 << 2) = 130 + 264 = 394. The eighth unit is shifted by
    // 0, and then the cycle starts again.
    hash = (hash + (unit << ((i + 1) % 8))) & 0x7FFFFFFFu;
  }
  return hash;
}

void pclDBObjectClassRegistryListClass::RebuildIndex() {
  // Old entries must go first, since their positions may no longer match the list.
  p_NameHash.ClearValues();
  // The first item of a hash keeps the slot; a later one of the same hash is
  // found by the exact-name search.
  for (int i = NumberOfClasses(); i >= 1; --i)
    p_NameHash.Add(static_cast<int64_t>(NameHash(GetItem(i).Name)), i);
  p_NameHashValid = true;
}
