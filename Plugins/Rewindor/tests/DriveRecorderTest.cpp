// The recorder and player on a stand-in host: its states through commands
// and host events, frames taken per log frame, the kept last seconds, auto-
// saved names, failures reported once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "DRRecordTestTools.h"
#include "DRRecorderTestHost.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqServices.h"

namespace fs = std::filesystem;
using namespace drtest;
using enum DRStateType;

namespace {

// Tests drive the recorder through its own commands and through host events, step the host so that
// frames are taken, and then read the state, the clock or the files written. The states list fills
// only after WatchStates has registered its handler, and a test clears it by hand between phases,
// so each comparison covers one phase.
class DriveRecorder : public ::testing::Test, public RecorderOnHost {
 protected:
  DriveRecorderClass& R() { return *recorder; }
  // Every state change, as the listeners hear it.
  std::vector<DRStateType> WatchStates() {
    // The fixture's address is the key of this registration. The handler reads the state at the
    // moment of the call, so the list keeps the order of the changes.
    R().RegisterStateChangeHandler(this, [this](DriveRecorderClass& r) { states.push_back(r.GetState()); });
    return {};
  }
  std::vector<DRStateType> states;
};

}  // namespace

TEST_F(DriveRecorder, CommandsAndEventsMakeEveryTransitionAndRefusedOnesAreSilent) {
  WatchStates();
  EXPECT_EQ(R().Name(), "No data");
  // Nothing recorded: Replay, Pause, Stop, EndJump do nothing.
  R().Replay();
  R().Pause();
  R().Stop();
  R().EndJump();
  EXPECT_TRUE(states.empty());

  R().Rec();
  EXPECT_EQ(R().Name(), "Unsaved data");
  // Rec on a paused recording resumes it, which gives the second _stRecording in the list below.
  R().Pause();
  R().Rec();
  Steps(5, 0.1);
  R().Stop();
  EXPECT_EQ(states, (std::vector{_stRecording, _stPauseRecording, _stRecording, _stStop}));
  EXPECT_EQ(R().CurrentFileType(), DRCurrentFileType::_ftRecord);

  // Armed: Stop does nothing, Abort disarms, driving starts the recording.
  states.clear();
  R().RecInSyncWithDriving();
  R().Stop();
  R().Abort();
  EXPECT_EQ(R().CurrentFileType(), DRCurrentFileType::_ftInitial);
  R().RecInSyncWithDriving();
  TZqHostCar& car = *AddCar("Mine", nullptr, 10, 10, 1);
  World().StartDrive(car);  // 55
  EXPECT_TRUE(R().Driving());
  Steps(3, 0.1);
  R().Pause();
  // RecRestart also resumes a paused recording, just as Rec did above.
  R().RecRestart();
  World().EndDrive();  // 56 without AutoRecording: the recording goes on
  EXPECT_FALSE(R().Driving());
  R().Abort();
  // The ignored Stop leaves no entry. The first _stStop comes from the Abort that disarmed, the
  // last from the Abort that ended the running recording.
  EXPECT_EQ(states, (std::vector{_stRecordInSyncWithDriving, _stStop, _stRecordInSyncWithDriving, _stRecording,
                                 _stPauseRecording, _stRecording, _stStop}));

  // A replay: pause, resume, a slider drag, and the stops.
  Record(10, 0.1);
  states.clear();
  R().Replay();
  R().Replay();  // playing already
  R().Pause();
  R().Replay();
  // A drag pauses a running replay and EndJump resumes it, which accounts for the second
  // _stPausePlaying and the _stPlaying after it.
  R().BeginJump();
  R().Jump(0.5);
  R().EndJump();
  R().Rec();    // refused while replaying
  R().Abort();  // likewise
  R().Stop();
  EXPECT_EQ(states, (std::vector{_stPlaying, _stPausePlaying, _stPlaying, _stPausePlaying, _stPlaying, _stStop}));

  // The host ends a replay: scenario end, traffic reset, project close.
  TZqHostScenario& scenario = *World().AddScenario("S1");
  World().StartScenario(scenario);
  R().Replay();
  World().StopScenario();  // 58 with 0
  EXPECT_EQ(R().GetState(), _stStop);
  EXPECT_EQ(R().GetCurrentScenario(), nullptr);
  R().Replay();
  RaiseEvent<ZqEvent::ResetTraffic>(&Host());
  EXPECT_EQ(R().GetState(), _stStop);
  EXPECT_TRUE(dialogs.Asked.empty());  // only a recording is warned about
  R().Rec();
  RaiseEvent<ZqEvent::ResetTraffic>(&Host());
  EXPECT_EQ(R().GetState(), _stStop);
  EXPECT_EQ(dialogs.Asked, std::vector<std::string>{"The rewindor is recording, this function will stop the recording."});
  R().Replay();
  World().StartScenario(scenario);
  Host().CloseProject();  // 79
  EXPECT_EQ(R().GetState(), _stStop);
  // Closing the project drops the recorded data as well as the scenario, so nothing is left to
  // replay.
  EXPECT_FALSE(R().GetCanReplay());
  EXPECT_EQ(R().GetCurrentScenario(), nullptr);
  // Locks taken during all these transitions must have been released again; a leftover count would
  // leave the host locked.
  EXPECT_EQ(Host().LockDepth(), 0);
}

