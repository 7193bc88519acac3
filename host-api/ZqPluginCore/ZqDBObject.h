// Host objects kept with the project: a GUID, keywords and plug-in data.
#pragma once

#include <string>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqObject.h"

// A host object that keeps plug-in data: strings under a plug-in's numeric
// data id and a key, saved and loaded with the project.
struct ZQ_API IZqPersistentObject : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{9D0C2E71-5B7A-4C3E-8F41-2A6B0E9D7C15}");
  virtual std::string GetPluginData(int dataId, const std::string& key) = 0;  // "" when absent
  virtual void SetPluginData(int dataId, const std::string& key, const std::string& value) = 0;
  virtual void ClearPluginData(int dataId) = 0;
};

// An object of the project's database: instances, resources, roads,
// scenarios and their events, contexts.
struct ZQ_API IZqDBObject : virtual IZqObject, virtual IZqPersistentObject {
  static constexpr TGUID IID = TGUID::Parse("{DCB65D9A-E04F-4E78-8F35-B3AF1B5E00B5}");
  // Unique within the project, kept with it.
  virtual TGUID GetGUID() = 0;
  // Keywords are case-blind.
  virtual bool HasKeyword(const std::string& keyword) = 0;
  // The class name of the host object behind GetSelf, as renderers tell
  // kinds of objects apart (case counts); "" when the host has none to give.
  virtual std::string GetHostClassName() { return ""; }
};
