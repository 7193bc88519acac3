// Cuesheet: a plug-in object registered under its id, answering no interface
// of its own.
#pragma once

#include <string>

#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"

class TZqCuesheet : public TZqPluginClass {
 public:
  void AfterConstruction() override;
  void BeforeDestruction() override;

  IZqApplicationServices* Services() const { return p_services; }

 private:
  IZqApplicationServices* p_services = nullptr;
};

namespace Cuesheet {
extern Owned<TZqCuesheet> APlugin;
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Cuesheet