TEST_F(DriveRecorder, AutoRecordingFollowsTheDrivesAndTheListenersHearInOrder) {
  std::vector<std::string> heard;
  R().SetOnChangeState([&](DriveRecorderClass&) { heard.push_back("plug-in"); });
  R().RegisterStateChangeHandler(&heard, [&](DriveRecorderClass&) { heard.push_back("first"); });
  int second = 0;
  R().RegisterStateChangeHandler(&second, [&](DriveRecorderClass&) { heard.push_back("second"); });
  // The address given at registration is the key for removal, so each listener needs an address of
  // its own. This one leaves before any state change and is never heard.
  R().UnRegisterStateChangeHandler(&heard);
  R().UnRegisterStateChangeHandler(&heard);  // unknown now: ignored
  R().Settings().SetAutoRecording(true);
  TZqHostCar& car = *AddCar("Mine", nullptr, 10, 10, 1);
  // No Rec or Stop is called here; with AutoRecording on, the start and the end of the drive do
  // both.
  World().StartDrive(car);
  EXPECT_EQ(R().GetState(), _stRecording);
  Steps(4, 0.25);
  World().EndDrive();
  EXPECT_EQ(R().GetState(), _stStop);
  // The first frame is stamped 0, so four steps of 0.25 give 0, 0.25, 0.5 and 0.75.
  EXPECT_DOUBLE_EQ(R().GetTimeLength(), 0.75);
  // The single OnChangeState handler is called before the registered listeners, once for the start
  // and once for the stop.
  EXPECT_EQ(heard, (std::vector<std::string>{"plug-in", "second", "plug-in", "second"}));
}

TEST_F(DriveRecorder, LockAndUnlockPairAlsoWhenTheStreamCannotOpen) {
  // This folder is never created, so the recording stream cannot be opened and Rec throws. The
  // lock must be released on that way out too, and a later Rec with a good folder must still work.
  R().Settings().SetWorkFolder(files.File("missing/folder"));
  EXPECT_THROW(R().Rec(), EZqError);
  EXPECT_EQ(Host().LockDepth(), 0);
  R().Settings().SetWorkFolder(files.Path().string());
  R().Rec();
  EXPECT_EQ(Host().LockDepth(), 0);
  // A record that throws while it is read leaves the jump and the lock.
  Steps(3, 0.1);
  R().Stop();
  R().Models().Clear();
  R().Jump(0.1);
  EXPECT_EQ(Host().LockDepth(), 0);
}

TEST_F(DriveRecorder, TheFirstFrameComesAfterAHostStepAndPausedFramesKeepThePauseTime) {
  AddCar("A", World().AddModel("Sedan"), 10, 10, 1);
  R().Rec();
  Host().LogServer().LogFrame(0.1);  // no host step since Rec: not taken
  EXPECT_EQ(R().StreamManager().BlockProxies().Count(), 0);
  std::vector<double> times;
  auto step = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Step(0.1);
      times.push_back(R().CurrentTime());
    }
  };
  step(3);
  R().Pause();
  step(2);
  R().Rec();
  step(2);
  R().Stop();
  // Three steps give 0, 0.1 and 0.2, the two paused ones hold 0.2, and recording goes on at 0.3,
  // so the pause leaves no gap in the time.
  const std::vector<double> expected{0, 0.1, 0.2, 0.2, 0.2, 0.3, 0.4};
  // The sizes are asserted first because the loop indexes both vectors by the same counter.
  ASSERT_EQ(times.size(), expected.size());
  for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 1e-12) << i;
  EXPECT_NEAR(R().GetTimeLength(), 0.4, 1e-12);
}

