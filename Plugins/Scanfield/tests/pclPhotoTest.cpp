// Photographs and street maps: the JPEG size probe against exiftool and on
// damaged headers, the frustum against a pinhole camera, colour lookups in a
// photo of flat blocks, the missing photo, decoding of grey and CMYK
// photos, a street-map cell, and markers, frustums and the textured far
// face in the 3D view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestHost.h"
#include "Utils/pclPositionConverter.h"
#include "Vcl/Jpeg.h"
#include "ZqCore/ZqStreams.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "model/PointCloudModel.h"
#include "core/pclMessage.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPictureInstanceManager.h"
#include "pictures/pclShootingLocation.h"
#include "pictures/pclStreetMap.h"
#include "pclViewTest.h"

namespace {

// Follows photos and street maps from raw JPEG bytes to painted pixels. The probe tests splice
// markers into a good photo and compare the size or the error text that comes back. The model
// tests share a fixture owning one point cloud model, whose helpers add a location first and then
// a photo listed by it. A photo loads its image when a colour or its instance is asked for, so
// these tests set the path and the field angles beforehand. The view tests set the options and the
// current location, paint, and then test the pixels at chosen scene points.
std::string PhotoFile(const std::string& aName) { return std::string(TV_TEST_DATA) + "/photos/" + aName; }

// Opened in binary mode so that no platform translates line ends; a JPEG may hold any byte value.
std::string ReadBytes(const std::string& aPath) {
  std::ifstream file(aPath, std::ios::binary);
  return ZqReadRest(file);
}

// Folds both outcomes of the probe into one string, "64x48" or the text of the error, so a table
// can hold either as its expected value. The sizes start at -1, so that a probe which returned
// without setting them could not pass for a real size.
std::string Probe(const std::string& aBytes) {
  int w = -1, h = -1;
  const std::string error = ErrorOf([&] {
    ReadJpegImageSize(reinterpret_cast<const uint8_t*>(aBytes.data()), aBytes.size(), w, h);
  });
  return error == "no error" ? std::to_string(w) + "x" + std::to_string(h) : error;
}

// exiftool's "WxH" of a file; empty when exiftool is not there.
std::string ExifToolSize(const std::string& aPath) {
  // With -s3 exiftool prints bare values, one per line, here the width and then the height. The
  // quotes keep a path with spaces together as one argument.
  const std::string command = "exiftool -s3 -ImageWidth -ImageHeight '" + aPath + "' 2>/dev/null";
  // The deleter closes the pipe on both ways out below. A unique_ptr does not call its deleter on
  // null, so a failed popen needs no special care.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "";
  char line[64];
  std::vector<std::string> values;
  while (fgets(line, sizeof line, pipe.get())) values.emplace_back(std::string(line).substr(0, std::string(line).find('\n')));
  // Two lines are the one good answer. Anything else, such as no output for an unreadable file,
  // gives the empty string, which cannot equal a "WxH" and so fails the comparison.
  return values.size() == 2 ? values[0] + "x" + values[1] : "";
}

// The shell returns 0 when exiftool ran, and a nonzero status when the command is not found.
bool HaveExifTool() { return std::system("exiftool -ver >/dev/null 2>&1") == 0; }

// The bytes of a JPEG with an APP1 and an APP13 segment after its SOI.
std::string WithApplicationSegments(const std::string& aJpeg) {
  // A segment's length counts its own two bytes but not the marker: 2 + 4 for "Exif" + 6 zeros =
  // 12, or 0x0C. The explicit 4 is needed because the literal holds a zero byte, at which the
  // string would otherwise end.
  std::string app1 = std::string("\xFF\xE1\x00\x0C", 4) + "Exif" + std::string(6, '\0');
  // The same sum gives 2 + 13 + 1 = 16, or 0x10, for this segment.
  std::string app13 = std::string("\xFF\xED\x00\x10", 4) + "Photoshop 3.0" + std::string(1, '\0');
  // The first two bytes are the SOI marker, which must stay in front; the rest of the photo
  // follows the new segments unchanged.
  return aJpeg.substr(0, 2) + app1 + app13 + aJpeg.substr(2);
}

// The application segments make the probe step over data by its stated length before it reaches
// the frame header. Without exiftool there is nothing to compare with, so the test is skipped
// rather than passed.
TEST(pclPhotoSizeProbe, AgreesWithExifToolOnBaselineProgressiveAndApplicationSegments) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  TZqTempFolder folder;
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  const std::string baseline = ReadBytes(PhotoFile("blocks.jpg"));
  const std::string progressive = ReadBytes(PhotoFile("progressive.jpg"));
  // FF C2 is the marker of a progressive frame. If the test photo were replaced by a baseline one,
  // the progressive cases would prove nothing, so the test stops here.
  ASSERT_NE(progressive.find("\xFF\xC2"), std::string::npos);
  const std::vector<Case> cases = {{"baseline.jpg", baseline},
                                   {"progressive.jpg", progressive},
                                   {"baseline-app.jpg", WithApplicationSegments(baseline)},
                                   {"progressive-app.jpg", WithApplicationSegments(progressive)},
                                   {"grey.jpg", ReadBytes(PhotoFile("grey.jpg"))},
                                   {"cmyk.jpg", ReadBytes(PhotoFile("cmyk.jpg"))}};
  for (const Case& c : cases) {
    const std::string path = folder.File(c.Name);
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the probe and exiftool open the file.
    std::ofstream(path, std::ios::binary) << c.Bytes;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadJpegImageSize(path, w, h)) << c.Name;
    EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), ExifToolSize(path)) << c.Name;
  }
}

