// Tilehaul: a plug-in object registered under its id, recognised by the host
// through the marker interface IZqTilehaul.
#pragma once

#include <string>

#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqShellInterfaces.h"

class TTilehaul : public TZqPluginClass, public IZqTilehaul {
 public:
  void AfterConstruction() override;
  void BeforeDestruction() override;
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  using TZqPluginClass::_AddRef;
  using TZqPluginClass::_Release;

  IZqApplicationServices* Services() const { return p_services; }

 private:
  IZqApplicationServices* p_services = nullptr;
};

namespace Tilehaul {
extern Owned<TTilehaul> ATilehaul;
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Tilehaul
