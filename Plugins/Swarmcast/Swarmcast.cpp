// The package's entry points.
#include "SwarmcastMain.h"

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  // The Swarmcast:: qualifier is required: without it this function would call itself, as both
  // have the same name.
  Swarmcast::RegisterZqPlugin(name, id, version, vendor);
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { Swarmcast::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Swarmcast::UnloadPlugin(); }
