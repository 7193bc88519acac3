// A colour button: shows a colour and lets the user pick another from a
// palette of 4 x 5 preset colours or, through "&Other", any colour in the
// colour dialog.
#pragma once

#include <array>
#include <string>

#include "Vcl/Controls.h"

class ZQ_API TdfsColorButton : public TWinControl {
 public:
  static constexpr int PaletteRows = 4;
  static constexpr int PaletteColumns = 5;
  static constexpr int PaletteSize = PaletteRows * PaletteColumns;

  explicit TdfsColorButton(TComponent* owner);

  // Setting from code raises nothing.
  TColor GetSelectedColor() const { return p_selected; }
  void SetSelectedColor(TColor color) { p_selected = color; }
  // The preset colours, row by row.
  TColor GetPaletteColor(int index) const;
  void SetPaletteColor(int index, TColor color);
  const std::string& GetOtherCaption() const { return p_otherCaption; }
  void SetOtherCaption(const std::string& caption) { p_otherCaption = caption; }

  // The user picks preset `index` (0 to 19): OnChange when the colour changes.
  void PickPaletteColor(int index);
  // The user chooses "&Other": the colour dialog opens with the current
  // colour (answered by the dialog responder); a colour chosen there is
  // taken, with OnChange when it differs. Answers whether one was chosen.
  bool PickOtherColor();

 private:
  TColor p_selected = clBlack;
  std::array<TColor, PaletteSize> p_palette;
  std::string p_otherCaption = "&Other";

  void Take(TColor color);
};
