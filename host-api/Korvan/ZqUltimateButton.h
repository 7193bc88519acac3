// The host's image button: a picture (from an image list, or one of its
// own per look: up, mouse over, down, disabled) beside or above a caption.
// Grouped buttons stay down as speed buttons do; a toggle is a button of a
// group of its own that may be all up.
#pragma once

#include "Vcl/Buttons.h"
#include "Vcl/ImgList.h"

enum TZqUltimateButtonLook { ulUp, ulOver, ulDown, ulDisabled };

class ZQ_API TZqUltimateButton : public TSpeedButton {
 public:
  explicit TZqUltimateButton(TComponent* owner);
  ~TZqUltimateButton() override;

  TImageList* GetImages() const { return p_images; }
  void SetImages(TImageList* images) { SetReference(p_images, images); }
  // A picture for one look; an empty one falls back to the up picture.
  TBitmap& GetPicture(TZqUltimateButtonLook look) { return *p_pictures[look]; }
  bool GetShowCaption() const { return p_showCaption; }
  void SetShowCaption(bool value) { p_showCaption = value; }

  // The look now: disabled, down, under the mouse or up.
  TZqUltimateButtonLook GetLook() const;
  // The picture of that look: the own picture, else the image list's
  // ImageIndex, else the up picture; nullptr when there is none.
  const TBitmap* GetShownPicture() const;

 protected:
  void MouseMove(TShiftState shift, int x, int y) override;

 private:
  TImageList* p_images = nullptr;
  Owned<TBitmap> p_pictures[4];
  bool p_showCaption = true;
  bool p_mouseOver = false;
};