namespace {
// A timer whose readings the test sets by hand. It does no real reference counting, so it can live
// on the stack and a release never deletes it.
struct FixedTimer : IZqRewindorCustomTimer {
  int32_t QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  double GetRecordingTime() override { return recording; }
  double GetReplayTime() override { return replay; }
  bool GetReplayTimeIncludesOffset() override { return includesOffset; }
  double recording = 0, replay = 0;
  bool includesOffset = false;
};
}  // namespace

TEST_F(DriveRecorder, ACustomTimerStampsTheFramesAndDrivesTheReplayClock) {
  FixedTimer timer;
  timer.recording = 5;
  R().SetCustomTimer(&timer);
  R().Rec();
  Step(0.1);
  EXPECT_DOUBLE_EQ(R().CurrentTime(), 5);
  // A reading lower than the last stamp does not move the clock back, so frame times never
  // decrease.
  timer.recording = 4;  // never back
  Step(0.1);
  EXPECT_DOUBLE_EQ(R().CurrentTime(), 5);
  timer.recording = 7.5;
  Step(0.1);
  R().Stop();
  // The first stamp, 5, becomes the offset, and the length runs from there to the last stamp: 7.5
  // - 5 = 2.5.
  EXPECT_DOUBLE_EQ(R().GetTimeOffset(), 5);
  EXPECT_DOUBLE_EQ(R().GetTimeLength(), 2.5);
  R().Replay();
  timer.replay = 6;
  // With the offset included, the replay time is 6 - 5 = 1. Without it, 6 is taken as it stands
  // and lies beyond the length of 2.5.
  timer.includesOffset = true;
  Step(0.1);
  EXPECT_DOUBLE_EQ(R().CurrentTime(), 1);
  timer.includesOffset = false;
  Step(0.1);
  EXPECT_DOUBLE_EQ(R().CurrentTime(), 2.5);  // clamped to the length
  R().Stop();
}

TEST_F(DriveRecorder, LastRecordingKeepsTheLastSixtySecondsAndARestartGoesOnFromTheEnd) {
  AddCar("A", World().AddModel("Sedan"), 10, 10, 1);
  R().Settings().SetLastRecording(true);
  R().Settings().SetLastTime(60);
  // 2001 frames from 0 in steps of 0.1 end at 200 s. Keeping the last 60 s moves the offset to
  // 140.
  Record(2001, 0.1);
  EXPECT_NEAR(R().GetTimeOffset(), 140, 1e-6);
  EXPECT_NEAR(R().GetTimeLength(), 60, 1e-6);
  R().Replay();
  Step(0.1);
  // The replay clock counts from the start of the kept part, so it shows 0.1 and not 140.1.
  EXPECT_NEAR(R().CurrentTime(), 0.1, 1e-9);
  R().Stop();  // and the host's simulation run with it
  Host().MainForm().StartSimulation();
  // Continued after the recorded end: the first continued frame is later.
  R().RecRestart();
  Step(0.1);
  // The continued stamps follow the recorded end at 200, not the place where the replay was
  // stopped.
  EXPECT_NEAR(R().CurrentTime(), 200.1, 1e-6);
  Step(0.1);
  R().Stop();
  // The kept window moves along with the continued recording: its end is now 200.2, so its start
  // is 140.2.
  EXPECT_NEAR(R().GetTimeOffset(), 200.2 - 60, 1e-6);

  R().Settings().SetLastTime(500);
  // Eleven frames cover only 1 s, less than the 500 s to keep, so nothing is dropped and the
  // offset stays 0.
  Record(11, 0.1);
  EXPECT_DOUBLE_EQ(R().GetTimeOffset(), 0);
}

TEST_F(DriveRecorder, TheTimeLimitEndsARecordingButNeverAReplay) {
  R().Settings().SetTimeLimitation(true);
  R().Settings().SetRecordingTime(1);
  R().Rec();
  // Twelve steps of 0.1 are enough to take the clock past the limit of 1 s; the state is looked at
  // after the views have been painted.
  Steps(12, 0.1);
  Host().PaintViews();  // 40
  EXPECT_EQ(R().GetState(), _stStop);
  R().Replay();
  // These steps run past the end of the recording. The clock stays at the length, and the replay
  // remains in its playing state until Stop.
  Steps(15, 0.1);
  Host().PaintViews();
  EXPECT_EQ(R().GetState(), _stPlaying);
  EXPECT_NEAR(R().CurrentTime(), R().GetTimeLength(), 1e-9);
  R().Stop();
}

