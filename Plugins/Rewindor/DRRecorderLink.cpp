/*
 * Holds the global recorder pointer and answers from it whether a replay runs.
 */
#include "DRRecorderLink.h"

DRDriveRecorderIntf* gDriveRecorder = nullptr;

bool DRIsReplaying() {
  if (!gDriveRecorder) return false;
  const DRStateType state = gDriveRecorder->GetState();
  return state == DRStateType::_stPlaying || state == DRStateType::_stPausePlaying;
}
