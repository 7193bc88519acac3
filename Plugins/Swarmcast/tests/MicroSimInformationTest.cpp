// The information window (its picture scaled to fit and centred, its own
// copy of the picture, its bounds kept in the settings) and the
// object-tracking window, through the windows object the core calls.
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "TestHost.h"
#include "Vcl/Graphics.h"
#include "ZqPluginControls/Environment.h"
#include "windows/SwarmcastWindows.h"

namespace {

// The plug-in object's part the windows see: settings under "Swarmcast".
class FakeSwarmcast final : public TSwarmcastForWindows {
 public:
  // Both registry methods use the test environment's settings under a fixed "Swarmcast" key, so a
  // test can read back through globalEnvironment what a window has written.
  int RegistryReadInteger(const std::string& aSubSection, const std::string& aKey, int aDefault) override {
    return globalEnvironment->ReadIntegerFrom("Swarmcast", aSubSection, aKey, aDefault);
  }
  void RegistryWriteInteger(const std::string& aSubSection, const std::string& aKey, int aValue) override {
    globalEnvironment->WriteIntegerTo("Swarmcast", aSubSection, aKey, aValue);
  }
  // Calls are appended, null included, so a test can tell one stop request from none or from
  // several.
  void SetFollowedElement(ElementClass* aElement) override { followed.push_back(aElement); }
  void SetFollowedElementDistance(double aValue) override { distance = aValue; }
  void SetFollowedElementLatitude(double aValue) override { latitude = aValue; }
  void SetFollowedElementLongitude(double aValue) override { longitude = aValue; }

