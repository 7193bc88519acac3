// Base of every persistent object of the point-cloud model, and the registry
// of persistent classes by which the project XML reader creates objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ZqCore/ZqHashTable.h"
#include "ZqPluginCore/ZqPointsCloud.h"

class pclDBObjectClass;
class WriteXMLObjectClass;
class TZqOpenGL;

// A class reference: what the reader needs to make an object of a class
// chosen at run time, and to test whether an object is of that class.
struct pclDBObjectClassInfo {
  std::string Name;
  // nullptr for a class that cannot be instantiated.
  Owned<pclDBObjectClass> (*Create)(pclDBObjectClass* aParent);
  bool (*IsInstance)(const pclDBObjectClass* aObject);
};
using pclDBObjectClassReference = const pclDBObjectClassInfo*;

// The class reference of T; T declares itself with PCL_DB_CLASS.
template <class T>
pclDBObjectClassReference pclClassOf();

// Declares a persistent class's run-time class. Put it first in the class.
#define PCL_DB_CLASS(Name)                                                         \
 public:                                                                           \
  static constexpr std::string_view StaticClassName = #Name;                       \
  pclDBObjectClassReference ClassType() const override { return pclClassOf<Name>(); } \
                                                                                   \
 private:

class pclDBObjectClass : public TObject, public virtual IZqPointsCloudObject {
 public:
  static constexpr std::string_view StaticClassName = "pclDBObjectClass";

  // The one constructor of every persistent class; set-up belongs in
  // AfterConstruction, since the reader creates objects by class reference.
  explicit pclDBObjectClass(pclDBObjectClass* aParent) : p_Parent(aParent) {}

  void AfterConstruction() override;  // a fresh GUID

  // The object's run-time class.
  virtual pclDBObjectClassReference ClassType() const;
  std::string ClassName() const { return ClassType()->Name; }

  pclDBObjectClass* Parent() const { return p_Parent; }
  const TGUID& GUID() const { return p_GUID; }
  // Replaces the parent link only; moving between owners' lists is the caller's.
  void ChangeParent(pclDBObjectClass* aParent) { p_Parent = aParent; }
  // The nearest ancestor of that class or a descendant of it; never this.
  pclDBObjectClass* GetParentOfClass(pclDBObjectClassReference aClass) const;
  template <class T>
  T* GetParentOfClass() const {
    for (pclDBObjectClass* p = p_Parent; p; p = p->p_Parent)
      if (T* t = dynamic_cast<T*>(p)) return t;
    return nullptr;
  }

  void RegisterToWriter(WriteXMLObjectClass& aWriter) { RegisterXMLObjects(aWriter); }
  // Writes the object as one element: "ID" first, then the class's
  // attributes, then reference elements, then children.
  void SaveToXML(WriteXMLObjectClass& aWriter);
  // Calls the draw callback another plug-in set, when there is one.
  void DoInfDraw(TZqOpenGL* aOpenGL);

  // XML hooks; overrides call the inherited hook first.
  virtual void RegisterXMLObjects(WriteXMLObjectClass& aWriter);
  virtual void SaveXMLAttributes(WriteXMLObjectClass& aWriter);
  virtual void SaveXMLReference(WriteXMLObjectClass& aWriter);
  virtual void SaveXMLObjects(WriteXMLObjectClass& aWriter);
  virtual void RestoreAttribute(const std::string& aName, const std::string& aValue);
  // Called once every object of the document exists. Use ReferenceAs to take
  // the object as the class the reference must have.
  virtual void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject);
  // Adopts a child read completely by moving it out of aChild; a child left
  // there is not adopted and is freed by the reader.
  virtual void RestoreObject(Owned<pclDBObjectClass>& aChild);
  virtual void FixupProperties() {}
  virtual void SetGUID(const TGUID& aGUID) { p_GUID = aGUID; }

  // IZqPointsCloudObject; references are not counted.
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  TObject* GetSelf() override { return this; }
  IZqPointsCloudObject* GetParent() override { return p_Parent; }
  TGUID GetGUID() override { return p_GUID; }
  pclInfDrawEventType GetOnDraw() override { return FOnInfDraw; }
  void SetOnDraw(pclInfDrawEventType aEvent) override { FOnInfDraw = std::move(aEvent); }

  // ------------------------------------------------------------ class registry

  // Registers the class: ID = number of classes + 1, name = its class name.
  static void RegisterClass(pclDBObjectClassReference aClass);
  template <class T>
  static void RegisterClass() { RegisterClass(pclClassOf<T>()); }
  // nullptr when no class of that exact name is registered.
  static pclDBObjectClassReference GetClassReferenceByName(std::string_view aName);
  static pclDBObjectClassReference GetClassReferenceByID(uint32_t aID);

 private:
  pclDBObjectClass* p_Parent;
  TGUID p_GUID;
  pclInfDrawEventType FOnInfDraw;
};

