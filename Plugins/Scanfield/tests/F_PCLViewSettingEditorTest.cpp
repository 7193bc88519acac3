// The view-settings panel: filling without writing back, each edit written
// at once and saved to both repositories, the LOD track bar's two modes.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "windows/F_PCLViewSettingEditor.h"

namespace {

// Drives the panel against two settings objects and reads the repository back through a third, so
// an edit counts as saved only when a fresh object can load it. The panel starts without settings,
// and a test attaches them when its starting values are in place. One counter collects the change
// notices from the moment the panel exists, those sent while filling included. The panel is given
// plain pointers, so it is declared after the settings and destroyed before them.
class ViewSettingEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    view = Create<PointCloudViewSettingClass>();
    input = Create<PointCloudInputSettingClass>();
    frame = Create<TFramePCLViewSettingEditor>(nullptr);
    frame->OnChange = [this](TObject*) { ++changes; };
  }
  // Both settings are handed over before the controls are filled from them.
  void Attach() {
    frame->SetViewSetting(view.get());
    frame->SetInputSetting(input.get());
    frame->UpdateEditors(nullptr);
  }
  // The view settings as their repository holds them now.
  Owned<PointCloudViewSettingClass> Stored() {
    // A new object each time, so the values come from the repository and not from the one being
    // edited.
    auto stored = Create<PointCloudViewSettingClass>();
    stored->LoadFromRegistry();
    return stored;
  }

  TZqTestHost host;  // its settings folder keeps the repositories
  Owned<PointCloudViewSettingClass> view;
  Owned<PointCloudInputSettingClass> input;
  Owned<TFramePCLViewSettingEditor> frame;
  int changes = 0;
};

}  // namespace

// Runs without Attach: the panel must cope with having no settings at all.
TEST_F(ViewSettingEditor, WithoutSettingsEveryControlIsEmptyAndDisabled) {
  EXPECT_FALSE(frame->SpinEditPointSize->GetEnabled());
  EXPECT_EQ(frame->SpinEditPointSize->GetText(), "");
  EXPECT_FALSE(frame->CheckBoxLighting->GetChecked());
  EXPECT_FALSE(frame->RadioButtonCurrentLocationOnly->GetChecked());
  EXPECT_FALSE(frame->TrackBarLOD->GetEnabled());
  EXPECT_EQ(frame->TrackBarLOD->GetPosition(), 1);
  EXPECT_EQ(changes, 0);
}

TEST_F(ViewSettingEditor, FillingShowsTheSettingsAndWritesNothingBack) {
  view->SetCameraPitch(0.5);
  Attach();
  EXPECT_TRUE(frame->SpinEditPointSize->GetEnabled());
  EXPECT_DOUBLE_EQ(frame->SpinEditPointSize->GetValue(), 5);
  EXPECT_DOUBLE_EQ(frame->SpinEditParameterC->GetValue(), 0.025);
  EXPECT_TRUE(frame->CheckBoxLighting->GetChecked());
  EXPECT_TRUE(frame->RadioButtonCurrentLocationOnly->GetChecked());
  // 0.5 radians are 28.648 degrees, and the tolerance allows for a display rounded to one decimal.
  EXPECT_NEAR(frame->SpinEditPitch->GetValue(), 28.6, 0.05);
  // In mode E the bar's position is the end distance, while the selection spans the start and end
  // distances, here 50 to 500.
  EXPECT_EQ(frame->TrackBarLOD->GetPosition(), 500) << "mode E";
  EXPECT_EQ(frame->TrackBarLOD->GetSelStart(), 50);
  EXPECT_EQ(frame->TrackBarLOD->GetSelEnd(), 500);
  EXPECT_TRUE(frame->SpeedButtonLODEnd->GetDown());
  EXPECT_EQ(changes, 0);
  // If 28.6 degrees were written back, the pitch would become about 0.49916 and drift with each
  // showing.
  EXPECT_DOUBLE_EQ(view->CameraPitch(), 0.5) << "the shown degrees are not written back";
}

