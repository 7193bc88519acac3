// The package's entry points.
#include "TallybookMain.h"

// These exported functions only forward to the Tallybook namespace, which owns the one plug-in
// object and manages its lifetime.
ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  Tallybook::RegisterZqPlugin(name, id, version, vendor);
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { Tallybook::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Tallybook::UnloadPlugin(); }
