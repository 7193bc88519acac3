// The stand-in host's picture services for a project: textures made for
// plug-ins, the polygon drawing call and the project's street-map cells,
// which tests and the tour set.
#pragma once

#include <memory>
#include <vector>

#include "Vcl/Jpeg.h"
#include "ZqPluginCore/ZqServices.h"

// A street-map tile: a rectangle of plane-rectangular coordinates and its
// JPEG image.
class TZqHostStreetMapCell final : public IZqStreetMapCell {
 public:
  TZqHostStreetMapCell(double aMinX, double aMinY, double aMaxX, double aMaxY, const TJPEGImage& aImage);

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  double GetMinX() override { return p_minX; }
  double GetMinY() override { return p_minY; }
  double GetMaxX() override { return p_maxX; }
  double GetMaxY() override { return p_maxY; }
  TJPEGImage* GetImage() override { return &p_image; }

 private:
  double p_minX, p_minY, p_maxX, p_maxY;
  TJPEGImage p_image;
};

class TZqHostStreetMaps {
 public:
  TZqHostStreetMapCell* Add(double aMinX, double aMinY, double aMaxX, double aMaxY, const TJPEGImage& aImage);
  void Clear() { p_cells.clear(); }
  int Count() const { return static_cast<int>(p_cells.size()); }
  // From 1; nullptr out of range.
  TZqHostStreetMapCell* Get(int index) const;

 private:
  std::vector<std::unique_ptr<TZqHostStreetMapCell>> p_cells;
};

// A new texture; the caller owns it (IZqTexture::GetSelf).
IZqTexture* ZqHostNewTexture(const TBitmap* aBitmap);

// IZqProjectForRoad::DrawPolygon in the current GL context: the polygon in
// the colour, textured when a texture is given (prepared for the view
// first), with the given model-view matrix, blended by alpha when aBlend
// is 1. The GL state is left as found.
void ZqHostDrawPolygon(int aCount, const TPoint3S* aVertices, const TPoint3S* aNormals, const float* aTexCoords,
                       const TZqColorF& aColor, bool aDoubleSided, IZqTexture* aTexture, const double* aMatrix,
                       double aOffset, int aBlend);
