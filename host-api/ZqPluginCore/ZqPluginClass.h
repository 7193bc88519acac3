// The base of every plug-in object.
#pragma once

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqServices.h"

// The version every deliverable registers with, and the one vendor line.
inline constexpr const char* ZQ_PLUGIN_VERSION = "14.1.0";
inline constexpr const char* ZQ_VENDOR_LINE = "Terravox Plug-in Works";

// The host asks a plug-in object for the interfaces it implements through
// QueryInterface; subclasses answer theirs and defer to this one.
class ZQ_API TZqPluginClass : public TObject, public virtual IZqUnknown {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
};

// The load and unload rules of a package's plug-in object: LoadPlugin creates
// the object once and registers it when the object found the host's services;
// UnloadPlugin unregisters it (again only with services) and frees it.
template <class T>
void LoadPluginObject(Owned<T>& object) {
  if (!object) object = Create<T>();
  if (object && object->Services()) object->Services()->RegisterPluginObject(object.get());
}

template <class T>
void UnloadPluginObject(Owned<T>& object) {
  if (object && object->Services()) object->Services()->UnregisterPluginObject(object.get());
  object.reset();
}
