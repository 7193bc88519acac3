/*
 * Holds a selected colour and a palette for each button, and carries out the two ways a user
 * picks: a preset by index or the colour dialog. Both first check that the user can reach the
 * button, hand a picked colour to Take, and finish with AfterUserAction even if the colour stays
 * the same.
 */
#include "ZqPluginControls/ColorButton.h"

#include "Vcl/Dialogs.h"

namespace {

// The twenty colours of the standard system palette.
constexpr std::array<TColor, TdfsColorButton::PaletteSize> kPresets = {
    clBlack,  clMaroon, clGreen,  clOlive,   clNavy,
    clPurple, clTeal,   clGray,   clSilver,  clRed,
    clLime,   clYellow, clBlue,   clFuchsia, clAqua,
    clWhite,  ColorFromRGB(0xC0, 0xDC, 0xC0), ColorFromRGB(0xA6, 0xCA, 0xF0),
    ColorFromRGB(0xFF, 0xFB, 0xF0), ColorFromRGB(0xA0, 0xA0, 0xA4)};

void CheckPaletteIndex(int index, const TdfsColorButton& button) {
  if (index < 0 || index >= TdfsColorButton::PaletteSize)
    throw EZqError("Palette colour " + std::to_string(index) + " of " + button.Describe() +
                   " does not exist: the palette holds " + std::to_string(TdfsColorButton::PaletteSize));
}

}  // namespace

// The presets are copied, so SetPaletteColor affects this button alone.
TdfsColorButton::TdfsColorButton(TComponent* owner) : TWinControl(owner), p_palette(kPresets) {
  SetTabStop(true);
  SetBounds(0, 0, 50, 25);
}

TColor TdfsColorButton::GetPaletteColor(int index) const {
  CheckPaletteIndex(index, *this);
  return p_palette[index];
}

void TdfsColorButton::SetPaletteColor(int index, TColor color) {
  CheckPaletteIndex(index, *this);
  p_palette[index] = color;
}

void TdfsColorButton::Take(TColor color) {
  if (color == p_selected) return;
  // Stored before DoChange, so that code run by the change already reads the new colour.
  p_selected = color;
  DoChange();
}

void TdfsColorButton::PickPaletteColor(int index) {
  CheckUserCanReach("pick a colour of");
  CheckPaletteIndex(index, *this);
  Take(p_palette[index]);
  AfterUserAction();
}

bool TdfsColorButton::PickOtherColor() {
  CheckUserCanReach("pick a colour of");
  Owned<TColorDialog> dialog = Create<TColorDialog>(nullptr);
  dialog->SetColor(p_selected);
  bool chosen = dialog->Execute();
  if (chosen) Take(dialog->GetColor());
  AfterUserAction();
  return chosen;
}
