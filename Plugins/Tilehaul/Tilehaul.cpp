// The package's entry points.
#include "TilehaulMain.h"

// The host finds these exports by name; each forwards to its namesake in the Tilehaul namespace,
// which keeps the object.
ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  Tilehaul::RegisterZqPlugin(name, id, version, vendor);
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { Tilehaul::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Tilehaul::UnloadPlugin(); }
