// Base of the two point stores (octree and flat list): the bounding volume
// they are made with, access by 1-based point index, and the point-sprite
// set-up that both share when drawing.
#pragma once

#include "core/PointCloudUtils.h"
#include "ZqCore/ZqTypes.h"
#include "stores/pclPointRecords.h"

class TZqOpenGL;
class PointCloudViewSettingClass;

// An operation a store must supply was called on the base.
class EAbstractError : public EZqError {
 public:
  EAbstractError() : EZqError("Abstract Error") {}
};

class pclCustomPointsClass : public TObject {
 public:
  // The store derives its layout from the volume in AllocProperties.
  explicit pclCustomPointsClass(const TDoubleVolume& aVolume) : p_Volume(aVolume) {}

  void AfterConstruction() override;   // AllocProperties
  void BeforeDestruction() override;   // FreeProperties

  const TDoubleVolume& GetVolume() const { return p_Volume; }
  TPoint3D Centroid() { return GetCentroid(); }
  int NumberOfPoints() { return GetNumberOfPoints(); }

  // The only way records enter a store.
  void AddData(pclPointDataType& aValue) { DoAddData(aValue); }
  // Adds the records in their order, as AddData would one by one (which is
  // what the base does); aThreads is how many threads a store may use.
  virtual void AddRecords(pclPointRecordsClass aRecords, int aThreads);
  // Adds aCount records from aSource, as AddRecords would, without staging
  // them; false when the store does not load that way or the records need
  // staging after all (the store is then unchanged, and the caller stages
  // them). The base takes none.
  virtual bool AddRecordsFrom(uint64_t aCount, pclRecordSourceClass& aSource, int aThreads) {
    (void)aCount, (void)aSource, (void)aThreads;
    return false;
  }
  // Point sprites, attenuation and lighting as the view setting says, then
  // the store's own drawing; the GL state is put back also when it fails.
  void Draw(TZqOpenGL* aOpenGL, PointCloudViewSettingClass& aViewSetting);

  virtual void AllocProperties() {}
  virtual void FreeProperties() {}
  virtual TPoint3D GetCentroid() { throw EAbstractError(); }
  virtual int GetNumberOfPoints() { throw EAbstractError(); }
  // i is 1-based.
  virtual GLPointType3 GetPoint(int i) { (void)i; throw EAbstractError(); }
  virtual TColor4B GetColor(int i) { (void)i; throw EAbstractError(); }
  virtual void SetColor(int i, const TColor4B& aValue) { (void)i, (void)aValue; throw EAbstractError(); }

 protected:
  virtual void DoAddData(pclPointDataType& aValue) { (void)aValue; throw EAbstractError(); }
  virtual void DoDraw(TZqOpenGL* aOpenGL, PointCloudViewSettingClass& aViewSetting) {
    (void)aOpenGL, (void)aViewSetting;
    throw EAbstractError();
  }

 private:
  TDoubleVolume p_Volume;
};