  std::vector<ElementClass*> followed;
  double distance = -1, latitude = -1, longitude = -1;
};

Owned<TBitmap> Picture(int aWidth, int aHeight, TRGBA aColour) {
  auto b = Create<TBitmap>(aWidth, aHeight);
  b->Fill(aColour);
  return b;
}

constexpr TRGBA ORANGE{255, 140, 0, 255};

TEST(MicroSimInformation, ThePictureKeepsItsAspectCentredInTheControl) {
  // The picture is scaled by the smaller of the two ratios: 200x100 in a 300x300 control grows by
  // 1.5 to 300x150, which leaves 75 rows above and 75 below. A picture without width or height
  // gives an empty rectangle.
  struct Case {
    int pw, ph;
    TRect expected;
  } cases[] = {{200, 100, {0, 75, 300, 225}}, {100, 200, {75, 0, 225, 300}}, {300, 300, {0, 0, 300, 300}},
               {0, 100, {}}, {100, 0, {}}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, TFormInformationWindow::PictureRect(c.pw, c.ph, 300, 300)) << c.pw << "x" << c.ph;
  EXPECT_EQ(TRect{}, TFormInformationWindow::PictureRect(10, 10, 0, 300));

  FakeSwarmcast swarmcast;
  TSwarmcastWindows windows(swarmcast);
  const Owned<TBitmap> wide = Picture(200, 100, ORANGE);
  windows.SetInformationBitmap(wide.get());
  TFormInformationWindow& form = *windows.InformationWindow();
  form.SetClientWidth(300);
  form.SetClientHeight(300);
  TBitmap shown;
  ASSERT_TRUE(PaintControl(*form.Image321, shown));
  // The right and bottom of the rectangle are exclusive: rows 75 to 224 are orange, while 74 and
  // 225 are background, over the whole width from column 0 to 299.
  for (int x : {0, 150, 299}) {
    EXPECT_EQ(ORANGE, shown.GetPixel(x, 75)) << x;
    EXPECT_EQ(ORANGE, shown.GetPixel(x, 224)) << x;
    EXPECT_NE(ORANGE, shown.GetPixel(x, 74)) << x;
    EXPECT_NE(ORANGE, shown.GetPixel(x, 225)) << x;
  }
  const Owned<TBitmap> tall = Picture(100, 200, ORANGE);
  windows.SetInformationBitmap(tall.get());
  ASSERT_TRUE(PaintControl(*form.Image321, shown));
  EXPECT_EQ(ORANGE, shown.GetPixel(75, 150));
  EXPECT_EQ(ORANGE, shown.GetPixel(224, 0));
  EXPECT_NE(ORANGE, shown.GetPixel(74, 150));
  EXPECT_NE(ORANGE, shown.GetPixel(225, 299));

  // No picture draws nothing over the background.
  windows.SetInformationBitmap(nullptr);
  ASSERT_TRUE(PaintControl(*form.Image321, shown));
  for (int y = 0; y < 300; y += 13)
    for (int x = 0; x < 300; x += 13) ASSERT_NE(ORANGE, shown.GetPixel(x, y));
}

TEST(MicroSimInformation, APictureFreedWhileItShowsLeavesNothingDangling) {
  FakeSwarmcast swarmcast;
  TSwarmcastWindows windows(swarmcast);
  Owned<TBitmap> picture = Picture(40, 20, ORANGE);
  // The window has to take its copy here, since the caller's bitmap is freed before the painting
  // below.
  windows.SetInformationBitmap(picture.get());
  windows.ShowInformationWindow();
  EXPECT_TRUE(windows.IsInformationWindowVisible());
  picture.reset();  // the simulation and its image element go
  TBitmap shown;
  ASSERT_TRUE(PaintControl(*windows.InformationWindow()->Image321, shown));
  // The control still has its initial 341x251 size, so (170, 125) is its centre and lies inside
  // the scaled picture, which is 341 wide and about 170 high.
  EXPECT_EQ(ORANGE, shown.GetPixel(170, 125));
  EXPECT_EQ(40, windows.InformationWindow()->ShownPicture().GetWidth());
  windows.CloseInformationWindow();
  EXPECT_FALSE(windows.IsInformationWindowVisible());
}

TEST(MicroSimInformation, BoundsStoredAtResizeAndCloseReturnAtTheNextShowing) {
  // Settings of its own: tests running at the same time share the default folder.
  TZqTempFolder settings;
  ZqSetSettingsFolder(settings.Path().string());
  ZqReloadSettings();
  FakeSwarmcast swarmcast;
  {
    // This object is destroyed at the end of the block, so the showings below can get the bounds
    // only from the settings.
    TSwarmcastWindows windows(swarmcast);
    windows.SetInformationBitmap(nullptr);
    TFormInformationWindow& form = *windows.InformationWindow();
    EXPECT_EQ("Information window", form.GetCaption());
    EXPECT_EQ(341, form.Image321->GetWidth());
    EXPECT_EQ(251, form.Image321->GetHeight());
    windows.ShowInformationWindow();
    form.SetBounds(120, 80, 400, 320);
    EXPECT_EQ(400, globalEnvironment->ReadIntegerFrom("Swarmcast", "FormInformationWindow", "Width", 0));
    form.SetLeft(130);  // a move alone is stored at the close
    windows.CloseInformationWindow();
  }
  // The first round uses the settings still in memory. The second loads them again first, so the
  // bounds must also have been saved.
  for (bool reload : {false, true}) {
    if (reload) ZqReloadSettings();  // as in a later run
    TSwarmcastWindows windows(swarmcast);
    windows.ShowInformationWindow();
    const TFormInformationWindow& form = *windows.InformationWindow();
    // Left is the 130 of the later move, so right is 130 + 400 = 530 and bottom is 80 + 320 = 400.
    EXPECT_EQ((TRect{130, 80, 530, 400}), form.GetBoundsRect()) << reload;
  }
  // The settings are global to the process, so the temporary folder is given up for the tests that
  // follow. The checks above do not abort the test, so a failed one still gets here.
  ZqSetSettingsFolder("");
  ZqReloadSettings();
}

TEST(MicroSimInformation, TrackingBarsSetTheFollowCameraAndClosingStopsFollowing) {
  FakeSwarmcast swarmcast;
  TSwarmcastWindows windows(swarmcast);
  TFormMicroSimObjectTracking& form = windows.ObjectTrackingWindow();
  EXPECT_EQ("Object tracking", form.GetCaption());
  EXPECT_EQ(1, form.DistanceTrackBar->GetMin());
  EXPECT_EQ(500, form.DistanceTrackBar->GetMax());
  EXPECT_EQ(-180, form.LongitudeTrackBar->GetMin());
  form.Show();
  // SetPositionAsUser has to run the bars' change handlers. Distance is passed on unchanged, while
  // the angles go from degrees to radians: 45 becomes pi / 4 and -180 becomes -pi.
  form.DistanceTrackBar->SetPositionAsUser(120);
  form.LatitudeTrackBar->SetPositionAsUser(45);
  form.LongitudeTrackBar->SetPositionAsUser(-180);
  EXPECT_EQ(120, swarmcast.distance);
  EXPECT_DOUBLE_EQ(0.7853981633974483, swarmcast.latitude);
  EXPECT_DOUBLE_EQ(-std::numbers::pi, swarmcast.longitude);
  form.Close();
  // Exactly one call with null: showing the window and moving the bars must not touch the followed
  // element, only the close does.
  EXPECT_EQ(std::vector<ElementClass*>{nullptr}, swarmcast.followed);
}

}  // namespace
