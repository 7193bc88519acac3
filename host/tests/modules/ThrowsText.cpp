// A plug-in whose registration throws a bare text.
#include "ZqPluginCore/ZqPluginClass.h"

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string&, std::string&, std::string&, std::string&) {
  throw "no licence";
}
ZQ_PLUGIN_EXPORT void LoadPlugin() {}
ZQ_PLUGIN_EXPORT void UnloadPlugin() {}
