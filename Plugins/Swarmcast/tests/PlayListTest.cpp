// Playlists and the play clock: lengths and units, the solo simulation,
// advancing with the host's steps, playing each simulation at its own time,
// the end with and without loop, stepping, and the status changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/MicroSimAnimation.h"
#include "model/MicroSimHost.h"

namespace {

// A simulation that notes the play steps it is given and its resets.
class RecordingSimulation : public SimulationClass {
 public:
  void MoveElements(double aTime) override { moves.push_back(aTime); }
  void MoveTransientElements(double aTime) override { transientMoves.push_back(aTime); }
  void ResetTime() override { ++resets; }
  std::vector<double> moves, transientMoves;
  int resets = 0;
};

// The plug-in object as the core sees it: counts the stops it is asked for.
class CountingPlugin : public MicroSimPluginObject {
 public:
  // Counts the request and leaves the clock as it is: a test that ends play with this object
  // loaded sees stops go up, while the clock's own status is not changed from here.
  void StopMicroSimAnimation() override { ++stops; }
  // Hands out a real recursive mutex, so code under test can hold it as it would in the host. The
  // count goes up per request for the mutex, not per successful lock.
  std::recursive_mutex& MovingModelCriticalSection() override {
    ++locks;
    return lock;
  }
  int stops = 0, locks = 0;
  std::recursive_mutex lock;
};

// The play time and the player state are globals shared by all tests in the program, so the
// fixture resets both before and after each test. The clock and the playlist are members and come
// fresh with each test.
class PlayListClock : public ::testing::Test {
 protected:
  void SetUp() override {
    globalPlayTime = 0;
    MicroSimPlayer() = MicroSimPlayerState{};
  }
  // Some tests put the address of a local CountingPlugin into the player state. That object is
  // gone once the test body returns, so the pointer is dropped here before another test can reach
  // it.
  void TearDown() override {
    globalPlayTime = 0;
    MicroSimPlayer() = MicroSimPlayerState{};
  }
  // A simulation in seconds starting at aStart on the time line.
  RecordingSimulation& Add(double aStart, double aDuration, double aScale = 1, double aStep = 0.5,
                           TimeUnitType aUnit = _second) {
    auto simulation = Create<RecordingSimulation>();
    simulation->SetTimeUnit(aUnit);
    simulation->SetTimeScale(aScale);
    simulation->SetScaledStart(aStart);
    simulation->SetDuration(aDuration);
    simulation->SetStep(aStep);
    // The reference is taken before the move, because the local owner is empty afterwards. It
    // stays valid as the vector grows, since only the owning pointers are moved and not the
    // simulation. The playlist gets a plain pointer; ownership stays with simulations.
    RecordingSimulation& made = *simulation;
    playlist.AddSimulation(simulation.get());
    simulations.push_back(std::move(simulation));
    return made;
  }
  // The clock with the playlist active and as long as it.
  AnimationClass& Active() {
    // The length is copied by hand because the first playlist made active does not hand its length
    // to the clock: TheActivePlaylistAndTheKnownOnes finds 0 there. With a length of 0 the clock
    // would count as being at its end from the start.
    clock.AddPlayList(&playlist);
    clock.SetActivePlayList(&playlist);
    clock.p_Length = playlist.p_Length;
    return clock;
  }
  // The two simulations of the worked example: 70 s long together.
  void TwoSimulations() {
    // The first runs from 0 to 30. The second starts at 10 and plays 120 s at scale 2, which takes
    // 60 s, so it ends at 70.
    Add(0, 30);
    Add(10, 120, 2);
  }

  // Declared before the playlist and the clock, so it is destroyed after them and their plain
  // pointers never outlive the simulations.
  std::vector<Owned<RecordingSimulation>> simulations;
  PlayListClass playlist;
  AnimationClass clock;
};

using PlayListModel = PlayListClock;
using AnimationModel = PlayListClock;

}  // namespace

// ------------------------------------------------------------ playlists

