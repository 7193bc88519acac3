/*
 * Builds in code a form that stays hidden and serves as the owner of a button panel and its image
 * list. The panel is parented to the form and the buttons to the panel, while the form owns them
 * all.
 */
#include "shell/ScanfieldResourceForm.h"

Owned<TFormScanfieldResource> FormScanfieldResource;

TFormScanfieldResource::TFormScanfieldResource(TComponent* owner) : TForm(owner) {
  SetName("FormScanfieldResource");
  SetVisible(false);
  ImageListPointCloud = CreateComponent<TImageList>(this);
  ImageListPointCloud->SetName("ImageListPointCloud");
  ImageListPointCloud->SetSize(32, 32);
  PanelScanfieldResource = CreateComponent<TPanel>(this);
  PanelScanfieldResource->SetName("PanelScanfieldResource");
  PanelScanfieldResource->SetBevelOuter(bvNone);
  PanelScanfieldResource->SetParent(this);
  PanelScanfieldResource->SetBounds(0, 0, 188, 77);

  // Addresses of the members, in step with names, so one loop can fill them.
  TGlowButton** buttons[] = {&ButtonPointCloudModeling, &ButtonMeasure, &btnPointCloudDebugTools};
  const char* names[] = {"ButtonPointCloudModeling", "ButtonMeasure", "btnPointCloudDebugTools"};
  for (int i = 0; i < 3; ++i) {
    TGlowButton* button = CreateComponent<TGlowButton>(this);
    button->SetName(names[i]);
    button->SetParent(PanelScanfieldResource);
    // Step 64 is width 60 plus margin 4: lefts 0, 64 and 128, the last ending at the panel's 188.
    button->SetBounds(i * 64, 0, 60, 72);
    button->SetAlign(alLeft);
    button->SetMargins({0, 0, 4, 0});
    button->SetAlignWithMargins(true);
    button->SetImages(ImageListPointCloud);
    *buttons[i] = button;
  }
}
