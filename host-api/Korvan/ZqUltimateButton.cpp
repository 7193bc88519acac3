/*
 * Picks the picture of a speed button from its state and the last mouse position it saw.
 */
#include "Korvan/ZqUltimateButton.h"

TZqUltimateButton::TZqUltimateButton(TComponent* owner) : TSpeedButton(owner) {
  for (auto& picture : p_pictures) picture = Create<TBitmap>();
  SetBounds(0, 0, 32, 32);
  SetFlat(true);
  SetShowHint(true);
}

TZqUltimateButton::~TZqUltimateButton() = default;

void TZqUltimateButton::MouseMove(TShiftState shift, int x, int y) {
  p_mouseOver = GetClientRect().Contains({x, y});
  TSpeedButton::MouseMove(shift, x, y);
}

// The order decides when states overlap: a disabled button that is also down looks disabled, and a
// down button under the mouse looks down.
TZqUltimateButtonLook TZqUltimateButton::GetLook() const {
  if (!GetEnabled()) return ulDisabled;
  if (GetDown()) return ulDown;
  return p_mouseOver ? ulOver : ulUp;
}

const TBitmap* TZqUltimateButton::GetShownPicture() const {
  const TBitmap& own = *p_pictures[GetLook()];
  if (!own.Empty()) return &own;
  int index = GetImageIndex();
  // An index outside the list falls through to the up picture.
  if (p_images && index >= 0 && index < p_images->GetCount()) return &p_images->GetImage(index);
  const TBitmap& up = *p_pictures[ulUp];
  return up.Empty() ? nullptr : &up;
}