TEST_F(ViewSettingEditor, EachEditReachesBothRepositories) {
  Attach();
  frame->SpinEditPointSize->SetTextAsUser("7");
  EXPECT_DOUBLE_EQ(view->PointSize(), 7);
  EXPECT_DOUBLE_EQ(Stored()->PointSize(), 7);
  frame->CheckBoxShowRegions->Click();
  EXPECT_TRUE(Stored()->Regions());
  frame->RadioButtonAllLocations->Click();
  EXPECT_EQ(Stored()->FrustumShowingMethod(), pclFrustumShowingMethodType::_fsmAllLocations);
  frame->SpinEditOffsetY->SetTextAsUser("2.5");
  EXPECT_EQ(Stored()->CameraOffset(), (TPoint3D{0, 2.5, 0}));
  frame->SpinEditPitch->SetTextAsUser("90");
  // Typed in degrees and stored in radians, so 90 becomes half of pi.
  EXPECT_NEAR(Stored()->CameraPitch(), 1.5707963267948966, 1e-12);
  frame->CheckBoxHighPreciseConversions->Click();
  // The input settings are loaded separately, as Stored covers only the view settings.
  auto storedInput = Create<PointCloudInputSettingClass>();
  storedInput->LoadFromRegistry();
  EXPECT_TRUE(storedInput->HighPreciseConversions());
  // "7" gives 1, "2.5" gives 3 and "90" gives 2, to which the two boxes and the radio button add
  // 3.
  EXPECT_EQ(changes, 9) << "one per typed character, box and button";
}

TEST_F(ViewSettingEditor, TheTrackBarInModeSMovesOnlyTheStartDistance) {
  Attach();
  frame->SpeedButtonLODStart->Click();
  EXPECT_EQ(frame->GetLODTrackBarMode(), LODTrackBarModeType::_ltbStart);
  EXPECT_EQ(frame->TrackBarLOD->GetPosition(), 50);
  EXPECT_EQ(changes, 0) << "a mode is no edit";
  frame->TrackBarLOD->SetPositionAsUser(120);
  EXPECT_DOUBLE_EQ(view->LODStartDistance(), 120);
  EXPECT_DOUBLE_EQ(view->LODEndDistance(), 500);
  EXPECT_DOUBLE_EQ(frame->SpinEditLODStart->GetValue(), 120);
  EXPECT_EQ(frame->TrackBarLOD->GetSelStart(), 120);
  EXPECT_EQ(frame->TrackBarLOD->GetSelEnd(), 500);
  // The bar also refills the spin edit of the start distance, and that must not count as a second
  // edit.
  EXPECT_EQ(changes, 1);
}

// Neither distance is corrected to suit the other. The intermediate "2" is written as well, so a
// correction while typing would disturb a number that is still incomplete.
TEST_F(ViewSettingEditor, AnEndDistanceBelowTheStartIsStoredAsTyped) {
  Attach();
  frame->SpinEditLODEnd->SetTextAsUser("20");
  EXPECT_DOUBLE_EQ(view->LODEndDistance(), 20);
  EXPECT_DOUBLE_EQ(view->LODStartDistance(), 50);
  EXPECT_DOUBLE_EQ(Stored()->LODEndDistance(), 20);
  // The bar is still in mode E, so it follows the end distance.
  EXPECT_EQ(frame->TrackBarLOD->GetPosition(), 20);
}

TEST_F(ViewSettingEditor, ResetShowsTheCameraAtRestAndTellsTheChange) {
  view->SetCameraOffset({1, 2, 3});
  view->SetCameraPitch(0.25);
  Attach();
  frame->ButtonResetCamera->Click();
  // Four edits take new values, yet the reset is announced once.
  EXPECT_EQ(changes, 1);
  for (TZqFloatSpinEdit* edit : {frame->SpinEditOffsetX, frame->SpinEditOffsetY, frame->SpinEditOffsetZ,
                                 frame->SpinEditPitch})
    EXPECT_DOUBLE_EQ(edit->GetValue(), 0) << edit->GetName();
  EXPECT_EQ(Stored()->CameraOffset(), (TPoint3D{0, 0, 0}));
}