TEST_F(PlayListModel, LengthIsTheLatestScaledEnd) {
  EXPECT_EQ(playlist.p_Unit, _nanosecond);
  EXPECT_EQ(playlist.p_Length, 0);
  TwoSimulations();
  EXPECT_DOUBLE_EQ(playlist.p_Length, 70);
  EXPECT_EQ(playlist.p_Unit, _second);
  EXPECT_TRUE(playlist.Contains(simulations[1].get()));
  // Removal works the length out again from what is left: without the end at 70, the end at 30
  // counts.
  playlist.RemoveSimulation(simulations[1].get());
  EXPECT_DOUBLE_EQ(playlist.p_Length, 30);
  EXPECT_FALSE(playlist.Contains(simulations[1].get()));
  // Only simulations are taken.
  PlayListClass other;
  playlist.AddSimulation(&other);
  EXPECT_EQ(playlist.Count(), 1);
}

TEST_F(PlayListModel, UnitsStepsAndStarts) {
  // An empty playlist answers with the largest unit here, although its p_Unit starts out as the
  // smallest, so the answer means nothing until a simulation is added.
  EXPECT_EQ(playlist.GetSmallestTimeUnit(), _year);
  // On the time line the three run from 0 to 10, from 20 to 25 (10 / 2 long) and from 5 to 35. The
  // step queries below pick from those that run at the given time; 0 means none does.
  Add(0, 10, 1, 0.5, _minute);
  Add(20, 10, 2, 0.4, _millisecond);
  Add(5, 30, 1, 0.25, _hour);
  EXPECT_EQ(playlist.GetSmallestTimeUnit(), _millisecond);
  EXPECT_EQ(playlist.p_Unit, _millisecond);
  EXPECT_DOUBLE_EQ(playlist.GetSmallestStep(6), 0.25);  // the first and the third run
  // The second and the third run at 22. The second's step of 0.4 at scale 2 is 0.2 on the time
  // line, which is below the third's 0.25.
  EXPECT_DOUBLE_EQ(playlist.GetSmallestStep(22), 0.2);  // scaled by 2
  EXPECT_DOUBLE_EQ(playlist.GetSmallestStep(40), 0);
  // The search takes starts strictly after the given time: from 5 it skips the start at 5 and
  // finds 20. With no later start it gives 0.
  EXPECT_DOUBLE_EQ(playlist.GetFirstTimeStart(0), 5);
  EXPECT_DOUBLE_EQ(playlist.GetFirstTimeStart(5), 20);
  EXPECT_DOUBLE_EQ(playlist.GetFirstTimeStart(20), 0);
  // One minute is 60000 ms of the playlist.
  EXPECT_DOUBLE_EQ(playlist.ConvertToTimeUnit(1, _minute, true), 60000);
  EXPECT_DOUBLE_EQ(playlist.ConvertToTimeUnit(60000, _minute, false), 1);
  EXPECT_DOUBLE_EQ(playlist.ConvertToTimeUnit(7, _millisecond, true), 7);
  // Changing the unit also converts the global play time, so the clock stays at the same moment:
  // 3000 ms become 3 s.
  globalPlayTime = 3000;
  playlist.UpdateTimeUnit(_second);
  EXPECT_DOUBLE_EQ(globalPlayTime, 3);
  EXPECT_EQ(playlist.p_Unit, _second);
}

TEST_F(PlayListModel, TheSoloIndexFollowsItsSimulation) {
  struct Case {
    const char* what;
    int removed;  // index removed, the solo one at 1
    int solo;     // the solo index afterwards
  };
  // The solo index must keep pointing at the same simulation. Removing index 0 moves the solo one
  // from 1 to 0, removing index 2 leaves it at 1, and removing the solo one itself ends the solo
  // with -1.
  for (const Case& c : {Case{"the solo one", 1, -1}, Case{"one before it", 0, 0}, Case{"one after it", 2, 1}}) {
    SCOPED_TRACE(c.what);
    // The fixture lives through all three cases, so each one empties it by hand. The playlist's
    // list is cleared directly, because RemoveSimulation writes to the simulation it removes and
    // these are already gone. The solo index is not part of that list and is set back separately.
    simulations.clear();
    playlist.p_Simulations.clear();
    playlist.p_Solo = -1;
    for (int i = 0; i < 3; ++i) Add(i * 10, 10);
    playlist.SetSolo(1);
    SimulationClass* soloSimulation = playlist.GetSimulation(1);
    // Set by hand so that the removal has a playing simulation to stop.
    simulations[static_cast<size_t>(c.removed)]->IsPlaying = true;
    playlist.RemoveSimulation(simulations[static_cast<size_t>(c.removed)].get());
    EXPECT_FALSE(simulations[static_cast<size_t>(c.removed)]->IsPlaying);
    EXPECT_EQ(playlist.p_Solo, c.solo);
    if (c.solo >= 0) {
      EXPECT_EQ(playlist.GetSimulation(c.solo), soloSimulation);
    }
  }
}

