// The package's entry points.
#include "shell/GlintworkMain.h"

// Each export only forwards to the function of the same name in the Glintwork namespace.
ZQ_PLUGIN_EXPORT void RegisterUserPlugin(std::string& name, std::string& version, std::string& vendor) {
  Glintwork::RegisterUserPlugin(name, version, vendor);
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { Glintwork::LoadPlugin(); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { Glintwork::UnloadPlugin(); }
