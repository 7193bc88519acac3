// The washout settings frame: degrees shown, radians stored, the set in
// force edited into the custom set, and the parameter file's round trip.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "FrameMotionPlatformSetting.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqCore/ZqGeometry.h"

namespace {

// The form owns the frame, so frame is a plain pointer that lives as long as form.
class WashoutFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    form->SetName("FormWashout");
    form->Show();
    frame = CreateComponent<TZqMotionPlatformSettingsFrame>(form.get());
    frame->SetParent(form.get());
    params.Initiate();
    // With the flag off the frame shows the custom set, which is the one filled with test values
    // below.
    params.useDefault = false;
    // The values run from 0.5 to 6.5 and repeat after seven, so index 8 holds 1.5. Neighbours
    // always differ, which lets a value read from the index next door show up.
    for (size_t i = 0; i < params.customSettings.size(); ++i) params.customSettings[i] = 0.5 + static_cast<double>(i % 7);
    frame->SetSettings(params);
  }
  TZqFloatSpinEdit& Field(const std::string& name) {
    return *ZqMust(dynamic_cast<TZqFloatSpinEdit*>(frame->FindComponent(name)));
  }
  double Stored(int index) const { return frame->GetSettings().customSettings[static_cast<size_t>(index)]; }

  Owned<TForm> form = Create<TForm>(nullptr);
  TZqMotionPlatformSettingsFrame* frame = nullptr;
  TWashoutParameters params;
  TZqTempFolder folder;
  TScriptedDialogResponder responder;
  // Must follow responder: members are destroyed in reverse order, so the scope ends before the
  // responder it points to.
  TDialogResponderScope scope{&responder};
};

TEST_F(WashoutFrame, FiftyEightControlsEachOnItsOwnIndexButHeaveAndYawSmoothing) {
  std::vector<int> seen;
  for (const TWashoutControlSpec& spec : WASHOUT_CONTROLS) seen.push_back(spec.index);
  // Comparing the sorted list with the full one catches both a missing index and one used by two
  // controls.
  std::sort(seen.begin(), seen.end());
  std::vector<int> expected;
  for (int i = 0; i < WASHOUT_VALUE_COUNT; ++i)
    if (i != 47 && i != 57) expected.push_back(i);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(frame->ValueControl(47), nullptr);
  EXPECT_EQ(frame->ValueControl(57), nullptr);
  EXPECT_EQ(frame->useDefaultCheckBox->GetCaption(), "Use default");
}

TEST_F(WashoutFrame, DegreesAreStoredAsRadiansTheRestAsShown) {
  struct TCase {
    const char* field;
    const char* typed;
    int index;
    double stored;
    double shown;
  };
  // Degrees become radians: -180 is -pi and 10 is pi / 18. Values out of range are held first, so
  // 400 is stored as 360 degrees in radians and -5 in the surge field as 0. The yaw times, factors
  // and smoothing stay unconverted, so the unit depends on the channel and not just on the axis.
  const TCase cases[] = {
      {"yawJerkSpin", "-180", WashoutChannelIndex(waYaw, wcJerkThreshold), -std::numbers::pi, -180},
      {"pitchPositionSpin", "10", WashoutLimitIndex(waPitch, wlPosition), std::numbers::pi / 18, 10},
      {"rollAccSpin", "400", WashoutLimitIndex(waRoll, wlAcceleration), DegToRad(360), 360},
      {"surgeJerkSpin", "-5", WashoutChannelIndex(waSurge, wcJerkThreshold), 0, 0},
      {"yawAccTimeSpin", "7", WashoutChannelIndex(waYaw, wcAccelerationTime), 7, 7},
      {"yawTiltCompensationFactorSpin", "2.5", WashoutChannelIndex(waYaw, wcTiltCompensationFactor), 2.5, 2.5},
      {"yawWishedAccFactorSpin", "3.25", WashoutChannelIndex(waYaw, wcWishedAccelerationFactor), 3.25, 3.25},
      {"yawImputAccelerationSmoothingSpin", "500", WashoutChannelIndex(waYaw, wcInputSmoothing), 500, 500},
      {"heavePositionThresholdSpin", "0.125", WashoutChannelIndex(waHeave, wcPositionThreshold), 0.125, 0.125},
  };
  for (const TCase& c : cases) {
    Field(c.field).SetTextAsUser(c.typed);
    EXPECT_DOUBLE_EQ(Stored(c.index), c.stored) << c.field;
  }
  // Refills the fields from the stored set, which checks the way back from radians to degrees and
  // that held values show as held.
  frame->UpdateControls();
  for (const TCase& c : cases) EXPECT_DOUBLE_EQ(Field(c.field).GetValue(), c.shown) << c.field;
}