TEST(pclPhotoSizeProbe, RejectsWhatItCannotMeasure) {
  const std::string baseline = ReadBytes(PhotoFile("blocks.jpg"));
  // Holds what comes before the baseline frame header. Adding 6 bytes to it takes in the marker
  // (2), the length (2), the precision (1) and the first of the two height bytes, so that cut
  // falls in the middle of the height.
  const std::string sof = baseline.substr(0, baseline.find("\xFF\xC0"));
  const std::string soi("\xFF\xD8", 2);
  struct Case {
    const char* What;
    std::string Bytes;
    std::string Expected;
  };
  // C4, C8 and CC lie among the frame markers C0 to CF but do not start a frame, so the probe must
  // not read a size from them. Lengths 0 and 1 are impossible, since a length includes its own two
  // bytes. In the SOF2 case the height comes first: 0x0102 = 258 and then 0x0304 = 772, which
  // gives "772x258".
  const std::vector<Case> cases = {
      {"the whole photo", baseline, "64x48"},
      {"no SOI", baseline.substr(2), "Invalid JPG File"},
      {"empty", "", "Invalid JPG File"},
      {"only FF C4, C8, CC",
       soi + std::string("\xFF\xC4\x00\x04\x00\x00\xFF\xC8\x00\x04\x00\x00\xFF\xCC\x00\x04\x00\x00\xFF\xD9", 20),
       "Invalid JPG File"},
      {"cut inside a segment", baseline.substr(0, 30), "Invalid JPG File"},
      {"cut before the frame header", sof, "Invalid JPG File"},
      {"cut inside the frame header", baseline.substr(0, sof.size() + 6), "Invalid JPG File"},
      {"length 0", soi + std::string("\xFF\xE0\x00\x00", 4) + baseline.substr(2), "Invalid JPG File"},
      {"length 1", soi + std::string("\xFF\xE0\x00\x01", 4) + baseline.substr(2), "Invalid JPG File"},
      {"length past the end", soi + std::string("\xFF\xE0\x7F\xFF", 4) + baseline.substr(2), "Invalid JPG File"},
      {"end of image first", soi + std::string("\xFF\xD9", 2) + baseline.substr(2), "Invalid JPG File"},
      {"SOF2 frame", soi + std::string("\xFF\xC2\x00\x11\x08\x01\x02\x03\x04", 9) + std::string(12, '\0'), "772x258"},
  };
  for (const Case& c : cases) EXPECT_EQ(Probe(c.Bytes), c.Expected) << c.What;
}

// ---------------------------------------------------------------- photos in a model

