// Photographs: perspective pictures of the survey rig's cameras. The proxy
// keeps the JPEG's name and path and the camera frustum; the loaded photo
// keeps the decoded bitmap, from which points get colours, and its texture
// on the frustum's far face in the 3D view.
//
// Camera space: the camera at the origin looking along +Z, +X towards the
// photo's left edge, +Y towards its top edge.
#pragma once

#include <array>
#include <string>

#include "Vcl/Graphics.h"
#include "ZqCore/ZqLinearTransform.h"
#include "pictures/pclPicture.h"

struct IZqTexture;

// A photograph refuses the colour of a point well outside its horizontal
// field: "Can not get color in point".
class pclNoColorError : public EZqError {
 public:
  pclNoColorError() : EZqError("Can not get color in point") {}
};

// The pixel size from a JPEG's first frame header without decoding it.
// Raises "Invalid JPG File" for a file it cannot measure, EZqError when the
// file cannot be opened.
bool ReadJpegImageSize(const std::string& aFilename, int& aWidth, int& aHeight);
// The same over bytes in memory.
bool ReadJpegImageSize(const uint8_t* aData, size_t aSize, int& aWidth, int& aHeight);

class pclFrustumClass : public TObject, public virtual IZqPclFrustum {
 public:
  pclFrustumClass(double aFOV, double avFOV);

  struct PlaneType {
    TPoint3D Normal;
    double d = 0;
  };

  // Camera space to scene space; copied.
  void SetCoordinateSystem(const ZqLinearTransformClass& aTransform);
  const ZqLinearTransformClass& CoordinateSystem() const { return p_CoordinateSystem; }
  double FOV() const { return p_FOV; }
  double vFOV() const { return p_vFOV; }
  double NearDistance() const { return p_NearDistance; }
  double FarDistance() const { return p_FarDistance; }
  void SetFOV(double aValue);
  void SetvFOV(double aValue);
  void SetNearDistance(double aValue);
  void SetFarDistance(double aValue);

  void ClearPlanes() { p_PlaneValid = false; }
  void CheckPlanes();
  TPoint3S GetCentroid();
  float GetRadius();
  const std::array<TPoint3D, 4>& NearClip() { return CheckPlanes(), p_NearClip; }
  const std::array<TPoint3D, 4>& FarClip() { return CheckPlanes(), p_FarClip; }

  // Inside the bounding sphere and on the inner side of all six planes.
  bool Inside(const TPoint3D& aPoint);
  // (0, 0) the photo's top left, (1, 1) its bottom right; -1 outside the
  // field in that direction.
  TDoublePoint GetProjectUV(const TPoint3D& aPoint);
  TPoint3D Transform(const TPoint3D& aPoint) const { return p_CoordinateSystem.Transform(aPoint); }
  TPoint3D UnTransform(const TPoint3D& aPoint) const { return p_CoordinateSystem.UnTransform(aPoint); }
  // Edges and face outlines; with a texture also the far face, textured.
  void RenderOpenGL(pclRenderOptionClass* aOption, IZqTexture* aTexture);

  // IZqPclFrustum; the photo owns the frustum.
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  double infGetNearDistance() override { return p_NearDistance; }
  double infGetFarDistance() override { return p_FarDistance; }
  void infSetNearDistance(double aValue) override { SetNearDistance(aValue); }
  void infSetFarDistance(double aValue) override { SetFarDistance(aValue); }
  bool infInside(const TPoint3D& aPoint) override { return Inside(aPoint); }
  TDoublePoint infGetProjectUV(const TPoint3D& aPoint) override { return GetProjectUV(aPoint); }
  TPoint3D infTransform(const TPoint3D& aPoint) override { return Transform(aPoint); }
  TPoint3D infUnTransform(const TPoint3D& aPoint) override { return UnTransform(aPoint); }

 private:
  void MakePlanes();

  ZqLinearTransformClass p_CoordinateSystem;
  double p_FOV, p_vFOV;
  double p_NearDistance = 0.1;
  double p_FarDistance = 1.0;
  std::array<TPoint3D, 4> p_NearClip{};
  std::array<TPoint3D, 4> p_FarClip{};
  std::array<PlaneType, 6> p_Plane{};
  TPoint3S p_Centroid{};
  float p_Radius = 0;
  bool p_PlaneValid = false;
};

