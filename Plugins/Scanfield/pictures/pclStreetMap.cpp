/*
 * Colours points from a street-map cell seen from above. The proxy holds a counted reference to
 * the cell and turns its corners into a sorted extent in scene x and z, which containment,
 * centroid, radius and colour lookup rely on. The picture copies the cell's image into a bitmap on
 * first need; colour, drawing and memory size all go through CheckBitmap first and can then use
 * the bitmap without testing it.
 */
#include "pictures/pclStreetMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Utils/pclPositionConverter.h"
#include "Vcl/Jpeg.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginCore/ZqServices.h"
#include "pictures/pclPhoto.h"

namespace {

[[maybe_unused]] const bool registered = (pclDBObjectClass::RegisterClass<pclStreetMapProxyClass>(), true);

// The index of a pixel for a position on the map, kept on the map.
int PixelIndex(double aValue, int aCount) {
  // The limit is applied as a double, before the cast, so a huge value cannot overflow the int.
  // With 256 pixels a value of 256.5 is cut to 256 and then limited to 255.
  const double index = std::abs(std::trunc(aValue));
  return static_cast<int>(std::min(index, static_cast<double>(aCount - 1)));
}

}  // namespace

void pclStreetMapProxyClass::BeforeDestruction() {
  pclCustomPictureProxyClass::BeforeDestruction();
  if (p_StreetMap) p_StreetMap->_Release();
  p_StreetMap = nullptr;
}

void pclStreetMapProxyClass::SetMapCell(IZqStreetMapCell* aCell) {
  if (aCell == p_StreetMap) return;
  // The new cell is held before the old one is released, so it cannot vanish if the old one was
  // keeping it alive.
  if (aCell) aCell->_AddRef();
  if (p_StreetMap) p_StreetMap->_Release();
  p_StreetMap = aCell;
  if (!aCell) return;
  auto converter = Create<pclPositionConverterClass>(
      ZqOpenProject());
  const TPoint3S a = converter->XYtoPos(ZqPointType{aCell->GetMinX(), aCell->GetMinY()}, 0);
  const TPoint3S b = converter->XYtoPos(ZqPointType{aCell->GetMaxX(), aCell->GetMaxY()}, 0);
  // The plane's X runs north, against the scene's z: the corners are sorted
  // so that the extent holds its points and the map's top row is north.
  p_MinPos = {std::min(a.x, b.x), 0, std::min(a.z, b.z)};
  p_MaxPos = {std::max(a.x, b.x), 0, std::max(a.z, b.z)};
  // Corners at z = 5 and z = -95 are sorted to -95 and 5, a depth of 100. The height is 0 because
  // the map lies flat.
  p_MapSize = {p_MaxPos.x - p_MinPos.x, p_MaxPos.y - p_MinPos.y, p_MaxPos.z - p_MinPos.z};
}

pclCustomPictureClassReference pclStreetMapProxyClass::GetInstanceClass() {
  return pclPictureClassOf<pclStreetMapClass>();
}

double pclStreetMapProxyClass::GetAspectRatio() {
  // Without a cell the extent may still be all zero, and 1.0 avoids dividing zero by zero.
  return p_StreetMap ? static_cast<double>(p_MapSize.x) / static_cast<double>(p_MapSize.z) : 1.0;
}

bool pclStreetMapProxyClass::DoIsContain(const TPoint3D& aPoint) {
  return p_MinPos.x <= aPoint.x && aPoint.x <= p_MaxPos.x && p_MinPos.z <= aPoint.z && aPoint.z <= p_MaxPos.z;
}

TPoint3D pclStreetMapProxyClass::GetCentroid() {
  return {(double{p_MinPos.x} + p_MaxPos.x) * 0.5, (double{p_MinPos.y} + p_MaxPos.y) * 0.5,
          (double{p_MinPos.z} + p_MaxPos.z) * 0.5};
}

double pclStreetMapProxyClass::GetRadius() {
  // Half the ground diagonal: an extent of 300 by 400 gives 250.
  return Distance(ToPoint3D(p_MinPos), ToPoint3D(p_MaxPos)) * 0.5;
}

pclStreetMapProxyClass* pclStreetMapClass::StreetMap() const { return dynamic_cast<pclStreetMapProxyClass*>(Proxy()); }

void pclStreetMapClass::CheckBitmap() {
  if (p_Bitmap) return;
  auto bitmap = Create<TBitmap>();
  if (pclStreetMapProxyClass* proxy = StreetMap())
    if (IZqStreetMapCell* cell = proxy->GetMapCell())
      if (TJPEGImage* image = cell->GetImage()) image->AssignTo(*bitmap);
  // The bitmap is stored even when no image was found, so callers may dereference it and the copy
  // is not tried again for this picture.
  p_Bitmap = std::move(bitmap);
}

TColor3BA pclStreetMapClass::DoGetColor(const TPoint3D& aPoint) {
  CheckBitmap();
  pclStreetMapProxyClass* proxy = StreetMap();
  const int w = p_Bitmap->GetWidth(), h = p_Bitmap->GetHeight();
  if (!proxy || w == 0 || h == 0) return ZERO_COLOR3BA;
  const TPoint3S& min = proxy->MinPos();
  const TPoint3S& size = proxy->MapSize();
  // For a map 256 pixels wide that starts at x = 20 and spans 100, a point at x = 45 gives 256 *
  // 25 / 100 + 0.5 = 64.5, which is column 64.
  const double column = w * (aPoint.x - double{min.x}) / double{size.x} + 0.5;
  const double row = h * (aPoint.z - double{min.z}) / double{size.z} + 0.5;
  // An extent of zero size makes the division infinite or not a number, which must not reach the
  // cast to int.
  if (!std::isfinite(column) || !std::isfinite(row)) return ZERO_COLOR3BA;
  const TRGBA pixel = p_Bitmap->GetPixel(PixelIndex(column, w), PixelIndex(row, h));
  return {pixel.R, pixel.G, pixel.B, 0.0f};
}

void pclStreetMapClass::DoStretchDraw(TZqCanvas& aCanvas, const TRect& aRect) {
  CheckBitmap();
  aCanvas.StretchDraw(aRect, *p_Bitmap);
}

int pclStreetMapClass::GetMemorySize() {
  // The image is copied in first, so the size reported is that of the filled bitmap.
  CheckBitmap();
  return pclBitmapMemorySize(*p_Bitmap);
}
