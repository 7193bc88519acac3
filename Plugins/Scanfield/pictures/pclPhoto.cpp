/*
 * Measures JPEG photographs, places a camera frustum for each in the scene, and turns scene points
 * into pixels of the decoded picture. The proxy holds path, size and frustum; a location or angle
 * change goes through DoLocationNotify, which hands the frustum a new transform and fields of view
 * and so makes its planes stale until the next query. PrepareInstance decodes the file into the
 * loaded photo, whose DoGetColor asks the proxy for the point's angles and reads the bitmap there.
 * Drawing runs from the proxy through the photo's texture to the frustum.
 */
#include "pictures/pclPhoto.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Vcl/Jpeg.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqTexture.h"
#include "core/CPPPluginResIDs.h"
#include "core/PointCloudSettings.h"
#include "core/pclMessage.h"
#include "core/pclRenderOption.h"
#include "pictures/pclPictureModel.h"
#include "pictures/pclShootingLocation.h"
#include "project/WriteXMLObject.h"

namespace {

// The comma expression turns the registration call into an initialiser, so the class is registered
// during static initialisation, before an object of it can be restored by name.
[[maybe_unused]] const bool registered = (pclDBObjectClass::RegisterClass<pclPhotoProxyClass>(), true);

// How far outside the horizontal field a colour is still looked up: 0.05 degrees.
constexpr double kColorTolerance = 0.0008726646259971648;
// Id of the text looked up first; the English wording in FileNotFoundMessage is the fallback.
constexpr int kFileNotFoundText = 2900;

[[noreturn]] void InvalidJpg() { throw EZqError("Invalid JPG File"); }

// In single precision, as the frustum keeps its sphere.
float Distance(const TPoint3S& a, const TPoint3S& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}


// Only the first %s is replaced; a text without one is returned as it stands.
std::string FileNotFoundMessage(const std::string& aFilename) {
  std::string text = pclTextOr(kFileNotFoundText, "The image file '%s' is not found.");
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, aFilename);
  return text;
}

}  // namespace

// ---------------------------------------------------------------- size probe

namespace {

// The probe over a source of aSize bytes, read two at a time by aWord at a
// position; it only moves forward.
template <class Word>
bool ProbeJpeg(size_t aSize, Word&& aWord, int& aWidth, int& aHeight) {
  // pos never passes aSize: each advance is checked against the bytes left first. The unsigned
  // aSize - pos therefore cannot wrap round.
  size_t pos = 0;
  auto word = [&]() -> unsigned {
    if (aSize - pos < 2) InvalidJpg();
    const unsigned value = aWord(pos);
    pos += 2;
    return value;
  };
  if (aSize < 2 || word() != 0xFFD8) InvalidJpg();
  for (;;) {
    const unsigned marker = word();
    // C0 to CF are the frame headers, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditioning), which share the range but carry no picture size.
    if (marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 && marker != 0xFFC8 && marker != 0xFFCC) break;
    // An end-of-image marker before a frame header means there is no size to find.
    if (marker == 0xFFD9 || pos + 1 >= aSize) InvalidJpg();
    // Each segment moves the probe forward by at least its own length field.
    const unsigned length = word();
    // The length counts its own two bytes, already read. A segment with marker at 2 and length 16
    // has pos at 6 here and continues at 6 + 14 = 20. A length below 2 would wrap in the
    // subtraction.
    if (length < 2 || length - 2 > aSize - pos) InvalidJpg();
    pos += length - 2;
    if (pos + 1 >= aSize) InvalidJpg();
  }
  // The frame header: length, sample precision, height, width.
  if (aSize - pos < 7) InvalidJpg();
  // Skips the two length bytes and the precision byte. Height comes before width: 0B B8 0F A0
  // gives height 3000, width 4000.
  pos += 3;
  aHeight = static_cast<int>(word());
  aWidth = static_cast<int>(word());
  return true;
}

}  // namespace

// JPEG numbers are big-endian, so the first byte is the high one on whatever machine this runs.
bool ReadJpegImageSize(const uint8_t* aData, size_t aSize, int& aWidth, int& aHeight) {
  return ProbeJpeg(
      aSize, [aData](size_t aPos) { return (unsigned{aData[aPos]} << 8) | aData[aPos + 1]; }, aWidth, aHeight);
}

