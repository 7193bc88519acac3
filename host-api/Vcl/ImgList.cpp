/*
 * Cuts bitmaps into images of one size and holds each as its own bitmap, with masking done by
 * setting alpha to 0. AddMasked stores the pieces through Add and then edits them in place.
 * Delete, GetImage and GetBitmap raise EZqError for an index out of range.
 */
#include "Vcl/ImgList.h"

void TImageList::SetSize(int width, int height) {
  if (width == p_width && height == p_height) return;
  if (width <= 0 || height <= 0)
    throw EZqError("Image size " + std::to_string(width) + " x " + std::to_string(height) + " is invalid");
  // Images of the old size cannot stay, since the list has a single size. An invalid size has
  // raised before this and leaves them alone.
  Clear();
  p_width = width;
  p_height = height;
}

void TImageList::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount())
    throw EZqError("Image index " + std::to_string(index) + " out of bounds (" + std::to_string(GetCount()) + " images)");
}

int TImageList::Add(const TBitmap& image, const TBitmap* mask) {
  if (image.GetHeight() < p_height || image.GetWidth() < p_width)
    throw EZqError("Bitmap of " + std::to_string(image.GetWidth()) + " x " + std::to_string(image.GetHeight()) +
                   " is smaller than the list's images of " + std::to_string(p_width) + " x " +
                   std::to_string(p_height));
  int first = GetCount();
  // Takes whole images only: a strip 40 pixels wide with width 16 gives two, and the last 8
  // columns are dropped.
  for (int x0 = 0; x0 + p_width <= image.GetWidth(); x0 += p_width) {
    Owned<TBitmap> part = Create<TBitmap>(p_width, p_height);
    for (int y = 0; y < p_height; ++y)
      for (int x = 0; x < p_width; ++x) {
        TRGBA pixel = image.GetPixel(x0 + x, y);
        if (mask && x0 + x < mask->GetWidth() && y < mask->GetHeight() &&
            mask->GetPixelColor(x0 + x, y) == clBlack)
          pixel.A = 0;
        part->SetPixel(x, y, pixel);
      }
    p_images.push_back(std::move(part));
  }
  return first;
}

int TImageList::AddMasked(const TBitmap& image, TColor transparent) {
  int first = Add(image);
  // Pixels hold plain colours, so a system colour such as clBtnFace has to be resolved before
  // comparing.
  TColor key = ColorToRGB(transparent);
  for (int i = first; i < GetCount(); ++i) {
    TBitmap& part = *p_images[static_cast<size_t>(i)];
    for (int y = 0; y < p_height; ++y)
      for (int x = 0; x < p_width; ++x)
        if (part.GetPixelColor(x, y) == key) {
          // Changes the whole pixel because SetPixelColor would make it opaque.
          TRGBA p = part.GetPixel(x, y);
          p.A = 0;
          part.SetPixel(x, y, p);
        }
  }
  return first;
}

void TImageList::Delete(int index) {
  CheckIndex(index);
  p_images.erase(p_images.begin() + index);
}

void TImageList::Clear() { p_images.clear(); }

const TBitmap& TImageList::GetImage(int index) const {
  CheckIndex(index);
  return *p_images[static_cast<size_t>(index)];
}

void TImageList::GetBitmap(int index, TBitmap& target) const { GetImage(index).AssignTo(target); }
