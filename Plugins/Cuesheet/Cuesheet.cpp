// The package's entry points.
#include "CuesheetMain.h"

// The strings belong to the caller and are filled in place; the exports here hold no state of
// their own.
ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  Cuesheet::RegisterZqPlugin(name, id, version, vendor);
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { Cuesheet::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Cuesheet::UnloadPlugin(); }
