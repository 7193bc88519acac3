// GPS photos: single photographs placed by the GPS data of their own EXIF
// tags, drawn half transparent two metres from their shooting location and
// turned to the recorded direction. They see points beyond the laser's
// reach only, and never colour points.
#pragma once

#include <string>

#include "core/pclDBObject.h"
#include "pictures/pclPicture.h"
#include "pictures/pclPictureExif.h"

struct IZqTexture;
class TZqOpenGL;
class PointCloudViewSettingClass;

// The loaded picture of a GPS photo: a quarter-size texture of the
// photograph and its GL drawing. It colours nothing.
class pclGpsPhotoClass : public pclCustomPictureClass {
 public:
  using pclCustomPictureClass::pclCustomPictureClass;
  void BeforeDestruction() override;

  TColor3BA DoGetColor(const TPoint3D&) override { return ZERO_COLOR3BA; }
  void DoStretchDraw(TZqCanvas&, const TRect&) override {}
  int GetImageWidth() override { return 0; }
  int GetImageHeight() override { return 0; }

  // Made on first use from the proxy's file through the open project: a
  // picture of a quarter of each side. EZqError without an open project;
  // the decoder's error for a file that is no JPEG.
  IZqTexture* Texture();
  // Height over width of the texture; 0 until it is made.
  double AspectRatio() const { return p_AspectRatio; }
  // A textured rectangle one unit wide at the GL origin in the plane z = 0,
  // white at half alpha, without lighting.
  void Draw();

 private:
  IZqTexture* p_Texture = nullptr;  // the interface of p_TextureObject
  Owned<TObject> p_TextureObject;
  double p_AspectRatio = 0;
};

class pclGpsPhotoProxyClass : public pclCustomPictureProxyClass {
  PCL_DB_CLASS(pclGpsPhotoProxyClass)
 public:
  using pclCustomPictureProxyClass::pclCustomPictureProxyClass;

  void BeforeDestruction() override;

  const std::string& Name() const { return p_Name; }
  void SetName(const std::string& aValue) { p_Name = aValue; }
  const std::string& Filename() const { return p_Filename; }
  void SetFilename(const std::string& aValue) { p_Filename = aValue; }
  // The EXIF cache of the photograph, made on first use.
  pclPictureExifClass& Exif();
  // The proxy's own loaded picture, made on first use; not the cache's.
  pclGpsPhotoClass* GetInstance();

  // Draws the photograph in the scene: 2 m from the location towards the
  // recorded direction, turned by it about the vertical. Both arguments
  // are not used.
  void Draw(TZqOpenGL* aOpenGL, PointCloudViewSettingClass* aViewSetting);

  pclProjectionType GetProjection() override { return pclProjectionType::_prPerspective; }
  // The picture cache's road (GetInstance of the base) also yields a GPS
  // picture, so what reaches a GPS photo that way answers black, weight 0.
  pclCustomPictureClassReference GetInstanceClass() override;
  // A point beyond the laser's reach (read from the default settings at
  // each call) within both fields of view, seen from the location.
  bool DoIsContain(const TPoint3D& aPoint) override;

  // What the colouring would ask: a GPS photo is never valid for it and
  // answers neutral values.
  double GetAspectRatio() override;
  bool DoValidate(pclMessageClass*) override { return false; }
  double DoCalculateND(const TPoint3D&) override { return 0; }
  double DoCalculateNL(const TPoint3D&) override { return 0; }
  int GetWidth() override { return 0; }
  int GetHeight() override { return 0; }
  // The location's position (the origin without one), radius 0.
  TPoint3D GetCentroid() override;
  double GetRadius() override { return 0; }

 private:
  std::string p_Name;
  std::string p_Filename;
  Owned<pclGpsPhotoClass> p_Instance;
  Owned<pclPictureExifClass> p_Exif;
};
