// A plug-in whose world-object callbacks throw, set on the objects a test
// hands it, so the host's reports name this module.
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqPluginClass.h"

namespace {
int owner = 0;
}

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Throws in callbacks";
  id = "THROWSINCALLBACKS";
  version = "1";
  vendor = "tests";
}

ZQ_PLUGIN_EXPORT void LoadPlugin() {}
ZQ_PLUGIN_EXPORT void UnloadPlugin() {}

// 0: a move callback throwing EZqError; 1: an after-physics callback (of a
// car) throwing an int; 2: a destroy callback throwing EZqError.
ZQ_PLUGIN_EXPORT void ThrowFromCallback(IZqModelInstance* instance, int which) {
  switch (which) {
    case 0: instance->SetMoveCallback([](double, IZqModelInstance*) { throw EZqError("the move broke"); }); break;
    case 1:
      if (auto* car = Supports<IZqCarInstance>(instance))
        car->SetAfterDoPhysics([](IZqCarInstance*, double) { throw 7; });
      break;
    default: instance->AddDestroyCallback(&owner, [](IZqDBObject*) { throw EZqError("the goodbye broke"); }); break;
  }
}