TEST_F(PlayListModel, ASoloHidesTheOthersOnlyWhileTheClockRuns) {
  TwoSimulations();
  CountingPlugin plugin;
  MicroSimPlayer().plugin = &plugin;
  // The clock is stopped at first, so the solo set next changes no visibility. Marking this one as
  // playing gives the later hiding, once the status is paused, something to stop.
  simulations[0]->IsPlaying = true;
  playlist.SetSolo(0);
  EXPECT_TRUE(simulations[0]->GetVisible());
  EXPECT_TRUE(simulations[1]->GetVisible());
  MicroSimPlayer().status = MicroSimPlayerState::Paused;
  playlist.SetSolo(1);
  EXPECT_FALSE(simulations[0]->GetVisible());
  EXPECT_FALSE(simulations[1]->GetVisible());
  // Hiding the playing one stopped its elements under the moving-model lock.
  EXPECT_FALSE(simulations[0]->IsPlaying);
  EXPECT_EQ(plugin.locks, 1);
}

// ------------------------------------------------------------ the clock

TEST_F(AnimationModel, AHostStepAdvancesOnlyAPlayingClockBySpeed) {
  TwoSimulations();
  // Speed is a factor on the host's step: 0.05 s at 2.0 moves the play time by 0.1. Stopped and
  // paused clocks ignore the step.
  playlist.p_Speed = 2.0;
  AnimationClass& a = Active();
  a.UpdateTime(0.05);
  EXPECT_EQ(globalPlayTime, 0) << "stopped";
  a.UpdatePlayStatus(AnimationClass::Playing);
  a.UpdateTime(0.05);
  EXPECT_DOUBLE_EQ(globalPlayTime, 0.1);
  a.UpdatePlayStatus(AnimationClass::Paused);
  a.UpdateTime(0.05);
  EXPECT_DOUBLE_EQ(globalPlayTime, 0.1);
  a.UpdatePlayStatus(AnimationClass::Playing);
  // At the length of 70 the host's step no longer adds time. Looping or stopping is left to Play,
  // so the end is not run past here.
  globalPlayTime = 70;
  a.UpdateTime(0.05);
  EXPECT_DOUBLE_EQ(globalPlayTime, 70) << "at the end";
}

TEST_F(AnimationModel, EachSimulationPlaysAtItsOwnTimeInsideItsWindow) {
  TwoSimulations();
  AnimationClass& a = Active();
  a.Play();
  EXPECT_TRUE(simulations[0]->moves.empty()) << "stopped";
  a.UpdatePlayStatus(AnimationClass::Playing);
  globalPlayTime = 5;
  a.Play();
  a.PlayTransient();
  globalPlayTime = 20;
  a.Play();
  a.PlayTransient();
  // Own time is (play time - start) x scale. The first has start 0 and scale 1, so it gets 5 and
  // 20 unchanged. The second starts at 10 and is not called at 5.
  EXPECT_EQ(simulations[0]->moves, (std::vector<double>{5, 20}));
  EXPECT_EQ(simulations[0]->transientMoves, (std::vector<double>{5, 20}));
  EXPECT_EQ(simulations[1]->moves, (std::vector<double>{20}));  // (20 - 10) x 2
  EXPECT_TRUE(simulations[1]->IsPlaying);

  // Past its window the first one stops playing at the transient step.
  globalPlayTime = 40;
  a.PlayTransient();
  EXPECT_FALSE(simulations[0]->IsPlaying);
  EXPECT_EQ(simulations[1]->transientMoves, (std::vector<double>{20, 60}));

  // A solo plays alone; a hidden simulation not at all.
  playlist.p_Solo = 0;
  globalPlayTime = 12;
  a.Play();
  EXPECT_EQ(simulations[0]->moves.back(), 12);
  EXPECT_EQ(simulations[1]->moves.size(), 1u);
  playlist.p_Solo = -1;
  // With the solo off again, the hidden first one keeps its three moves 5, 20 and 12, and the
  // second now gets (12 - 10) x 2 = 4.
  simulations[0]->SetVisible(false);
  a.Play();
  EXPECT_EQ(simulations[0]->moves.size(), 3u);
  EXPECT_EQ(simulations[1]->moves.back(), 4);
}

