/*
 * Builds an invisible form that owns an image list and a borderless panel with four buttons
 * drawing from that list, so they all live exactly as long as the form.
 */
#include "FuelwiseResourceForm.h"

TFormFuelwiseResource::TFormFuelwiseResource(TComponent* owner) : TForm(owner) {
  SetName("FormFuelwiseResource");
  SetVisible(false);
  ImageListEcoDrive = CreateComponent<TImageList>(this);
  ImageListEcoDrive->SetName("ImageListEcoDrive");
  ImageListEcoDrive->SetSize(32, 32);
  PanelFuelwiseResource = CreateComponent<TPanel>(this);
  PanelFuelwiseResource->SetName("PanelFuelwiseResource");
  PanelFuelwiseResource->SetBevelOuter(bvNone);
  PanelFuelwiseResource->SetParent(this);
  PanelFuelwiseResource->SetBounds(0, 0, 240, 72);

  TAdvGlowButton** buttons[] = {&ButtonStartLog, &ButtonStopLog, &ButtonCalcCO2, &ButtonLogOption};
  for (int i = 0; i < 4; ++i) {
    TAdvGlowButton* button = CreateComponent<TAdvGlowButton>(this);
    button->SetParent(PanelFuelwiseResource);
    // The left edges 0, 60, 120 and 180 are set before the alignment, since left-aligned siblings
    // are ordered by them.
    button->SetBounds(i * 60, 0, 60, 72);
    button->SetAlign(alLeft);
    button->SetImages(ImageListEcoDrive);
    *buttons[i] = button;
  }
}
