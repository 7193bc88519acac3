/*
 * Decides, from the settings and the values passed in and without keeping any state, where replay
 * time starts, when a recording has run long enough, and what an auto-save leaves behind.
 */
#include "DRRecorderRules.h"

#include <algorithm>

double DRReplayTimeOffset(const DriveRecorderSettingsClass& aSettings, double aRecordedEnd, double aFirstFrameTime) {
  if (!aSettings.LastRecording()) return aFirstFrameTime;
  // An end at 100 with a LastTime of 30 gives 70; an end at 20 gives 0, not -10.
  return std::max(aRecordedEnd - aSettings.LastTime(), 0.0);
}

bool DRTimeLimitReached(const DriveRecorderSettingsClass& aSettings, DRStateType aState, double aRecordingTime) {
  return DRIsRecordingState(aState) && !aSettings.AutoRecording() && aSettings.TimeLimitation() &&
         aRecordingTime >= aSettings.RecordingTime();
}

DRAutoSaveOutcome DRAutoSaveOutcomeOf(DRSaveResult aResult, const std::string& aFileName,
                                      const std::string& aLastMessage) {
  auto told = [&](const char* aWhat) {
    std::string text = std::string(aWhat) + " " + aFileName;
    if (!aLastMessage.empty()) text += ": " + aLastMessage;
    return text;
  };
  switch (aResult) {
    case DRSaveResult::_srSaved: return {std::nullopt, DRCurrentFileType::_ftSave};
    // No message, because nothing failed, yet the data do not count as saved.
    case DRSaveResult::_srNothingToSave: return {std::nullopt, DRCurrentFileType::_ftRecord};
    // A file with losses counts as failed: the data stay unsaved, so the
    // user is still asked before they go.
    case DRSaveResult::_srSavedDamaged:
      return {told("The recording was auto-saved with losses to"), DRCurrentFileType::_ftRecord};
    case DRSaveResult::_srFailed: break;
  }
  // Shared by _srFailed and any value outside the enum.
  return {told("The recording could not be auto-saved to"), DRCurrentFileType::_ftRecord};
}