TEST_F(AnimationModel, TheEndLoopsBackOrStopsAtTheNextNonTransientStep) {
  TwoSimulations();
  AnimationClass& a = Active();
  a.UpdatePlayStatus(AnimationClass::Playing);
  a.p_Loop = true;
  // The end counts as reached when the play time equals the length. With loop on, time goes back
  // to 0, the simulations are reset and the status stays playing.
  globalPlayTime = 70;
  a.Play();
  EXPECT_EQ(globalPlayTime, 0);
  EXPECT_EQ(a.GetPlayStatus(), AnimationClass::Playing);
  EXPECT_EQ(simulations[0]->resets, 1);
  // Overshoot is dropped: 71 goes back to 0, not to 1. With loop on, the transient step handles
  // the end as well.
  globalPlayTime = 71;
  a.PlayTransient();
  EXPECT_EQ(globalPlayTime, 0);
  EXPECT_EQ(simulations[1]->resets, 2);

  a.p_Loop = false;
  globalPlayTime = 70;
  a.PlayTransient();
  EXPECT_EQ(a.GetPlayStatus(), AnimationClass::Playing) << "the transient step leaves the end alone";
  a.Play();
  EXPECT_EQ(a.GetPlayStatus(), AnimationClass::Stopped);
  EXPECT_EQ(globalPlayTime, 0);

  // With the plug-in object loaded the stop goes through it.
  CountingPlugin plugin;
  // The counting object does not stop the clock itself, so this shows just that the clock asks the
  // plug-in object, once.
  MicroSimPlayer().plugin = &plugin;
  a.UpdatePlayStatus(AnimationClass::Playing);
  globalPlayTime = 70;
  a.Play();
  EXPECT_EQ(plugin.stops, 1);
}

TEST_F(AnimationModel, PlayResetsTheSimulationsFromStopNotFromPause) {
  TwoSimulations();
  CountingPlugin plugin;
  MicroSimPlayer().plugin = &plugin;
  AnimationClass& a = Active();
  std::vector<int> told;
  // Reads the status inside the call, which shows that the new status is already set when the
  // listeners are told.
  a.p_OnPlayStatusChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &a);
    told.push_back(a.GetPlayStatus());
  };
  a.UpdatePlayStatus(AnimationClass::Playing);
  EXPECT_EQ(simulations[0]->resets, 1);
  EXPECT_EQ(MicroSimPlayer().status, MicroSimPlayerState::Playing);
  // A clock that was never started has this flag set, as the idle one below shows. Starting to
  // play clears it.
  EXPECT_FALSE(a.alreadyStopped);
  // Going through pause must not reset: the simulations carry on from where they were, so the
  // count stays at 1.
  a.UpdatePlayStatus(AnimationClass::Paused);
  a.UpdatePlayStatus(AnimationClass::Playing);
  EXPECT_EQ(simulations[0]->resets, 1);
  // A time and a playing flag to be cleared: the stop resets the simulations again, ends their
  // playing and takes the time back to 0.
  globalPlayTime = 12;
  simulations[0]->IsPlaying = true;
  a.UpdatePlayStatus(AnimationClass::Stopped);
  EXPECT_EQ(simulations[0]->resets, 2);
  EXPECT_FALSE(simulations[0]->IsPlaying);
  EXPECT_EQ(globalPlayTime, 0);
  // Stopping a stopped clock tells nobody. Of the five status changes asked for, four are noted:
  // playing, paused, playing, stopped.
  a.UpdatePlayStatus(AnimationClass::Stopped);
  EXPECT_EQ(told, (std::vector<int>{0, 1, 0, 2}));

  // The moving models go once per stop.
  a.DeleteAnimationTransient();
  EXPECT_TRUE(a.alreadyStopped);

  // Without an active playlist the status stays.
  AnimationClass idle;
  idle.UpdatePlayStatus(AnimationClass::Playing);
  EXPECT_EQ(idle.GetPlayStatus(), AnimationClass::Stopped);
  EXPECT_TRUE(idle.alreadyStopped);
}

