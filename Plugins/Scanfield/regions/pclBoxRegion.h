// A box region, or with Negative set everything outside the box.
#pragma once

#include "regions/pclRegion.h"

// Holds the box's sizes and its Negative flag, and offers them both to C++ callers and through
// IZqPclBoxRegion. Reads come straight from FSaveData, while writes from the interface and from
// restored attributes pass through the same setters. The placement of the box is not kept here;
// the inside test receives points already in local coordinates.
class pclBoxRegionClass : public pclCustomRegionClass, public virtual IZqPclBoxRegion {
  PCL_DB_CLASS(pclBoxRegionClass)
 public:
  struct SaveDataType {
    // Full edge lengths, not half ones. A new box has zero size and holds just its centre until
    // sizes are set.
    double XSize = 0, YSize = 0, ZSize = 0;
    bool Negative = false;
  };

  using pclCustomRegionClass::pclCustomRegionClass;

  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  // Names that are not the box's own are handed on to the base class.
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  std::string GetTypeStr() override { return "Box"; }

  double XSize() const { return FSaveData.XSize; }
  double YSize() const { return FSaveData.YSize; }
  double ZSize() const { return FSaveData.ZSize; }
  bool Negative() const { return FSaveData.Negative; }
  void SetXSize(double aValue) { pclSetIfDiffers(FSaveData.XSize, aValue); }
  void SetYSize(double aValue) { pclSetIfDiffers(FSaveData.YSize, aValue); }
  void SetZSize(double aValue) { pclSetIfDiffers(FSaveData.ZSize, aValue); }
  void SetNegative(bool aValue) {
    if (FSaveData.Negative != aValue) FSaveData.Negative = aValue;
  }

  // IZqPclBoxRegion
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  double _infGetXSize() override { return FSaveData.XSize; }
  // Forwards to the setter, so a change made there also applies to interface callers.
  void _infSetXSize(double aValue) override { SetXSize(aValue); }
  double _infGetYSize() override { return FSaveData.YSize; }
  void _infSetYSize(double aValue) override { SetYSize(aValue); }
  double _infGetZSize() override { return FSaveData.ZSize; }
  void _infSetZSize(double aValue) override { SetZSize(aValue); }
  bool _infGetNegative() override { return FSaveData.Negative; }
  void _infSetNegative(bool aValue) override { SetNegative(aValue); }

 protected:
  bool DoIsInside(const TPoint3D& aLocal, double aTolerance) override;
  void DoRenderOpenGL(pclRenderOptionClass* aOption) override;

 private:
  SaveDataType FSaveData;
};
