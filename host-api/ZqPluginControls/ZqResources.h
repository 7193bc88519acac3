// Data resources of a module: each plug-in's text tables are compiled into
// it (tv_embed_texts) and found by name, as resources of type RT_RCDATA are.
#pragma once

#include <cstddef>
#include <string_view>

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API ZqResourceEntry {
  const char* name;
  const unsigned char* data;  // followed by a NUL byte not counted in size
  size_t size;

  std::string_view Text() const {
    return {reinterpret_cast<const char*>(data), size};
  }
};

struct ZQ_API ZqResourceModule {
  const ZqResourceEntry* entries;  // ends with an entry whose name is nullptr

  // The resource of that name, ASCII case ignored; nullptr when absent.
  const ZqResourceEntry* Find(std::string_view name) const;
};

// The resources of the module that calls it.  Every module with resources
// defines its own (generated from its ResourceStrings_*.txt files), hidden
// inside the module, so this is deliberately not exported.
const ZqResourceModule& HInstance();