bool ReadJpegImageSize(const std::string& aFilename, int& aWidth, int& aHeight) {
  // Opened at the end so that tellg gives the file size, which bounds the probe.
  std::ifstream file(aFilename, std::ios::binary | std::ios::ate);
  if (!file) throw EZqError("Cannot open file \"" + aFilename + "\"");
  const std::streamoff end = file.tellg();
  if (end < 0) throw EZqError("Cannot read file \"" + aFilename + "\"");
  // Only the headers are read, however large the photo.
  return ProbeJpeg(
      static_cast<size_t>(end),
      [&](size_t aPos) {
        unsigned char bytes[2] = {0, 0};
        // Seeks for each word because the probe jumps over segment contents; thumbnails and other
        // metadata are passed without being read.
        file.seekg(static_cast<std::streamoff>(aPos));
        if (!file.read(reinterpret_cast<char*>(bytes), 2)) throw EZqError("Cannot read file \"" + aFilename + "\"");
        return (unsigned{bytes[0]} << 8) | bytes[1];
      },
      aWidth, aHeight);
}

// ---------------------------------------------------------------- frustum

pclFrustumClass::pclFrustumClass(double aFOV, double avFOV) : p_FOV(aFOV), p_vFOV(avFOV) {}

int32_t pclFrustumClass::QueryInterface(const TGUID& aIID, void** aOut) {
  return AnswerInterface<IZqUnknown, IZqPclFrustum>(this, aIID, aOut) ? S_OK : E_NOINTERFACE;
}

// The planes are only marked stale here and rebuilt at the next query, so several changes in a row
// cost one rebuild.
void pclFrustumClass::SetCoordinateSystem(const ZqLinearTransformClass& aTransform) {
  p_CoordinateSystem.Assign(aTransform);
  ClearPlanes();
}

void pclFrustumClass::SetFOV(double aValue) {
  if (!(p_FOV == aValue)) p_FOV = aValue;
  ClearPlanes();
}
void pclFrustumClass::SetvFOV(double aValue) {
  if (!(p_vFOV == aValue)) p_vFOV = aValue;
  ClearPlanes();
}
void pclFrustumClass::SetNearDistance(double aValue) {
  if (!(p_NearDistance == aValue)) p_NearDistance = aValue;
  ClearPlanes();
}
void pclFrustumClass::SetFarDistance(double aValue) {
  if (!(p_FarDistance == aValue)) p_FarDistance = aValue;
  ClearPlanes();
}

// The flag is set after MakePlanes returns, so an exception there leaves the planes invalid and
// the next query tries again. Every reader of the corners, planes or sphere has to come through
// here first.
void pclFrustumClass::CheckPlanes() {
  if (p_PlaneValid) return;
  MakePlanes();
  p_PlaneValid = true;
}

TPoint3S pclFrustumClass::GetCentroid() {
  CheckPlanes();
  return p_Centroid;
}

float pclFrustumClass::GetRadius() {
  CheckPlanes();
  return p_Radius;
}

// Derives corners, planes and bounding sphere in scene space from the fields of view, the two
// distances and the transform.
void pclFrustumClass::MakePlanes() {
  const double tx = std::tan(p_FOV / 2), ty = std::tan(p_vFOV / 2);
  auto corners = [&](double d, std::array<TPoint3D, 4>& aOut) {
    // Seen in the photo the order is top left, bottom left, bottom right, top right, as +X is left
    // and +Y is top. The plane windings below and the texture coordinates in RenderOpenGL depend
    // on it.
    const TPoint3D local[4] = {{tx * d, ty * d, d}, {tx * d, -ty * d, d}, {-tx * d, -ty * d, d}, {-tx * d, ty * d, d}};
    for (size_t i = 0; i < 4; ++i) aOut[i] = p_CoordinateSystem.Transform(local[i]);
  };
  corners(p_NearDistance, p_NearClip);
  corners(p_FarDistance, p_FarClip);
  const auto& N = p_NearClip;
  const auto& F = p_FarClip;
  auto plane = [](const TPoint3D& a, const TPoint3D& b, const TPoint3D& c, const TPoint3D& on) {
    PlaneType p;
    // The winding of a, b, c decides the side the normal points to. For the near plane the edges
    // run along +X and then +Y, so the normal is +Z, into the frustum; Inside needs all six to
    // point inwards.
    p.Normal = Normalise(CrossProduct(b - a, c - b));
    p.d = DotProduct(p.Normal, on);
    return p;
  };
  // In order: near, far, top, right, left, bottom.
  p_Plane[0] = plane(N[2], N[1], N[0], N[0]);
  p_Plane[1] = plane(F[0], F[1], F[2], F[0]);
  p_Plane[2] = plane(N[0], F[0], F[3], F[0]);
  p_Plane[3] = plane(N[3], F[3], F[2], F[3]);
  p_Plane[4] = plane(N[1], F[1], F[0], F[1]);
  p_Plane[5] = plane(N[2], F[2], F[1], F[2]);
  TPoint3S sum{0, 0, 0};
  for (size_t i = 0; i < 4; ++i) {
    const TPoint3S n = ToPoint3S(N[i]), f = ToPoint3S(F[i]);
    sum = {sum.x + n.x + f.x, sum.y + n.y + f.y, sum.z + n.z + f.z};
  }
  // The mean of the eight corners lies on the camera axis halfway between the faces, at depth 0.55
  // for distances 0.1 and 1. The radius then reaches the farthest corner.
  p_Centroid = {sum.x / 8, sum.y / 8, sum.z / 8};
  p_Radius = 0;
  for (size_t i = 0; i < 4; ++i) {
    p_Radius = std::max(p_Radius, Distance(p_Centroid, ToPoint3S(N[i])));
    p_Radius = std::max(p_Radius, Distance(p_Centroid, ToPoint3S(F[i])));
  }
}

