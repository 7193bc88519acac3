// Selection regions: named, coloured shapes placed in the scene to pick out
// cloud points, and the model's collection that owns, saves and draws them.
// Every inside test runs in the region's local coordinates.
#pragma once

#include <string>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqPclRegions.h"
#include "core/pclAttributeText.h"
#include "model/pclCustomObjectInstance.h"

class pclRenderOptionClass;

// A shape class, as AddNew takes it.
using pclCustomRegionClassReference = pclDBObjectClassReference;

class pclCustomRegionClass : public pclCustomObjectInstanceClass, public virtual IzqPclRegion {
  PCL_DB_CLASS(pclCustomRegionClass)
 public:
  struct SaveDataType {
    TColor3B Color;
  };

  using pclCustomObjectInstanceClass::pclCustomObjectInstanceClass;

  void AfterConstruction() override;
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;

  // The shape's type text ("Box", ...).
  virtual std::string GetTypeStr() = 0;

  const std::string& GetName() const { return p_Name; }
  void SetName(const std::string& aName);

  // Whether a scene point lies inside; a positive tolerance widens the shape.
  bool IsInside(const TPoint3D& aPoint, double aTolerance);
  // Draws the shape in its local frame, in the region colour.
  void RenderOpenGL(pclRenderOptionClass* aOption);

  // IzqPclRegion
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  TColor3B GetColor() override { return FSaveData.Color; }
  void SetColor(const TColor3B& aColor) override;
  bool infIsInside(const TPoint3D& aPoint, double aTolerance) override { return IsInside(aPoint, aTolerance); }

 protected:
  void DoCoDraw() override;
  // The host's resize gesture leaves a region as it is.
  void DoCoResize(double& aValue, TPoint3S& aPosition) override;
  virtual bool DoIsInside(const TPoint3D& aLocal, double aTolerance) = 0;
  virtual void DoRenderOpenGL(pclRenderOptionClass* aOption) = 0;

 private:
  std::string p_Name;
  SaveDataType FSaveData;
};

class pclRegionCollectionClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclRegionCollectionClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  void BeforeDestruction() override;

  // A new region of the shape class, named "Region <n>" after the regions
  // there are, appended. Raises EZqError for a class that is no region shape.
  pclCustomRegionClass* AddNew(pclCustomRegionClassReference aClass);
  template <class T>
  T* AddNew() {
    return static_cast<T*>(AddNew(pclClassOf<T>()));
  }
  // Frees the region when it is in the collection; nothing otherwise.
  void Delete(pclCustomRegionClass* aRegion);
  // 0-based; -1 when absent.
  int IndexOf(const pclCustomRegionClass* aRegion) const;
  int GetNumberOfRegions() const { return static_cast<int>(p_Regions.size()); }
  // i from 1; the list's index error outside 1..count.
  pclCustomRegionClass* GetRegion(int i) const;
  void Clear();

  auto begin() const { return p_Regions.begin(); }
  auto end() const { return p_Regions.end(); }

  // Draws every region with lighting, blending and face culling off,
  // restoring the GL state afterwards.
  void RenderOpenGL(pclRenderOptionClass* aOption);

  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override;
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override;
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override;

 private:
  std::vector<Owned<pclCustomRegionClass>> p_Regions;
};

// Shared by the shapes.

// Stores aValue when it differs from aField (a NaN always differs).
inline void pclSetIfDiffers(double& aField, double aValue) {
  if (!(aField == aValue)) aField = aValue;
}
// Sine and cosine of a whole number of degrees, to three decimals, as the
// shapes' outlines keep their unit circles.
void pclRoundedSinCos(int aDegrees, double& aSin, double& aCos);
