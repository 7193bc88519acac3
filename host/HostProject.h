// The stand-in host's project: a name and plug-in data on the project and on
// the host objects that belong to it, saved to and loaded from a text file.
//
// File format (UTF-8, one record per line, fields separated by one TAB;
// backslash, TAB, CR and LF inside fields are written \\ \t \r \n):
//   TerravoxProject<TAB>1
//   name<TAB><project name>
//   data<TAB><object path><TAB><data id><TAB><key><TAB><value>
// The project itself has the object path "project".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "CoordinateConvertor.h"
#include "CustomObjects.h"
#include "Terrain.h"
#include "ZqPluginCore/ZqServices.h"

// Plug-in data of one host object.
class TZqPluginDataStore {
 public:
  std::string Get(int dataId, const std::string& key) const;
  void Set(int dataId, const std::string& key, std::string value);
  void Clear(int dataId);
  const std::map<std::pair<int, std::string>, std::string>& Items() const { return p_items; }

 private:
  std::map<std::pair<int, std::string>, std::string> p_items;
};

class TZqHostProject : public IZqProjectForRoad {
 public:
  explicit TZqHostProject(std::string name);

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  std::string GetPluginData(int dataId, const std::string& key) override;
  void SetPluginData(int dataId, const std::string& key, const std::string& value) override;
  void ClearPluginData(int dataId) override;

  std::string GetName() override { return p_name; }
  void SetModified(bool modified) override { p_modified = modified; }
  bool GetModified() override { return p_modified; }
  IZqCoordinateSystemOption* GetCoordinateSystemOption() override { return &p_csOption; }
  // The host's side of the option, where tests and the tour set it.
  TZqHostCoordinateSystemOption& CoordinateSystemOption() { return p_csOption; }
  IZqCustomObjectInstance* CreateCustomObjectInstance(const std::string& aClassName, const TPoint3S& aPosition,
                                                      const TPoint3S& aAngles, bool aKeepWithProject) override {
    return p_customObjects.Create(aClassName, aPosition, aAngles, aKeepWithProject);
  }
  void DeleteCustomObjectInstance(IZqCustomObjectInstance* aInstance) override { p_customObjects.Delete(aInstance); }
  TZqHostCustomObjects& CustomObjects() { return p_customObjects; }
  // The terrain and its patches; a new project's terrain has no nodes.
  IZqTerrain* GetTerrain() override { return &p_terrain; }
  IZqDelaunay* NewTerrainPatch() override { return p_terrain.NewPatch(); }
  void ApplyTerrainPatches() override {
    if (p_terrain.ApplyPatches() > 0) p_modified = true;
  }
  TZqHostTerrain& Terrain() { return p_terrain; }

  // Writes the project; throws EZqError when the file cannot be written
  // completely (an existing file is then left as it was).
  void SaveToFile(const std::string& fileName);
  // Reads a project written by SaveToFile; throws EZqError on a malformed file.
  static std::unique_ptr<TZqHostProject> LoadFromFile(const std::string& fileName);

 private:
  std::string p_name;
  bool p_modified = false;
  TZqPluginDataStore p_data;
  TZqHostCoordinateSystemOption p_csOption;
  TZqHostCustomObjects p_customObjects;
  TZqHostTerrain p_terrain;
};
