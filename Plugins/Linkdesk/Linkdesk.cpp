// The package's entry points.
#include "LinkdeskMain.h"

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  Linkdesk::RegisterZqPlugin(name, id, version, vendor);
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { Linkdesk::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Linkdesk::UnloadPlugin(); }
