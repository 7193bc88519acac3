// The information window: a stay-on-top window showing the picture of a
// simulation's image element while it plays, scaled to fit and centred. It
// keeps its own copy of the picture, so the element may go while it shows,
// and remembers its place and size in the settings.
#pragma once

#include "Graphics32/GR32_Image.h"
#include "Vcl/Forms.h"
#include "shell/SwarmcastForWindows.h"

class TFormInformationWindow : public TForm {
 public:
  TFormInformationWindow(TComponent* aOwner, TSwarmcastForWindows& aSwarmcast);

  // The picture last given (compared by identity only; never read again
  // after it was copied).
  const TBitmap* currentBitmap() const { return p_currentBitmap; }
  // A new picture (by identity) is copied and shown; nullptr shows none.
  void SetCurrentBitmap(const TBitmap* aBitmap);
  const TBitmap32& ShownPicture() const { return p_picture; }

  // Where the picture goes in a control of that size; empty when nothing
  // is drawn.
  static TRect PictureRect(int aPictureWidth, int aPictureHeight, int aControlWidth, int aControlHeight);

  TImage32* Image321;

 private:
  TSwarmcastForWindows& p_swarmcast;
  const TBitmap* p_currentBitmap = nullptr;
  TBitmap32 p_picture;

  void FormShow();
  void StoreBounds();
  void PaintPicture(TBitmap32& aBuffer);
};
