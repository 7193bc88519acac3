// A drive recorded on one stand-in host and replayed on a fresh one over the
// reopened project: every replayed car where the scene had it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "DRRecorderTestHost.h"
#include "ZqPluginCore/ZqText.h"

using namespace drtest;
using enum DRStateType;

namespace {

constexpr double kStep = 0.05;
constexpr int kFrames = 1201;  // 0 to 60 s

// What the scene held after each recorded step: the frame's time and each
// car's place by its host id.
struct SceneLog {
  std::vector<double> times;
  std::map<int32_t, std::map<int, TPoint3D>> places;

  int FrameAt(double t) const {
    // A time on a frame's border belongs to the later frame.
    auto it = std::upper_bound(times.begin(), times.end(), t + DREpsilon);
    return std::max(0, static_cast<int>(it - times.begin()) - 1);
  }
  int CarsAt(int aFrame) const {
    int n = 0;
    for (const auto& [id, byFrame] : places) n += byFrame.contains(aFrame) ? 1 : 0;
    return n;
  }
  // The scene's place of a car at time t; the traffic runs at constant
  // speeds on a straight road, so between two frames it moves linearly.
  TPoint3D PlaceAt(int32_t aID, double t) const {
    const std::map<int, TPoint3D>& byFrame = places.at(aID);
    int k = FrameAt(t);
    if (!byFrame.contains(k) && k > 0 && std::abs(t - times[k]) <= DREpsilon) --k;  // the frame before, on a border
    const TPoint3D a = byFrame.at(k);
    auto next = byFrame.find(k + 1);
    if (next == byFrame.end() || k + 1 >= static_cast<int>(times.size())) return a;
    const double f = (t - times[k]) / (times[k + 1] - times[k]);
    const TPoint3D b = next->second;
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
  }
};

}  // namespace

TEST(DriveRecorderReplay, FiftyCarsReplayWhereTheSceneHadThemAtFourSpeeds) {
  TZqTempFolder files;
  const std::string project = files.File("Road.prj");
  const std::string recording = files.File("drive.RR");
  SceneLog scene;
  int32_t busID = 0;
  {
    RecorderOnHost rec;
    TZqHostThreeDeeModel* sedan = rec.World().AddModel("Sedan", ZqModelKind::Car);
    TZqHostThreeDeeModel* bus = rec.World().AddModel("Bus", ZqModelKind::Truck);
    for (int i = 0; i < 49; ++i)
      rec.AddCar("C" + std::to_string(i), i == 7 ? bus : sedan, 20.0 + 60.0 * (i / 2), 8.0 + (i % 5) * 3.0, 1 + i % 2);
    busID = rec.Host().Scene().FindCar("C7")->GetID();
    TZqHostCar& mine = *rec.AddCar("Mine", sedan, 5, 0, 1);
    rec.World().StartDrive(mine);
    rec.recorder->Rec();
    for (int k = 0; k < kFrames; ++k) {
      if (k == 400) rec.AddCar("Late", sedan, 300, 12, 2);
      if (k == 800) rec.World().Remove(rec.Host().Scene().FindCar("C1"));
      rec.Step(kStep);
      scene.times.push_back(rec.recorder->CurrentTime());
      for (TZqHostCar* car : rec.World().Cars()) scene.places[car->GetID()][k] = car->GetPosition();
    }
    rec.recorder->Stop();
    EXPECT_EQ(scene.CarsAt(0), 50);
    ASSERT_TRUE(rec.recorder->SaveToFile(recording));
    rec.World().EndDrive();
    rec.Host().GetProject()->DeleteThreeDeeModel(bus);  // the bus has no model in the reopened project
    rec.Host().SaveProject(project);
  }

  RecorderOnHost play(project, true);
  IZqModelResource* sedan = play.Host().GetProject()->GetThreeDeeModel(1);
  play.AddCar("Traffic", sedan, 50, 10, 1);
  DriveRecorderClass& r = *play.recorder;
  ASSERT_TRUE(r.LoadFromFile(recording));
  EXPECT_EQ(r.Name(), "drive.RR");
  EXPECT_NEAR(r.GetTimeLength(), 60, 1e-6);
  r.Replay();
  ASSERT_EQ(r.GetState(), _stPlaying);
  EXPECT_EQ(play.Host().Scene().FindCar("Traffic"), nullptr);  // the scene is kept clear

  int checked = 0;
  double worst = 0;
  auto checkStep = [&] {
    play.Step(kStep);
    const double t = r.CurrentTime();
    const int k = scene.FrameAt(t);
    // Records come and go with their cars; a time within the frame times'
    // tolerance of a frame's start may still show the frame before.
    const bool border = k > 0 && std::abs(t - scene.times[k]) <= DREpsilon;
    if (!(border && r.GetInstanceCount() == scene.CarsAt(k - 1))) {
      ASSERT_EQ(r.GetInstanceCount(), scene.CarsAt(k)) << "at " << t;
    }
    for (int32_t i = 1; i <= r.GetInstanceCount(); ++i) {
      DRInstanceClass& record = r.Instances().GetInstance(i);
      const TPoint3D want = scene.PlaceAt(record.RecordingID(), t);
      const TPoint3D got = ZqMust(record.HostInstance())->GetPosition();
      const double off = std::hypot(got.x - want.x, got.y - want.y, got.z - want.z);
      worst = std::max(worst, off);
      ASSERT_LT(off, 1e-3) << "record " << record.RecordingID() << " at " << t;
      ++checked;
    }
  };
  struct Run {
    double speed;
    int steps;
  };
  for (const Run run : {Run{1, 300}, Run{-1, 100}, Run{2.5, 150}, Run{0.4, 100}}) {
    r.SetReplaySpeedFactor(run.speed);
    for (int i = 0; i < run.steps; ++i) checkStep();
  }
  EXPECT_GT(checked, 30000);
  // The clock stops at both ends and the replay goes on.
  r.SetReplaySpeedFactor(-1);
  while (r.CurrentTime() > 0) checkStep();
  checkStep();
  EXPECT_EQ(r.CurrentTime(), 0);
  EXPECT_EQ(r.GetState(), _stPlaying);
  r.SetReplaySpeedFactor(2.5);
  while (r.CurrentTime() < r.GetTimeLength()) checkStep();
  checkStep();
  EXPECT_EQ(r.CurrentTime(), r.GetTimeLength());
  EXPECT_EQ(r.GetState(), _stPlaying);

  // The bus's model is missing here: a placeholder and its "?" stand in.
  DRInstanceClass* busRecord = r.Instances().FindByRecordingID(busID);
  ASSERT_NE(busRecord, nullptr);
  EXPECT_EQ(busRecord->HostInstance()->GetResource(), static_cast<IZqModelResource*>(r.DummyThreeDModel()));
  ASSERT_NE(busRecord->TextInstance(), nullptr);
  EXPECT_EQ(busRecord->TextInstance()->GetTextObject()->GetText(), "?");

  const size_t replayed = play.World().Cars().size();
  r.Stop();
  EXPECT_EQ(r.GetInstanceCount(), 0);
  EXPECT_EQ(play.World().Cars().size(), replayed - 50);
  EXPECT_EQ(r.DummyThreeDModel(), nullptr);
  play.Host().MainForm().StartSimulation();
  play.Step(kStep);
  EXPECT_NE(play.Host().Scene().FindCar("Traffic"), nullptr);  // given back
  RecordProperty("worst_offset_m", std::to_string(worst));
}
