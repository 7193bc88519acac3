/*
 * Makes the plug-in object, registers it with the host and takes both back on unload. The object's
 * life hooks create and free the link controller.
 */
#include "BrakerigMain.h"

#include "keltdsRegistrySettings.h"

void TBrakerigMain::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  p_Simulation = Create<TKELTDSSimulation>();
}

void TBrakerigMain::BeforeDestruction() {
  TZqPluginClass::BeforeDestruction();
  p_Simulation.reset();
}

namespace Brakerig {

Owned<TBrakerigMain> ABrakerig;

void RegisterUserPlugin(std::string& name, std::string& version, std::string& vendor) {
  name = "Brakerig";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() {
  // A repeated load keeps the existing object and its open links.
  if (!ABrakerig) ABrakerig = Create<TBrakerigMain>();
  if (theApplicationServices) theApplicationServices->RegisterPluginObject(ABrakerig.get());
}

void UnloadPlugin() {
  if (!ABrakerig) return;
  if (theApplicationServices) theApplicationServices->UnregisterPluginObject(ABrakerig.get());
  // Freed before the settings groups, which the controller's link manager reads through a plain
  // pointer.
  ABrakerig.reset();
  // The settings groups are saved and freed with the package.
  keltdsRegistrySettingsClass::Finalize();
}

}  // namespace Brakerig
