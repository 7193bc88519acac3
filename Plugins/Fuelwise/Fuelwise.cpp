// The package's entry points.
#include "FuelwiseMain.h"

// The three exports forward to their namesakes in namespace Fuelwise; the qualifier is what stops
// them from calling themselves.
ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  Fuelwise::RegisterZqPlugin(name, id, version, vendor);
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { Fuelwise::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Fuelwise::UnloadPlugin(); }