bool pclFrustumClass::Inside(const TPoint3D& aPoint) {
  CheckPlanes();
  // Cheap rejection by the sphere before six dot products. A point exactly on a plane counts as
  // inside; the negated test below also refuses a NaN.
  if (Distance(p_Centroid, ToPoint3S(aPoint)) > p_Radius) return false;
  for (const PlaneType& plane : p_Plane)
    if (!(DotProduct(plane.Normal, aPoint) - plane.d >= 0)) return false;
  return true;
}

// Linear in the angle, not in the tangent, matching the column and row in DoGetColor. With a 60
// degree field a point 15 degrees to the left has a = -15, so x = (-15 + 30) / 60 = 0.25. Angles
// are compared in radians.
TDoublePoint pclFrustumClass::GetProjectUV(const TPoint3D& aPoint) {
  const TPoint3D q = UnTransform(aPoint);
  const double a = std::atan2(-q.x, q.z), b = std::atan2(-q.y, q.z);
  TDoublePoint uv;
  uv.x = std::abs(a) <= p_FOV / 2 ? (a + p_FOV / 2) / p_FOV : -1;
  uv.y = std::abs(b) <= p_vFOV / 2 ? (b + p_vFOV / 2) / p_vFOV : -1;
  return uv;
}

void pclFrustumClass::RenderOpenGL(pclRenderOptionClass* aOption, IZqTexture* aTexture) {
  (void)aOption;
  CheckPlanes();
  // Saves enables, line state and current colour, so the stipple and width set here do not leak
  // and the caller's colour is back after the pop. Both exits must pop exactly once.
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
  try {
    // Lets the colour chosen by the caller show on the lines even when lighting is on.
    glEnable(GL_COLOR_MATERIAL);
    glLineWidth(aTexture ? 2.0f : 1.0f);
    glBegin(GL_LINES);
    for (size_t i = 0; i < 4; ++i) {
      glVertex3d(p_NearClip[i].x, p_NearClip[i].y, p_NearClip[i].z);
      glVertex3d(p_FarClip[i].x, p_FarClip[i].y, p_FarClip[i].z);
    }
    glEnd();
    // The pattern 0xC3C3 repeats as four pixels on, four off, which dashes the two face outlines;
    // the four edges above stay solid.
    glLineStipple(1, 0xC3C3);
    glEnable(GL_LINE_STIPPLE);
    for (const auto* face : {&p_NearClip, &p_FarClip}) {
      glBegin(GL_LINE_LOOP);
      for (const TPoint3D& p : *face) glVertex3d(p.x, p.y, p.z);
      glEnd();
    }
    glDisable(GL_LINE_STIPPLE);
    if (aTexture)
      if (IZqProjectForRoad* project = ZqOpenProject()) {
        const TPoint3S vertices[4] = {ToPoint3S(p_FarClip[0]), ToPoint3S(p_FarClip[1]), ToPoint3S(p_FarClip[2]),
                                      ToPoint3S(p_FarClip[3])};
        const TPoint3S normals[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
        // Pairs follow the far corners: top left (0, 1), bottom left (0, 0), bottom right (1, 0),
        // top right (1, 1). Here v grows upwards, the reverse of GetProjectUV.
        const float uv[8] = {0, 1, 0, 0, 1, 0, 1, 1};
        double modelView[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        project->DrawPolygon(4, vertices, normals, uv, TZqColorF{1, 1, 1, 0.5f}, 0, false, aTexture, modelView, 0.0, 1,
                             0);
      }
  } catch (...) {
    glColor4f(1, 1, 1, 1);
    glLineWidth(1);
    glPopAttrib();
    throw;
  }
  glColor4f(1, 1, 1, 1);
  glLineWidth(1);
  glPopAttrib();
}

// ---------------------------------------------------------------- photo proxy

void pclPhotoProxyClass::AfterConstruction() {
  pclCustomPictureProxyClass::AfterConstruction();
  p_Frustum = Create<pclFrustumClass>(FOV(), vFOV());
}

// The base is taken down while the frustum still exists; GetFrustum and the containment tests must
// not be used afterwards.
void pclPhotoProxyClass::BeforeDestruction() {
  pclCustomPictureProxyClass::BeforeDestruction();
  p_Frustum.reset();
}

// The attribute names must stay the same as those compared in RestoreAttribute, or saved projects
// lose the values.
void pclPhotoProxyClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclCustomPictureProxyClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("Filename", p_Filename);
  aWriter.SetAttribute("Filepath", p_Filepath);
}

void pclPhotoProxyClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "Filename")
    SetFilename(aValue);
  else if (aName == "Filepath")
    SetFilepath(aValue);
  else
    pclCustomPictureProxyClass::RestoreAttribute(aName, aValue);
}