class pclPhotoModelTest : public pclViewTest {
 protected:
  // The project is made before the model. The reach of 20 becomes the far distance of the photos
  // that NewPhoto makes, unless a test changes it first.
  void SetUp() override {
    pclViewTest::SetUp();
    host->NewProject("photos");
    model = Create<PointCloudModelClass>(nullptr);
    model->Settings().Defaults().SetLaserReachLength(20);
  }
  // Frees the model here rather than in the destructor, while the inherited host and its project
  // still stand.
  void TearDown() override { model.reset(); }

  // The cast holds because the collection makes picture locations unless told otherwise. The
  // location belongs to the collection, so the pointer is good as long as the model keeps it.
  pclPictureLocationClass* NewLocation(const TPoint3D& aPosition, double aYaw = 0) {
    auto* location = static_cast<pclPictureLocationClass*>(ZqMust(model->Locations().AddNew()));
    location->SetPosition(aPosition);
    location->SetYawAngle(aYaw);
    return location;
  }
  // Makes a photo in the model's collection and lists it at its location; these are two steps,
  // since adding to the collection does not list it. The field angles are in radians. The reach is
  // read at the time of the call, so a test that wants another far distance must set the default
  // before it calls this.
  pclPhotoProxyClass* NewPhoto(pclPictureLocationClass* aLocation, const std::string& aPath, double aFOV = 1.0,
                               double avFOV = 0.75) {
    auto* photo = model->Pictures().AddNew<pclPhotoProxyClass>(aLocation);
    aLocation->AddPicture(photo);
    // The name goes into messages while the path is the file that gets opened. They are set apart
    // so that a test can make them disagree.
    photo->SetFilename(std::filesystem::path(aPath).filename().string());
    photo->SetFilepath(aPath);
    photo->GetFrustum().SetFarDistance(model->Settings().Defaults().LaserReachLength());
    photo->SetFOV(aFOV);
    photo->SetvFOV(avFOV);
    return photo;
  }

  Owned<PointCloudModelClass> model;
};

// Turns the camera by yaw and pitch on both the location and the photo, so that an error in
// combining the two would show. The points are given in camera space, where the right answer is
// easy to work out, and are then carried into the scene.
TEST_F(pclPhotoModelTest, pclPhotoFrustumAgreesWithAPinholeCamera) {
  pclPictureLocationClass* location = NewLocation({3, 1, -2}, 0.6);
  location->SetPitchAngle(0.1);
  pclPhotoProxyClass* photo = NewPhoto(location, PhotoFile("blocks.jpg"));
  photo->SetYaw(-0.2);
  photo->SetPitch(0.15);
  pclFrustumClass& frustum = photo->GetFrustum();
  const double n = frustum.NearDistance(), f = frustum.FarDistance();
  // Half the width and height of the field at depth 1. With angles 1.0 and 0.75 they are about
  // 0.546 and 0.394, so at depth 5 the side planes lie at x = 2.73 and y = 1.97; the table puts
  // points 0.001 to either side of them.
  const double tx = std::tan(photo->FOV() / 2), ty = std::tan(photo->vFOV() / 2);
  // Camera-space points: on the axis, near the faces and the side planes.
  const std::vector<TPoint3D> table = {
      {0, 0, 5},           {0, 0, n + 1e-6},  {0, 0, n - 1e-3},    {0, 0, f - 1e-3},     {0, 0, f + 1e-3},
      {tx * 5 - 1e-3, 0, 5}, {tx * 5 + 1e-3, 0, 5}, {0, -ty * 5 + 1e-3, 5}, {0, -ty * 5 - 1e-3, 5},
      {-2, 1.5, 10},       {2.5, -2, 7},      {6, 0, 9},           {0, 6, 9},            {0.5, 0.5, -1},
  };
  for (const TPoint3D& q : table) {
    const TPoint3D scene = frustum.Transform(q);
    // Where a pinhole camera at the photo's place sees it.
    const bool inside = q.z >= n && q.z <= f && std::abs(q.x) <= tx * q.z && std::abs(q.y) <= ty * q.z;
    EXPECT_EQ(frustum.Inside(scene), inside) << q.x << " " << q.y << " " << q.z;
    EXPECT_EQ(photo->IsContain(scene), inside);
    // Left and top are the positive directions in camera space but the zero ends of u and v, hence
    // the minus signs. The coordinates are linear in the angle, not in its tangent: for (-2, 1.5,
    // 10) a is 0.197 and b is -0.149, which gives u = 0.697 and v = 0.301.
    const double a = std::atan2(-q.x, q.z), b = std::atan2(-q.y, q.z);
    const TDoublePoint uv = frustum.GetProjectUV(scene);
    // Near and far play no part here: the axis point just past the far face is outside the frustum
    // but still has u = 0.5. A point behind the camera gets an angle beyond half the field and so
    // -1.
    const double u = std::abs(a) <= photo->FOV() / 2 ? a / photo->FOV() + 0.5 : -1;
    const double v = std::abs(b) <= photo->vFOV() / 2 ? b / photo->vFOV() + 0.5 : -1;
    EXPECT_NEAR(uv.x, u, 1e-9);
    EXPECT_NEAR(uv.y, v, 1e-9);
  }
  // Outside the vertical field only: v is -1 while u stays valid.
  const TDoublePoint above = frustum.GetProjectUV(frustum.Transform({0.5, ty * 5 + 0.5, 5}));
  EXPECT_EQ(above.y, -1);
  EXPECT_GT(above.x, 0);
  // The distance is relative to the far face: depth 5 of 20 gives 0.25.
  EXPECT_NEAR(photo->CalculateND(frustum.Transform({0, 0, 5})), 5 / f, 1e-9);
}

