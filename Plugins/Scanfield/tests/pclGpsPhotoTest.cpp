// GPS photos: the EXIF cache of their photograph (values as stored, the
// hemispheres applied only to the scene position, read once per file
// name), the quarter-size texture, where they are drawn, what they see, and
// that they never colour points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "ExifInfoTestFile.h"
#include "TestHost.h"
#include "TestTools.h"
#include "ZqPluginCore/ZqTexture.h"
#include "model/PointCloudModel.h"
#include "core/PointCloudSettings.h"
#include "pclViewTest.h"
#include "pictures/pclColorMapping.h"
#include "pictures/pclGpsPhoto.h"
#include "pictures/pclShootingLocation.h"

namespace {

// The TIFF field type for a rational, a pair of unsigned 32-bit numbers with the numerator first.
constexpr uint16_t kRational = 5;

// The GPS directory of a photograph: latitude and longitude as three
// rationals each, and optionally the altitude and the direction.
struct GpsTags {
  // 35 degrees, 39 minutes and 2970/100 = 29.7 seconds; the hundredths show that the denominator
  // is applied.
  std::vector<std::pair<uint32_t, uint32_t>> latitude{{35, 1}, {39, 1}, {2970, 100}};
  std::vector<std::pair<uint32_t, uint32_t>> longitude{{139, 1}, {44, 1}, {3, 1}};
  const char* latitudeRef = "N";
  const char* longitudeRef = "E";
  // On by default, because a photograph without an altitude is treated as having no GPS data at
  // all.
  bool altitude = true;
  std::optional<uint32_t> direction;

  // Builds the GPS directory and puts it as an APP1 segment into the given picture. The numbers 1
  // to 6 and 17 are the EXIF tags for the latitude, longitude and altitude with their references,
  // and for the image direction.
  TBytes Jpeg(const TBytes& aPicture = TestJpeg(16, 12)) const {
    TTestTiff tiff(false);
    tiff.Ascii(2, 1, latitudeRef);
    tiff.Add(2, 2, kRational, 3, Rationals(tiff, latitude));
    tiff.Ascii(2, 3, longitudeRef);
    tiff.Add(2, 4, kRational, 3, Rationals(tiff, longitude));
    // The altitude's reference byte and its value are written together or not at all; 405/10 gives
    // 40.5.
    if (altitude) {
      tiff.Byte(2, 5, {0});
      tiff.Rational(2, 6, {{405, 10}});
    }
    if (direction) tiff.Rational(2, 17, {{*direction, 1}});
    return WithSegments(aPicture, {App1(tiff.Build())});
  }
  static TBytes Rationals(const TTestTiff& aTiff, const std::vector<std::pair<uint32_t, uint32_t>>& aValues) {
    TBytes bytes;
    // Each value is appended as numerator, then denominator, so three values give the six words
    // that a count of 3 rationals promises.
    for (auto [n, d] : aValues) TTestTiff::Append(bytes, aTiff.U32(n)), TTestTiff::Append(bytes, aTiff.U32(d));
    return bytes;
  }
};

// One photo at one shooting location in a fresh model. Both raw pointers point to objects that the
// model handed out, so they may be used only until TearDown releases it.
class pclGpsPhotoTest : public pclViewTest {
 protected:
  void SetUp() override {
    pclViewTest::SetUp();
    host->NewProject("gps");
    model = Create<PointCloudModelClass>(nullptr);
    location = static_cast<pclPictureLocationClass*>(model->Locations().AddNew(pclClassOf<pclPictureLocationClass>()));
    photo = model->Pictures().AddNew<pclGpsPhotoProxyClass>(location);
  }
  void TearDown() override { model.reset(); }

  // A name used before is overwritten, which the caching test relies on.
  std::string Write(const std::string& aName, const TBytes& aBytes) {
    const std::string file = folder.File(aName);
    WriteBytes(file, aBytes);
    return file;
  }
  // Asks the host for the position, so expected values pass through the same projection as the
  // photo's own and can be compared exactly.
  TPoint3S SceneOf(double aLatitude, double aLongitude) {
    TPoint3S p;
    ZqMust(host->GetProject())->LatLongToScenePosition(aLatitude, aLongitude, p);
    return p;
  }

