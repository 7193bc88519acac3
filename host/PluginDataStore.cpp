/*
 * Holds strings in one ordered map under the pair of data id and key, where an unset pair reads as
 * an empty string.
 */
#include "PluginDataStore.h"

std::string TZqPluginDataStore::Get(int dataId, const std::string& key) const {
  auto it = p_items.find({dataId, key});
  return it == p_items.end() ? std::string() : it->second;
}

void TZqPluginDataStore::Set(int dataId, const std::string& key, std::string value) {
  p_items[{dataId, key}] = std::move(value);
}

void TZqPluginDataStore::Clear(int dataId) {
  std::erase_if(p_items, [&](const auto& item) { return item.first.first == dataId; });
}