TEST_F(WashoutFrame, AnEditUnderUseDefaultStoresTheDefaultsWithThatValue) {
  params.useDefault = true;
  frame->SetSettings(params);
  EXPECT_DOUBLE_EQ(Stored(0), params.customSettings[0]);  // showing writes nothing back
  Field("surgeSpeedSpin").SetTextAsUser("12");
  // An edit starts from the set on display. With the flag on that is the defaults, so they replace
  // the whole custom set before index 1 becomes 12, and the fixture's custom values are gone.
  WashoutSettingsType expected = params.defaultSettings;
  expected[1] = 12;
  EXPECT_EQ(frame->GetSettings().customSettings, expected);
  EXPECT_TRUE(frame->GetSettings().useDefault);
  // Heave and yaw smoothing, which have no control, pass through.
  EXPECT_DOUBLE_EQ(Stored(47), params.defaultSettings[47]);
  EXPECT_DOUBLE_EQ(Stored(57), params.defaultSettings[57]);
}

TEST_F(WashoutFrame, UseDefaultSwitchesTheFlagAndLeavesTheShownValues) {
  // Read before the click, because the click must neither refill the fields nor touch the custom
  // set.
  const std::string shown = Field("surgeAccTimeSpin").GetText();
  frame->useDefaultCheckBox->Click();
  EXPECT_TRUE(frame->GetSettings().useDefault);
  EXPECT_EQ(Field("surgeAccTimeSpin").GetText(), shown);
  EXPECT_EQ(frame->GetSettings().customSettings, params.customSettings);
}

TEST_F(WashoutFrame, ExportRemembersTheFileAndImportReadsTheSameValues) {
  const std::string file = (folder.Path() / "washout.ini").string();
  // Makes the exported set differ from both the fixture's values and the defaults, so the import
  // cannot pass by accident.
  Field("pitchWishedAngleFactorSpin").SetTextAsUser("3.5");
  const TWashoutParameters exported = frame->GetSettings();
  // The answer is queued before the click, since the dialog opens and closes inside it.
  responder.ExpectSaveFile(file);
  frame->ExportButton->Click();
  EXPECT_EQ(frame->PrameterFileName(), file);

  // Puts other values in force, so that the later import has something to change back. The
  // remembered file name must survive it.
  frame->ResetButton->Click();
  EXPECT_EQ(frame->GetSettings().customSettings, DefaultWashoutSettings());
  EXPECT_EQ(frame->PrameterFileName(), file);

  responder.ExpectCancel(TZqDialogKind::OpenFile);
  frame->ImportButton->Click();
  EXPECT_EQ(frame->GetSettings().customSettings, DefaultWashoutSettings());
  responder.ExpectOpenFile(file);
  frame->ImportButton->Click();
  // The sets are compared exactly, so the file has to keep the values without rounding.
  EXPECT_EQ(frame->GetSettings().customSettings, exported.customSettings);
  EXPECT_EQ(frame->GetSettings().useDefault, exported.useDefault);
  EXPECT_DOUBLE_EQ(Field("pitchWishedAngleFactorSpin").GetValue(), 3.5);
  // Fails if a queued answer was not used, that is, if a button opened no dialog.
  responder.CheckAllAnswered();
}

}  // namespace