  TZqTempFolder folder;
  Owned<PointCloudModelClass> model;
  pclPictureLocationClass* location = nullptr;
  pclGpsPhotoProxyClass* photo = nullptr;
};

TEST_F(pclGpsPhotoTest, APhotographTaggedByExiv2ReadsAsStoredAndLiesSouthWithS) {
  if (!ZqToolInstalled("exiv2")) GTEST_SKIP() << "exiv2 is not installed";
  const std::string file = Write("tagged.jpg", TestJpeg(16, 12));
  // The tags come from a separate program here, so an error that the test's own writer and the
  // reader had in common would not go unnoticed.
  const std::string command = "exiv2 -q -M\"set Exif.GPSInfo.GPSLatitude 35/1 39/1 2970/100\" "
                              "-M\"set Exif.GPSInfo.GPSLatitudeRef S\" "
                              "-M\"set Exif.GPSInfo.GPSLongitude 139/1 44/1 3/1\" "
                              "-M\"set Exif.GPSInfo.GPSLongitudeRef W\" "
                              "-M\"set Exif.GPSInfo.GPSAltitude 405/10\" "
                              "-M\"set Exif.GPSInfo.GPSImgDirection 90/1\" mo '" + file + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  photo->SetFilename(file);
  pclPictureExifClass& exif = photo->Exif();
  EXPECT_EQ(exif.GPSLatitude(), (DMSType{35, 39, 29.7}));
  EXPECT_EQ(exif.GPSLongitude(), (DMSType{139, 44, 3.0}));
  EXPECT_EQ(exif.GPSAltitude(), 40.5);
  EXPECT_EQ(exif.GPSDirection(), 90);
  EXPECT_TRUE(exif.GPSInfo());
  for (auto kind : {GPSValueEnabledType::_GPSAltitude, GPSValueEnabledType::_GPSLatitude,
                    GPSValueEnabledType::_GPSLongitude, GPSValueEnabledType::_GPSDirection})
    EXPECT_TRUE(exif.GetEnabled(kind));
  // A value outside the enumeration is answered with false and not with an error.
  EXPECT_FALSE(exif.GetEnabled(static_cast<GPSValueEnabledType>(7)));
  // The hemispheres apply to the scene position only.
  const double latitude = 35 + 39 / 60.0 + 29.7 / 3600, longitude = 139 + 44 / 60.0 + 3 / 3600.0;
  // In degrees this is 35.65825 and about 139.73417, both negated for S and W. The getters above
  // still gave the positive parts.
  const TPoint3S south = exif.GPSPosition(), expected = SceneOf(-latitude, -longitude);
  EXPECT_EQ(south, expected);
  EXPECT_GT(south.z, SceneOf(0, -longitude).z);  // z grows southward
}

TEST_F(pclGpsPhotoTest, MissingPartsAndMissingAltitude) {
  GpsTags tags;
  // The minutes have a denominator of 0. That one bad part voids the whole latitude, while the
  // longitude beside it is kept.
  tags.latitude = {{35, 1}, {0, 0}, {1, 1}};
  photo->SetFilename(Write("zero.jpg", tags.Jpeg()));
  // The reference is taken once and outlives the later SetFilename; the same object then answers
  // for the new file.
  pclPictureExifClass& exif = photo->Exif();
  EXPECT_EQ(exif.GPSLatitude(), DMS_ZERO);
  EXPECT_FALSE(exif.GetEnabled(GPSValueEnabledType::_GPSLatitude));
  EXPECT_TRUE(exif.GetEnabled(GPSValueEnabledType::_GPSLongitude));
  EXPECT_EQ(exif.GPSLongitude(), (DMSType{139, 44, 3.0}));
  EXPECT_FALSE(exif.GetEnabled(GPSValueEnabledType::_GPSDirection));

  // Latitude, longitude and direction but no altitude: no GPS data at all.
  tags = GpsTags();
  tags.altitude = false;
  // The direction is present in the file, so its 0 below shows that it was dropped and not merely
  // absent.
  tags.direction = 45;
  photo->SetFilename(Write("noaltitude.jpg", tags.Jpeg()));
  EXPECT_FALSE(exif.GPSInfo());
  for (auto kind : {GPSValueEnabledType::_GPSAltitude, GPSValueEnabledType::_GPSLatitude,
                    GPSValueEnabledType::_GPSLongitude, GPSValueEnabledType::_GPSDirection})
    EXPECT_FALSE(exif.GetEnabled(kind));
  EXPECT_EQ(exif.GPSLatitude(), DMS_ZERO);
  EXPECT_EQ(exif.GPSDirection(), 0);
  // There is still a position without GPS data, that of latitude 0 and longitude 0, so callers
  // have to ask GPSInfo first.
  EXPECT_EQ(exif.GPSPosition(), SceneOf(0, 0));
}

TEST_F(pclGpsPhotoTest, TheFileIsReadOncePerNameAndAgainForAnother) {
  GpsTags tags;
  tags.direction = 30;
  const std::string file = Write("a.jpg", tags.Jpeg());
  photo->SetFilename(file);
  pclPictureExifClass& exif = photo->Exif();
  // This first getter triggers the read; the values it finds are kept under the file's name.
  EXPECT_EQ(exif.GPSDirection(), 30);
  // Changed under the same name: the cached values stand.
  tags.direction = 60;
  Write("a.jpg", tags.Jpeg());
  EXPECT_EQ(exif.GPSLatitude(), (DMSType{35, 39, 29.7}));
  // The file now holds 60, so 30 can only come from the cache.
  EXPECT_EQ(exif.GPSDirection(), 30);
  photo->SetFilename(Write("b.jpg", tags.Jpeg()));
  EXPECT_EQ(exif.GPSDirection(), 60);
  // A photograph without EXIF data clears every value.
  photo->SetFilename(Write("plain.jpg", TestJpeg(8, 8)));
  EXPECT_EQ(exif.GPSDirection(), 0);
  EXPECT_FALSE(exif.GPSInfo());
  EXPECT_EQ(exif.GPSLatitude(), DMS_ZERO);
  // A file that is not there fails every getter, and the next one tries again.
  photo->SetFilename(folder.File("missing.jpg"));
  // Setting the name succeeds; the error comes with the first getter. The failure is not kept as a
  // result, or the second call would return a value instead of throwing.
  EXPECT_THROW(exif.GPSAltitude(), EZqError);
  EXPECT_THROW(exif.GPSAltitude(), EZqError);
}

TEST_F(pclGpsPhotoTest, TheTextureIsAQuarterOfEachSide) {
  photo->SetFilename(Write("big.jpg", TestJpeg(4000, 3000)));
  pclGpsPhotoClass& picture = *photo->GetInstance();
  // The ratio is 0 until the texture has been made.
  EXPECT_EQ(picture.AspectRatio(), 0);
  IZqTexture& texture = *ZqMust(picture.Texture());
  // 4000 / 4 = 1000 and 3000 / 4 = 750, and the ratio is height over width, 750 / 1000 = 0.75.
  EXPECT_EQ(texture.GetWidth(), 1000);
  EXPECT_EQ(texture.GetHeight(), 750);
  EXPECT_EQ(picture.AspectRatio(), 0.75);
  EXPECT_EQ(photo->GetAspectRatio(), 0.75);
  // A second request returns the same object, so the reference taken above stays good.
  EXPECT_EQ(picture.Texture(), &texture);
}

TEST_F(pclGpsPhotoTest, ItSeesOnlyBeyondTheLaserReachWithinItsFieldsOfView) {
  {
    // The reach goes through the saved defaults, so it has to be stored before the photo is asked;
    // the block ends the settings object's life once that is done.
    Owned<PointCloudDefaultSettingClass> defaults = Create<PointCloudDefaultSettingClass>();
    defaults->SetLaserReachLength(10);
    defaults->ImmediateSaveToRegistry();
  }
  location->SetPosition({5, 1, 2});
  // The location is at z = 2, so z = 12 is exactly 10 away, and the reach itself does not count as
  // beyond it.
  EXPECT_FALSE(photo->IsContain({5, 1, 12}));  // at the reach
  EXPECT_FALSE(photo->IsContain({5, 1, 12.5}));  // a new proxy's fields of view are 0
  photo->SetFOV(0.5);
  photo->SetvFOV(0.5);
  EXPECT_TRUE(photo->IsContain({5, 1, 12.5}));
  EXPECT_TRUE(photo->IsContain({5, 1, -8.5}));  // behind counts as mirrored in front
  // The same point as in the first check, now with open fields of view, so the reach alone must
  // refuse it.
  EXPECT_FALSE(photo->IsContain({5, 1, 12}));
  // 10 aside and 10.5 ahead is 14.5 away, well beyond the reach, but about 44 degrees off the
  // axis.
  EXPECT_FALSE(photo->IsContain({15, 1, 12.5}));  // too far aside
}

TEST_F(pclGpsPhotoTest, ItColoursNothingAndStaysOutOfAColourMappingRun) {
  const TColor3BA black = ZERO_COLOR3BA;
  // Black with alpha 0 is the answer for a point wherever it lies, as the photo gives no colour.
  EXPECT_EQ(photo->GetInstance()->DoGetColor({1, 2, 3}), black);
  EXPECT_EQ(photo->GetColor({1, 2, 3}), black);  // through the picture cache as well
  EXPECT_FALSE(photo->Validate(nullptr));
  EXPECT_EQ(photo->GetRadius(), 0);
  EXPECT_EQ(photo->GetProjection(), pclProjectionType::_prPerspective);

  // The photo gets a tag and the tag is enabled, so its absence from the run cannot be put down to
  // a missing tag.
  pclCustomPictureTagClass* tag = model->PictureTags().AddNewTag("GPS");
  photo->SetTag(tag);
  pclColorMappingClass mapping;
  mapping.SetModel(model.get());
  mapping.AddEnablePictureTag(tag);
  EXPECT_TRUE(mapping.GetEnablePictures().empty());
}

// The threshold of 200 leaves room for JPEG loss and filtering in a picture that was pure white.
bool IsBright(const uint8_t* aPixel) { return aPixel[0] > 200 && aPixel[1] > 200 && aPixel[2] > 200; }

TEST_F(pclGpsPhotoTest, DrawnTwoMetresTowardsItsDirection) {
  TBitmap white(64, 48);
  white.Fill({255, 255, 255, 255});
  TJPEGImage jpeg;
  jpeg.Assign(white);
  // Direction 0 faces -z and 90 faces -x. Each case looks along its direction at the place 2 m
  // out, and uses the other case's place as the one that must stay dark, so a wrong turn fails
  // both checks.
  struct {
    uint32_t direction;
    TPoint3D eye, centre, elsewhere;
  } cases[] = {
      {0, {0, 0, 4}, {0, 0, -2}, {-2, 0, 0}},
      {90, {4, 0, 0}, {-2, 0, 0}, {0, 0, -2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    GpsTags tags;
    tags.direction = c.direction;
    const TBytes bytes = tags.Jpeg(jpeg.Data());
    // The direction is part of the name, since a repeated name would bring back the cached
    // direction of the case before.
    photo->SetFilename(Write("white" + std::to_string(c.direction) + ".jpg", bytes));
    LookFrom(c.eye, {0, 0, 0});
    const TZqGLPixels pixels = Paint([&](TZqOpenGL* aOpenGL) {
      // Without blending the picture's white reaches the pixels unmixed, whatever alpha it is
      // drawn with.
      glDisable(GL_BLEND);
      photo->Draw(aOpenGL, nullptr);
    });
    EXPECT_TRUE(Shows(pixels, c.centre, IsBright));
    EXPECT_FALSE(Shows(pixels, c.elsewhere, IsBright));
  }
}

}  // namespace
