/*
 * Draws a GPS photo as a textured, upright rectangle near the place where it was taken. The proxy
 * makes its EXIF data and its loaded picture on first use, places and turns the matrix, then lets
 * the picture draw itself around the origin. The picture in turn decodes the JPEG on its first
 * drawing and keeps a reduced texture and the aspect ratio for later ones.
 */
#include "pictures/pclGpsPhoto.h"

#include <cmath>

#include "Vcl/Graphics.h"
#include "Vcl/Jpeg.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqTexture.h"
#include "core/PointCloudSettings.h"
#include "pictures/pclShootingLocation.h"

namespace {

// The comma expression registers the class while static objects are initialized and yields true;
// the variable exists only to trigger this.
[[maybe_unused]] const bool registered = (pclDBObjectClass::RegisterClass<pclGpsPhotoProxyClass>(), true);

constexpr double kStandOff = 2;  // metres between the location and the picture


// aSource shrunk into aBitmap of the size, each pixel the nearest of the source.
void Shrink(const TBitmap& aSource, int aWidth, int aHeight, TBitmap& aBitmap) {
  aBitmap.SetSize(aWidth, aHeight);
  for (int y = 0; y < aHeight; ++y) {
    // Maps a row by proportion, rounding down: from 3000 rows to 750, row 10 takes source row 40.
    // The 64-bit product cannot overflow for large pictures. With a size of 0 the loops do not
    // run, so nothing is divided by zero.
    const int sy = static_cast<int>(int64_t{y} * aSource.GetHeight() / aHeight);
    const TRGBA* from = aSource.ScanLine(sy);
    TRGBA* to = aBitmap.ScanLine(y);
    for (int x = 0; x < aWidth; ++x) to[x] = from[int64_t{x} * aSource.GetWidth() / aWidth];
  }
}

}  // namespace

// ---------------------------------------------------------------- loaded picture

void pclGpsPhotoClass::BeforeDestruction() {
  // p_Texture points to the object that p_TextureObject owns, so it is cleared before that object
  // is released.
  p_Texture = nullptr;
  p_TextureObject.reset();
  pclCustomPictureClass::BeforeDestruction();
}

// Both members are set only after every step that can throw has succeeded, so a failed load leaves
// p_Texture null and the next call tries again.
IZqTexture* pclGpsPhotoClass::Texture() {
  if (p_Texture) return p_Texture;
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project) throw EZqError("A GPS photo's texture needs an open project");
  auto& proxy = dynamic_cast<pclGpsPhotoProxyClass&>(*Proxy());
  TJPEGImage jpeg;
  jpeg.LoadFromFile(proxy.Filename());
  TBitmap decoded;
  jpeg.AssignTo(decoded);
  // A quarter of each side keeps a sixteenth of the pixels: 4000 by 3000 becomes 1000 by 750. A
  // side under 4 pixels becomes 0.
  const int width = static_cast<int>(std::trunc(decoded.GetWidth() * 0.25));
  const int height = static_cast<int>(std::trunc(decoded.GetHeight() * 0.25));
  TBitmap bitmap;
  Shrink(decoded, width, height, bitmap);
  IZqTexture* texture = project->CreateTexture(bitmap);
  if (!texture) throw EZqError("The project made no texture of " + proxy.Filename());
  p_TextureObject.reset(texture->GetSelf());
  p_Texture = texture;
  // Height over width, 0.75 for 1000 by 750; the test avoids a division by zero.
  p_AspectRatio = width > 0 ? static_cast<double>(height) / width : 0;
  return p_Texture;
}

void pclGpsPhotoClass::Draw() {
  IZqTexture* texture = Texture();
  // Read after Texture(), which sets the ratio on the first call. The rectangle is 1 wide and as
  // high as the ratio: 0.75 gives h = 0.375.
  const double h = p_AspectRatio * 0.5;
  // OpenGL never generates the name 0, so it marks a texture not yet prepared; the name is read
  // again for the bind below.
  if (texture->GetTextureName() == 0) {
    TZqOpenGL* view = nullptr;
    if (IZqMainForm* form = theApplicationServices->GetMainForm()) view = form->GetOpenGL();
    texture->PrepareForView(view, nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, texture->GetTextureName());
  // Both states are noted before they are changed, so that the end of the method can put them
  // back.
  const bool textured = glIsEnabled(GL_TEXTURE_2D), lit = glIsEnabled(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  // White leaves the texture's colours unchanged when they are modulated; the alpha of a half
  // shows only while blending is enabled.
  glColor4f(1, 1, 1, 0.5f);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3d(-0.5, -h, 0);
  glTexCoord2f(1, 0);
  glVertex3d(0.5, -h, 0);
  glTexCoord2f(1, 1);
  glVertex3d(0.5, h, 0);
  glTexCoord2f(0, 1);
  glVertex3d(-0.5, h, 0);
  glEnd();
  if (!textured) glDisable(GL_TEXTURE_2D);
  if (lit) glEnable(GL_LIGHTING);
}

// ---------------------------------------------------------------- proxy

void pclGpsPhotoProxyClass::BeforeDestruction() {
  pclCustomPictureProxyClass::BeforeDestruction();
  p_Exif.reset();
  p_Instance.reset();
}

pclPictureExifClass& pclGpsPhotoProxyClass::Exif() {
  if (!p_Exif) p_Exif = Create<pclPictureExifClass>(this);
  return *p_Exif;
}

pclGpsPhotoClass* pclGpsPhotoProxyClass::GetInstance() {
  if (!p_Instance) p_Instance = Create<pclGpsPhotoClass>(this);
  return p_Instance.get();
}

pclCustomPictureClassReference pclGpsPhotoProxyClass::GetInstanceClass() {
  return pclPictureClassOf<pclGpsPhotoClass>();
}

// Stays 0 until the picture has been loaded by a first drawing; asking for it does not load the
// file.
double pclGpsPhotoProxyClass::GetAspectRatio() { return p_Instance ? p_Instance->AspectRatio() : 0; }

TPoint3D pclGpsPhotoProxyClass::GetCentroid() { return Location() ? Location()->Position() : TPoint3D{0, 0, 0}; }

void pclGpsPhotoProxyClass::Draw(TZqOpenGL*, PointCloudViewSettingClass*) {
  const TPoint3D at = GetCentroid();
  const double direction = Exif().GPSDirection();
  // std::sin and std::cos need radians while glRotatef takes degrees, so both forms are kept.
  const double theta = DegToRad(direction);
  TZqGLMatrixScope matrix;
  // Moves back against the direction by the stand-off: 0 degrees shifts z by -2, 90 degrees shifts
  // x by -2. The rotation below turns the rectangle's +Z side towards the location.
  glTranslatef(static_cast<float>(at.x - kStandOff * std::sin(theta)), static_cast<float>(at.y),
               static_cast<float>(at.z - kStandOff * std::cos(theta)));
  glRotatef(static_cast<float>(direction), 0, 1, 0);
  GetInstance()->Draw();
}

bool pclGpsPhotoProxyClass::DoIsContain(const TPoint3D& aPoint) {
  Owned<PointCloudDefaultSettingClass> defaults = Create<PointCloudDefaultSettingClass>();
  defaults->LoadFromRegistry();
  const TPoint3D at = GetCentroid();
  const TPoint3D d{aPoint.x - at.x, aPoint.y - at.y, aPoint.z - at.z};
  if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= defaults->LaserReachLength()) return false;
  const double h = std::atan(d.x / d.z), v = std::atan(d.y / d.z);
  return std::fabs(h) < FOV() / 2 && std::fabs(v) < vFOV() / 2;
}
