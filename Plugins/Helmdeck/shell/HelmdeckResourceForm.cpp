/*
 * Builds a hidden form that serves as a store of ready-made ribbon parts: two empty image lists
 * and a panel with two glow buttons. The constructor does everything, and the form owns all the
 * components, so they live as long as it does.
 */
#include "HelmdeckResourceForm.h"

TFormHelmdeckResource::TFormHelmdeckResource(TComponent* owner) : TForm(owner) {
  SetName("FormHelmdeckResource");
  SetVisible(false);
  ImageListDSLarge = CreateComponent<TImageList>(this);
  ImageListDSLarge->SetName("ImageListDSLarge");
  ImageListDSLarge->SetSize(40, 40);
  ImageListDSCompact = CreateComponent<TImageList>(this);
  ImageListDSCompact->SetName("ImageListDSCompact");
  ImageListDSCompact->SetSize(32, 32);
  PanelHelmdeckResource = CreateComponent<TPanel>(this);
  PanelHelmdeckResource->SetName("PanelHelmdeckResource");
  PanelHelmdeckResource->SetBevelOuter(bvNone);
  PanelHelmdeckResource->SetParent(this);
  PanelHelmdeckResource->SetBounds(0, 0, 124, 77);

  TAdvGlowButton** buttons[] = {&ButtonDSOption, &ButtonDSSimulation};
  const char* names[] = {"ButtonDSOption", "ButtonDSSimulation"};
  for (int i = 0; i < 2; ++i) {
    TAdvGlowButton* button = CreateComponent<TAdvGlowButton>(this);
    button->SetName(names[i]);
    button->SetParent(PanelHelmdeckResource);
    // The left edges 0 and 60 are set before the alignment, which keeps the option button first
    // when both dock to the left.
    button->SetBounds(i * 60, 0, 60, 72);
    button->SetAlign(alLeft);
    button->SetImages(ImageListDSLarge);
    *buttons[i] = button;
  }
}
