// Routines the recorder's windows share: keeping a window on screen, the
// questions before recorded or loaded data are replaced, and shortening a
// path to a pixel width.
#pragma once

#include <functional>
#include <string>

class DriveRecorderClass;
class TCustomForm;
class TTrackBar;

// Moves the form into the work area of its monitor: first its left and top
// edges, then its right and bottom ones.
void AdjustFormPosition(TCustomForm* aForm);

// Asks before a recording replaces data held: recorded or saved data
// (text 23), data loaded from a file (text 24). False only when the answer
// is No.
bool CanBeginRecordingMessage(DriveRecorderClass& aRecorder);

// Asks before opening a recording replaces recorded data not yet saved
// (text 69). False only when the answer is No.
bool CanOpenRecordingMessage(DriveRecorderClass& aRecorder);

// The path shortened by its leading folders ("...\") until the measure of
// the text fits aWidth; the drive and then the folders go, the name stays.
std::string DRMinimizeName(const std::string& aPath, const std::function<int(const std::string&)>& aTextWidth,
                           int aWidth);

// When the commands of the player window and the toolbar are enabled.
namespace DRCommandRules {
bool CanOpen(DriveRecorderClass& aRecorder);
bool CanSave(DriveRecorderClass& aRecorder);
bool CanRecord(DriveRecorderClass& aRecorder);
bool CanPause(DriveRecorderClass& aRecorder);
bool CanStop(DriveRecorderClass& aRecorder);
// Playing backwards and jumping to the start: some time lies behind.
bool CanPlayBackward(DriveRecorderClass& aRecorder);
// Playing forwards: some time lies ahead.
bool CanPlayForward(DriveRecorderClass& aRecorder);
bool CanJumpToEnd(DriveRecorderClass& aRecorder);
bool CanSetSpeed(DriveRecorderClass& aRecorder);
// Pause and resume, recording or playing.
void PauseOrResume(DriveRecorderClass& aRecorder);
// The typed speed in percent, keeping the direction of the replay.
void SetTypedSpeed(DriveRecorderClass& aRecorder, double aPercent);
// A slider moved: while replaying the replay jumps there (true);
// otherwise the other surface's slider, when given, takes the position.
bool JumpToSlider(DriveRecorderClass& aRecorder, TTrackBar& aSlider, TTrackBar* aOther);
// Puts the slider at the replay time without running its change event.
void ShowReplayOnSlider(DriveRecorderClass& aRecorder, TTrackBar& aSlider);
}  // namespace DRCommandRules

class TAction;
class TActionList;
class TControl;

// An action of the list, its hint the text of that number; the button, when
// given, runs it.
TAction* DRMakeAction(TActionList* aList, const char* aName, int aHintText, std::function<void()> aExecute,
                      std::function<void(TAction&)> aUpdate, TControl* aButton = nullptr);
