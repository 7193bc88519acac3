// The player window and the toolbar: times as the panel shows them, the
// speed field, the buttons' states, recording, stopping and opening over
// data that are held.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "DRUtils.h"
#include "RewindorShellFixture.h"

using rwtest::Shell;

namespace {

// With hours, the text drops fractions of a second: 3725.5 is 1 h, 2 min and 5.5 s and shows 05.
// Without hours, it is rounded to hundredths, so 64.994 gives 04.99, while a sum just below 65
// gives 05.00.
TEST(RewindorPlayerTimes, PanelTexts) {
  struct Case {
    double seconds;
    bool hours;
    const char* text;
  };
  const Case cases[] = {{75.25, false, "01 : 15.25"}, {3725.5, true, "1 : 02 : 05"}, {12.3, false, "00 : 12.30"},
                        {80, false, "01 : 20.00"},    {90, true, "0 : 01 : 30"},    {0, false, "00 : 00.00"},
                        // Steps of 0.05 s add up to a hair below the whole time.
                        {64.99999999999, false, "01 : 05.00"}, {64.994, false, "01 : 04.99"}};
  for (const Case& c : cases) EXPECT_EQ(TFormDriveRecorder::GetTimeStrng(c.seconds, c.hours), c.text) << c.seconds;
  // Without the second argument the time itself decides: 3725.5 is shown with hours, 65 without.
  EXPECT_EQ(TFormDriveRecorder::GetTimeStrng(3725.5), "1 : 02 : 05");
  EXPECT_EQ(TFormDriveRecorder::GetTimeStrng(65), "01 : 05.00");
}

TEST(RewindorPlayerTimes, MinimizedNamesDropLeadingFolders) {
  // Width is counted in characters here, so the limits below can be checked by counting.
  auto width = [](const std::string& aText) { return static_cast<int>(aText.size()); };
  EXPECT_EQ(DRMinimizeName("C:\\data\\replays\\a.RR", width, 40), "C:\\data\\replays\\a.RR");
  // The full name has 20 characters. Replacing data by dots gives exactly 19, and dropping replays
  // as well gives 11.
  EXPECT_EQ(DRMinimizeName("C:\\data\\replays\\a.RR", width, 19), "C:\\...\\replays\\a.RR");
  EXPECT_EQ(DRMinimizeName("C:\\data\\replays\\a.RR", width, 11), "C:\\...\\a.RR");
  // One character less than 11 costs the drive too, leaving 8 characters.
  EXPECT_EQ(DRMinimizeName("C:\\data\\replays\\a.RR", width, 10), "...\\a.RR");
  // The bare file name is the last resort and is returned even though its 4 characters exceed the
  // limit.
  EXPECT_EQ(DRMinimizeName("C:\\data\\replays\\a.RR", width, 2), "a.RR");
  // Keeping replays would take 21 characters, so the result keeps only day, with 13.
  EXPECT_EQ(DRMinimizeName("/data/replays/day/a.RR", width, 18), "/.../day/a.RR");
}

// The tests click the window's controls as a user would, then compare its texts and button states
// with the plug-in behind it. The plug-in and the window are only pointed to here, not owned.
class RewindorPlayer : public Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    OpenRoad();
    plugin = &Load();
    // The window is fetched after this click, which opens it.
    plugin->ButtonReplay()->Click();
    form = ZqMust(plugin->DriveRecorderForm());
  }
  // A recording of n steps made from the window.
  void Record(int aSteps) {
    // The first frame is at 0 and a step is 0.05 s, so n steps record (n - 1) * 0.05 seconds.
    form->ButtonRecord->Click();
    Steps(aSteps);
    form->ButtonStop->Click();
  }

  TDriveRecorderPlugin* plugin = nullptr;
  TFormDriveRecorder* form = nullptr;
};

