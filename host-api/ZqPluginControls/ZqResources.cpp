#include "ZqPluginControls/ZqResources.h"

#include "SettingsFile.h"

const ZqResourceEntry* ZqResourceModule::Find(std::string_view name) const {
  if (!entries) return nullptr;
  std::string wanted = zq_settings::AsciiLower(name);
  for (const ZqResourceEntry* e = entries; e->name; ++e)
    if (zq_settings::AsciiLower(e->name) == wanted) return e;
  return nullptr;
}
