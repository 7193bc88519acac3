// A rectangle region: an unbounded vertical prism over a rectangle of the
// local horizontal plane.
#pragma once

#include "regions/pclRegion.h"

// Keeps the two extents of a rectangle centred on the local origin and offers them to the
// plug-in's own code and, through IZqPclRectangleRegion, to the host. Both ways in end in the same
// setters and the same FSaveData, which the XML methods and the inside test also use.
class pclRectangleRegionClass : public pclCustomRegionClass, public virtual IZqPclRectangleRegion {
  PCL_DB_CLASS(pclRectangleRegionClass)
 public:
  struct SaveDataType {
    // Full widths, not half widths. At zero, with no tolerance, the strict inside test accepts no
    // point.
    double XSize = 0, ZSize = 0;
  };

  using pclCustomRegionClass::pclCustomRegionClass;

  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  std::string GetTypeStr() override { return "Rectangle"; }

  double XSize() const { return FSaveData.XSize; }
  double ZSize() const { return FSaveData.ZSize; }
  void SetXSize(double aValue) { FSaveData.XSize = aValue; }
  void SetZSize(double aValue) { FSaveData.ZSize = aValue; }

  // IZqPclRectangleRegion
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  double infGetXSize() override { return FSaveData.XSize; }
  double infGetZSize() override { return FSaveData.ZSize; }
  void infSetXSize(double aValue) override { SetXSize(aValue); }
  void infSetZSize(double aValue) override { SetZSize(aValue); }

 protected:
  bool DoIsInside(const TPoint3D& aLocal, double aTolerance) override;
  void DoRenderOpenGL(pclRenderOptionClass* aOption) override;

 private:
  SaveDataType FSaveData;
};
