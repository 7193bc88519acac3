// The recorder's rules about a recording's time and its auto-save, kept
// apart from the controller so each is checked on its own.
#pragma once

#include <optional>
#include <string>

#include "DRState.h"
#include "DRStreamManager.h"
#include "DriveRecorderSettings.h"

// What the recorder holds: nothing, unsaved recorded data, a saved or a
// loaded recording.
enum class DRCurrentFileType : uint8_t { _ftInitial, _ftRecord, _ftSave, _ftLoad };

// The recording time at which replay time 0 lies once a recording stops:
// with LastRecording only the last LastTime seconds are kept (never before
// the start), else the recording's first frame.
double DRReplayTimeOffset(const DriveRecorderSettingsClass& aSettings, double aRecordedEnd, double aFirstFrameTime);

// A recording restarted after a stop goes on from the end of what was
// recorded, whatever part of it the replay kept, so no continued frame
// falls inside a kept block.
inline double DRRestartTime(const DRStreamManagerClass& aStream) { return aStream.TotalTimes() + aStream.TimeOffset(); }

// Whether the time limit ends the recording now. It applies only while a
// recording runs (paused or not), never to a replay.
bool DRTimeLimitReached(const DriveRecorderSettingsClass& aSettings, DRStateType aState, double aRecordingTime);

// The outcome of an auto-save: the message the user is told (none when it
// was saved whole), and what the data are now.
struct DRAutoSaveOutcome {
  std::optional<std::string> Message;
  DRCurrentFileType FileType;
};
DRAutoSaveOutcome DRAutoSaveOutcomeOf(DRSaveResult aResult, const std::string& aFileName,
                                      const std::string& aLastMessage);
