// A plug-in whose LoadPlugin throws something that is no exception class.
#include "ZqPluginCore/ZqPluginClass.h"

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  name = id = "ThrowsInt";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { throw 42; }
ZQ_PLUGIN_EXPORT void UnloadPlugin() {}
