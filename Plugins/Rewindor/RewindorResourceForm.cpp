/*
 * Builds a hidden form holding a panel with four large buttons and the image list they share. No
 * click handlers are set here.
 */
#include "RewindorResourceForm.h"

TFormRewindorResource::TFormRewindorResource(TComponent* aOwner) : TForm(aOwner) {
  SetName("FormRewindorResource");
  SetVisible(false);
  ImageListReplay = CreateComponent<TImageList>(this);
  ImageListReplay->SetName("ImageListReplay");
  ImageListReplay->SetSize(32, 32);
  PanelRewindorResource = CreateComponent<TPanel>(this);
  PanelRewindorResource->SetName("PanelRewindorResource");
  PanelRewindorResource->SetBevelOuter(bvNone);
  PanelRewindorResource->SetParent(this);
  PanelRewindorResource->SetBounds(0, 0, 228, 77);

  // The first member is a reference, so assigning to it in the loop fills the form's own button
  // pointer.
  struct Setup {
    TAdvGlowButton*& field;
    const char* name;
    const char* caption;
    int width;
  };
  Setup buttons[] = {{ButtonReplay, "ButtonReplay", "Player", 54},
                     {ButtonReplayOption, "ButtonReplayOption", "Toolbar", 54},
                     {btnReplaySearch, "btnReplaySearch", "Search", 52},
                     {btnReplaySettings, "btnReplaySettings", "Options", 52}};
  // The offsets run 0, 58, 116 and 172; rising values give the left-aligned buttons their order.
  int left = 0;
  for (Setup& b : buttons) {
    b.field = CreateControl<TAdvGlowButton>(this, PanelRewindorResource, b.name, left, 0, b.width, 72);
    b.field->SetCaption(b.caption);
    b.field->SetAlign(alLeft);
    b.field->SetImages(ImageListReplay);
    left += b.width + 4;
  }
}
