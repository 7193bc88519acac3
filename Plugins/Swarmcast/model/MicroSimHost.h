// What the traffic-simulation core calls of the host: model instances,
// their resources and textures, and the host's message log.
#pragma once

#include <string>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqMicroSim.h"
#include "ZqPluginCore/ZqTexture.h"

class TBitmap;

// Sends a text to the host's log when the host keeps one.
void HostLogMessage(int aKind, int aLevel, const std::string& aText);

// What the elements need of the player while they drive host models: the
// play clock's status and the options that hand signals to the host. The
// play clock fills it; until then it reads stopped with both options off.
struct MicroSimPlayerState {
  static constexpr int Playing = 0, Paused = 1, Stopped = 2;
  int status = Stopped;
  bool antiCollision = false;
  bool terravoxTakeOver = false;
};
MicroSimPlayerState& MicroSimPlayer();
