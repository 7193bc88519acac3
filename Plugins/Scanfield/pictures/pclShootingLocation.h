// Shooting locations: where and how the survey rig stood when pictures were
// taken. Each is a scene object shown in the 3D view as a marker with an
// arrow along its viewing axis; a picture location also lists the pictures
// taken there (owned by the model's picture collection) and draws their
// frustums. The model's location collection owns the locations and keeps
// the model consistent when one goes.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "ZqPluginCore/ZqPclModel.h"
#include "model/pclCustomObjectInstance.h"

class pclCustomPictureProxyClass;
class pclPictureModelClass;
class pclRenderOptionClass;

class pclShootingLocationClass : public pclCustomObjectInstanceClass {
  PCL_DB_CLASS(pclShootingLocationClass)
 public:
  using pclCustomObjectInstanceClass::pclCustomObjectInstanceClass;

  // The radius is the model's laser reach length.
  void AfterConstruction() override;
  // The model's pictures taken here forget this location.
  void BeforeDestruction() override;

  bool GetModelToolEditorShowing() override { return false; }
  // The marker: a small sphere, fuchsia when this is the current object,
  // white otherwise, and an arrow along local +Z; then InternalCoDraw.
  void DoCoDraw() override;
  // What a descendant draws with the marker.
  virtual void InternalCoDraw(pclRenderOptionClass* aOption) { (void)aOption; }

  // The model of its collection; none outside a model.
  pclPictureModelClass* Model() const;
  // The model's render option, or nullptr outside a model.
  pclRenderOptionClass* RenderOption() const;
};

class pclPictureLocationClass : public pclShootingLocationClass, public virtual IZqPclPictureLocation {
  PCL_DB_CLASS(pclPictureLocationClass)
 public:
  using pclShootingLocationClass::pclShootingLocationClass;

  // Pictures still listed forget this location.
  void BeforeDestruction() override;

  int GetNumberOfPictures() const { return static_cast<int>(p_Pictures.size()); }
  // From 1; pclListIndexError outside.
  pclCustomPictureProxyClass* GetPicture(int i) const;
  void AddPicture(pclCustomPictureProxyClass* aPicture) { p_Pictures.push_back(aPicture); }
  // The first occurrence; nothing when absent.
  void DeletePicture(const pclCustomPictureProxyClass* aPicture);
  void ClearPictures() { p_Pictures.clear(); }
  const std::vector<pclCustomPictureProxyClass*>& Pictures() const { return p_Pictures; }

  // One "Picture" reference per picture.
  void SaveXMLReference(WriteXMLObjectClass& aWriter) override;
  void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) override;
  // The pictures' frustums, as the view setting shows them.
  void InternalCoDraw(pclRenderOptionClass* aOption) override;

  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;

 private:
  std::vector<pclCustomPictureProxyClass*> p_Pictures;  // not owned
};

class pclShootingLocationEnumeratorClass;

// The model's locations, indexed from 1. Its parent is the model.
class pclShootingLocationCollectionClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclShootingLocationCollectionClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  void BeforeDestruction() override;

  // The model, its parent; none outside a model.
  pclPictureModelClass* Model() const;

  int GetNumberOfLocations() const { return static_cast<int>(p_Locations.size()); }
  // pclListIndexError outside 1..count.
  pclShootingLocationClass* GetLocation(int i) const;
  int IndexOf(const pclShootingLocationClass* aLocation) const;
  pclDBObjectClassReference DefaultClass() const { return p_DefaultClass; }
  void SetDefaultClass(pclDBObjectClassReference aClass) {
    if (p_DefaultClass != aClass) p_DefaultClass = aClass;
  }
  // A location of the class, or of the default class when none is given.
  pclShootingLocationClass* AddNew(pclDBObjectClassReference aClass = nullptr);
  template <class T>
  T* AddNew() {
    return static_cast<T*>(AddNew(pclClassOf<T>()));
  }
  int Add(Owned<pclShootingLocationClass> aLocation);
  // Takes it out, pictures untouched; its former index or 0.
  int Remove(pclShootingLocationClass* aLocation, Owned<pclShootingLocationClass>* aTaken = nullptr);
  // Deletes its pictures from the model, then frees it.
  void Delete(pclShootingLocationClass* aLocation);
  void Clear();
  pclShootingLocationClass* Find(const TGUID& aGUID);
  Owned<pclShootingLocationEnumeratorClass> GetEnumerator();

  auto begin() const { return p_Locations.begin(); }
  auto end() const { return p_Locations.end(); }

  // "DefaultClass" when set; the locations as children.
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override;
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override;
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override;

 private:
  // What a location leaves behind in the model: its pictures.
  void Detach(pclShootingLocationClass* aLocation);

  std::vector<Owned<pclShootingLocationClass>> p_Locations;
  std::unordered_map<std::string, pclShootingLocationClass*> p_GUIDTable;
  bool p_GUIDTableValid = false;
  pclDBObjectClassReference p_DefaultClass = nullptr;
};

class pclShootingLocationEnumeratorClass : public TObject {
 public:
  explicit pclShootingLocationEnumeratorClass(pclShootingLocationCollectionClass* aList) : p_List(aList) {}
  bool MoveNext() { return ++p_Index <= p_List->GetNumberOfLocations(); }
  pclShootingLocationClass* GetCurrent() const { return p_List->GetLocation(p_Index); }

 private:
  pclShootingLocationCollectionClass* p_List;
  int p_Index = 0;
};