TEST_F(DriveRecorder, AutoSavedNamesFolderAndExtension) {
  // A fixed clock makes the date folder and the time in the file name predictable.
  R().SetClock(May1st);
  R().Settings().SetEnabledAutoSave(true);
  const std::string project = files.File("Road.prj");
  Host().SaveProject(project);
  World().StartScenario(*World().AddScenario("S1"));
  // No save is called here: the end of the recording writes the file by itself.
  Record(3, 0.1);
  // The name is built from date, time, scenario and project, the project without its .prj
  // extension.
  const fs::path expected = fs::path(files.File("auto")) / "2024-05-01" / "2024-05-01_13-02-03_[S1]_[Road]_Replay.RR";
  EXPECT_TRUE(fs::is_regular_file(expected)) << expected;
  EXPECT_EQ(R().CurrentFileType(), DRCurrentFileType::_ftSave);
  EXPECT_EQ(R().Name(), expected.filename().string());

  World().StopScenario();  // code 0: forgotten
  Record(3, 0.1);

  EXPECT_TRUE(fs::is_regular_file(fs::path(files.File("auto")) / "2024-05-01" / "2024-05-01_13-02-03_[]_[Road]_Replay.RR"));

  // Separators and dots in a scenario's name become underscores, so the name cannot add folder
  // levels or lead out of the auto-save folder.
  World().StartScenario(*World().AddScenario("a/../b"));
  Record(3, 0.1);
  EXPECT_TRUE(
      fs::is_regular_file(fs::path(files.File("auto")) / "2024-05-01" / "2024-05-01_13-02-03_[a___b]_[Road]_Replay.RR"));

  // A lower-case extension is replaced, a missing one is added and a correct one is kept.
  for (const char* name : {"one.rr", "two", "three.RR"}) {
    ASSERT_TRUE(R().SaveToFile(files.File(name))) << name;
  }
  for (const char* name : {"one.RR", "two.RR", "three.RR"}) EXPECT_TRUE(fs::is_regular_file(files.File(name))) << name;
  // This check needs a file system that tells upper from lower case; elsewhere one.rr would find
  // the file one.RR.
  EXPECT_FALSE(fs::exists(files.File("one.rr")));
  // A missing target folder makes an explicit save return false; it is not created, and no dialog
  // is shown.
  EXPECT_FALSE(R().SaveToFile(files.File("nowhere/four.RR")));
  EXPECT_TRUE(dialogs.Asked.empty());
}

TEST_F(DriveRecorder, AFailedAutoSaveIsToldAndTheDataStayUnsaved) {
  R().Settings().SetEnabledAutoSave(true);
  R().Settings().SetMakeDateFolder(false);
  // The auto-save folder is a file: nothing can be written there.
  { std::ofstream(files.File("auto")) << "x"; }
  Record(3, 0.1);
  // The type stays _ftRecord instead of becoming _ftSave, so the recording still counts as
  // unsaved.
  EXPECT_EQ(R().CurrentFileType(), DRCurrentFileType::_ftRecord);
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_NE(dialogs.Asked[0].find("could not be auto-saved"), std::string::npos) << dialogs.Asked[0];
  // The main thread's queue is run before the reports are read, so that queued ones have arrived.
  Host().PumpMainThread();
  ASSERT_FALSE(Host().Reports().empty());
  EXPECT_NE(Host().Reports().back().find("could not be auto-saved"), std::string::npos);
}

TEST_F(DriveRecorder, ReplayAndJumpOnWhatWasRecorded) {
  R().Replay();  // nothing to replay
  EXPECT_EQ(R().GetState(), _stStop);
  TZqHostCar& car = *AddCar("A", World().AddModel("Sedan"), 10, 10, 1);
  Record(21, 0.1);
  // With the live car removed, the one instance counted after the jump has to come from the
  // recorded frame.
  World().Remove(&car);
  // Shown at a time while stopped, without playing.
  R().Jump(1.0);
  EXPECT_EQ(R().GetState(), _stStop);
  EXPECT_DOUBLE_EQ(R().CurrentTime(), 1.0);
  EXPECT_EQ(R().GetInstanceCount(), 1);
  // A time beyond the recorded 2 s is cut to the length instead of being refused.
  R().Jump(99);
  EXPECT_DOUBLE_EQ(R().CurrentTime(), R().GetTimeLength());
  EXPECT_EQ(Host().LockDepth(), 0);
}

