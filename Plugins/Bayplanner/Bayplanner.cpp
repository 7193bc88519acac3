// The package's entry points.
#include "BayplannerMain.h"

// The three exported functions hold no logic of their own; each forwards to the function of the
// same name in namespace Bayplanner.
ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  Bayplanner::RegisterZqPlugin(name, id, version, vendor);
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { Bayplanner::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Bayplanner::UnloadPlugin(); }
