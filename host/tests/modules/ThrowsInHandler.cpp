// A plug-in whose first time-step handler throws (an int, built with
// THROWS_INT); a second one notes that it still ran.
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"

namespace {
int owner = 0;
}

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Throws in handler";
  id = "THROWSINHANDLER";
  version = "1";
  vendor = "tests";
}

ZQ_PLUGIN_EXPORT void LoadPlugin() {
  IZqApplicationServices* services = theApplicationServices;
#ifdef THROWS_INT
  HookEvent<ZqEvent::TimeStep>(services, &owner, [](double) { throw 7; });
#else
  HookEvent<ZqEvent::TimeStep>(services, &owner, [](double) { throw EZqError("the gauge broke"); });
#endif
  HookEvent<ZqEvent::TimeStep>(services, &owner, [services](double) { services->LogMessage(0, 0, "next handler ran"); });
}

ZQ_PLUGIN_EXPORT void UnloadPlugin() { UnhookEvent(theApplicationServices, ZqEvent::TimeStep, &owner); }
