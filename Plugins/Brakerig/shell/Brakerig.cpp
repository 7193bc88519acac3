// The package's entry points.
#include "BrakerigMain.h"

ZQ_PLUGIN_EXPORT void RegisterUserPlugin(std::string& name, std::string& version, std::string& vendor) {
  Brakerig::RegisterUserPlugin(name, version, vendor);
}
// The Brakerig:: qualifier matters: without it each entry point would call itself.
ZQ_PLUGIN_EXPORT void LoadPlugin() { Brakerig::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Brakerig::UnloadPlugin(); }
