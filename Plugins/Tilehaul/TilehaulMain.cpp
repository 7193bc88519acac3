/*
 * Keeps one plug-in object, handed to the load and unload helpers, which holds the application
 * services between construction and destruction and answers a marker interface ahead of the base
 * class's own.
 */
#include "TilehaulMain.h"

void TTilehaul::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  p_services = Supports<IZqApplicationServices>(ApplicationServices);
}

void TTilehaul::BeforeDestruction() {
  // Dropped before the base class tears down, the reverse of the order in AfterConstruction.
  p_services = nullptr;
  TZqPluginClass::BeforeDestruction();
}

int32_t TTilehaul::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqTilehaul>(this, iid, out)) return S_OK;
  return TZqPluginClass::QueryInterface(iid, out);
}

namespace Tilehaul {

Owned<TTilehaul> ATilehaul;

void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Tilehaul";
  id = "Tilehaul";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() { LoadPluginObject(ATilehaul); }

void UnloadPlugin() { UnloadPluginObject(ATilehaul); }

}  // namespace Tilehaul
