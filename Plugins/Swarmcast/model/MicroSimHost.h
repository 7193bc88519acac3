// What the traffic-simulation core calls of the host: model instances,
// their resources and textures, and the host's message log.
#pragma once

#include <mutex>
#include <string>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqMicroSim.h"
#include "ZqPluginCore/ZqTexture.h"

class TBitmap;

// Sends a text to the host's log when the host keeps one.
void HostLogMessage(int aKind, int aLevel, const std::string& aText);

// What the core calls of the plug-in object while it is loaded.
class MicroSimPluginObject {
 public:
  virtual ~MicroSimPluginObject() = default;
  // Stops playback with everything the plug-in does around it.
  virtual void StopMicroSimAnimation() = 0;
  // Held while playback's host models are moved, hidden or deleted; it is
  // re-entrant.
  virtual std::recursive_mutex& MovingModelCriticalSection() = 0;
};

// What the elements need of the player while they drive host models: the
// play clock's status and the options that hand signals to the host. The
// play clock fills the status and the plug-in object the rest; until then
// it reads stopped with both options off and no plug-in object.
struct MicroSimPlayerState {
  static constexpr int Playing = 0, Paused = 1, Stopped = 2;
  int status = Stopped;
  bool antiCollision = false;
  bool terravoxTakeOver = false;
  MicroSimPluginObject* plugin = nullptr;
};
MicroSimPlayerState& MicroSimPlayer();

// Asks the host's main window to run its simulation.
void HostStartSimulation();
