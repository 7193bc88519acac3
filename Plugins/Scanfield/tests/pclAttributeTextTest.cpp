/*
 * Checks how attribute text becomes a value and which message a malformed value gives. The first
 * two tests call the parsing functions directly with good and bad text. The last one sends bad
 * text through RestoreAttribute on seven kinds of object and expects the same sentence from each.
 * Failures are compared as strings, through a helper that turns a thrown EZqError into its
 * message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/pclAttributeText.h"
#include "model/pclPointCloudProxy.h"
#include "pictures/pclConfiguratin.h"
#include "pictures/pclPhoto.h"
#include "planes/PointsPlane.h"
#include "regions/pclBoxRegion.h"

namespace {

// Only EZqError is caught, so an unrelated exception type leaves the helper and fails the test. A
// read that does not throw gives "no error", which matches none of the expected messages and so
// shows up as a mismatch.
std::string ErrorOf(const std::function<void()>& aRead) {
  try {
    aRead();
  } catch (const EZqError& e) {
    return e.what();
  }
  return "no error";
}

TEST(pclAttributeText, BooleansAreWordsInAnyCaseOrNumbers) {
  // Case and surrounding blanks do not matter for the words. A number is true when it is not zero,
  // so "-2.5" reads as true.
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"True", true}, {"false", false}, {" TRUE ", true}, {"0", false}, {"1", true}, {"-2.5", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pclAttributeBool("Negative", c.text), c.value);
  }
  // "Truee" shows that the whole text must match, not just its beginning, and "nan" does not count
  // as a number here.
  for (const char* bad : {"", "yes", "nan", "Truee"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ErrorOf([&] { pclAttributeBool("Negative", bad); }),
              "'" + std::string(bad) + "' is not a valid value of Negative");
  }
}

TEST(pclAttributeText, NumbersPointsAndVolumesReadOrNameTheAttribute) {
  EXPECT_EQ(pclAttributeInt("StartIndex", "-7"), -7);
  // The limits passed in are inclusive: 4294967295 equals UINT32_MAX and is accepted, while the
  // table below has 4294967296 and -1 refused, one step outside either end.
  EXPECT_EQ(pclAttributeInt64("SerialNo", "4294967295", 0, UINT32_MAX), 4294967295);
  EXPECT_EQ(pclAttributeFloat("R", "2.5"), 2.5);
  EXPECT_EQ(pclAttributePoint("Origin", "1 2.5 -3"), (TPoint3D{1, 2.5, -3}));

  // The reads are stored as functions so that each one throws inside ErrorOf, not while the table
  // is being built.
  const struct {
    std::function<void()> read;
    std::string error;
  } bad[] = {
      {[] { pclAttributeInt("StartIndex", "1.5"); }, "'1.5' is not a valid value of StartIndex"},
      {[] { pclAttributeInt64("SerialNo", "4294967296", 0, UINT32_MAX); }, "'4294967296' is not a valid value of SerialNo"},
      {[] { pclAttributeInt64("SerialNo", "-1", 0, UINT32_MAX); }, "'-1' is not a valid value of SerialNo"},
      {[] { pclAttributeFloat("R", "2,5"); }, "'2,5' is not a valid value of R"},
      {[] { pclAttributePoint("Origin", "1 2"); }, "'1 2' is not a valid value of Origin"},
      {[] { pclAttributeVolume("Volume", "1 2 3 4 5"); }, "'1 2 3 4 5' is not a valid value of Volume"},
  };
  for (const auto& c : bad) EXPECT_EQ(ErrorOf(c.read), c.error);
}

// Every object a project restores reports a bad attribute the same way.
TEST(pclAttributeText, RestoringObjectsGivesOneErrorForm) {
  // The table below keeps only raw pointers to these objects, so the Owned variables must stay in
  // scope until the loop ends.
  Owned<pclPointCloudProxyClass> cloud = Create<pclPointCloudProxyClass>(nullptr);
  Owned<pclBoxRegionClass> box = Create<pclBoxRegionClass>(nullptr);
  Owned<PointsPlaneClass> plane = Create<PointsPlaneClass>(nullptr);
  Owned<pclPhotoProxyClass> photo = Create<pclPhotoProxyClass>(nullptr);
  Owned<pclConfiguratinClass> rig = Create<pclConfiguratinClass>(nullptr);
  Owned<pclPhotoStreamClass> stream = Create<pclPhotoStreamClass>(nullptr);
  Owned<pclPhotoLogClass> log = Create<pclPhotoLogClass>(nullptr);
  const struct {
    pclDBObjectClass* object;
    const char* name;
    const char* value;
  } cases[] = {
      {cloud.get(), "View", "maybe"},       {cloud.get(), "Origin", "1 2 x"}, {cloud.get(), "NumberOfPoints", "many"},
      {box.get(), "Negative", "perhaps"},   {box.get(), "XSize", "wide"},     {box.get(), "Position", "0 0"},
      {box.get(), "Color", "red"},          {box.get(), "Yaw", "north"},      {plane.get(), "SerialNo", "-1"},
      {plane.get(), "csParameter", "1 2 3"}, {plane.get(), "EndIndex", "last"},
      // The pictures and camera rigs of the same project.
      {photo.get(), "FOV", "wide"},         {photo.get(), "Pitch", "up"},     {rig.get(), "YawBase", "north"},
      {rig.get(), "PositionOffset", "1 2"}, {stream.get(), "Yaw", "left"},    {log.get(), "Position", "here"},
      {log.get(), "Roll", "1,5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sentence names the attribute but not the object, so box and stream both report a bad
    // "Yaw" in the same words apart from the value.
    EXPECT_EQ(ErrorOf([&] { c.object->RestoreAttribute(c.name, c.value); }),
              "'" + std::string(c.value) + "' is not a valid value of " + c.name);
  }
}

}  // namespace
