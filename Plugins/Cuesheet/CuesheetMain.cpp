/*
 * Hands one plug-in object to the load and unload helpers and keeps the application services at
 * hand while that object lives.
 */
#include "CuesheetMain.h"

void TZqCuesheet::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  p_services = Supports<IZqApplicationServices>(ApplicationServices);
}

void TZqCuesheet::BeforeDestruction() {
  // Dropped before the base class tears down, so Services() answers null from here on.
  p_services = nullptr;
  TZqPluginClass::BeforeDestruction();
}

namespace Cuesheet {

Owned<TZqCuesheet> APlugin;

void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Cuesheet";
  id = "Cuesheet";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() { LoadPluginObject(APlugin); }

void UnloadPlugin() { UnloadPluginObject(APlugin); }

}  // namespace Cuesheet
