// The recorder's state machine: which moves each state allows, the hooks of
// entering and leaving, and the first state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DRState.h"

namespace {

using enum DRStateType;

// Stands in for the recorder: each hook appends a word to one list, so the tests can check which
// hooks ran and in what order, while length decides whether there is anything to replay.
struct Owner : DRStateOwnerIntf {
  double GetTimeLength() override { return length; }
  void Rec() override { calls.push_back("rec"); }
  void RefindHostResources() override { calls.push_back("refind"); }
  void DisableSoundsDuringReplayPause() override { calls.push_back("silence"); }
  void EnableSoundsAfterReplayPause() override { calls.push_back("sound"); }
  double length = 0;
  std::vector<std::string> calls;
};

constexpr DRStateType kAll[] = {_stStop, _stRecording, _stRecordInSyncWithDriving,
                                _stPauseRecording, _stPlaying, _stPausePlaying};

}  // namespace

TEST(DriveRecorderStates, OnlyTheTablesMovesHappen) {
  // Rows are picked by the numeric value of the starting state, so their order must follow the
  // enum's values.
  const DRStateSetType allowed[] = {
      {_stRecording, _stRecordInSyncWithDriving, _stPlaying},  // from _stStop, with data
      {_stStop, _stPauseRecording},
      {_stStop, _stRecording},
      {_stStop, _stRecording},
      {_stStop, _stPausePlaying},
      {_stStop, _stPlaying},
  };
  Owner owner;
  owner.length = 5;
  for (DRStateType from : kAll)
    for (DRStateType to : kAll) {
      // A fresh state for every pair, because a move that succeeds replaces the object and would
      // change the next starting point.
      auto state = DRMakeState(from, owner);
      const bool moved = DRChangeState(state, to, owner);
      EXPECT_EQ(moved, allowed[static_cast<int>(from)].Contains(to))
          << static_cast<int>(from) << " -> " << static_cast<int>(to);
      EXPECT_EQ(state->GetState(), moved ? to : from);  // a refused change leaves the state
    }
  owner.length = 0;  // no recorded time: no replay
  auto stopped = DRMakeState(_stStop, owner);
  EXPECT_FALSE(DRChangeState(stopped, _stPlaying, owner));
  // 8 is none of the states in kAll; the question must be answered with false.
  EXPECT_FALSE(stopped->CanMove(static_cast<DRStateType>(8)));
}

TEST(DriveRecorderStates, EnteringAndLeavingAndTheFirstState) {
  Owner owner;
  owner.length = 5;
  std::unique_ptr<DRAbstractStateClass> state;
  EXPECT_THROW(DRChangeState(state, _stRecording, owner), EZqError);
  EXPECT_EQ(state, nullptr);
  ASSERT_TRUE(DRChangeState(state, _stStop, owner));
  EXPECT_FALSE(DRChangeState(state, _stStop, owner));

  ASSERT_TRUE(DRChangeState(state, _stPlaying, owner));   // from stop: resources re-bound
  ASSERT_TRUE(DRChangeState(state, _stPausePlaying, owner));
  ASSERT_TRUE(DRChangeState(state, _stPlaying, owner));   // from pause: not again
  ASSERT_TRUE(DRChangeState(state, _stStop, owner));
  // Playing is entered twice but refind appears once, and the one pause gives one silence and one
  // sound.
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"refind", "silence", "sound"}));

  owner.calls.clear();
  state->SimulationStartDriving();  // only the armed state records
  ASSERT_TRUE(DRChangeState(state, _stRecordInSyncWithDriving, owner));
  // The list was empty after the call in the stopped state, so the single rec must come from this
  // call.
  state->SimulationStartDriving();
  EXPECT_EQ(owner.calls, std::vector<std::string>{"rec"});
  // The armed state counts as neither recording nor replay until driving starts.
  EXPECT_FALSE(DRIsRecordingState(_stRecordInSyncWithDriving));
  EXPECT_FALSE(DRIsReplayState(_stRecordInSyncWithDriving));
  EXPECT_TRUE(DRIsRecordingState(_stPauseRecording) && DRIsReplayState(_stPausePlaying));
}