TEST_F(RewindorPlayer, WithoutDataOnlyRecordingAndOpeningWork) {
  EXPECT_TRUE(form->GetVisible());
  EXPECT_EQ(form->GetCaption(), "Rewindor - No data");
  EXPECT_EQ(form->PanelTime->GetCaption(), "-- : -- : --.--");
  EXPECT_FALSE(form->PanelTime->GetEnabled());
  EXPECT_TRUE(form->ActionRecord->GetEnabled());
  EXPECT_TRUE(form->ActionOpen->GetEnabled());
  for (TAction* action : {form->ActionPlay, form->ActionPlayRev, form->ActionBeginPlay, form->ActionEndPlay,
                          form->ActionSave, form->ActionStop})
    EXPECT_FALSE(action->GetEnabled()) << action->GetName();
  EXPECT_FALSE(form->SpinEditSpeed->GetEnabled());
}

TEST_F(RewindorPlayer, RecordingCountsUpAndStopShowsTheLength) {
  form->ButtonRecord->Click();
  EXPECT_EQ(form->GetCaption(), "Rewindor - " + plugin->Recorder().Name() + " - Recording");
  EXPECT_FALSE(form->TrackBarPlay->GetEnabled());
  // 1301 steps span 1300 * 0.05 = 65 s, the 01 : 05.00 expected after the stop.
  Steps(1301);
  Paint();
  EXPECT_TRUE(form->PanelTime->GetEnabled());
  EXPECT_EQ(form->PanelTime->GetCaption().substr(0, 5), "01 : ");
  // The slider is moved off 0 so that its return to 0 on Stop can be seen.
  form->TrackBarPlay->SetPosition(500);
  form->ButtonStop->Click();
  EXPECT_EQ(form->PanelTime->GetCaption(), "01 : 05.00");
  EXPECT_EQ(form->TrackBarPlay->GetPosition(), 0);
  EXPECT_TRUE(form->ActionPlay->GetEnabled());
  EXPECT_TRUE(form->TrackBarPlay->GetEnabled());
}

TEST_F(RewindorPlayer, SpeedFieldFollowsTheReplayAndKeepsItsDirection) {
  Record(200);
  form->ButtonPlay->Click();
  EXPECT_EQ(form->GetCaption(), "Rewindor - " + plugin->Recorder().Name() + " - Playing");
  Steps(1);
  Paint();
  EXPECT_EQ(form->SpinEditSpeed->GetValue(), 100);
  form->ButtonFastForward->Click();
  Steps(1);
  Paint();
  EXPECT_EQ(form->SpinEditSpeed->GetValue(), 250);
  // Playing on for 40 steps leaves a stretch behind the current position for the reverse replay.
  Steps(40);
  form->ButtonPlayRev->Click();
  form->SpinEditSpeed->SetTextAsUser("50");
  // The field holds the speed without its sign. Typing 50 during a reverse replay gives -0.5, so
  // the direction is kept.
  EXPECT_DOUBLE_EQ(plugin->GetReplaySpeedFactor(), -0.5);
  form->ButtonPauseRecord->Click();
  EXPECT_EQ(form->GetCaption(), "Rewindor - " + plugin->Recorder().Name() + " - Playing (Pause)");
}

TEST_F(RewindorPlayer, PanelShowsReplayTimeAgainstTheLength) {
  Record(1601);  // 80 s
  form->ButtonPlay->Click();
  plugin->Jump(12.3);
  Paint();
  EXPECT_EQ(form->PanelTime->GetCaption(), "00 : 12.30 / 01 : 20.00");
  // Moving the slider jumps the replay.
  form->TrackBarPlay->SetPosition(5000);
  // Position 5000 is half of the slider's range, hence 40 of the 80 s.
  EXPECT_NEAR(plugin->GetCurrentTime(), 40, 1e-6);
}

