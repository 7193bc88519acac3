// A plug-in whose LoadPlugin fails after registering an object and hooking
// the time step.
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"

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
  // The host is given a plain pointer; ownership stays with the file-level object, which must be
  // set before this call.
  theApplicationServices->RegisterPluginObject(object.get());
  // The object's address serves as the owner key of the hook, tying the handler to this plug-in
  // object.
  HookEvent<ZqEvent::TimeStep>(theApplicationServices, object.get(),
                               [](double) { theApplicationServices->LogMessage(0, 0, "broken handler ran"); });
  // Thrown last on purpose of order: by now the object exists, is registered and has its handler
  // hooked, and object still holds it until UnloadPlugin resets it.
  throw EZqError("device not found");
}
ZQ_PLUGIN_EXPORT void UnloadPlugin() { object.reset(); }