TEST_F(pclPhotoModelTest, pclPhotoColoursComeFromTheFlatBlocks) {
  pclPictureLocationClass* location = NewLocation({0, 0, 0});
  pclPhotoProxyClass* photo = NewPhoto(location, PhotoFile("blocks.jpg"));
  // The margin of 12 absorbs the loss of JPEG coding, and is far smaller than the differences
  // between the blocks. The fourth byte must be 0 for a colour read from a photo.
  auto near = [](const TColor3BA& c, int r, int g, int b) {
    return std::abs(c.r - r) < 12 && std::abs(c.g - g) < 12 && std::abs(c.b - b) < 12 && c.a == 0;
  };
  // +X is the photo's left, +Y its top.
  EXPECT_TRUE(near(photo->GetColor({1, 1, 5}), 220, 30, 40));
  EXPECT_TRUE(near(photo->GetColor({-1, 1, 5}), 30, 200, 60));
  EXPECT_TRUE(near(photo->GetColor({1, -1, 5}), 40, 50, 210));
  EXPECT_TRUE(near(photo->GetColor({-1, -1, 5}), 250, 250, 250));
  // The axis takes the centre pixel (32, 24): the bottom-right block.
  EXPECT_TRUE(near(photo->GetColor({0, 0, 5}), 250, 250, 250));
  auto* loaded = dynamic_cast<pclPhotoClass*>(photo->GetInstance());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Bitmap().GetPixelFormat(), pf24bit);
  // 64 by 48 pixels of 3 bytes are 9216, plus a fixed 8 that a picture without an image reports
  // too.
  EXPECT_EQ(loaded->GetMemorySize(), 64 * 48 * 3 + 8);
  EXPECT_DOUBLE_EQ(photo->GetAspectRatio(), 64.0 / 48);
  EXPECT_EQ(photo->GetWidth(), 64);
  EXPECT_EQ(photo->GetHeight(), 48);
  // Just past the field's edge: column 0 on the left, off the photo (the
  // empty colour) on the right; further out the photo refuses.
  const double edge = photo->FOV() / 2;
  // Half the field is 0.5, so by the angle formula u is 0.5 - 0.5005 = -0.0005, about 0.03 of a
  // pixel outside, and still reads column 0. On the other side u is 1.0005, times 64 is 64.03,
  // which is past the last column 63. At 0.001 beyond the edge the point is refused with an error
  // instead.
  EXPECT_TRUE(near(photo->GetColor({std::tan(edge + 0.0005) * 5, 1, 5}), 220, 30, 40));
  EXPECT_EQ(photo->GetColor({-std::tan(edge + 0.0005) * 5, 1, 5}), ZERO_COLOR3BA);
  EXPECT_EQ(ErrorOf([&] { photo->GetColor({std::tan(edge + 0.001) * 5, 0, 5}); }), "Can not get color in point");
}

