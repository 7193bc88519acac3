// The replay camera following a replayed car, and the driven car's readout
// other plug-ins get.
#include <gtest/gtest.h>

#include <cmath>

#include "DRRecorderTestHost.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqMainForm.h"

using namespace drtest;
using enum DRStateType;

namespace {

class DriveRecorderCamera : public ::testing::Test, public RecorderOnHost {
 protected:
  // The box puts height on y and length on z, starting at 0, with a fixed width of 2. The expected
  // camera distances and heights below follow from these two numbers.
  TZqHostThreeDeeModel* Model(const std::string& aName, double aLength, double aHeight) {
    TZqHostThreeDeeModel* m = World().AddModel(aName, ZqModelKind::Car);
    m->SetBounds({-1, 0, 0}, {1, aHeight, aLength});
    return m;
  }
  // Records 2 s of "Mine" (4 m, 1.5 m high), driven when asked, beside
  // "Zero" (no size) and "Eight" (8 m); then replays the first step.
  void RecordAndReplay(bool aDriven) {
    TZqHostCar* mine = AddCar("Mine", Model("Four", 4, 1.5), 10, 10, 1);
    zeroID = AddCar("Zero", Model("Nothing", 0, 0), 40, 10, 2)->GetID();
    eightID = AddCar("Eight", Model("Truck", 8, 3), 80, 10, 1)->GetID();
    mineID = mine->GetID();
    if (aDriven) World().StartDrive(*mine);
    Record(40, 0.05);
    World().EndDrive();
    recorder->Replay();
    // One step into the replay, so the tests start with a frame shown and can read the records'
    // host objects.
    Step(0.05);
  }
  DRInstanceClass& RecordOf(int32_t aID) { return *ZqMust(recorder->Instances().FindByRecordingID(aID)); }
  GLCameraClass& Camera() { return *Host().MainForm().GetOpenGL()->GetCamera(); }
  IZqMainForm& Form() { return Host().MainForm(); }

  int32_t eightID = 0;
  int32_t mineID = 0;
  int32_t zeroID = 0;
};

}  // namespace

TEST_F(DriveRecorderCamera, TheRearViewLooksFromThreeCarLengthsOrTwoForLongOnes) {
  RecordAndReplay(false);
  struct Case {
    int32_t id;
    double distance, above;
  };
  // Three lengths for the 4 m car give 12, two for the 8 m one give 16. The eye is one and a half
  // heights up: 1.5 gives 2.25 and 3 gives 4.5. The car without size gets 9 and 1.5, as if it were
  // 3 m long and 1 m high.
  for (const Case c : {Case{zeroID, 9, 1.5}, Case{mineID, 12, 2.25}, Case{eightID, 16, 4.5}}) {
    DRInstanceClass& record = RecordOf(c.id);
    // This call both returns the distance and places the camera, so it has to come before the eye
    // and view points are read.
    EXPECT_DOUBLE_EQ(recorder->CameraSetting(DRCameraViewType::_cvRearView, record), c.distance) << c.id;
    const GLPointClass& eye = Camera().EyePoint();
    const GLPointClass& at = Camera().ViewPoint();
    const TPoint3D p = record.HostInstance()->GetPosition();
    EXPECT_NEAR(at.X(), p.x, 1e-3);
    EXPECT_NEAR(at.Z(), p.z, 1e-3);
    EXPECT_NEAR(eye.Y() - at.Y(), c.above, 1e-5) << c.id;
    // Measured in the ground plane only; the height was compared on its own above.
    EXPECT_NEAR(std::hypot(eye.X() - at.X(), eye.Z() - at.Z()), c.distance, 1e-3) << c.id;
    // Behind: the road runs along +x, so the eye is at smaller x.
    EXPECT_LT(eye.X(), at.X());
  }
  // The cockpit sits on the object.
  EXPECT_EQ(recorder->CameraSetting(DRCameraViewType::_cvCockpit, RecordOf(mineID)), 0);
  EXPECT_NEAR(Camera().EyePoint().X(), Camera().ViewPoint().X(), 1e-6);
  recorder->Stop();
}

TEST_F(DriveRecorderCamera, TheViewChangesOnTheSecondPaintAndAFixedOneIsNeverTouched) {
  recorder->Settings().SetCameraView(DRCameraViewType::_cvFix);
  RecordAndReplay(true);
  // 33 is a marker that no view in this test produces, so any other value later shows that the
  // recorder moved the camera.
  Form().SetCameraDistance(33);
  const float eyeX = Camera().EyePoint().X();
  for (int i = 0; i < 4; ++i) Host().PaintViews();
  EXPECT_EQ(Form().GetCameraDistance(), 33);
  EXPECT_EQ(Camera().EyePoint().X(), eyeX);
  EXPECT_EQ(recorder->DrivingCarInfo().instance, Supports<IZqMovingObjectInstance>(RecordOf(mineID).HostInstance()));

  // Rear view: asked on one paint, placed on the second after it.
  recorder->SetCameraView(DRCameraViewType::_cvRearView);  // while playing: pending, counted by paints
  EXPECT_TRUE(recorder->ChangeNaviModePending());
  Host().PaintViews();
  Host().PaintViews();
  // Two paints have passed and the marker still stands; the third places the camera at 3 * 4 = 12.
  EXPECT_EQ(Form().GetCameraDistance(), 33);
  Host().PaintViews();
  EXPECT_EQ(Form().GetCameraDistance(), 12);
  EXPECT_TRUE(recorder->NavigationModeChanged());
  EXPECT_FALSE(recorder->ChangeNaviModePending());
  EXPECT_EQ(Form().GetViewMode(), 5);

  // The followed object is not the host's: the next paint asks again.
  Form().SetCameraDistance(33);
  // Same count as before: this paint raises the request, the next leaves 33 alone and the third
  // sets 12.
  Host().PaintViews();
  EXPECT_TRUE(recorder->ChangeNaviModePending());
  Host().PaintViews();
  EXPECT_EQ(Form().GetCameraDistance(), 33);
  Host().PaintViews();
  EXPECT_EQ(Form().GetCameraDistance(), 12);

  // A satellite view from 75 m.
  recorder->SetCameraView(DRCameraViewType::_cvSatelliteView);
  for (int i = 0; i < 3; ++i) Host().PaintViews();
  EXPECT_EQ(Form().GetCameraDistance(), 75);
  EXPECT_EQ(Camera().GetMoveMode(), 6);
  // Fixed again: the plain view once.
  recorder->SetCameraView(DRCameraViewType::_cvFix);
  // No paint in between: going back to the fixed view takes effect within the call.
  EXPECT_EQ(Form().GetViewMode(), 0);
  recorder->Stop();
}

