// Small routines the lot's callers share: the default material of a drawn
// lot, thumbnails cut to a list row, removal from an owning list, GUIDs.
#pragma once

#include <algorithm>
#include <vector>

#include "Vcl/Graphics.h"
#include "ZqPluginCore/ZqBase.h"

class TZqCanvas;

inline constexpr TGUID GUIDNULL{};

// No shininess, no specular light, no emission, front and back.
void InitGLMaterial();

// A copy of aBitmap cut or extended (not scaled) to aWidth x aHeight,
// drawn with its top-left corner one pixel inside aRect; aBitmap is left
// as it was.
void DrawBmpInRect(const TBitmap& aBitmap, int aHeight, int aWidth, const TRect& aRect, TZqCanvas& aCanvas);

// Frees the first entry that is aObject, moves the later entries one place
// down and leaves the last entry empty, for the caller to drop; false, and
// nothing freed, when aObject is not in the list.
template <class T>
bool DestroyFromArray(const T* aObject, std::vector<Owned<T>>& aArray) {
  auto found = std::find_if(aArray.begin(), aArray.end(), [&](const Owned<T>& e) { return e.get() == aObject; });
  if (found == aArray.end()) return false;
  found->reset();
  std::rotate(found, found + 1, aArray.end());
  return true;
}

// A new random (version 4) GUID.
TGUID NewParkingGUID();