TEST_F(DriveRecorder, AnUnreadableFrameStopsTheReplayOnceWithAMessage) {
  AddCar("A", World().AddModel("Sedan"), 10, 10, 1);
  Record(10, 0.1);
  R().Models().Clear();  // the frames name models the catalogue no longer has
  R().Replay();
  Host().PumpMainThread();
  // The count is taken before the steps, so that only reports caused by the replay are measured.
  const size_t before = Host().Reports().size();
  Steps(5, 0.1);
  Host().PumpMainThread();
  EXPECT_EQ(R().GetState(), _stStop);
  // Five steps bring a single report, because the first failing frame stops the replay and the
  // later steps read no more frames.
  ASSERT_EQ(Host().Reports().size(), before + 1);
  EXPECT_NE(Host().Reports().back().find("Find road model data error"), std::string::npos) << Host().Reports().back();
  // A failing jump reports too and leaves the state.
  R().Jump(0.5);
  Host().PumpMainThread();
  EXPECT_EQ(R().GetState(), _stStop);
  EXPECT_EQ(Host().Reports().size(), before + 2);
}

namespace {
// A blob source that numbers its frames in the first byte and logs what is handed back, so a test
// can tell which recorded frame a replay step delivered.
struct Provider : IZqRewindorBlobObject {
  int32_t QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void GetFrameData(int32_t& aID, int32_t& aSize, const void*& aData) override {
    aID = 7;
    // The counter is written before it is raised, so the first frame carries 0. The bytes live in
    // a member because the caller reads them through the pointer after the return; the next call
    // overwrites them.
    bytes = {static_cast<uint8_t>(frames++), 2, 3};
    aSize = 3;
    aData = bytes.data();
  }
  void SetFrameData(int32_t aID, int32_t aSize, const void* aData) override {
    const auto* b = static_cast<const uint8_t*>(aData);
    // With a size of 0 the data pointer is not read, and -1 marks the entry.
    back.push_back({aID, aSize, aSize > 0 ? b[0] : -1});
  }
  struct Back {
    int32_t id, size, first;
  };
  std::vector<uint8_t> bytes;
  int frames = 0;
  std::vector<Back> back;
};
}  // namespace

TEST_F(DriveRecorder, SoundsAndPluginDataComeBackWithTheirFrames) {
  Provider provider;
  // The key is the same 7 that the provider reports with its data.
  R().RegisterBlobObject(&provider, 7);
  IZqSoundBuilder* builder = Host().Sounds().CreateSoundBuilder();
  IZqSound* engine = nullptr;
  ASSERT_TRUE(builder->Create(engine, {"engine.wav"}));
  engine->Play();
  R().Rec();
  Steps(5, 0.1);
  R().Stop();
  // The provider is asked once for each frame recorded.
  EXPECT_EQ(provider.frames, 5);
  // The recorded sound is silenced before the replay, so that playing can only be seen on the
  // replay's own copy.
  engine->Stop();

  R().Replay();
  Step(0.15);
  Step(0.12);
  ASSERT_GE(provider.back.size(), 2u);
  // The frames at 0.1 and at 0.2 (for 0.15 and 0.27), as they were handed over.
  EXPECT_EQ(provider.back[0].id, 7);
  EXPECT_EQ(provider.back[0].size, 3);
  // Numbering starts at 0, so 1 marks the second frame, the latest one not after 0.15.
  EXPECT_EQ(provider.back[0].first, 1);
  EXPECT_EQ(provider.back[1].first, 2);
  // The replayed sound plays, pauses with the replay and plays again.
  ASSERT_EQ(R().Sounds().GetNumberOfSounds(), 1);
  IZqSound* replayed = ZqMust(R().Sounds().GetSound(1)->Sound());
  EXPECT_NE(replayed, engine);
  EXPECT_TRUE(replayed->IsPlaying());
  R().Pause();
  EXPECT_FALSE(replayed->IsPlaying());
  R().Replay();
  EXPECT_TRUE(replayed->IsPlaying());
  R().Stop();
  EXPECT_EQ(R().Sounds().GetNumberOfSounds(), 0);
  // The provider is a local of this test, so it is unregistered before it goes out of scope.
  R().UnRegisterBlobObject(7);
}