TEST_F(AnimationModel, StepsGoByTheSmallestStepAndJumpOverGaps) {
  Add(0, 10, 1, 0.1);
  Add(20, 20, 1, 0);  // runs without a step of its own
  AnimationClass& a = Active();
  ASSERT_DOUBLE_EQ(a.p_Length, 40);
  globalPlayTime = 5;
  a.GoToNextStep();
  EXPECT_DOUBLE_EQ(globalPlayTime, 5.1);
  // The step just used is kept in p_Step.
  EXPECT_DOUBLE_EQ(a.p_Step, 0.1);
  globalPlayTime = 12;
  a.GoToNextStep();
  EXPECT_DOUBLE_EQ(globalPlayTime, 20) << "no simulation runs: the next start";
  // The second simulation runs at 25 but has step 0, so this is handled like a gap. No start lies
  // after 25, the search gives 0, and the clock goes there.
  globalPlayTime = 25;
  a.GoToNextStep();
  EXPECT_DOUBLE_EQ(globalPlayTime, 0) << "after the last start";
  globalPlayTime = 40;
  a.GoToNextStep();
  EXPECT_DOUBLE_EQ(globalPlayTime, 40) << "at the end";

  globalPlayTime = 5;
  a.GoToPreviousStep();
  EXPECT_DOUBLE_EQ(globalPlayTime, 4.9);
  EXPECT_EQ(simulations[0]->resets, 0);
  // One step of 0.1 back would give -0.05, so the time is held at 0. Arriving at 0 this way also
  // resets the simulations, unlike the step from 5 to 4.9.
  globalPlayTime = 0.05;
  a.GoToPreviousStep();
  EXPECT_EQ(globalPlayTime, 0);
  EXPECT_EQ(simulations[0]->resets, 1);
  EXPECT_EQ(simulations[1]->resets, 1);
  a.GoToPreviousStep();
  EXPECT_EQ(simulations[0]->resets, 1) << "at 0 nothing happens";
}

TEST_F(AnimationModel, TheActivePlaylistAndTheKnownOnes) {
  TwoSimulations();
  PlayListClass other;
  // A null playlist and an index outside the list are refused by an assertion that throws. The
  // list is still empty, so index 0 is already outside.
  EXPECT_THROW(clock.AddPlayList(nullptr), EZqAssertionFailed);
  EXPECT_THROW(clock.GetPlayList(0), EZqAssertionFailed);
  clock.SetActivePlayList(&playlist);
  EXPECT_EQ(clock.GetActivePlayList(), &playlist);
  EXPECT_EQ(clock.numberOfPlayLists(), 0) << "the first one is not added";
  EXPECT_EQ(clock.p_Length, 0);
  other.p_Length = 12;
  // From the second one on, making a playlist active also adds it to the known ones and takes over
  // its length.
  clock.SetActivePlayList(&other);
  EXPECT_EQ(clock.numberOfPlayLists(), 1);
  EXPECT_EQ(clock.GetPlayList(0), &other);
  EXPECT_EQ(clock.p_Length, 12);
  clock.SetActivePlayList(nullptr);
  EXPECT_EQ(clock.GetActivePlayList(), nullptr);
  EXPECT_EQ(clock.p_Length, 0);
  // Replaces the entry at that index. The list holds plain pointers, so nothing is freed when
  // other is pushed out.
  clock.SetPlayList(0, &playlist);
  EXPECT_EQ(clock.GetPlayList(0), &playlist);
  clock.p_Loop = true;
  clock.Reset();
  EXPECT_EQ(clock.numberOfPlayLists(), 0);
  EXPECT_FALSE(clock.p_Loop);
  EXPECT_EQ(playlist.Count(), 2) << "the playlists are not freed";
}
