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
