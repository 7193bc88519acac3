// The package's entry points.
#include "DriveRecorderPluginMain.h"

// The host reads the plug-in's identity from these four strings; like the two below, this only
// forwards to Rewindor.
ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  Rewindor::RegisterZqPlugin(name, id, version, vendor);
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { Rewindor::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Rewindor::UnloadPlugin(); }
