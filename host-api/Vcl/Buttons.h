// Speed buttons (flat, with a glyph, optionally staying down in a group)
// and bitmap buttons.
#pragma once

#include "Vcl/Controls.h"
#include "Vcl/Graphics.h"
#include "Vcl/StdCtrls.h"

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A button's picture: NumGlyphs looks side by side (up, disabled, down ...).
class ZQ_API TButtonGlyph {
 public:
  TBitmap& GetGlyph() { return *p_glyph; }
  void SetGlyph(const TBitmap& glyph) { glyph.AssignTo(*p_glyph); }
  int GetNumGlyphs() const { return p_numGlyphs; }
  void SetNumGlyphs(int count) { p_numGlyphs = count; }
  TButtonLayout GetLayout() const { return p_layout; }
  void SetLayout(TButtonLayout layout) { p_layout = layout; }

 protected:
  TButtonGlyph() : p_glyph(Create<TBitmap>()) {}
  ~TButtonGlyph() = default;

 private:
  Owned<TBitmap> p_glyph;
  int p_numGlyphs = 1;
  TButtonLayout p_layout = blGlyphLeft;
};

class ZQ_API TSpeedButton : public TGraphicControl, public TButtonGlyph {
 public:
  explicit TSpeedButton(TComponent* owner);
  // Buttons of one group index above 0 in one parent: one is down at a time
  // (or none, with AllowAllUp). A button of group 0 never stays down.
  int GetGroupIndex() const { return p_groupIndex; }
  void SetGroupIndex(int index);
  bool GetDown() const { return p_down; }
  // No click; puts the others of its group up.
  void SetDown(bool down);
  bool GetAllowAllUp() const { return p_allowAllUp; }
  void SetAllowAllUp(bool value);
  bool GetFlat() const { return p_flat; }
  void SetFlat(bool value) { p_flat = value; }
  int GetImageIndex() const { return p_imageIndex; }
  void SetImageIndex(int index) { p_imageIndex = index; }

 protected:
  // A grouped button goes down (or up again, with AllowAllUp), then OnClick.
  void UserClick() override;
  void ApplyAction(const TAction& action) override;

 private:
  int p_groupIndex = 0;
  bool p_down = false;
  bool p_allowAllUp = false;
  bool p_flat = false;
  int p_imageIndex = -1;

  void ForGroup(const std::function<void(TSpeedButton&)>& visit) const;
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

class ZQ_API TBitBtn : public TButton, public TButtonGlyph {
 public:
  explicit TBitBtn(TComponent* owner) : TButton(owner) {}
  // A kind sets the modal result it stands for (OK: mrOk ...), the default
  // and cancel flags, and a caption when it has none.
  TBitBtnKind GetKind() const { return p_kind; }
  void SetKind(TBitBtnKind kind);

 private:
  TBitBtnKind p_kind = bkCustom;
};
