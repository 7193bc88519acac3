/*
 * Builds an invisible form in its constructor: an image list shared by the buttons, and a panel of
 * buttons that each draw one picture from it by index.
 */
#include "TallybookResourceForm.h"

#include "ZqPluginControls/ZqResources.h"

TFormTallybookResource::TFormTallybookResource(TComponent* owner) : TForm(owner) {
  SetName("FormTallybookResource");
  SetVisible(false);
  ImageListLogExport = CreateComponent<TImageList>(this);
  ImageListLogExport->SetName("ImageListLogExport");
  LoadImagesFromRes(*ImageListLogExport, "LOGEXPORTIMAGES");
  // A local list that serves only as a source: each button's own disabled picture is filled from
  // it before the constructor ends.
  TImageList disabled(nullptr);
  LoadImagesFromRes(disabled, "LOGEXPORTDISABLEDIMAGES");
  PanelTallybookResource = CreateComponent<TPanel>(this);
  PanelTallybookResource->SetName("PanelTallybookResource");
  PanelTallybookResource->SetBevelOuter(bvNone);
  PanelTallybookResource->SetParent(this);
  PanelTallybookResource->SetBounds(0, 0, 240, 72);

  // Both arrays and the picture indexes run in step, so a new order has to be made in all of them.
  TGlowButton** buttons[] = {&ButtonExportOption, &ButtonStart, &ButtonStop, &ButtonEdit};
  const char* names[] = {"ButtonExportOption", "ButtonStart", "ButtonStop", "ButtonEdit"};
  for (int i = 0; i < 4; ++i) {
    TGlowButton* button = CreateComponent<TGlowButton>(this);
    button->SetName(names[i]);
    button->SetParent(PanelTallybookResource);
    button->SetBounds(i * 60, 0, 60, 72);
    button->SetAlign(alLeft);
    button->SetImages(ImageListLogExport);
    button->SetImageIndex(i);
    if (i < disabled.GetCount()) disabled.GetBitmap(i, button->GetDisabledPicture());
    *buttons[i] = button;
  }
}
