/*
 * Holds the logic the recorder's windows share: form placement, questions before data is replaced,
 * path shortening, and the rules and actions behind the commands. The rules in DRCommandRules keep
 * no state; they ask the recorder afresh on each call, so they suit the update handlers that
 * DRMakeAction attaches. JumpToSlider and ShowReplayOnSlider are opposite conversions between
 * slider position and replay time.
 */
#include "DRUtils.h"

#include <algorithm>
#include <cmath>

#include "DriveRecorder.h"
#include "RewindorResIDs.h"
#include "Vcl/ActnList.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Dialogs.h"
#include "Vcl/Forms.h"

void AdjustFormPosition(TCustomForm* aForm) {
  if (!aForm) return;
  const TRect area = Screen->GetWorkAreaRect();
  if (aForm->GetLeft() < area.Left) aForm->SetLeft(area.Left);
  if (aForm->GetTop() < area.Top) aForm->SetTop(area.Top);
  // Reads the left edge again after the corrections above. With an area from 0 to 1000, a form 300
  // wide at 900 moves to 700. For a form larger than the area, the right and bottom edges win.
  if (aForm->GetLeft() + aForm->GetWidth() > area.Right) aForm->SetLeft(area.Right - aForm->GetWidth());
  if (aForm->GetTop() + aForm->GetHeight() > area.Bottom) aForm->SetTop(area.Bottom - aForm->GetHeight());
}

namespace {

bool AskToReplace(int aText) {
  return TaskMessageDlg(RewindorText(42), RewindorText(aText), mtConfirmation, mbYesNo, 0) != mrNo;
}

}  // namespace

bool CanBeginRecordingMessage(DriveRecorderClass& aRecorder) {
  switch (aRecorder.CurrentFileType()) {
    case DRCurrentFileType::_ftRecord:
    case DRCurrentFileType::_ftSave:
      return AskToReplace(23);
    case DRCurrentFileType::_ftLoad:
      return AskToReplace(24);
    // With nothing recorded or loaded there is nothing to lose, so no question is asked.
    case DRCurrentFileType::_ftInitial:
      break;
  }
  return true;
}

bool CanOpenRecordingMessage(DriveRecorderClass& aRecorder) {
  // Narrower than CanBeginRecordingMessage: saved or loaded data still exists in a file, so only
  // an unsaved recording needs the question.
  if (aRecorder.CurrentFileType() != DRCurrentFileType::_ftRecord) return true;
  return AskToReplace(69);
}

// Each pass drops one more piece and measures again. "C:\a\b\f.txt" becomes "C:\...\b\f.txt",
// "C:\...\f.txt", "...\f.txt" and at last "f.txt", which is returned even if it is still too wide.
std::string DRMinimizeName(const std::string& aPath, const std::function<int(const std::string&)>& aTextWidth,
                           int aWidth) {
  // Windows paths cut at "\", the host's own at "/".
  const char sep = aPath.find('\\') == std::string::npos && aPath.find('/') != std::string::npos ? '/' : '\\';
  const std::string ellipsis = std::string("...") + sep;
  std::string result = aPath;
  const size_t slash = aPath.find_last_of(sep);
  std::string dir = slash == std::string::npos ? std::string() : aPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? aPath : aPath.substr(slash + 1);
  std::string drive;
  // The drive is kept apart so that folders can be cut behind it; it goes only once no named
  // folder is left.
  if (dir.size() >= 2 && dir[1] == ':') {
    drive = dir.substr(0, 2);
    dir.erase(0, 2);
  }
  while ((!dir.empty() || !drive.empty()) && aTextWidth(result) > aWidth) {
    if (dir == sep + ellipsis) {
      drive.clear();
      dir = ellipsis;
    } else if (dir.empty()) {
      drive.clear();
    } else if (dir.size() == 1 && dir[0] == sep) {
      dir.clear();
    } else {
      std::string kept;
      // The root separator is set aside and put back below, otherwise the search would find it
      // instead of the end of the first folder.
      if (dir[0] == sep) {
        kept = std::string(1, sep);
        dir.erase(0, 1);
      }
      // Four characters are the length of the "...\" left by an earlier pass. Without removing it,
      // the next cut would take the ellipsis for a folder and make no progress.
      if (!dir.empty() && dir[0] == '.') dir.erase(0, std::min<size_t>(4, dir.size()));
      if (const size_t at = dir.find(sep); at != std::string::npos)
        dir = ellipsis + dir.substr(at + 1);
      else
        dir.clear();
      dir = kept + dir;
    }
    result = drive + dir + name;
  }
  return result;
}