TEST_F(RewindorPlayer, RecordingOverLoadedDataAsksAndNoKeepsIt) {
  Record(40);
  const std::string file = folder.File("kept.RR");
  ASSERT_TRUE(plugin->SaveToFile(file));
  // Loading the file back turns the data into loaded data, the case this question is asked for.
  ASSERT_TRUE(plugin->LoadFromFile(file));
  const double length = plugin->GetTotalTimes();
  // Earlier questions are dropped, so that the count below covers this click alone.
  answers.Asked.clear();
  answers.Results = {mrNo};
  form->ButtonRecord->Click();
  ASSERT_EQ(answers.Asked.size(), 1u);
  EXPECT_EQ(answers.Asked[0], "When recording started, the loaded data will be destroyed. Do yo continue?");
  EXPECT_EQ(plugin->GetState(), 0);
  EXPECT_EQ(plugin->GetTotalTimes(), length);
  EXPECT_EQ(plugin->Recorder().CurrentFileType(), DRCurrentFileType::_ftLoad);
}

TEST_F(RewindorPlayer, OpeningOverUnsavedRecordingAsksFirst) {
  const std::string file = folder.File("other.RR");
  Record(40);
  ASSERT_TRUE(plugin->SaveToFile(file));
  // The second recording replaces the saved one and is itself unsaved, so opening a file now would
  // lose it.
  Record(20);
  const double length = plugin->GetTotalTimes();
  answers.Asked.clear();
  answers.Results = {mrNo};
  form->ButtonOpen->Click();
  ASSERT_EQ(answers.Asked.size(), 1u);
  EXPECT_EQ(answers.Asked[0], RewindorText(69));
  EXPECT_EQ(plugin->GetTotalTimes(), length);
  EXPECT_EQ(plugin->Recorder().CurrentFileType(), DRCurrentFileType::_ftRecord);
}

TEST_F(RewindorPlayer, OpenedFilesShowTheirNameAndBadOnesSayWhy) {
  Record(40);
  const std::string good = folder.File("good.RR");
  ASSERT_TRUE(plugin->SaveToFile(good));
  // The prepared name is what the open dialog returns.
  answers.OpenFile = good;
  form->ButtonOpen->Click();
  EXPECT_EQ(form->GetCaption(), "Rewindor - good.RR");
  EXPECT_EQ(form->OpenDialog1->GetFilter(), "Replay Files (*.RR)|*.RR");
  // The folder of the opened file is also where the save dialog will start.
  EXPECT_EQ(form->SaveDialog1->GetInitialDir(), folder.Path().string());

  const std::string bad = folder.File("bad.RR");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is opened.
  std::ofstream(bad, std::ios::binary) << "not a recording";
  answers.OpenFile = bad;
  answers.Asked.clear();
  answers.Captions.clear();
  form->ButtonOpen->Click();
  ASSERT_FALSE(answers.Captions.empty());
  EXPECT_EQ(answers.Captions.back(), "Open Error");
  EXPECT_EQ(answers.Asked.back(), "Failed to read the file.");
}

TEST_F(RewindorPlayer, ToolbarDrivesTheSameRecorder) {
  TFormReplayToolbar& toolbar = *plugin->ReplayToolbar();
  plugin->ButtonReplayOption()->Click();
  toolbar.ButtonRecord->Click();
  // The plug-in gives its state as a plain number: 1 while recording, 4 while playing and 5 when
  // the replay is paused.
  EXPECT_EQ(plugin->GetState(), 1);
  EXPECT_EQ(form->GetCaption(), "Rewindor - " + plugin->Recorder().Name() + " - Recording");
  Steps(100);
  toolbar.ButtonStopRecord->Click();
  EXPECT_EQ(toolbar.TrackBarPlay->GetPosition(), 0);
  toolbar.ButtonPlay->Click();
  EXPECT_EQ(plugin->GetState(), 4);
  Steps(50);
  Paint();
  // The slider shows the share of the length already played, scaled to SLIDER_MAX and rounded.
  EXPECT_EQ(toolbar.TrackBarPlay->GetPosition(),
            std::lround(plugin->GetCurrentTime() / plugin->GetTotalTimes() * TFormReplayToolbar::SLIDER_MAX));
  // Fifty steps play about half of the recorded 4.95 s. This bound makes sure that the comparison
  // above did not just match 0 with 0.
  EXPECT_GT(toolbar.TrackBarPlay->GetPosition(), 4000);
  toolbar.ButtonPause->Click();
  EXPECT_EQ(plugin->GetState(), 5);
}

}  // namespace
