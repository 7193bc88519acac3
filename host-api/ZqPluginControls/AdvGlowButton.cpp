/*
 * Chooses the bitmap a glow button shows, trying an image list before the button's own picture;
 * both lists share one image index.
 */
#include "ZqPluginControls/AdvGlowButton.h"

TAdvGlowButton::TAdvGlowButton(TComponent* owner)
    : TSpeedButton(owner), p_disabledPicture(Create<TBitmap>()) {
  SetBounds(0, 0, 60, 72);
  SetLayout(blGlyphTop);
  SetShowHint(true);
}

TAdvGlowButton::~TAdvGlowButton() = default;

// An index outside the list falls through to own, and an empty own bitmap counts as no picture.
const TBitmap* TAdvGlowButton::PictureFrom(const TImageList* images, const TBitmap* own) const {
  int index = GetImageIndex();
  if (images && index >= 0 && index < images->GetCount()) return &images->GetImage(index);
  return own && !own->Empty() ? own : nullptr;
}

const TBitmap* TAdvGlowButton::GetShownPicture() const {
  const TBitmap* normal = PictureFrom(p_images, &const_cast<TAdvGlowButton*>(this)->GetGlyph());
  if (GetEnabled()) return normal;
  const TBitmap* disabled = PictureFrom(p_disabledImages, p_disabledPicture.get());
  return disabled ? disabled : normal;
}
