// The package's entry points.
#include "HelmdeckMain.h"

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  Helmdeck::RegisterZqPlugin(name, id, version, vendor);
}
// The Helmdeck:: qualifier is needed in each of these forwards; without it the function would call
// itself endlessly.
ZQ_PLUGIN_EXPORT void LoadPlugin() { Helmdeck::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Helmdeck::UnloadPlugin(); }
