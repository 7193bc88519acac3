// A plug-in that hooks 70 twice under two owners: the first handler removes
// the second and is itself never unhooked, so it is still there at unload.
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"

namespace {
int first = 0, second = 0;
}

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Leaky";
  id = "LEAKY";
  version = "1";
  vendor = "tests";
}

ZQ_PLUGIN_EXPORT void LoadPlugin() {
  IZqApplicationServices* services = theApplicationServices;
  HookEvent<ZqEvent::TimeStep>(services, &first, [services](double) {
    UnhookEvent(services, ZqEvent::TimeStep, &second);
    services->LogMessage(0, 0, "first handler ran");
  });
  HookEvent<ZqEvent::TimeStep>(services, &second,
                                    [services](double) { services->LogMessage(0, 0, "second handler ran"); });
}

ZQ_PLUGIN_EXPORT void UnloadPlugin() {}
