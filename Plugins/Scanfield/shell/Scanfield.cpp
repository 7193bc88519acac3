// The package's entry points.
#include "shell/CloudPointsPluginMain.h"

// The exported names stand outside the Scanfield namespace and forward to its functions;
// RegisterZqPlugin hands the host's four strings on by reference.
ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  Scanfield::RegisterZqPlugin(name, id, version, vendor);
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { Scanfield::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Scanfield::UnloadPlugin(); }
