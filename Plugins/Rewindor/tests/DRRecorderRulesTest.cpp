// The recorder's rules on a recording's kept time, its restart, the time
// limit and what an auto-save tells.
#include <gtest/gtest.h>

#include "DRRecorderRules.h"
#include "TestHost.h"

namespace {

// Checks the rules on real frames: the fixture records into a temporary folder, then passes the
// stream's times and the settings to the free rule functions. Members are destroyed in reverse
// order, so the stream goes before the folder that holds its files.
class DriveRecorderRules : public ::testing::Test {
 protected:
  void SetUp() override { stream.SetWorkFolder(folder.Path().string()); }
  // Frames once a second from 0 to aSeconds.
  void Record(int aSeconds) {
    stream.Open(ProcessStateType::_psWriteOpen);
    for (int i = 0; i <= aSeconds; ++i) {
      stream.LogStartFrame(i);
      stream.Write(int32_t{i});
      stream.LogEndFrame();
    }
    stream.Close();
  }

  TZqTestHost host;
  TZqTempFolder folder;
  DRStreamManagerClass stream;
  Owned<DriveRecorderSettingsClass> settings = Create<DriveRecorderSettingsClass>();
};

}  // namespace

TEST_F(DriveRecorderRules, LastRecordingKeepsTheLastSecondsAndARestartGoesOnFromTheEnd) {
  Record(200);
  ASSERT_DOUBLE_EQ(stream.TotalTimes(), 200);
  settings->SetLastRecording(true);
  settings->SetLastTime(60);
  // 200 s recorded less the 60 s to keep gives an offset of 140, and the stream then reports only
  // the 60 s after it.
  stream.SetTimeOffset(DRReplayTimeOffset(*settings, stream.TotalTimes(), 0));
  EXPECT_DOUBLE_EQ(stream.TimeOffset(), 140);
  EXPECT_DOUBLE_EQ(stream.TotalTimes(), 60);
  // Not the replay length (60): that would fall inside the kept blocks.
  EXPECT_DOUBLE_EQ(DRRestartTime(stream), 200);

  // Subtracting would give 200 - 500 = -300, so the offset has to stop at 0.
  settings->SetLastTime(500);  // more than was recorded: all of it
  EXPECT_DOUBLE_EQ(DRReplayTimeOffset(*settings, 200, 0), 0);
  settings->SetLastRecording(false);  // from the first frame
  EXPECT_DOUBLE_EQ(DRReplayTimeOffset(*settings, 200, 12.5), 12.5);
}

TEST_F(DriveRecorderRules, TheTimeLimitEndsOnlyARecording) {
  settings->SetTimeLimitation(true);
  settings->SetRecordingTime(30);
  using enum DRStateType;
  struct Case {
    DRStateType state;
    double time;
    bool stops;
  };
  // The limit is inclusive: exactly 30 s stops, 29.9 s does not. A paused recording counts as a
  // recording, while playing and recording in sync with driving run past the limit.
  for (const Case c : {Case{_stRecording, 30, true}, Case{_stPauseRecording, 31, true}, Case{_stRecording, 29.9, false},
                       Case{_stPlaying, 45, false}, Case{_stPausePlaying, 45, false}, Case{_stStop, 45, false},
                       Case{_stRecordInSyncWithDriving, 45, false}})
    EXPECT_EQ(DRTimeLimitReached(*settings, c.state, c.time), c.stops) << static_cast<int>(c.state);
  settings->SetAutoRecording(true);  // driving decides then
  EXPECT_FALSE(DRTimeLimitReached(*settings, _stRecording, 45));
}

TEST(DriveRecorderAutoSaveOutcome, FailuresAreToldAndKeepTheDataUnsaved) {
  const auto saved = DRAutoSaveOutcomeOf(DRSaveResult::_srSaved, "a.RR", "");
  EXPECT_FALSE(saved.Message);
  EXPECT_EQ(saved.FileType, DRCurrentFileType::_ftSave);
  const auto failed = DRAutoSaveOutcomeOf(DRSaveResult::_srFailed, "a.RR", "disk full");
  ASSERT_TRUE(failed.Message);
  EXPECT_EQ(*failed.Message, "The recording could not be auto-saved to a.RR: disk full");
  EXPECT_EQ(failed.FileType, DRCurrentFileType::_ftRecord);
  // A damaged save carries a message and stays _ftRecord like a failed one, although a file was
  // written. Only _srSaved gives _ftSave here.
  const auto damaged = DRAutoSaveOutcomeOf(DRSaveResult::_srSavedDamaged, "a.RR", "2.5 s lost");
  ASSERT_TRUE(damaged.Message);
  EXPECT_NE(damaged.Message->find("2.5 s lost"), std::string::npos);
  EXPECT_EQ(damaged.FileType, DRCurrentFileType::_ftRecord);
  EXPECT_FALSE(DRAutoSaveOutcomeOf(DRSaveResult::_srNothingToSave, "a.RR", "").Message);
}