TEST_F(DriveRecorderCamera, ACockpitOfAPlaceholderGivesTheRearView) {
  TZqHostCar* mine = AddCar("Mine", Model("Four", 4, 1.5), 10, 10, 1);
  TZqHostThreeDeeModel* gone = Model("Gone", 4, 1.5);
  TZqHostCar* other = AddCar("Other", gone, 60, 10, 1);
  const int32_t otherID = other->GetID();
  World().StartDrive(*mine);
  Record(20, 0.05);
  World().EndDrive();
  // Deleted only after the recording, so the replay finds no model for this car and shows the
  // placeholder.
  Host().GetProject()->DeleteThreeDeeModel(gone);
  recorder->Settings().SetCameraView(DRCameraViewType::_cvCockpit);
  recorder->Replay();
  Step(0.05);
  // The rest of the test means nothing unless the placeholder really stands in, hence the assert.
  ASSERT_EQ(RecordOf(otherID).HostInstance()->GetResource(), static_cast<IZqModelResource*>(recorder->DummyThreeDModel()));
  recorder->SetFollowCarID(otherID);
  // Naming a car id also switches the follow type, without a separate call.
  EXPECT_EQ(recorder->FollowCarType(), DRFollowCarType::_fcSpecifiedID);
  recorder->SetFollowCarID(otherID);  // the same id: nothing
  for (int i = 0; i < 3; ++i) Host().PaintViews();
  // From behind, as far as the placeholder's size asks, not from inside.
  EXPECT_GT(Form().GetCameraDistance(), 0);
  // Compared with the rear view's own result, since the placeholder's size is not set by this
  // test.
  EXPECT_EQ(Form().GetCameraDistance(), recorder->CameraSetting(DRCameraViewType::_cvRearView, RecordOf(otherID)));
  // The driven car itself gets the cockpit.
  recorder->SetFollowCarType(DRFollowCarType::_fcDrivingCar);
  for (int i = 0; i < 3; ++i) Host().PaintViews();
  // The cockpit setting was never changed; the rear view applied only while the placeholder was
  // followed. A distance of 0 puts the eye on the car.
  EXPECT_EQ(Form().GetCameraDistance(), 0);
  recorder->Stop();
}

TEST_F(DriveRecorderCamera, TheDrivenCarsReadoutIsZeroWithoutADrivenCar) {
  RecordAndReplay(false);
  Host().PaintViews();
  // Goes through the interface query, the way another plug-in would reach the readout.
  IZqRewindorDrivingCar& car = *ZqMust(Supports<IZqRewindorDrivingCar>(static_cast<IZqRewindorDrivingCar*>(recorder.get())));
  // The replay is running and has painted, yet with no driven car in the recording each getter
  // gives null, zero or false.
  EXPECT_EQ(car.GetInstance(), nullptr);
  EXPECT_EQ(car.GetSteering(), 0);
  EXPECT_EQ(car.GetThrottle(), 0);
  EXPECT_EQ(car.GetBrake(), 0);
  EXPECT_EQ(car.GetLightState(), 0u);
  EXPECT_EQ(car.GetGear(), 0);
  EXPECT_FALSE(car.GetSimAutoGear());
  EXPECT_EQ(car.GetAcceleration(), GLPointType{});
  EXPECT_EQ(car.GetSpeed(), 0);
  EXPECT_EQ(car.GetTime(), 0);
  EXPECT_EQ(car.GetDistance(), 0);
  EXPECT_FALSE(car.GetSeatBelt());
  EXPECT_EQ(car.GetLightStatus(), 0);
  EXPECT_FALSE(car.GetHandBrake());
  EXPECT_EQ(car.GetKeyStatus(), 0);
  EXPECT_EQ(car.GetWiperStatus(), 0);
  recorder->Stop();
}

TEST_F(DriveRecorderCamera, TheDrivenCarsReadoutFollowsTheReplayedFrame) {
  RecordAndReplay(true);
  Steps(5, 0.05);
  Host().PaintViews();
  const CURRENT_CAR_INFO& info = recorder->DrivingCarInfo();
  EXPECT_TRUE(info.dataSetFlag);
  // The instance is the object the replay put into the scene, found through the id the car had
  // when recorded.
  EXPECT_EQ(recorder->GetInstance(), Supports<IZqMovingObjectInstance>(RecordOf(mineID).HostInstance()));
  // The readout carries the replay clock, not a time of its own.
  EXPECT_DOUBLE_EQ(recorder->GetTime(), recorder->CurrentTime());
  EXPECT_GT(recorder->GetDistance(), 0);
  recorder->Stop();
}