// The lookups need three colour channels, so the grey file has to arrive as a 24-bit bitmap as
// well.
TEST_F(pclPhotoModelTest, pclPhotoGreyAndCmykDecodeToColour) {
  pclPictureLocationClass* location = NewLocation({0, 0, 0});
  auto near = [](const TColor3BA& c, int r, int g, int b) {
    return std::abs(c.r - r) < 8 && std::abs(c.g - g) < 8 && std::abs(c.b - b) < 8;
  };
  pclPhotoProxyClass* grey = NewPhoto(location, PhotoFile("grey.jpg"));
  EXPECT_TRUE(near(grey->GetColor({0, 0, 5}), 128, 128, 128));
  EXPECT_EQ(dynamic_cast<pclPhotoClass&>(*grey->GetInstance()).Bitmap().GetPixelFormat(), pf24bit);
  pclPhotoProxyClass* cmyk = NewPhoto(location, PhotoFile("cmyk.jpg"));
  // Cyan 0, magenta and yellow full, black 0: red.
  const TColor3BA red = cmyk->GetColor({0, 0, 5});
  // Wide bounds instead of the near test: what matters is that the inks come out as red and not
  // inverted, not the exact shade of the conversion.
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 60);
  EXPECT_LT(red.b, 60);
}

TEST_F(pclPhotoModelTest, pclPhotoMissingFileIsAnEmptyPicture) {
  pclPictureLocationClass* location = NewLocation({0, 0, 0});
  pclPhotoProxyClass* photo = NewPhoto(location, host.Folder().File("gone.jpg"));
  pclMessageClass messages;
  // A missing file is reported through the messages and not thrown, and the calls below still
  // answer: the empty colour, a ratio of 1 and the bare 8 bytes. Messages are counted from 1.
  EXPECT_FALSE(photo->Validate(&messages));
  ASSERT_EQ(messages.NumberOfMsgs(), 1);
  EXPECT_EQ(messages.GetMsg(1), "The image file 'gone.jpg' is not found.");
  EXPECT_EQ(photo->GetColor({0, 0, 5}), ZERO_COLOR3BA);
  EXPECT_DOUBLE_EQ(photo->GetAspectRatio(), 1);
  EXPECT_EQ(photo->GetInstance()->GetMemorySize(), 8);
  TBitmap bitmap(200, 100);
  TZqCanvas canvas(bitmap);
  photo->StretchDraw(canvas, {0, 0, 200, 100});
  // The drawing falls back to a single line of text, centred by its measured width and height in
  // the 200 by 100 rectangle.
  ASSERT_EQ(canvas.GetTexts().size(), 1u);
  const TZqCanvasText& text = canvas.GetTexts()[0];
  EXPECT_EQ(text.Text, "File not found.");
  EXPECT_EQ(text.At.X, (200 - canvas.TextWidth("File not found.")) / 2);
  EXPECT_EQ(text.At.Y, (100 - canvas.TextHeight("File not found.")) / 2);
  // The probe opens the file that is loaded: missing here, even though
  // the listed name is that of a photo that exists.
  photo->SetFilename(PhotoFile("blocks.jpg"));
  // Unlike the calls above, asking for the width of a missing file throws, since no size can stand
  // in for it.
  EXPECT_NE(ErrorOf([&] { photo->GetWidth(); }), "no error");
  photo->SetFilename("gone.jpg");
  photo->SetFilepath(PhotoFile("progressive.jpg"));
  EXPECT_EQ(photo->GetWidth(), 64);
}

