/*
 * Looks up embedded resources by name and turns them into bitmaps or image lists.
 * LoadImagesFromRes builds on LoadBitmapFromRes, which reports both a missing and an unreadable
 * resource as EZqError.
 */
#include "ZqPluginControls/ZqResources.h"

#include "SettingsFile.h"
#include "Vcl/ImgList.h"

const ZqResourceEntry* ZqResourceModule::Find(std::string_view name) const {
  if (!entries) return nullptr;
  std::string wanted = zq_settings::AsciiLower(name);
  for (const ZqResourceEntry* e = entries; e->name; ++e)
    if (zq_settings::AsciiLower(e->name) == wanted) return e;
  return nullptr;
}

void LoadBitmapFromRes(TBitmap& aBitmap, const ZqResourceModule& aModule, const std::string& aName) {
  const ZqResourceEntry* resource = aModule.Find(aName);
  if (!resource) throw EZqError("The module has no bitmap resource \"" + aName + "\"");
  // Decoding into a local bitmap keeps the caller's intact if loading throws.
  TBitmap bitmap;
  try {
    bitmap.LoadFromMemory(resource->data, resource->size);
  } catch (const EZqError& e) {
    throw EZqError("The bitmap resource \"" + aName + "\" cannot be read: " + e.what());
  }
  bitmap.AssignTo(aBitmap);
}

void LoadImagesFromRes(TImageList& aImageList, const ZqResourceModule& aModule, const std::string& aName) {
  TBitmap bitmap;
  // Loading comes before Clear, so a failure leaves the list unchanged. A 64 by 16 strip then
  // gives four images.
  LoadBitmapFromRes(bitmap, aModule, aName);
  const int size = bitmap.GetHeight();
  aImageList.Clear();
  aImageList.SetSize(size, size);
  // A strip narrower than one square gives no image.
  if (bitmap.GetWidth() >= size) aImageList.AddMasked(bitmap, bitmap.GetPixelColor(0, 0));
}
