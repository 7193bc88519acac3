// A plug-in whose LoadPlugin fails after registering an object.
#include "ZqPluginCore/ZqPluginClass.h"

namespace {
class TBroken : public TZqPluginClass {};
Owned<TBroken> object;
}  // namespace

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  name = id = "Broken";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}
ZQ_PLUGIN_EXPORT void LoadPlugin() {
  object = Create<TBroken>();
  theApplicationServices->RegisterPluginObject(object.get());
  throw EZqError("device not found");
}
ZQ_PLUGIN_EXPORT void UnloadPlugin() { object.reset(); }
