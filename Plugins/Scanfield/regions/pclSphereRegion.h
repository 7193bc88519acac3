// A sphere region about the local origin.
#pragma once

#include "regions/pclRegion.h"

// Holds the radius of a sphere region and serves it to the plug-in and, through
// IZqPclSphereRegion, to the host. Both setters go through SetR, so a change made on either side
// reaches the same field.
class pclSphereRegionClass : public pclCustomRegionClass, public virtual IZqPclSphereRegion {
  PCL_DB_CLASS(pclSphereRegionClass)
 public:
  struct SaveDataType {
    // Zero lasts only until AfterConstruction sets the default of 10.
    double R = 0;
  };

  using pclCustomRegionClass::pclCustomRegionClass;

  void AfterConstruction() override;
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  std::string GetTypeStr() override { return "Sphere"; }

  double R() const { return FSaveData.R; }
  void SetR(double aValue) { pclSetIfDiffers(FSaveData.R, aValue); }

  // IZqPclSphereRegion
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  double _infGetR() override { return FSaveData.R; }
  void _infSetR(double aValue) override { SetR(aValue); }

 protected:
  bool DoIsInside(const TPoint3D& aLocal, double aTolerance) override;
  void DoRenderOpenGL(pclRenderOptionClass* aOption) override;

 private:
  SaveDataType FSaveData;
};