// The referenced object as the class T that the property must hold; raises
// EZqError naming the property and both classes when it is of another class.
template <class T>
T* ReferenceAs(pclDBObjectClass* aOwner, const std::string& aPropertyName, pclDBObjectClass* aObject);

// A fresh random GUID (version 4).
TGUID pclNewGUID();
// "{8-4-4-4-12}" hexadecimal digits, either case; raises EZqError otherwise.
TGUID pclStrToGUID(std::string_view aText);

// ---------------------------------------------------------------- registry

struct pclDBObjectClassItemType {
  uint32_t ID;
  std::string Name;
  pclDBObjectClassReference Reference;
};

class pclDBObjectClassRegistryListClass : public TObject {
 public:
  pclDBObjectClassRegistryListClass();

  // False, adding nothing, when an item of the same ID is present.
  bool Add(const pclDBObjectClassItemType& aItem);
  const pclDBObjectClassItemType* Find(uint32_t aID) const;
  const pclDBObjectClassItemType* Find(std::string_view aName);
  // 1-based, in ID order.
  const pclDBObjectClassItemType& GetItem(int i) const;
  int NumberOfClasses() const { return static_cast<int>(p_Items.size()); }

  // Hash of a name over its UTF-16 code units: each shifted left by its
  // 1-based position mod 8, summed, low 31 bits kept.
  static uint32_t NameHash(std::string_view aName);

  // The package's one registry, made on first use.
  static pclDBObjectClassRegistryListClass& Instance();

 private:
  void RebuildIndex();

  std::vector<pclDBObjectClassItemType> p_Items;  // sorted by ID
  ZqHashTableClass p_NameHash;
  bool p_NameHashValid = false;
};

// ---------------------------------------------------------------- templates

template <class T>
Owned<pclDBObjectClass> pclCreateObject(pclDBObjectClass* aParent) {
  return Create<T>(aParent);
}

template <class T>
constexpr auto pclCreatorOf() {
  using Creator = Owned<pclDBObjectClass> (*)(pclDBObjectClass*);
  if constexpr (std::is_abstract_v<T>)
    return Creator(nullptr);
  else
    return Creator(&pclCreateObject<T>);
}

template <class T>
pclDBObjectClassReference pclClassOf() {
  static_assert(std::is_base_of_v<pclDBObjectClass, T>);
  static const pclDBObjectClassInfo info{
      std::string(T::StaticClassName),
      pclCreatorOf<T>(),
      [](const pclDBObjectClass* aObject) { return dynamic_cast<const T*>(aObject) != nullptr; }};
  return &info;
}

[[noreturn]] void pclRaiseWrongReference(pclDBObjectClass* aOwner, const std::string& aPropertyName,
                                         pclDBObjectClass* aObject, std::string_view aExpected);

template <class T>
T* ReferenceAs(pclDBObjectClass* aOwner, const std::string& aPropertyName, pclDBObjectClass* aObject) {
  if (!aObject) return nullptr;
  if (T* t = dynamic_cast<T*>(aObject)) return t;
  pclRaiseWrongReference(aOwner, aPropertyName, aObject, T::StaticClassName);
}
