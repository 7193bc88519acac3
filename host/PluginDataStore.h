// Plug-in data of one host object: strings by data id and key.
#pragma once

#include <map>
#include <string>
#include <utility>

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
