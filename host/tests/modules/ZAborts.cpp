// A plug-in that ends the process while it loads (loaded last: "Z").
#include <cstdlib>

#include "ZqPluginCore/ZqPluginClass.h"

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  name = id = "ZAborts";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { std::_Exit(3); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() {}
