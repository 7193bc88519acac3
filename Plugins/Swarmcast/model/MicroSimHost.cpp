/*
 * Reaches the host through its services interface, doing nothing when that interface or the main
 * window is absent, and holds the one player state that callers share.
 */
#include "model/MicroSimHost.h"

#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"

void HostLogMessage(int aKind, int aLevel, const std::string& aText) {
  if (auto* services = Supports<IZqApplicationServices>(ApplicationServices))
    services->LogMessage(aKind, aLevel, aText);
}

MicroSimPlayerState& MicroSimPlayer() {
  static MicroSimPlayerState state;
  return state;
}

void HostStartSimulation() {
  if (auto* services = Supports<IZqApplicationServices>(ApplicationServices))
    if (IZqMainForm* mainForm = services->GetMainForm()) mainForm->StartSimulation();
}