void pclPhotoProxyClass::FixupProperties() {
  pclCustomPictureProxyClass::FixupProperties();
  // A picture lives in its model's collection of pictures.
  auto* collection = dynamic_cast<pclPictureProxyCollectionClass*>(Parent());
  if (pclPictureModelClass* model = collection ? collection->Model() : nullptr)
    p_Frustum->SetFarDistance(model->Settings().Defaults().LaserReachLength());
  // Placement needs the restored location and angles, so it waits until here.
  DoLocationNotify(Location());
}

void pclPhotoProxyClass::SetFilename(const std::string& aValue) {
  if (p_Filename == aValue) return;
  p_Filename = aValue;
  p_PictureSizeValid = false;
}

void pclPhotoProxyClass::SetFilepath(const std::string& aValue) {
  if (p_Filepath == aValue) return;
  p_Filepath = aValue;
  p_PictureSizeValid = false;
}

// A failed read raises and leaves the flag unset, so the next request measures again. A new name
// or path also unsets it.
void pclPhotoProxyClass::CheckPictureSize() {
  if (p_PictureSizeValid) return;
  // The file measured is the one that is loaded.
  ReadJpegImageSize(p_Filepath, p_Width, p_Height);
  p_PictureSizeValid = true;
}

int pclPhotoProxyClass::GetWidth() {
  CheckPictureSize();
  return p_Width;
}

int pclPhotoProxyClass::GetHeight() {
  CheckPictureSize();
  return p_Height;
}

// Pitch and yaw are each measured against the viewing axis on their own, in radians: positive yaw
// is towards the left edge, positive pitch towards the top.
pclPolarDataType pclPhotoProxyClass::PointToPolar(const TPoint3D& aPoint) {
  const TPoint3D q = p_Frustum->UnTransform(aPoint);
  pclPolarDataType polar;
  polar.R = std::sqrt(DotProduct(q, q));
  polar.Pitch = Atan2(q.y, q.z, 1e-50);
  polar.Yaw = Atan2(q.x, q.z, 1e-50);
  return polar;
}

pclCustomPictureClassReference pclPhotoProxyClass::GetInstanceClass() { return pclPictureClassOf<pclPhotoClass>(); }

// The path is what gets tested, while the warning shows the name. A null aMsg makes it a silent
// check, and the error_code overload keeps file system errors from throwing.
bool pclPhotoProxyClass::DoValidate(pclMessageClass* aMsg) {
  std::error_code error;
  if (!p_Filepath.empty() && std::filesystem::is_regular_file(p_Filepath, error)) return true;
  if (aMsg) aMsg->Add(pclMsgDlgType::mtWarning, FileNotFoundMessage(p_Filename));
  return false;
}

// Depth along the viewing axis as a share of the far distance: 0 at the camera, 1 on the far face,
// negative behind the camera.
double pclPhotoProxyClass::DoCalculateND(const TPoint3D& aPoint) {
  return p_Frustum->UnTransform(aPoint).z / p_Frustum->FarDistance();
}

