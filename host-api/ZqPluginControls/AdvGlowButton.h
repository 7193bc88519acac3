// The large glow buttons that plug-ins put into the host's ribbon groups:
// a caption below a picture (taken from an image list by index, or a
// picture of its own), a picture for the disabled look, a hint, and a
// click. Grouped buttons stay down as speed buttons do.
#pragma once

#include "Vcl/Buttons.h"
#include "Vcl/ImgList.h"

class ZQ_API TAdvGlowButton : public TSpeedButton {
 public:
  explicit TAdvGlowButton(TComponent* owner);
  ~TAdvGlowButton() override;

  TImageList* GetImages() const { return p_images; }
  void SetImages(TImageList* images) { SetReference(p_images, images); }
  TImageList* GetDisabledImages() const { return p_disabledImages; }
  void SetDisabledImages(TImageList* images) { SetReference(p_disabledImages, images); }
  // Pictures of the button's own, used where no image list gives one.
  TBitmap& GetPicture() { return GetGlyph(); }
  TBitmap& GetDisabledPicture() { return *p_disabledPicture; }

  // The picture shown now: the disabled look while disabled (falling back
  // to the normal one), else the normal one; nullptr when there is none.
  const TBitmap* GetShownPicture() const;

 private:
  TImageList* p_images = nullptr;
  TImageList* p_disabledImages = nullptr;
  Owned<TBitmap> p_disabledPicture;

  const TBitmap* PictureFrom(const TImageList* images, const TBitmap* own) const;
};
