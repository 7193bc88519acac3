// Picture tags: named groups of pictures (one per camera stream), and the
// one street-map tag, whose name follows the user-interface language. The
// model's tag collection owns them, indexed from 1.
#pragma once

#include <string>
#include <vector>

#include "core/pclDBObject.h"

class pclCustomPictureTagClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclCustomPictureTagClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& aName) = 0;
};

class pclPictureTagClass : public pclCustomPictureTagClass {
  PCL_DB_CLASS(pclPictureTagClass)
 public:
  using pclCustomPictureTagClass::pclCustomPictureTagClass;
  std::string GetName() override { return p_Name; }
  void SetName(const std::string& aName) override {
    if (p_Name != aName) p_Name = aName;
  }
  // "Name".
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;

 private:
  std::string p_Name;
};

class pclStreetMapTagClass : public pclCustomPictureTagClass {
  PCL_DB_CLASS(pclStreetMapTagClass)
 public:
  using pclCustomPictureTagClass::pclCustomPictureTagClass;
  // Text 2500, "Street Map".
  std::string GetName() override;
  void SetName(const std::string&) override {}
};

class pclPictureTagEnemeratorClass;

class pclPictureTagCollectionClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclPictureTagCollectionClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  void BeforeDestruction() override;

  int GetNumberOfTags() const { return static_cast<int>(p_Tags.size()); }
  // pclListIndexError outside 1..count.
  pclCustomPictureTagClass* GetTag(int i) const;
  // 0 when absent.
  int IndexOfTag(const pclCustomPictureTagClass* aTag) const;
  void ClearTags() { p_Tags.clear(); }
  void DeleteTag(pclCustomPictureTagClass* aTag);
  // A pclPictureTagClass when no class is given.
  pclCustomPictureTagClass* AddNewTag(pclDBObjectClassReference aClass = nullptr);
  pclCustomPictureTagClass* AddNewTag(const std::string& aName);
  // The first tag named exactly so (case counts); nullptr when none.
  pclCustomPictureTagClass* FindTag(const std::string& aName) const;
  // The first street-map tag, made when there is none.
  pclCustomPictureTagClass* GetStreetMapTag();
  Owned<pclPictureTagEnemeratorClass> GetEnumerator();

  auto begin() const { return p_Tags.begin(); }
  auto end() const { return p_Tags.end(); }

  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override;
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override;
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override;

 private:
  std::vector<Owned<pclCustomPictureTagClass>> p_Tags;
};

class pclPictureTagEnemeratorClass : public TObject {
 public:
  explicit pclPictureTagEnemeratorClass(pclPictureTagCollectionClass* aCollection) : p_Collection(aCollection) {}
  bool MoveNext() { return ++p_Index <= p_Collection->GetNumberOfTags(); }
  pclCustomPictureTagClass* GetCurrent() const { return p_Collection->GetTag(p_Index); }

 private:
  pclPictureTagCollectionClass* p_Collection;
  int p_Index = 0;
};