// Angular distance from the axis over the length of the half-field tangents. With fields of 60 and
// 40 degrees the divisor is about 0.68, so a point 15 degrees to the side (0.262 rad) gives about
// 0.38.
double pclPhotoProxyClass::DoCalculateNL(const TPoint3D& aPoint) {
  const pclPolarDataType polar = PointToPolar(aPoint);
  const double tx = std::tan(FOV() / 2), ty = std::tan(vFOV() / 2);
  return std::sqrt(polar.Yaw * polar.Yaw + polar.Pitch * polar.Pitch) / std::sqrt(tx * tx + ty * ty);
}

void pclPhotoProxyClass::DoChangePositionProperty() {
  pclCustomPictureProxyClass::DoChangePositionProperty();
  DoLocationNotify(Location());
}

void pclPhotoProxyClass::DoLocationNotify(TObject* aSender) {
  pclCustomPictureProxyClass::DoLocationNotify(aSender);
  // The frustum exists only between AfterConstruction and BeforeDestruction; a notice outside that
  // span has nothing to place.
  if (!p_Frustum) return;
  auto transform = Create<ZqLinearTransformClass>();
  // The turns are applied before the location's transform, pitch then yaw; rotations do not
  // commute, so the order matters. The angles are kept in radians and the rotation calls take
  // degrees. Without a location the frustum stays at the origin.
  transform->ApplyRotationX(RadToDeg(Pitch()));
  transform->ApplyRotationY(RadToDeg(Yaw()));
  if (pclShootingLocationClass* location = Location()) transform->ApplyTransformation(location->GetCoordinateSystem());
  p_Frustum->SetCoordinateSystem(*transform);
  p_Frustum->SetFOV(FOV());
  p_Frustum->SetvFOV(vFOV());
}

void pclPhotoProxyClass::DoRenderOpenGL(pclRenderOptionClass* aOption) {
  if (!aOption || !aOption->ViewSetting()) return;
  const PointCloudViewSettingClass& view = *aOption->ViewSetting();
  if (!view.PictureFrustum()) return;
  // Photos of the current location are red and may carry their texture; the others are white
  // outlines, drawn only when all locations are shown. Thus GetInstance is asked for the picture
  // of the current location only.
  const bool current = Location() && aOption->CurrentObject() == Location();
  const bool all = view.FrustumShowingMethod() == pclFrustumShowingMethodType::_fsmAllLocations;
  if (!all && !current) return;
  IZqTexture* texture = nullptr;
  if (current) {
    glColor3f(1, 0, 0);
    if (view.PictureShowing())
      if (auto* photo = dynamic_cast<pclPhotoClass*>(GetInstance())) {
        photo->MakeTextureObject();
        texture = photo->Texture();
      }
  } else {
    glColor3f(1, 1, 1);
  }
  p_Frustum->RenderOpenGL(aOption, texture);
}

void pclPhotoProxyClass::PrepareInstance(pclCustomPictureClass* aPicture) {
  pclCustomPictureProxyClass::PrepareInstance(aPicture);
  auto* photo = dynamic_cast<pclPhotoClass*>(aPicture);
  if (!photo) return;
  std::error_code error;
  if (!p_Filepath.empty() && std::filesystem::is_regular_file(p_Filepath, error)) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(p_Filepath);
    jpeg.AssignTo(photo->Bitmap());
    // One fixed format, whatever the JPEG decoded to.
    photo->Bitmap().SetPixelFormat(pf24bit);
    p_FileExists = true;
    const int height = photo->Bitmap().GetHeight();
    // Width over height: 4000 by 3000 gives 1.33. An empty bitmap gets 1 instead of a division by
    // zero.
    p_AspectRatio = height > 0 ? static_cast<double>(photo->Bitmap().GetWidth()) / height : 1.0;
  } else {
    p_FileExists = false;
    // The texture goes together with the pixels, so a missing file does not leave the former
    // picture on the far face.
    photo->ClearTextureObject();
    photo->Bitmap().SetPixelFormat(pf32bit);
    photo->Bitmap().SetSize(0, 0);
    p_AspectRatio = 1;
  }
}

int32_t pclPhotoProxyClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPclPhotoProxy>(this, aIID, aOut)) return S_OK;
  return pclCustomPictureProxyClass::QueryInterface(aIID, aOut);
}

// ---------------------------------------------------------------- loaded photo