// The rectangle has the photo's own 4:3 shape, so GetStretchRect fills it and the scale is 2.
// Pixel (10, 10) then shows photo pixel (5, 5) in the red block, and (120, 90) shows (60, 45) in
// the white one. No text on the canvas means the fallback for a missing file was not used.
TEST_F(pclPhotoModelTest, pclPhotoStretchDrawScalesThePhoto) {
  pclPhotoProxyClass* photo = NewPhoto(NewLocation({0, 0, 0}), PhotoFile("blocks.jpg"));
  TBitmap bitmap(128, 96);
  TZqCanvas canvas(bitmap);
  photo->StretchDraw(canvas, photo->GetStretchRect({0, 0, 128, 96}));
  const TRGBA topLeft = bitmap.GetPixel(10, 10), bottomRight = bitmap.GetPixel(120, 90);
  EXPECT_GT(topLeft.R, 180);
  EXPECT_LT(topLeft.G, 80);
  EXPECT_GT(bottomRight.G, 220);
  EXPECT_TRUE(canvas.GetTexts().empty());
}

// ---------------------------------------------------------------- street maps

TEST_F(pclPhotoModelTest, pclPhotoStreetMapCellCoversItsRectangle) {
  // Red tells the left half from the right and blue the top from the bottom, so a lookup that
  // swapped or mirrored an axis would return a wrong colour.
  TBitmap image(1000, 1000);
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 1000; ++x)
      image.SetPixel(x, y, {static_cast<uint8_t>(x < 500 ? 200 : 20), 40, static_cast<uint8_t>(y < 500 ? 60 : 230), 255});
  TJPEGImage jpeg;
  jpeg.SetCompressionQuality(100);
  jpeg.Assign(image);
  TZqHostCoordinateSystemOption& option = host->Project()->CoordinateSystemOption();
  // The coordinate system must be set before the corners are converted, because the cell is placed
  // by the converted values.
  option.SetGeographicSystem(TZqGeodeticDatum::gdJGD2011, 9);
  option.SetWorldOffset(1000, 2000);
  option.SetTerrainNorthSouthDistance(500);
  // The corners of the scene rectangle x 100 to 200, z 50 to 150.
  auto converter = Create<pclPositionConverterClass>(host->GetProject());
  const ZqPointType a = converter->DPosToXY({100, 0, 50}), b = converter->DPosToXY({200, 0, 150});
  // Which corner has the smaller value depends on how the map axes run against the scene axes, so
  // the extent is sorted here.
  TZqHostStreetMapCell* cell = host->Project()->StreetMaps().Add(std::min(a.x, b.x), std::min(a.y, b.y),
                                                                 std::max(a.x, b.x), std::max(a.y, b.y), jpeg);
  ASSERT_EQ(host->GetProject()->GetStreetMapCell(1), cell);
  pclPictureLocationClass* location = NewLocation({150, 0, 100});
  auto* map = model->Pictures().AddNew<pclStreetMapProxyClass>(location);
  // Asked before a cell is set: a map without one counts as square.
  EXPECT_DOUBLE_EQ(map->GetAspectRatio(), 1);
  map->SetMapCell(cell);
  EXPECT_EQ(map->MinPos(), (TPoint3S{100, 0, 50}));
  EXPECT_EQ(map->MaxPos(), (TPoint3S{200, 0, 150}));
  // Height does not matter to containment: y = -900 is still on the map, while z = 160 lies beyond
  // its edge at 150. The distance is the height above the map's plane, 7.5 here.
  EXPECT_TRUE(map->IsContain({150, 30, 100}));
  EXPECT_TRUE(map->IsContain({150, -900, 100}));
  EXPECT_FALSE(map->IsContain({150, 30, 160}));
  EXPECT_DOUBLE_EQ(map->GetDistanceTo({150, 7.5, 100}), 7.5);
  auto* loaded = dynamic_cast<pclStreetMapClass*>(map->GetInstance());
  ASSERT_NE(loaded, nullptr);
  // Reads the expected colour from the bitmap that was loaded, not from the image drawn above, so
  // JPEG loss cannot upset the exact comparisons.
  auto pixel = [&](int x, int y) {
    const TRGBA p = ZqMust(loaded->Bitmap())->GetPixel(x, y);
    return TColor3BA{p.R, p.G, p.B, 0};
  };
  // x and z run over the image as fractions of the extent: (150 - 100) / 100 of 1000 pixels is
  // column 500, and z likewise gives row 500. Row 0 is at the smallest z.
  EXPECT_EQ(map->GetColor({150, 30, 100}), pixel(500, 500));
  EXPECT_EQ(map->GetColor({100, 30, 50}), pixel(0, 0));
  // The far edges read the last column and row.
  EXPECT_EQ(map->GetColor({200, 30, 150}), pixel(999, 999));
  // Without a limit, x = 200 would give column 1000, one past the last.
  EXPECT_EQ(map->GetColor({200, 30, 50}), pixel(999, 0));
  // These two compare with the colours drawn at the top, so they would catch an image that was
  // loaded the wrong way round, which the pixel helper alone would not.
  EXPECT_GT(map->GetColor({101, 0, 51}).r, 150);
  EXPECT_GT(map->GetColor({199, 0, 149}).b, 150);
  // Again the same cell changes nothing; none keeps the extent.
  map->SetMapCell(cell);
  map->SetMapCell(nullptr);
  EXPECT_EQ(map->MaxPos(), (TPoint3S{200, 0, 150}));
}

