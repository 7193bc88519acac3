/*
 * Builds the form in code: it owns all three components, which therefore live no longer than it
 * does, and the panel is the button's parent, so the button moves along with it.
 */
#include "LinkdeskResourceForm.h"

TFormLinkdeskResource::TFormLinkdeskResource(TComponent* owner) : TForm(owner) {
  SetName("FormLinkdeskResource");
  SetVisible(false);
  ImageListLinkdesk = CreateComponent<TImageList>(this);
  ImageListLinkdesk->SetName("ImageListLinkdesk");
  ImageListLinkdesk->SetSize(32, 32);
  PanelLinkdesk = CreateComponent<TPanel>(this);
  PanelLinkdesk->SetName("PanelLinkdesk");
  PanelLinkdesk->SetBevelOuter(bvNone);
  PanelLinkdesk->SetParent(this);
  // Leaves 4 pixels right of the 96 by 72 button and 5 below.
  PanelLinkdesk->SetBounds(0, 0, 100, 77);
  GlowButtonLinkdesk = CreateComponent<TAdvGlowButton>(this);
  GlowButtonLinkdesk->SetName("GlowButtonLinkdesk");
  GlowButtonLinkdesk->SetParent(PanelLinkdesk);
  GlowButtonLinkdesk->SetBounds(0, 0, 96, 72);
  GlowButtonLinkdesk->SetImages(ImageListLinkdesk);
}