int pclBitmapMemorySize(const TBitmap& aBitmap) {
  const int64_t w = aBitmap.GetWidth(), h = aBitmap.GetHeight();
  int64_t bytes = 0;
  switch (aBitmap.GetPixelFormat()) {
    case pf1bit: bytes = h * ((w + 7) / 8); break;
    case pf4bit: bytes = h * ((w + 1) / 2); break;
    case pf8bit: bytes = w * h; break;
    case pf15bit:
    case pf16bit: bytes = w * 2 * h; break;
    case pf24bit: bytes = w * 3 * h; break;
    case pf32bit: bytes = w * 4 * h; break;
    default: throw EZqError("Invalid PixelFormat");
  }
  return static_cast<int>(bytes + 8);
}

pclPhotoClass::pclPhotoClass(pclCustomPictureProxyClass* aProxy) : pclCustomPictureClass(aProxy) {}

// The texture is released while this object is still whole, before the base's own teardown.
void pclPhotoClass::BeforeDestruction() {
  ClearTextureObject();
  pclCustomPictureClass::BeforeDestruction();
}

pclPhotoProxyClass* pclPhotoClass::Photo() const { return dynamic_cast<pclPhotoProxyClass*>(Proxy()); }

TColor3BA pclPhotoClass::DoGetColor(const TPoint3D& aPoint) {
  pclPhotoProxyClass* photo = Photo();
  if (!photo) return ZERO_COLOR3BA;
  const pclPolarDataType polar = photo->PointToPolar(aPoint);
  const double fov = photo->GetFrustum().FOV(), vfov = photo->GetFrustum().vFOV();
  // Only the horizontal angle raises. For 60 degrees over 4000 columns the tolerance is about 3
  // columns; a point within it but off the bitmap gets the empty colour below.
  if (std::abs(polar.Yaw) - fov / 2 > kColorTolerance) throw pclNoColorError();
  const int w = p_Bitmap.GetWidth(), h = p_Bitmap.GetHeight();
  // Minus because positive yaw is left, where columns start: yaw 15 of a 60 degree field on 4000
  // columns gives 2000 - 0.5 * 2000 = 1000. Truncation goes towards zero, so -0.6 still lands in
  // column 0.
  const double column = std::trunc(w / 2.0 + (-2 * polar.Yaw / fov) * (w / 2.0));
  const double row = std::trunc(h / 2.0 + (-2 * polar.Pitch / vfov) * (h / 2.0));
  // Written as a negation so that a NaN is refused too, before the casts to int. An empty bitmap
  // always ends here.
  if (!(column >= 0 && column < w && row >= 0 && row < h)) return ZERO_COLOR3BA;
  const TRGBA pixel = p_Bitmap.GetPixel(static_cast<int>(column), static_cast<int>(row));
  return {pixel.R, pixel.G, pixel.B, 0.0f};
}

void pclPhotoClass::DoStretchDraw(TZqCanvas& aCanvas, const TRect& aRect) {
  pclPhotoProxyClass* photo = Photo();
  // FileExists tells what PrepareInstance found when it last ran, not the state of the disk now.
  if (photo && photo->FileExists()) {
    aCanvas.StretchDraw(aRect, p_Bitmap);
    return;
  }
  const std::string text = "File not found.";
  const int x = (aRect.Left + aRect.Right - aCanvas.TextWidth(text)) / 2;
  const int y = (aRect.Top + aRect.Bottom - aCanvas.TextHeight(text)) / 2;
  aCanvas.TextRect(aRect, x, y, text);
}

void pclPhotoClass::MakeTextureObject() {
  // Returns early once made. Without an open project nothing is kept, so a later call can still
  // succeed.
  if (p_textureObject || int64_t{p_Bitmap.GetWidth()} * p_Bitmap.GetHeight() < 16) return;
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project) return;
  IZqTexture* texture = project->CreateEmptyTexture();
  if (!texture) return;
  // Ownership is taken before the calls that may raise; p_Texture is only a second view of the
  // same object.
  p_textureObject.reset(texture->GetSelf());
  p_Texture = texture;
  texture->SetSwitches(true, false);
  texture->SetBitmap(p_Bitmap);
  TZqOpenGL* view = nullptr;
  if (IZqMainForm* form = theApplicationServices->GetMainForm()) view = form->GetOpenGL();
  texture->PrepareForView(view, nullptr);
}

void pclPhotoClass::ClearTextureObject() {
  if (!p_textureObject) return;
  // The release goes through the interface, so it must come before the owning object is destroyed.
  if (p_Texture) p_Texture->ReleaseTexture();
  p_Texture = nullptr;
  p_textureObject.reset();
}
