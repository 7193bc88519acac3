/*
 * Creates the form's image list, its panel and the three buttons in code, and keeps each in its
 * public field. The list and the panel come first because the buttons take the panel as parent and
 * their pictures from the list.
 */
#include "SwarmcastResourceForm.h"

TFormSwarmcastResource::TFormSwarmcastResource(TComponent* owner) : TForm(owner) {
  SetName("FormSwarmcastResource");
  SetVisible(false);
  ImageListMicroSim = CreateComponent<TImageList>(this);
  ImageListMicroSim->SetName("ImageListMicroSim");
  ImageListMicroSim->SetSize(32, 32);
  PanelSwarmcastResource = CreateComponent<TPanel>(this);
  PanelSwarmcastResource->SetName("PanelSwarmcastResource");
  PanelSwarmcastResource->SetBevelOuter(bvNone);
  PanelSwarmcastResource->SetParent(this);
  PanelSwarmcastResource->SetBounds(0, 0, 188, 77);

  TAdvGlowButton** buttons[] = {&ButtonMicroSimOpen, &ButtonRecordTraffic, &ButtonShowToolBar};
  const char* names[] = {"ButtonMicroSimOpen", "ButtonRecordTraffic", "ButtonShowToolBar"};
  for (int i = 0; i < 3; ++i) {
    TAdvGlowButton* button = CreateComponent<TAdvGlowButton>(this);
    button->SetName(names[i]);
    button->SetParent(PanelSwarmcastResource);
    // Steps of 64 are the width of 60 plus the gap of 4, so the third button ends at 128 + 60 =
    // 188, the panel's width.
    button->SetBounds(i * 64, 0, 60, 72);
    button->SetAlignWithMargins(true);
    button->SetMargins(TMargins{0, 0, 4, 0});
    button->SetAlign(alLeft);
    button->SetImages(ImageListMicroSim);
    *buttons[i] = button;
  }
}