class pclPhotoProxyClass : public pclCustomPictureProxyClass, public virtual IZqPclPhotoProxy {
  PCL_DB_CLASS(pclPhotoProxyClass)
 public:
  using pclCustomPictureProxyClass::pclCustomPictureProxyClass;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  // "Filename", "Filepath" after the base's.
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  // The far distance from the model's laser reach, then the placement.
  void FixupProperties() override;

  const std::string& Filename() const { return p_Filename; }
  // A different name is stored and the pixel size read again when needed.
  void SetFilename(const std::string& aValue);
  const std::string& Filepath() const { return p_Filepath; }
  // The file loaded and measured.
  void SetFilepath(const std::string& aValue);
  bool FileExists() const { return p_FileExists; }
  pclFrustumClass& GetFrustum() const { return *p_Frustum; }
  // Reads the pixel size from the JPEG header once.
  void CheckPictureSize();
  // Distance and the two angles of the point as the camera sees it.
  pclPolarDataType PointToPolar(const TPoint3D& aPoint);

  pclProjectionType GetProjection() override { return pclProjectionType::_prPerspective; }
  pclCustomPictureClassReference GetInstanceClass() override;
  double GetAspectRatio() override { return p_AspectRatio; }
  // Whether the file exists; warns with text 2900 otherwise.
  bool DoValidate(pclMessageClass* aMsg) override;
  bool DoIsContain(const TPoint3D& aPoint) override { return p_Frustum->Inside(aPoint); }
  double DoCalculateND(const TPoint3D& aPoint) override;
  double DoCalculateNL(const TPoint3D& aPoint) override;
  void DoChangePositionProperty() override;
  // Places the frustum in the location's coordinate system.
  void DoLocationNotify(TObject* aSender) override;
  void DoRenderOpenGL(pclRenderOptionClass* aOption) override;
  int GetWidth() override;
  int GetHeight() override;
  TPoint3D GetCentroid() override { return ToPoint3D(p_Frustum->GetCentroid()); }
  double GetRadius() override { return p_Frustum->GetRadius(); }
  // Decodes the file at the path into the photo; a missing file leaves it
  // empty.
  void PrepareInstance(pclCustomPictureClass* aPicture) override;

  // IZqPclPhotoProxy
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  std::string infGetFilename() override { return p_Filename; }
  int32_t infGetWidth() override { return GetWidth(); }
  int32_t infGetHeight() override { return GetHeight(); }
  IZqPclFrustum* infGetFrustum() override { return p_Frustum.get(); }
  void infSetFilename(const std::string& aValue) override { SetFilename(aValue); }

 private:
  std::string p_Filename;
  std::string p_Filepath;
  Owned<pclFrustumClass> p_Frustum;
  bool p_FileExists = false;
  double p_AspectRatio = 1;
  bool p_PictureSizeValid = false;
  int p_Width = 0, p_Height = 0;
};

// The bitmap's bytes by its pixel format, plus 8; "Invalid PixelFormat" for
// a device or custom format.
int pclBitmapMemorySize(const TBitmap& aBitmap);

class pclPhotoClass : public pclCustomPictureClass {
 public:
  explicit pclPhotoClass(pclCustomPictureProxyClass* aProxy);
  void BeforeDestruction() override;

  TBitmap& Bitmap() { return p_Bitmap; }
  pclPhotoProxyClass* Photo() const;

  // "Can not get color in point" more than 0.05 degrees outside the
  // horizontal field; the empty colour off the picture.
  TColor3BA DoGetColor(const TPoint3D& aPoint) override;
  // The photo stretched, or "File not found." centred when it is missing.
  void DoStretchDraw(TZqCanvas& aCanvas, const TRect& aRect) override;
  int GetMemorySize() override { return pclBitmapMemorySize(p_Bitmap); }
  int GetImageWidth() override { return p_Bitmap.GetWidth(); }
  int GetImageHeight() override { return p_Bitmap.GetHeight(); }

  // The project's texture of the bitmap, made once (at least 16 pixels).
  void MakeTextureObject();
  void ClearTextureObject();
  IZqTexture* Texture() const { return p_Texture; }

 private:
  TBitmap p_Bitmap;
  Owned<TObject> p_textureObject;
  IZqTexture* p_Texture = nullptr;  // the interface of p_textureObject
};
