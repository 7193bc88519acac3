// The host's placing of geodetic positions in the scene, which GPS photos
// rely on, against PROJ's cs2cs.
#include <gtest/gtest.h>

#include <cmath>

#include "TestHost.h"
#include "TestTools.h"
#include "pclRigTestFiles.h"

namespace {

TEST(pclGpsPhotoPositionTest, LatitudeAndLongitudeGoToTheSceneOfTheProject) {
  if (!ZqToolInstalled("cs2cs")) GTEST_SKIP() << "cs2cs is not installed";
  TZqTestHost host;
  host->NewProject("gps");
  auto& project = dynamic_cast<TZqHostProject&>(*ZqMust(host->GetProject()));
  TPoint3S position;
  // Not tied to the earth: refused.
  project.CoordinateSystemOption().ClearGeographicSystem();
  // A refusal also overwrites the position with NaN, so a caller that ignores the result cannot go
  // on with old coordinates.
  EXPECT_FALSE(project.LatLongToScenePosition(35.6, 139.7, position));
  EXPECT_TRUE(std::isnan(position.x) && std::isnan(position.z));
  project.CoordinateSystemOption().SetGeographicSystem(TZqGeodeticDatum::gdJGD2011, 9);
  project.CoordinateSystemOption().SetWorldOffset(-12500.0, -36200.0);
  project.CoordinateSystemOption().SetTerrainNorthSouthDistance(800.0);
  for (auto [latitude, longitude] : {std::pair{35.6, 139.7}, {35.65825, 139.75}, {35.0, 138.5}}) {
    SCOPED_TRACE(latitude);
    auto plane = Cs2csZoneIX(latitude, longitude);
    ASSERT_TRUE(plane.has_value());
    ASSERT_TRUE(project.LatLongToScenePosition(latitude, longitude, position));
    // The scene's x is the plane's y less the world offset of -12500. The tolerance is 1 cm plus a
    // millionth of the plane coordinate, so 36200 m would allow 0.0462 m.
    EXPECT_NEAR(position.x, plane->y + 12500.0, 0.01 + 1e-6 * std::fabs(plane->y));
    EXPECT_EQ(position.y, 0.0f);
    // z runs against the plane's x: the north-south distance of 800 less (x + 36200), so a place
    // farther north gets a smaller z.
    EXPECT_NEAR(position.z, 800.0 - 36200.0 - plane->x, 0.01 + 1e-6 * std::fabs(plane->x));
  }
}

}  // namespace