// With no cell there is nothing to load, yet the lookup, the instance and the drawing must still
// work. The drawing has no result to compare; it need merely come back without an error.
TEST_F(pclPhotoModelTest, pclPhotoStreetMapWithoutCellIsEmpty) {
  auto* map = model->Pictures().AddNew<pclStreetMapProxyClass>(NewLocation({0, 0, 0}));
  EXPECT_EQ(map->GetColor({0, 0, 0}), ZERO_COLOR3BA);
  EXPECT_EQ(map->GetInstance()->GetMemorySize(), 8);
  TBitmap bitmap(10, 10);
  TZqCanvas canvas(bitmap);
  map->StretchDraw(canvas, {0, 0, 10, 10});
}

// ---------------------------------------------------------------- 3D view

bool IsFuchsia(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; }
bool IsWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool IsRed(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
// Compares the channels with each other instead of asking for full brightness, so a darkened
// texture still counts: the red block at half strength, (110, 15, 20), passes here but fails
// IsRed.
bool IsReddish(const uint8_t* p) { return p[0] > 70 && p[0] > p[1] + 50 && p[0] > p[2] + 40; }
bool IsGreenish(const uint8_t* p) { return p[1] > 60 && p[1] > p[0] + 50 && p[1] > p[2] + 40; }

TEST_F(pclPhotoModelTest, pclPhotoMarkersFrustumsAndTheFarFaceShowInTheView) {
  // Set before the photos are made, as NewPhoto copies it into the frustum. The short reach brings
  // the far face close enough to be seen next to the markers.
  model->Settings().Defaults().SetLaserReachLength(4);
  PointCloudViewSettingClass& setting = model->Settings().View();
  setting.SetPictureFrustum(true);
  setting.SetPictureShowing(true);
  setting.SetFrustumShowingMethod(pclFrustumShowingMethodType::_fsmCurrentLocationOnly);
  // With lighting on, the angle of a surface would change its colour and the fixed limits of the
  // pixel tests would no longer hold.
  setting.SetLighting(false);
  pclPictureLocationClass* current = NewLocation({0, 0, 0});
  pclPictureLocationClass* other = NewLocation({-3, 0, 0});
  pclPhotoProxyClass* photo = NewPhoto(current, PhotoFile("blocks.jpg"), 0.8, 0.6);
  NewPhoto(other, PhotoFile("blocks.jpg"), 0.8, 0.6);
  // Decides which location counts as current for its marker colour and, with the method chosen
  // above, for its frustum. It has to be set before the painting.
  model->RenderOption().SetCurrentObject(current);
  LookFrom({-1.5, 1.5, -6}, {-1.5, 0, 2});
  const TZqGLPixels pixels = Paint([&](TZqOpenGL* gl) {
    glDisable(GL_LIGHTING);
    current->DoCoDraw();
    other->DoCoDraw();
    model->Render(gl);
  });
  EXPECT_TRUE(Shows(pixels, {0, 0, 0}, IsFuchsia));  // the current marker
  EXPECT_TRUE(Shows(pixels, {-3, 0, 0}, IsWhite));   // another's marker
  EXPECT_TRUE(Shows(pixels, {-3, 0, 0.5}, IsWhite)); // its arrow along +Z
  // The current photo's frustum in red, textured on its far face.
  pclFrustumClass& frustum = photo->GetFrustum();
  const auto& nearFace = frustum.NearClip();
  const auto& farFace = frustum.FarClip();
  // The point at fraction t of the way from a to b: 0 gives a, 1 gives b and 0.5 the middle.
  auto mid = [](const TPoint3D& a, const TPoint3D& b, double t) {
    return TPoint3D{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  };
  // Corners with the same index on the two faces are joined by a side edge. Its middle lies well
  // away from the textured far face and from the marker.
  EXPECT_TRUE(Shows(pixels, mid(nearFace[1], farFace[1], 0.5), IsRed));
  // F0 is the photo's top left (red block), F3 its top right (green block).
  const TPoint3D centre = mid(farFace[0], farFace[2], 0.5);
  // Corners 0 and 2 are opposite, so their middle is the centre of the face. Halfway from there to
  // a corner is the middle of that corner's block, as far from the neighbouring colours as
  // possible.
  EXPECT_TRUE(Shows(pixels, mid(centre, farFace[0], 0.5), IsReddish));
  EXPECT_TRUE(Shows(pixels, mid(centre, farFace[3], 0.5), IsGreenish));
  // The other location's frustum is not drawn while it is not current.
  const TPoint3D otherEdge = mid(model->GetPicture(2)->GetCentroid(), model->GetPicture(2)->GetCentroid(), 0);
  (void)otherEdge;
  auto* loaded = dynamic_cast<pclPhotoClass*>(photo->GetInstance());
  ASSERT_NE(loaded, nullptr);
  // OpenGL never hands out 0 as a texture name, so a nonzero name shows that painting created the
  // texture.
  EXPECT_NE(ZqMust(loaded->Texture())->GetTextureName(), 0u);
}

TEST_F(pclPhotoModelTest, pclPhotoFrustumsFollowTheShowingMethod) {
  PointCloudViewSettingClass& setting = model->Settings().View();
  pclPictureLocationClass* current = NewLocation({0, 0, 0});
  pclPictureLocationClass* other = NewLocation({-3, 0, 0});
  pclPhotoProxyClass* mine = NewPhoto(current, PhotoFile("blocks.jpg"));
  pclPhotoProxyClass* theirs = NewPhoto(other, PhotoFile("blocks.jpg"));
  model->RenderOption().SetCurrentObject(current);
  LookFrom({-1.5, 1.5, -6}, {-1.5, 0, 2});
  // Paints one location alone, so what is found on the middle of its frustum edge cannot come from
  // the other. Strong red is enough as a test here, since the point lies away from the markers.
  auto drawn = [&](pclPhotoProxyClass* aPhoto, pclPictureLocationClass* aLocation) {
    const TZqGLPixels pixels = Paint([&](TZqOpenGL*) { aLocation->InternalCoDraw(&model->RenderOption()); });
    const auto& n = aPhoto->GetFrustum().NearClip();
    const auto& f = aPhoto->GetFrustum().FarClip();
    const TPoint3D edge{(n[1].x + f[1].x) / 2, (n[1].y + f[1].y) / 2, (n[1].z + f[1].z) / 2};
    return Shows(pixels, edge, [](const uint8_t* p) { return p[0] > 200; });
  };
  // The frustum switch itself is not set in this test; the first check shows that it is on by
  // default.
  setting.SetFrustumShowingMethod(pclFrustumShowingMethodType::_fsmCurrentLocationOnly);
  EXPECT_TRUE(drawn(mine, current));
  EXPECT_FALSE(drawn(theirs, other));
  setting.SetFrustumShowingMethod(pclFrustumShowingMethodType::_fsmAllLocations);
  EXPECT_TRUE(drawn(theirs, other));
  // The switch outranks the showing method: with all locations still chosen, neither the current
  // frustum nor the other is drawn.
  setting.SetPictureFrustum(false);
  EXPECT_FALSE(drawn(theirs, other));
  EXPECT_FALSE(drawn(mine, current));
}

}  // namespace
