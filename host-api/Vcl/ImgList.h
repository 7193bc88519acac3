// A list of same-sized images (button glyphs, tree and grid icons).
#pragma once

#include <vector>

#include "Vcl/Classes.h"
#include "Vcl/Graphics.h"

class ZQ_API TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner) : TComponent(owner) {}

  int GetWidth() const { return p_width; }
  int GetHeight() const { return p_height; }
  // Changing the size clears the list.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, p_height); }
  void SetHeight(int height) { SetSize(p_width, height); }
  int GetCount() const { return static_cast<int>(p_images.size()); }

  // A bitmap as wide as several images is cut into them, left to right
  // (a strip of sixteen 16 x 16 images is 256 x 16). A mask, when given,
  // makes its black pixels transparent. Answers the index of the first
  // image added.
  int Add(const TBitmap& image, const TBitmap* mask = nullptr);
  // Pixels of `transparent` colour become transparent.
  int AddMasked(const TBitmap& image, TColor transparent);
  void Delete(int index);
  void Clear();
  const TBitmap& GetImage(int index) const;
  // Copies image `index` into `target`.
  void GetBitmap(int index, TBitmap& target) const;

 private:
  int p_width = 16;
  int p_height = 16;
  std::vector<Owned<TBitmap>> p_images;

  void CheckIndex(int index) const;
};