namespace DRCommandRules {

namespace {
// Keeps rounding noise at either end of the recording from counting as time still to play.
constexpr double TIME_EPSILON = 1e-9;

bool StoppedOrReplaying(DriveRecorderClass& aRecorder) {
  const DRStateType state = aRecorder.GetState();
  return state == DRStateType::_stStop || state == DRStateType::_stPlaying || state == DRStateType::_stPausePlaying;
}
}  // namespace

bool CanOpen(DriveRecorderClass& aRecorder) { return aRecorder.GetState() == DRStateType::_stStop; }

bool CanSave(DriveRecorderClass& aRecorder) {
  return aRecorder.GetState() == DRStateType::_stStop && aRecorder.GetCanSave() && aRecorder.GetTimeLength() > 0;
}

bool CanRecord(DriveRecorderClass& aRecorder) {
  const DRStateType state = aRecorder.GetState();
  return state == DRStateType::_stStop || state == DRStateType::_stRecording ||
         state == DRStateType::_stPauseRecording;
}

bool CanPause(DriveRecorderClass& aRecorder) {
  const DRStateType state = aRecorder.GetState();
  // A recording in sync with driving cannot be paused here, and PauseOrResume likewise ignores
  // that state.
  return state != DRStateType::_stStop && state != DRStateType::_stRecordInSyncWithDriving;
}

bool CanStop(DriveRecorderClass& aRecorder) {
  const DRStateType state = aRecorder.GetState();
  if (state == DRStateType::_stRecording || state == DRStateType::_stPauseRecording) return true;
  // Outside the two recording states, stopping makes sense only while a replay is active.
  return aRecorder.GetReplayNow() && aRecorder.GetCanReplay();
}

bool CanPlayBackward(DriveRecorderClass& aRecorder) {
  return StoppedOrReplaying(aRecorder) && aRecorder.GetCanReplay() && aRecorder.CurrentTime() > TIME_EPSILON;
}

bool CanPlayForward(DriveRecorderClass& aRecorder) {
  return StoppedOrReplaying(aRecorder) && aRecorder.GetCanReplay() &&
         aRecorder.GetTimeLength() - TIME_EPSILON > aRecorder.CurrentTime();
}

bool CanJumpToEnd(DriveRecorderClass& aRecorder) {
  // Unlike CanPlayForward, this needs a replay already under way; being stopped with replayable
  // data is not enough.
  return aRecorder.GetReplayNow() && aRecorder.GetCanReplay() &&
         aRecorder.GetTimeLength() - TIME_EPSILON > aRecorder.CurrentTime();
}

bool CanSetSpeed(DriveRecorderClass& aRecorder) { return StoppedOrReplaying(aRecorder) && aRecorder.GetCanReplay(); }

void PauseOrResume(DriveRecorderClass& aRecorder) {
  switch (aRecorder.GetState()) {
    case DRStateType::_stRecording:
    case DRStateType::_stPlaying:
      aRecorder.Pause();
      break;
    case DRStateType::_stPauseRecording:
      aRecorder.Rec();
      break;
    case DRStateType::_stPausePlaying:
      aRecorder.Replay();
      break;
    default:
      break;
  }
}

void SetTypedSpeed(DriveRecorderClass& aRecorder, double aPercent) {
  const double speed = aPercent / 100;
  // Typing 150 during a backward replay sets -1.5. Factors from -0.0001 upwards count as forward,
  // so a value that is zero but for rounding does not reverse the replay.
  aRecorder.SetReplaySpeedFactor(aRecorder.ReplaySpeedFactor() < -1e-4 ? -speed : speed);
}

bool JumpToSlider(DriveRecorderClass& aRecorder, TTrackBar& aSlider, TTrackBar* aOther) {
  if (aRecorder.GetReplayNow()) {
    const int maximum = aSlider.GetMax();
    // Position 250 of 1000 in a recording of length 120 jumps to 30. A slider with maximum 0 jumps
    // to the start instead of dividing by zero.
    aRecorder.Jump(maximum > 0 ? aRecorder.GetTimeLength() * aSlider.GetPosition() / maximum : 0);
    return true;
  }
  if (aOther) aOther->SetPosition(aSlider.GetPosition());
  return false;
}

void ShowReplayOnSlider(DriveRecorderClass& aRecorder, TTrackBar& aSlider) {
  const double length = aRecorder.GetTimeLength();
  // The reverse of JumpToSlider, rounded to the nearest step: time 30 of 120 on a slider up to
  // 1000 gives 250. An empty recording gives 0.
  const int position = length > 0 ? static_cast<int>(std::lround(aRecorder.CurrentTime() / length * aSlider.GetMax())) : 0;
  TNotifyEvent change = std::move(aSlider.OnChange);
  // The handler is detached while the position changes, because one that calls JumpToSlider would
  // turn every display update into a jump.
  aSlider.OnChange = nullptr;
  aSlider.SetPosition(position);
  aSlider.OnChange = std::move(change);
}

}  // namespace DRCommandRules

TAction* DRMakeAction(TActionList* aList, const char* aName, int aHintText, std::function<void()> aExecute,
                      std::function<void(TAction&)> aUpdate, TControl* aButton) {
  // The list's owner also owns the action, so the caller must not delete the returned pointer.
  TAction* action = CreateComponent<TAction>(aList->GetOwner());
  action->SetName(aName);
  action->SetActionList(aList);
  // Text number 0 is valid; a negative number means no hint.
  if (aHintText >= 0) action->SetHint(RewindorText(aHintText));
  // The handlers live as long as the action, so whatever the passed functions refer to must last
  // that long too.
  if (aExecute) action->OnExecute = [execute = std::move(aExecute)](TObject*) { execute(); };
  if (aUpdate) action->OnUpdate = [action, update = std::move(aUpdate)](TObject*) { update(*action); };
  // Attached last, when the hint and handlers are already in place.
  if (aButton) aButton->SetAction(action);
  return action;
}
