// Street maps: a host street-map cell used like a photo taken straight from
// above. The proxy holds the cell and its extent in scene coordinates;
// points get the colour of the map where they lie horizontally. Cells are
// not saved: a proxy read back from a project has none until the street
// maps are rebuilt, and its picture is then empty.
#pragma once

#include "Vcl/Graphics.h"
#include "pictures/pclPicture.h"

struct IZqStreetMapCell;

class pclStreetMapProxyClass : public pclCustomPictureProxyClass {
  PCL_DB_CLASS(pclStreetMapProxyClass)
 public:
  using pclCustomPictureProxyClass::pclCustomPictureProxyClass;

  void BeforeDestruction() override;

  // Takes the cell's corners into scene coordinates; none keeps the extent.
  void SetMapCell(IZqStreetMapCell* aCell);
  IZqStreetMapCell* GetMapCell() const { return p_StreetMap; }
  const TPoint3S& MinPos() const { return p_MinPos; }
  const TPoint3S& MaxPos() const { return p_MaxPos; }
  const TPoint3S& MapSize() const { return p_MapSize; }

  pclProjectionType GetProjection() override { return pclProjectionType::_prOrtho; }
  pclCustomPictureClassReference GetInstanceClass() override;
  double GetAspectRatio() override;
  bool DoValidate(pclMessageClass*) override { return true; }
  // Within the extent in x and z; the height is not tested.
  bool DoIsContain(const TPoint3D& aPoint) override;
  // The point's height: every street map is as near as another.
  double DoGetDistanceTo(const TPoint3D& aPoint) override { return aPoint.y; }
  // A street map has no depth, no lateral measure and no pixel size.
  double DoCalculateND(const TPoint3D&) override { return 0; }
  double DoCalculateNL(const TPoint3D&) override { return 0; }
  int GetWidth() override { return 0; }
  int GetHeight() override { return 0; }
  TPoint3D GetCentroid() override;
  double GetRadius() override;

 private:
  IZqStreetMapCell* p_StreetMap = nullptr;  // a counted reference
  TPoint3S p_MinPos{};
  TPoint3S p_MaxPos{};
  TPoint3S p_MapSize{};
};

class pclStreetMapClass : public pclCustomPictureClass {
 public:
  using pclCustomPictureClass::pclCustomPictureClass;

  pclStreetMapProxyClass* StreetMap() const;
  // Copies the cell's image into the bitmap when there is none yet; without
  // a cell the bitmap stays empty.
  void CheckBitmap();
  TBitmap* Bitmap() const { return p_Bitmap.get(); }

  // The map's pixel under the point (the nearest one on the cell's edge or
  // beyond it); the empty colour for an empty map.
  TColor3BA DoGetColor(const TPoint3D& aPoint) override;
  void DoStretchDraw(TZqCanvas& aCanvas, const TRect& aRect) override;
  int GetMemorySize() override;
  int GetImageWidth() override { return p_Bitmap ? p_Bitmap->GetWidth() : 0; }
  int GetImageHeight() override { return p_Bitmap ? p_Bitmap->GetHeight() : 0; }

 private:
  Owned<TBitmap> p_Bitmap;
};
