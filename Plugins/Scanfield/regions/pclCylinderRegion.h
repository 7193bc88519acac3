// A cylinder region whose axis is the local y axis.
#pragma once

#include "regions/pclRegion.h"

// Keeps a cylinder's radius and height and exposes them to C++ callers and through
// IZqPclCylinderRegion. The setters themselves override virtual methods, so restored attributes
// and interface callers share one path without separate forwarding methods.
class pclCylinderRegionClass : public pclCustomRegionClass, public virtual IZqPclCylinderRegion {
  PCL_DB_CLASS(pclCylinderRegionClass)
 public:
  struct SaveDataType {
    // These zeros last until AfterConstruction puts in the working defaults.
    double R = 0, YSize = 0;
  };

  using pclCustomRegionClass::pclCustomRegionClass;

  void AfterConstruction() override;
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  // Takes R and YSize and leaves other names to the base class.
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  std::string GetTypeStr() override { return "Cylinder"; }

  double R() const { return FSaveData.R; }
  double YSize() const { return FSaveData.YSize; }
  void SetR(double aValue) override { pclSetIfDiffers(FSaveData.R, aValue); }
  void SetYSize(double aValue) override { pclSetIfDiffers(FSaveData.YSize, aValue); }

  // IZqPclCylinderRegion
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  double infGetR() override { return FSaveData.R; }
  double infGetYSize() override { return FSaveData.YSize; }

 protected:
  // The tolerance is the radius of a sphere about the point; zero tests the point itself.
  bool DoIsInside(const TPoint3D& aLocal, double aTolerance) override;
  void DoRenderOpenGL(pclRenderOptionClass* aOption) override;

 private:
  SaveDataType FSaveData;
};
