// A plane region: the half-space in front of the local x-y plane (behind
// it with Negative set). Width, height, radius and drawing shape only shape
// its drawing.
#pragma once

#include "regions/pclRegion.h"

// Keeps which side of the plane the region covers, together with the shape and sizes used to draw
// it. Virtual overrides supply the test and the drawing to the base class, while IZqPclPlaneRegion
// offers the same values to outside callers. Interface writes go through the ordinary setters, so
// both routes act alike.
class pclPlaneRegionClass : public pclCustomRegionClass, public virtual IZqPclPlaneRegion {
  PCL_DB_CLASS(pclPlaneRegionClass)
 public:
  struct SaveDataType {
    bool Negative = false;
    // May also hold a value outside the named shapes after restoring an unknown one, so a switch
    // over it needs a default branch.
    pclPlaneDrawingShapeType DrawingShape = pclPlaneDrawingShapeType::_pdsRectangle;
    // The zeros are replaced in AfterConstruction. Width and Height are full lengths, R is a
    // radius.
    double Width = 0, Height = 0, R = 0;
  };

  using pclCustomRegionClass::pclCustomRegionClass;

  void AfterConstruction() override;
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  // Handles the plane's five attributes and passes other names to the base class.
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  std::string GetTypeStr() override { return "Plane"; }

  bool Negative() const { return FSaveData.Negative; }
  pclPlaneDrawingShapeType DrawingShape() const { return FSaveData.DrawingShape; }
  double Width() const { return FSaveData.Width; }
  double Height() const { return FSaveData.Height; }
  double R() const { return FSaveData.R; }
  void SetNegative(bool aValue) {
    if (FSaveData.Negative != aValue) FSaveData.Negative = aValue;
  }
  void SetDrawingShape(pclPlaneDrawingShapeType aValue) {
    if (FSaveData.DrawingShape != aValue) FSaveData.DrawingShape = aValue;
  }
  void SetWidth(double aValue) { pclSetIfDiffers(FSaveData.Width, aValue); }
  void SetHeight(double aValue) { pclSetIfDiffers(FSaveData.Height, aValue); }
  void SetR(double aValue) { pclSetIfDiffers(FSaveData.R, aValue); }

  // IZqPclPlaneRegion
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  pclPlaneDrawingShapeType _infGetDrawingShape() override { return FSaveData.DrawingShape; }
  void _infSetDrawingShape(pclPlaneDrawingShapeType aValue) override { SetDrawingShape(aValue); }
  double _infGetWidth() override { return FSaveData.Width; }
  void _infSetWidth(double aValue) override { SetWidth(aValue); }
  double _infGetHeight() override { return FSaveData.Height; }
  void _infSetHeight(double aValue) override { SetHeight(aValue); }
  double _infGetR() override { return FSaveData.R; }
  void _infSetR(double aValue) override { SetR(aValue); }
  bool _infGetNegative() override { return FSaveData.Negative; }
  void _infSetNegative(bool aValue) override { SetNegative(aValue); }

 protected:
  bool DoIsInside(const TPoint3D& aLocal, double aTolerance) override;
  void DoRenderOpenGL(pclRenderOptionClass* aOption) override;

 private:
  // The two outline methods draw in the local plane z = 0.
  void RenderRactangle();
  void RenderCircle();
  // Changes the current matrix while it draws and turns it back before it returns.
  void RenderNormalVector();

  SaveDataType FSaveData;
};
