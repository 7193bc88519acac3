// Data resources of a module: each plug-in's text tables and picture strips
// are compiled into it (tv_embed_texts) and found by name, as resources of
// type RT_RCDATA are.
#pragma once

#include <cstddef>
#include <string>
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

class TBitmap;
class TImageList;

// Fills the list from a bitmap resource of the module (HInstance unless
// another module is given): the list's images become squares as high as the
// bitmap, cut from it left to right (a remainder narrower than a square is
// dropped), with the colour of the bitmap's top-left pixel transparent.
// Raises EZqError when there is no such resource or it is no picture; the
// list is then left as it was.
ZQ_API void LoadImagesFromRes(TImageList& aImageList, const ZqResourceModule& aModule, const std::string& aName);
inline void LoadImagesFromRes(TImageList& aImageList, const std::string& aName) {
  LoadImagesFromRes(aImageList, HInstance(), aName);
}
// The module's bitmap resource of that name (a button's glyph); raises as
// LoadImagesFromRes does, leaving the bitmap as it was.
ZQ_API void LoadBitmapFromRes(TBitmap& aBitmap, const ZqResourceModule& aModule, const std::string& aName);
inline void LoadBitmapFromRes(TBitmap& aBitmap, const std::string& aName) {
  LoadBitmapFromRes(aBitmap, HInstance(), aName);
}
