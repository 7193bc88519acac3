/*
 * Builds an invisible form with a 64 by 72 button inside a 64 by 77 panel. The form owns both
 * controls, so they are freed with it even if the panel is later given a parent on another form.
 */
#include "F_GlintworkResource.h"

TFormGlintworkResource::TFormGlintworkResource(TComponent* aOwner) : TForm(aOwner) {
  SetName("FormGlintworkResource");
  SetVisible(false);
  PanelCustomShaderSampleResource = CreateComponent<TPanel>(this);
  PanelCustomShaderSampleResource->SetName("PanelCustomShaderSampleResource");
  PanelCustomShaderSampleResource->SetBevelOuter(bvNone);
  PanelCustomShaderSampleResource->SetParent(this);
  PanelCustomShaderSampleResource->SetBounds(0, 0, 64, 77);
  ButtonCustomShaderRenderingProperty = CreateComponent<TAdvGlowButton>(this);
  ButtonCustomShaderRenderingProperty->SetName("ButtonCustomShaderRenderingProperty");
  ButtonCustomShaderRenderingProperty->SetParent(PanelCustomShaderSampleResource);
  ButtonCustomShaderRenderingProperty->SetBounds(0, 0, 64, 72);
}
