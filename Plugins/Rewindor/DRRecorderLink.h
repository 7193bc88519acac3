// What the recorded objects ask of the recorder that owns them: its state,
// the placeholders a replay shows for missing models, and the table of
// trailers that replayed cars carry. The controller implements it and
// publishes itself in gDriveRecorder; tests publish a fake.
#pragma once

#include <cstdint>

#include "ZqPluginCore/ZqBase.h"

struct IZqThreeDeeStudio;
struct IZqTextObject;
struct IZqModelInstance;

// The recorder's state; its ordinal is what other units store.
enum class DRStateType : uint8_t {
  _stStop, _stRecording, _stRecordInSyncWithDriving, _stPauseRecording, _stPlaying, _stPausePlaying
};

struct DRDriveRecorderIntf {
  virtual ~DRDriveRecorderIntf() = default;
  virtual DRStateType GetState() = 0;
  // "Rewindor - Dummy 3D Model" and "Rewindor - Dummy 3D Text" (showing
  // "?"); none before a replay made them.
  virtual IZqThreeDeeStudio* DummyThreeDModel() = 0;
  virtual IZqTextObject* DummyTextObject() = 0;
  // Trailers of replayed cars, by their GUID.
  virtual void AddTrailer(IZqModelInstance* aTrailer) = 0;
  virtual void RemoveTrailer(IZqModelInstance* aTrailer) = 0;
  virtual IZqModelInstance* FindTrailer(const TGUID& aGUID) = 0;
};

// The recorder, or none while Rewindor has none.
extern DRDriveRecorderIntf* gDriveRecorder;

// Whether a replay runs, paused or not.
bool DRIsReplaying();
